#pragma once
// The progress windows of the work a test starts, watched: each shows at
// once, every step is noted with how far its bar went and whether Annulla
// could be pressed, and Annulla is pressed where the test asks.

#include "platform/ProgressWindow.h"

#include <QDialog>
#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

class ProgressSteps {
public:
    struct Seen {
        QString step;
        int most = 0;     // the bar's largest value
        int maximum = 0;  // the bar's end
        bool stoppable = false;
        bool shown = false; // the window on screen
    };

    ProgressSteps() {
        ProgressWindow::SetHookForTests([this](ProgressWindow& p) { advanced(p); });
    }
    ~ProgressSteps() { ProgressWindow::SetHookForTests({}); }
    ProgressSteps(const ProgressSteps&) = delete;
    ProgressSteps& operator=(const ProgressSteps&) = delete;

    // Annulla pressed the first time the step whose text begins with `step`
    // has its bar past `permille` thousandths.
    void StopDuring(const QString& step, int permille) {
        stopStep_ = step;
        stopAt_ = permille;
    }
    bool Pressed() const { return pressed_; }

    // The steps in the order they came.
    QList<Seen> steps;

private:
    void advanced(ProgressWindow& p) {
        QDialog* w = p.Window();
        const QString step = w->findChild<QLabel*>(QStringLiteral("lblPassaggio"))->text();
        auto* bar = w->findChild<QProgressBar*>(QStringLiteral("prgAvanzamento"));
        auto* annulla = w->findChild<QPushButton*>(QStringLiteral("btnAnnulla"));
        if (steps.isEmpty() || steps.last().step != step)
            steps << Seen{step, 0, bar->maximum(), annulla->isEnabled(), w->isVisible()};
        Seen& s = steps.last();
        s.most = std::max(s.most, bar->value());
        s.stoppable = s.stoppable || annulla->isEnabled();
        if (!pressed_ && !stopStep_.isEmpty() && step.startsWith(stopStep_) &&
            bar->value() > stopAt_ && annulla->isEnabled()) {
            pressed_ = true;
            annulla->click();
        }
    }

    QString stopStep_;
    int stopAt_ = 0;
    bool pressed_ = false;
};
