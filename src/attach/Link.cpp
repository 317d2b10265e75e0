/*
 * Makes a text label and its picture act as one link. The constructor styles the label and
 * installs this object as event filter on both labels, so their key and mouse events reach
 * eventFilter before the labels do.
 */
#include "attach/Link.h"

#include "platform/Look.h"

#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>


LinkFeedback::LinkFeedback(QLabel* link, QLabel* picture, std::function<void()> action)
    : QObject(link), link_(link), action_(std::move(action)) {
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    // Reached with Tab, and followed with Enter or Space.
    link->setFocusPolicy(Qt::StrongFocus);
    link->setAccessibleName(link->text());
    link->ensurePolished();
    setPressed(false);
    for (QLabel* target : {link, picture}) {
        target->setCursor(Qt::PointingHandCursor);
        target->installEventFilter(this);
    }
}

void LinkFeedback::setPressed(bool pressed) {
    Look::SetRole(link_, pressed ? "linkPressed" : "link");
}

bool LinkFeedback::eventFilter(QObject* watched, QEvent* event) {
    // Keys count on the text alone; those sent to the picture take the ordinary path.
    if (watched == link_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            action_();
            return true;
        }
    }
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        setPressed(true);
        return true;
    }
    // The colour goes back before the action runs, and also when the release falls outside and
    // nothing runs.
    setPressed(false);
    // A click is a release over the control the button went down on.
    auto* widget = static_cast<QWidget*>(watched);
    // Qt sends the release to the widget that was pressed, even with the pointer elsewhere, so the
    // position must be checked.
    if (widget->rect().contains(mouse->position().toPoint()))
        action_();
    return true;
}
