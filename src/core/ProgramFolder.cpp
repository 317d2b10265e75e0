/*
 * Works out which folder holds the program's data and makes it ready at start. Two function-local
 * statics, one filled by the override setter and one by the choice setter, are looked at first,
 * then the environment, then the executable's place. No result is cached: each call asks again, so
 * a setter counts from the next call on and must run before PrepareProgramFolder if that is to
 * prepare the folder it names.
 */
#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString& overrideFolder() {
    static QString folder;
    return folder;
}

QString& choiceFolder() {
    static QString folder;
    return folder;
}

QString withSeparator(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString executableFolder() {
    return QCoreApplication::applicationDirPath();
}

// The folder named by the command line or the environment; empty for none.
QString namedFolder() {
    if (!choiceFolder().isEmpty())
        return choiceFolder();
    const QString variable = qEnvironmentVariable(FolderVariable);
    return variable.isEmpty() ? QString() : QDir::cleanPath(QDir(variable).absolutePath());
}

QString userDataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value counts as unset; otherwise the data would move with the working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base) + QStringLiteral("/Rubricora");
}

bool installed() {
    // Either sign is enough: the shared folder beside bin, or an executable's folder that this
    // user cannot write.
    return !InstalledFolder().isEmpty() ||
           ::access(QFile::encodeName(executableFolder()).constData(), W_OK) != 0;
}
} // namespace

QString ProgramFolder() {
    if (!overrideFolder().isEmpty())
        return withSeparator(overrideFolder());
    const QString named = namedFolder();
    if (!named.isEmpty())
        return withSeparator(named);
    return withSeparator(installed() ? userDataFolder() : executableFolder());
}

void SetProgramFolderOverride(const QString& folder) {
    overrideFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

void SetProgramFolderChoice(const QString& folder) {
    // Made absolute now, so a later change of working directory does not move the folder.
    choiceFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString InstalledFolder() {
    const QDir bin(executableFolder());
    if (bin.dirName() != u"bin")
        return QString();
    // An executable in /usr/bin gives /usr/share/rubricora.
    const QString share = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/rubricora")));
    return QFileInfo(share).isDir() ? withSeparator(share) : QString();
}

bool PrepareProgramFolder(QString* error) {
    // An overridden folder is taken as it is: nothing is checked, created or copied into it.
    if (!overrideFolder().isEmpty())
        return true;
    const QString folder = ProgramFolder();
    const QString named = namedFolder();
    if (!named.isEmpty()) {
        if (!QFileInfo(named).isDir()) {
            *error = QStringLiteral("La cartella del programma %1 non esiste.")
                         .arg(QDir::toNativeSeparators(named));
            return false;
        }
    } else if (installed() && !QFileInfo(folder).isDir()) {
        // The customers' data: for this user alone.
        const QString data = userDataFolder();
        // Missing parents get default permissions; only the last folder is made with 0700. EEXIST
        // passes because another copy of the program may create it after the isDir test.
        const QString parent = QFileInfo(data).absolutePath();
        if (!QDir().mkpath(parent) ||
            (::mkdir(QFile::encodeName(data).constData(), 0700) != 0 && errno != EEXIST)) {
            *error = QStringLiteral("Impossibile creare la cartella del programma %1.")
                         .arg(QDir::toNativeSeparators(data));
            return false;
        }
    }
    // A fresh folder opens with the installation's initial password.
    const QString password = folder + QLatin1String(PasswordFileName);
    const QString initial = InstalledFolder() + QLatin1String(PasswordFileName);
    // An existing password file is never overwritten. Without an installation `initial` would be a
    // bare name in the working directory, hence the isEmpty test. Permissions are narrowed to the
    // owner only outside a named folder, which others may share. A failed copy does not make the
    // function fail.
    if (!QFileInfo::exists(password) && !InstalledFolder().isEmpty() &&
        QFileInfo::exists(initial) && QFile::copy(initial, password) && named.isEmpty())
        QFile::setPermissions(password, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString GuidePath() {
    const QString own = ProgramFolder() + QStringLiteral("Guida.pdf");
    const QString shared = InstalledFolder() + QStringLiteral("Guida.pdf");
    // When neither guide exists the result is still the program folder's path, so callers may get
    // a file that is not there.
    if (!QFileInfo::exists(own) && !InstalledFolder().isEmpty() && QFileInfo::exists(shared))
        return shared;
    return own;
}

QStringList ProgramDataFiles() {
    return {ProgramFolder() + QLatin1String(ArchiveFileName),
            ProgramFolder() + QLatin1String(PasswordFileName)};
}
