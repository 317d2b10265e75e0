#include "platform/Dialogs.h"

#include <QFileDialog>

namespace Dialogs {
namespace {
OpenFileHook*& currentHook() {
    static OpenFileHook* hook = nullptr;
    return hook;
}
} // namespace

QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter) {
    if (OpenFileHook* hook = currentHook()) {
        ++hook->calls;
        hook->lastTitle = title;
        hook->lastFilter = filter;
        return hook->answers.isEmpty() ? QString() : hook->answers.takeFirst();
    }
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

OpenFileHook::OpenFileHook() : previous_(currentHook()) { currentHook() = this; }
OpenFileHook::~OpenFileHook() { currentHook() = previous_; }

} // namespace Dialogs
