#include "platform/Dialogs.h"

#include <QFileDialog>

namespace Dialogs {
namespace {
OpenFileHook*& currentHook() {
    static OpenFileHook* hook = nullptr;
    return hook;
}

// Outside Windows the pattern "*.*" admits only names that contain a dot, so
// an "all files" entry would hide files without an extension; there "*" is
// what the entry means.
QString portableFilter(const QString& filter) {
#ifdef Q_OS_WIN
    return filter;
#else
    QString result = filter;
    return result.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
#endif
}
} // namespace

QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter) {
    if (OpenFileHook* hook = currentHook()) {
        ++hook->calls;
        hook->lastTitle = title;
        hook->lastFilter = filter;
        return hook->answers.isEmpty() ? QString() : hook->answers.takeFirst();
    }
    return QFileDialog::getOpenFileName(parent, title, QString(), portableFilter(filter));
}

OpenFileHook::OpenFileHook() : previous_(currentHook()) { currentHook() = this; }
OpenFileHook::~OpenFileHook() { currentHook() = previous_; }

} // namespace Dialogs
