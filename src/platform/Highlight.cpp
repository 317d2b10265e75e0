/*
 * Paints a frame behind one field and keeps it in place by filtering the field's move and resize
 * events; it starts hidden, and its owner shows and hides it.
 */
#include "platform/Highlight.h"

#include "platform/Look.h"

#include <QEvent>
#include <QPainter>

Highlight::Highlight(QWidget* field) : QWidget(field->parentWidget()), field_(field) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    follow();
    field->installEventFilter(this);
}

void Highlight::follow() {
    setGeometry(field_->geometry().adjusted(-4, -4, 4, 4));
    // Stacking works only among siblings, which the constructor ensures by using the field's own
    // parent.
    stackUnder(field_);
}

bool Highlight::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        follow();
    return QWidget::eventFilter(watched, event);
}

void Highlight::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A dark gold edge, then the yellow: the frame stands out from any
    // background it lies on.
    p.setPen(Qt::NoPen);
    p.setBrush(Look::Of(Look::Colour::HighlightEdge));
    p.drawRoundedRect(rect(), 4, 4);
    p.setBrush(Look::Of(Look::Colour::HighlightFill));
    // Inset by 2, the fill leaves a 2-unit edge; of the 4 units outside the field, 2 show the edge
    // and 2 the fill.
    p.drawRoundedRect(rect().adjusted(2, 2, -2, -2), 3, 3);
}
