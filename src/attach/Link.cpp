#include "attach/Link.h"

#include "platform/Look.h"

#include <QLabel>
#include <QMouseEvent>

const QColor LinkFeedback::Pressed = Look::Of(Look::Colour::LinkPressed);
const QColor LinkFeedback::Released = Look::Of(Look::Colour::LinkBlue);

LinkFeedback::LinkFeedback(QLabel* link, QLabel* picture, std::function<void()> action)
    : QObject(link), link_(link), action_(std::move(action)) {
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    setColour(Released);
    for (QLabel* target : {link, picture}) {
        target->setCursor(Qt::PointingHandCursor);
        target->installEventFilter(this);
    }
}

void LinkFeedback::setColour(const QColor& colour) {
    QPalette pal = link_->palette();
    pal.setColor(QPalette::WindowText, colour);
    link_->setPalette(pal);
}

bool LinkFeedback::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        setColour(Pressed);
        return true;
    }
    setColour(Released);
    // A click is a release over the control the button went down on.
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->rect().contains(mouse->position().toPoint()))
        action_();
    return true;
}
