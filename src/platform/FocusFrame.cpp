/*
 * Moves a single overlay widget to whichever suitable control gains the focus. Install connects
 * the application's focus signal to focusChanged, which picks the control, asks wants whether it
 * qualifies, and then either hides the frame or attaches it. While attached, the frame is a
 * sibling of the control and filters its events to follow moves and resizes and to hide along with
 * it.
 */
#include "platform/FocusFrame.h"

#include "platform/InputField.h"
#include "platform/Look.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int Outside = 3; // the frame lies this far outside its control
// The frame is a child of its control's parent and is destroyed with it; the QPointer then reads
// null and focusChanged creates a new one.
QPointer<FocusFrame>& shown() {
    static QPointer<FocusFrame> frame;
    return frame;
}
} // namespace

void FocusFrame::Install() {
    static bool installed = false;
    // Without an application the flag stays unset, so a later call can still connect.
    if (installed || !qApp)
        return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp,
                     [](QWidget*, QWidget* now) { focusChanged(now); });
}

QWidget* FocusFrame::Around() {
    return shown() && shown()->isVisible() ? shown()->control_.data() : nullptr;
}

bool FocusFrame::wants(const QWidget* control) {
    // The frame is placed as a sibling, so a control without a parent has nowhere to put one.
    if (!control || !control->parentWidget())
        return false;
    // A field of the card or search window shows its own highlight frame.
    for (const QWidget* w = control; w && w != control->window(); w = w->parentWidget())
        if (const InputField* field = InputField::Of(w); field && field->highlight())
            return false;
    return qobject_cast<const QPushButton*>(control) || qobject_cast<const QLineEdit*>(control) ||
           qobject_cast<const QAbstractSpinBox*>(control) ||
           qobject_cast<const QComboBox*>(control);
}

void FocusFrame::focusChanged(QWidget* now) {
    // A combo's or spin box's own field stands for its control.
    QWidget* control = now;
    if (control && control->parentWidget() &&
        (qobject_cast<QComboBox*>(control->parentWidget()) ||
         qobject_cast<QAbstractSpinBox*>(control->parentWidget())))
        control = control->parentWidget();
    if (!wants(control)) {
        if (shown())
            shown()->hide();
        return;
    }
    if (!shown())
        shown() = new FocusFrame(control);
    FocusFrame* frame = shown();
    // Geometry is relative to the parent, so the frame must share the control's. Reparenting also
    // hides a widget, hence the show() at the end.
    if (frame->parentWidget() != control->parentWidget())
        frame->setParent(control->parentWidget());
    // The previous control is let go first; otherwise its filter would stay on after the focus has
    // moved on.
    if (frame->control_)
        frame->control_->removeEventFilter(frame);
    frame->control_ = control;
    control->installEventFilter(frame);
    frame->follow();
    frame->show();
}

FocusFrame::FocusFrame(QWidget* control) : QWidget(control->parentWidget()) {
    setObjectName(QStringLiteral("focusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void FocusFrame::follow() {
    if (!control_)
        return;
    // A control at (10, 10) of 100 x 24 gets a frame at (7, 7) of 106 x 30.
    setGeometry(control_->geometry().adjusted(-Outside, -Outside, Outside, Outside));
    raise();
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            follow();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a unit inwards, the 1-unit pen covers the outermost unit whole instead of being cut at
    // the widget's edge.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1));
    p.drawRoundedRect(outer, 4, 4);
    p.setPen(QPen(Look::Of(Look::Colour::FocusRing), 2));
    // The ring's centre line lies 0.5 + 1.5 = 2 units in, so its 2-unit pen covers 1 to 3: it
    // meets the white line and ends at the control's edge. The pen widths and Outside must change
    // together.
    p.drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
}
