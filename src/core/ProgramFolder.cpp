#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overrideFolder() {
    static QString folder;
    return folder;
}

QString withSeparator(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
} // namespace

QString ProgramFolder() {
    if (!overrideFolder().isEmpty())
        return withSeparator(overrideFolder());
    return withSeparator(QCoreApplication::applicationDirPath());
}

void SetProgramFolderOverride(const QString& folder) {
    overrideFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QStringList ProgramDataFiles() {
    return {ProgramFolder() + QLatin1String(ArchiveFileName),
            ProgramFolder() + QLatin1String(PasswordFileName)};
}
