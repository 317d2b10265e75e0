// rubricora-cli: the register from a terminal and from scripts.

#include "cli/Cli.h"
#include "platform/SaveFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rubricora-cli"));

    // The parser's own messages (an unknown option, a missing value) in
    // Italian like the rest.
    QTranslator qtItalian;
    if (qtItalian.load(QStringLiteral("qtbase_it"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtItalian);

    // Data sent past a file-size limit is a failed write, reported, rather
    // than the end of the program.
    IgnoreFileSizeSignal();

    QFile in, out, err;
    in.open(stdin, QIODevice::ReadOnly);
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const int status = Cli::Run(QCoreApplication::arguments(), {in, out, err});
    out.close();
    return status;
}
