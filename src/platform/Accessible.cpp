#include "platform/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QSet>
#include <QWidget>

namespace Accessible {
namespace {

QSet<QString>& windowClasses() {
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface* windowFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType() || !windowClasses().contains(className))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

QString Spoken(const QString& caption) {
    QString out = caption;
    out.remove(QLatin1Char('&'));
    out = out.trimmed();
    if (out.endsWith(QLatin1Char(':')))
        out.chop(1);
    return out.trimmed();
}

void Label(QWidget* control, QLabel* label, const QString& name) {
    label->setBuddy(control);
    control->setAccessibleName(name.isEmpty() ? Spoken(label->text()) : name);
}

void ReportAsWindow(QWidget* window) {
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    Q_UNUSED(installed);
    windowClasses().insert(QLatin1String(window->metaObject()->className()));
}

void Announce(QWidget* where, const QString& news) {
    where->setAccessibleDescription(news);
    QAccessibleEvent event(where, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace Accessible
