// Writes the password file of a fresh installation into the program folder:
// the initial password, enciphered with the program's constants. A file that
// is already there is left alone, so a password the user has changed
// survives every rebuild.
//
//   make_password_file <program folder>

#include "BuildSettings.h"
#include "access/PasswordFile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString path = QDir(folder).filePath(QStringLiteral("unins000.dll"));
    if (QFileInfo::exists(path))
        return 0;
    try {
        if (!QDir().mkpath(folder))
            throw EPasswordFile("cannot create " + folder.toStdString());
        TPasswordFile file(path);
        file.SetPassword(QString::fromUtf8(BuildSettings::InitialPassword));
        file.Save();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    std::printf("Password file written: %s\n", qPrintable(path));
    return 0;
}
