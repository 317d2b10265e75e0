// Writes rubricora-cli's manual page and bash completion into the folder
// given, from the commands' own documentation.

#include "cli/Cli.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {
bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cli_docs FOLDER\n");
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]) + u'/';
    if (!write(folder + QStringLiteral("rubricora-cli.1"), Cli::ManPage()) ||
        !write(folder + QStringLiteral("rubricora-cli.bash"), Cli::BashCompletion())) {
        std::fprintf(stderr, "make_cli_docs: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
