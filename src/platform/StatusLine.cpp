/*
 * Puts hints on a label by filtering the events of registered widgets: hint() and clearOver()
 * record a widget and start watching it, and eventFilter() looks it up on each focus or mouse
 * move, a hint winning over a background.
 */
#include "platform/StatusLine.h"

#include <QLabel>
#include <QMouseEvent>

StatusLine::StatusLine(QObject* owner, QLabel* line) : QObject(owner), line_(line) {}

// Without tracking, Qt sends moves only while a button is held down.
void StatusLine::watch(QWidget* widget) {
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

void StatusLine::hint(QWidget* control, const QString& text) {
    hints_.insert(control, text);
    watch(control);
}

void StatusLine::clearOver(QWidget* background) {
    backgrounds_.insert(background);
    watch(background);
}

QString StatusLine::text() const {
    return line_ ? line_->text() : QString();
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event) {
    // Focus coming back from a closing popup leaves the line unchanged.
    if (line_ && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (const auto it = hints_.constFind(watched); it != hints_.constEnd())
            line_->setText(*it);
    }
    if (line_ && event->type() == QEvent::MouseMove) {
        if (const auto it = hints_.constFind(watched); it != hints_.constEnd()) {
            line_->setText(*it);
        } else if (backgrounds_.contains(watched)) {
            const auto* w = static_cast<QWidget*>(watched);
            if (!w->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
                line_->clear();
        }
    }
    return QObject::eventFilter(watched, event);
}
