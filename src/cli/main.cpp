// rubricora-cli: the register from a terminal and from scripts.

#include "cli/Cli.h"
#include "core/SaveFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

#include <csignal>
#include <cstdio>

#include <unistd.h>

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

    // A reader that goes away (a pipe into `head`) makes a write fail with
    // EPIPE, reported with status 2 like any failed write, rather than
    // ending the program by its signal.
    std::signal(SIGPIPE, SIG_IGN);

    // The data straight to the descriptor, with no C library buffer between:
    // a write the system refuses (a full disk, a closed pipe) is seen by the
    // command that made it, not lost in a flush at exit after it reported
    // success.
    QFile in, out, err;
    in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered);
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const int status = Cli::Run(QCoreApplication::arguments(), {in, out, err});
    out.close();
    return status;
}
