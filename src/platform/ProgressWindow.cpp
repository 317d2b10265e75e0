/*
 * Shows how far long work has come and passes the user's wish to stop back to it. The work calls
 * Begin for each step and then Advance repeatedly; there is no timer or thread, so the window is
 * made, redrawn and able to react to clicks only inside those calls. A click, Escape or the close
 * box merely sets stopped_ through stop(), and the work learns of it from the result of Advance.
 * The test hook lifts both the initial delay and the limit on updates.
 */
#include "platform/ProgressWindow.h"

#include "platform/Look.h"
#include "platform/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int WindowW = 480, WindowH = 170;
constexpr int Margin = 16, InnerW = WindowW - 2 * Margin;
// The bar counts in thousandths, whatever the step counts in.
constexpr int BarSteps = 1000;
// How often the window and the others are brought up to date, in
// milliseconds: often enough to look alive, seldom enough to cost nothing.
constexpr int UpdateEvery = 40;

std::function<void(ProgressWindow&)>& hook() {
    static std::function<void(ProgressWindow&)> h;
    return h;
}

// The window itself: its close box and Escape ask to stop, as Annulla does,
// and do nothing while the step cannot stop.
class Dialog : public QDialog {
public:
    Dialog(QWidget* owner, std::function<void()> stop) : QDialog(owner), stop_(std::move(stop)) {}

protected:
    // Ignoring the event keeps the window up: it goes only when the ProgressWindow is destroyed,
    // after the work has had its chance to end.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        stop_();
    }
    // Escape arrives here; the base reject is not called because it would hide the dialog while
    // the work is still running.
    void reject() override { stop_(); }

private:
    std::function<void()> stop_;
};

} // namespace

ProgressWindow::ProgressWindow(QWidget* owner, const QString& caption)
    : owner_(owner), caption_(caption) {
    started_.start();
}

ProgressWindow::~ProgressWindow() {
    // The owner may have deleted its child window already; the QPointer is then null and the
    // delete does nothing.
    delete window_.data();
}

void ProgressWindow::SetHookForTests(std::function<void(ProgressWindow&)> h) {
    hook() = std::move(h);
}

QString ProgressWindow::EstimateText(double seconds) {
    if (seconds < 0)
        return QStringLiteral("Calcolo del tempo necessario...");
    // Rounded up, so that the text does not promise less than the estimate: 4.2 seconds is given
    // as 5.
    const long s = std::lround(std::ceil(seconds));
    if (s <= 1)
        return QStringLiteral("Ancora un secondo circa.");
    if (s < 60)
        return QStringLiteral("Ancora %1 secondi circa.").arg(s);
    // Rounded to the nearest minute: 89 seconds gives (89 + 30) / 60 = 1, and 90 gives 2.
    const long m = (s + 30) / 60;
    return m == 1 ? QStringLiteral("Ancora un minuto circa.")
                  : QStringLiteral("Ancora %1 minuti circa.").arg(m);
}

// Resets the count and the pace but not stopped_: a stop asked for earlier still holds, and makes
// Advance return false in any later step that is stoppable.
void ProgressWindow::Begin(const QString& step, qint64 total, bool stoppable) {
    step_ = step;
    total_ = total;
    done_ = 0;
    stoppable_ = stoppable;
    stepStarted_.start();
    if (window_) {
        update();
        QApplication::processEvents();
    }
}

bool ProgressWindow::Advance(qint64 done) {
    done_ = done;
    if (!window_) {
        // The delay runs from construction and not from this step, so several short steps together
        // can bring the window up.
        if (!hook() && started_.elapsed() < ShowAfter)
            return !(stoppable_ && stopped_);
        show();
    }
    if (hook() || !lastUpdate_.isValid() || lastUpdate_.elapsed() >= UpdateEvery) {
        update();
        // The window is modal: what the user does reaches it alone, and the
        // other windows are only painted.
        QApplication::processEvents();
        lastUpdate_.start();
        if (hook())
            hook()(*this);
    }
    // Read again after processEvents, during which a click may have called stop(). In a step that
    // cannot stop the answer stays true, whatever was pressed before.
    return !(stoppable_ && stopped_);
}

void ProgressWindow::show() {
    auto* w = new Dialog(owner_, [this] { stop(); });
    // Set before update() is called below, which does nothing while window_ is null.
    window_ = w;
    w->setObjectName(QStringLiteral("frmAvanzamento"));
    Window::SetupFixed(w, caption_, WindowW, WindowH);
    w->setWindowModality(Qt::ApplicationModal);

    lblPassaggio_ = new QLabel(w);
    lblPassaggio_->setObjectName(QStringLiteral("lblPassaggio"));
    lblPassaggio_->setGeometry(Margin, Margin, InnerW, 40);
    lblPassaggio_->setFont(Look::Font(Look::Face::Verdana, 12, true));
    lblPassaggio_->setWordWrap(true);
    Look::SetRole(lblPassaggio_, "caption");

    prgAvanzamento_ = new QProgressBar(w);
    prgAvanzamento_->setObjectName(QStringLiteral("prgAvanzamento"));
    prgAvanzamento_->setGeometry(Margin, 62, InnerW, 24);
    prgAvanzamento_->setRange(0, BarSteps);
    prgAvanzamento_->setAccessibleName(QStringLiteral("Avanzamento"));

    lblStima_ = new QLabel(w);
    lblStima_->setObjectName(QStringLiteral("lblStima"));
    lblStima_->setGeometry(Margin, 92, InnerW, 22);
    lblStima_->setFont(Look::Font(Look::Face::Verdana, 12));

    btnAnnulla_ = new QPushButton(QStringLiteral("Annulla"), w);
    btnAnnulla_->setObjectName(QStringLiteral("btnAnnulla"));
    btnAnnulla_->setGeometry(WindowW - Margin - 120, WindowH - Margin - 34, 120, 34);
    btnAnnulla_->setFont(Look::Font(Look::Face::Verdana, 12, true));
    btnAnnulla_->setAutoDefault(false);
    Window::PressOnEnter(btnAnnulla_);
    QObject::connect(btnAnnulla_, &QPushButton::clicked, w, [this] { stop(); });

    update();
    w->show();
    btnAnnulla_->setFocus();
    lastUpdate_.start();
    QApplication::processEvents();
}

void ProgressWindow::update() {
    if (!window_)
        return;
    lblPassaggio_->setText(stopped_ && stoppable_ ? QStringLiteral("Annullamento in corso...")
                                                  : step_);
    if (total_ > 0) {
        // Needed at each update, because an earlier step of unknown length leaves the range at 0
        // to 0.
        prgAvanzamento_->setRange(0, BarSteps);
        prgAvanzamento_->setValue(
            int(std::clamp<double>(double(done_) / double(total_), 0, 1) * BarSteps));
    } else {
        prgAvanzamento_->setRange(0, 0); // busy, length unknown
    }
    // The rest of the step at the pace so far, once there is a pace to go by.
    double seconds = -1;
    const double fraction = total_ > 0 ? double(done_) / double(total_) : 0;
    // Below 2 % or 300 ms the pace is too uncertain and seconds stays -1, which reads as still
    // calculating. With a quarter done in 2 seconds, the rest is 2 * 0.75 / 0.25 = 6 seconds.
    if (fraction >= 0.02 && stepStarted_.elapsed() >= 300)
        seconds = double(stepStarted_.elapsed()) / 1000.0 * (1 - fraction) / fraction;
    lblStima_->setText(EstimateText(seconds));
    btnAnnulla_->setEnabled(stoppable_ && !stopped_);
}

// Only raises the flag and shows it; nothing is interrupted here. Repeated requests, and those
// made while the step cannot stop, have no effect.
void ProgressWindow::stop() {
    if (!stoppable_ || stopped_)
        return;
    stopped_ = true;
    update();
}
