#include "platform/Accessible.h"

#include "platform/AccessibleLineEdit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace Accessible {
namespace {

const char* const AnnouncerName = "annuncio";

QSet<QString>& windowClasses() {
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (windowClasses().contains(className))
        return new QAccessibleWidget(widget, QAccessible::Window);
    // A spin box reads its own field, as in Qt.
    if (className == u"QLineEdit" && object->objectName() != u"qt_spinbox_lineedit")
        return new AccessibleLineEdit(static_cast<QLineEdit*>(widget));
    if (className == u"QWidget" && object->objectName() == QLatin1String(AnnouncerName))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}

// A field that takes the focus moves its caret (it selects its text) before
// Qt tells the screen reader about the focus; Orca then takes the caret's move
// for the focus and reads nothing (and with a text it reads the selection
// twice). The caret's and selection's moves during the focus change are left
// out: the focus that follows carries both.
QPointer<QObject>& gainingFocus() {
    static QPointer<QObject> object;
    return object;
}

void updateHandler(QAccessibleEvent* event);

void forward(QAccessibleEvent* event) {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(updateHandler);
}

void updateHandler(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus)
        gainingFocus() = nullptr;
    else if ((event->type() == QAccessible::TextCaretMoved ||
              event->type() == QAccessible::TextSelectionChanged) && gainingFocus() &&
             event->object() == gainingFocus())
        return;
    forward(event);
}

class FocusWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            gainingFocus() = watched;
            // The focus event follows at once, within the same change; if
            // none comes (an inactive window), the field speaks as before.
            QMetaObject::invokeMethod(
                this, [] { gainingFocus() = nullptr; }, Qt::QueuedConnection);
        }
        return false;
    }
};

class CurrentOnFocus : public QObject {
public:
    explicit CurrentOnFocus(QAbstractItemView* view) : QObject(view), view_(view) {
        view->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(this, &CurrentOnFocus::tell, Qt::QueuedConnection);
        return false;
    }

private:
    void tell() {
        const QModelIndex current = view_->currentIndex();
        if (!view_->hasFocus() || !current.isValid() || !QAccessible::isActive())
            return;
        // The view's own telling of a current cell: it numbers the cells as
        // its accessible table does.
        QMetaObject::invokeMethod(view_, "currentChanged", Q_ARG(QModelIndex, current),
                                  Q_ARG(QModelIndex, QModelIndex()));
    }
    QAbstractItemView* view_;
};

class Announcer : public QWidget {
public:
    explicit Announcer(QWidget* window) : QWidget(window) {
        setObjectName(QLatin1String(AnnouncerName));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 1, 1);
        window->installEventFilter(this);
    }
    void tell(const QString& news) {
        setAccessibleName(news);
        waiting_ = !window()->isActiveWindow();
        if (!waiting_)
            appear();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window() && event->type() == QEvent::WindowActivate && waiting_) {
            waiting_ = false;
            QMetaObject::invokeMethod(this, &Announcer::appear, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void appear() {
        hide();
        show();
    }
    bool waiting_ = false;
};

} // namespace

void Install() {
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    QAccessible::installUpdateHandler(updateHandler);
    qApp->installEventFilter(new FocusWatch(qApp));
}

QString Spoken(const QString& caption) {
    QString out = caption;
    out.remove(QLatin1Char('&'));
    out = out.trimmed();
    if (out.endsWith(QLatin1Char(':')))
        out.chop(1);
    return out.trimmed();
}

void Label(QWidget* control, QLabel* label, const QString& name) {
    Install();
    label->setBuddy(control);
    control->setAccessibleName(name.isEmpty() ? Spoken(label->text()) : name);
}

void ReadCurrentOnFocus(QAbstractItemView* view) {
    Install();
    new CurrentOnFocus(view);
}

void ReportAsWindow(QWidget* window) {
    Install();
    windowClasses().insert(QLatin1String(window->metaObject()->className()));
}

void Announce(QWidget* where, const QString& news) {
    Install();
    where->setAccessibleDescription(news);
    QAccessibleEvent event(where, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);

    // What Orca speaks by itself: a notification that appears. A small
    // object of the window, out of the way of the mouse and the keyboard,
    // shows again with each news; news for a window in the background waits
    // until the window is active, after what Orca says of the window and its
    // focus.
    QWidget* window = where->window();
    auto* announcer = window->findChild<Announcer*>(QLatin1String(AnnouncerName),
                                                    Qt::FindDirectChildrenOnly);
    if (!announcer)
        announcer = new Announcer(window);
    announcer->tell(news);
}

QString Announced(const QWidget* window) {
    const auto* announcer = window->findChild<Announcer*>(QLatin1String(AnnouncerName),
                                                        Qt::FindDirectChildrenOnly);
    return announcer ? announcer->accessibleName() : QString();
}

} // namespace Accessible
