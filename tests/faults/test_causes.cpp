// The cause the system gave, told with every failure of a file: the archive,
// its safety copy, the card's PDF, the spreadsheet exports, the vCard export,
// the password file and the command line's export and import. Each cause is
// made for real where this machine can make it: a missing folder, a folder in
// the file's place, a folder or file without write permission (held even for
// root), a file-size limit with its signal ignored, and, when the test runs
// as root and may mount, a small file system filled up or made read-only.
// Elsewhere the full disk and the read-only disk come from the file-system
// shim (support/FileSystemShim.cpp), which refuses the writes under one
// folder only.
//
// Each case runs in a copy of this test ("--cause"), so that a limit, a
// mount or the shim never reaches the next case; the copy writes each box
// it was shown on one line.

#include "BuildSettings.h"
#include "access/Crypt.h"
#include "access/TfrmCambiaPassword.h"
#include "access/TfrmPassword.h"
#include "app/WindowSet.h"
#include "archive/ArchiveLock.h"
#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "card/TfrmClienti.h"
#include "cli/Cli.h"
#include "core/ProgramFolder.h"
#include "output/RepScheda.h"
#include "output/TfrmExpClienti.h"
#include "search/TfrmTrovaClienti.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "support/Record.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString AccessFailure =
    QStringLiteral("Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\r"
                   "Accertarsi di possedere i privilegi di scrittura nella cartella di "
                   "installazione del programma.");
const QString ExportFailed =
    QStringLiteral("Attenzione: il sistema non permette di esportare i dati.\n\r\n\r"
                   "Accertarsi che il file di Excel non sia gi\u00e0 aperto.");
const QString ReadFailure =
    QStringLiteral("Attenzione: si \u00e8 verificato un errore durante la procedura di lettura "
                   "della password. Si consiglia di reinstallare il software.");
const QString ChangeFailure =
    QStringLiteral("Attenzione: si \u00e8 verificato un errore durante la procedura di modifica "
                   "della password. Si consiglia di reinstallare il software.");
const QString NotWritten = QStringLiteral("Attenzione: il sistema non permette di scrivere il file ");

// What reads is tried too: the search window's archive, the login's password
// file.
const char* const Outputs[] = {"archivio", "copia",    "Cliente.pdf", "Clienti.xls", "xlsx",
                               "vcf",      "password", "ricerca",     "login"};
const char* const Causes[] = {"ENOENT", "EISDIR", "EACCES", "ENOSPC", "EROFS", "EFBIG", "FIFO"};
// The command line: the CSV export into a file, the archive an import writes
// into, and the file an import reads (which meets only the first three).
const char* const CliOutputs[] = {"cli-csv", "cli-archivio", "cli-import"};

// The command line's kind of box: a line on its error stream.
constexpr int CliLine = 99;

QString causeText(const QString& cause, const QString& output) {
    if (cause == u"ENOENT")
        return QStringLiteral("cartella non trovata");
    if (cause == u"EISDIR")
        return output == u"copia" ? QStringLiteral("al posto della copia c'\u00e8 una cartella")
                                  : QStringLiteral("al posto del file c'\u00e8 una cartella");
    if (cause == u"EACCES")
        return QStringLiteral("permesso negato");
    if (cause == u"ENOSPC")
        return QStringLiteral("spazio su disco esaurito");
    if (cause == u"EROFS")
        return QStringLiteral("disco di sola lettura");
    if (cause == u"FIFO")
        return QStringLiteral("al suo posto c'\u00e8 una pipe o un dispositivo, non un file");
    if (cause == u"EWOULDBLOCK")
        return QStringLiteral("bloccato da un altro programma");
    return QStringLiteral("file troppo grande per il sistema");
}

// The program folder of a case: a folder that is not there for a missing one
// where the output goes straight into it.
QString programFolder(const QString& folder, const QString& output, const QString& cause) {
    if (cause == u"ENOENT" && (output == u"archivio" || output == u"Cliente.pdf" ||
                               output == u"cli-archivio" || output == u"ricerca"))
        return folder + QStringLiteral("manca/");
    if (output == u"Clienti.xls" && cause == u"ENOENT")
        return folder + QStringLiteral("via/"); // taken away once the grid is loaded
    return folder;
}

// The file the user names in the save dialog of the two exports that ask: in
// a folder of its own (a memory stick, say), beside the program folder.
QString chosenFile(const QString& folder, const QString& output, const QString& cause) {
    const QString name = output == u"xlsx"         ? QStringLiteral("Clienti.xlsx")
                         : output == u"cli-csv"    ? QStringLiteral("clienti.csv")
                         : output == u"cli-import" ? QStringLiteral("da-importare.csv")
                                                   : QStringLiteral("Rossi.vcf");
    return folder + (cause == u"ENOENT" ? QStringLiteral("manca/") : QStringLiteral("uscita/")) +
           name;
}

// The folder whose disk is full or read-only in a case: the copies' own for
// the safety copy (the archive beside it is written all the same), the
// chosen file's for the exports that ask for one.
QString diskFolder(const QString& folder, const QString& output) {
    if (output == u"copia")
        return folder + QStringLiteral("Copie/");
    if (output == u"xlsx" || output == u"vcf" || output == u"cli-csv")
        return folder + QStringLiteral("uscita/");
    return folder;
}

bool choosesAFile(const QString& output) {
    return output == u"xlsx" || output == u"vcf" || output == u"cli-csv" ||
           output == u"cli-import";
}

QString dailyCopy(const QString& folder) {
    return folder + QStringLiteral("Copie/Clienti-") +
           QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".rbc");
}

// One box as a line: its kind, text and informative text, each escaped.
QByteArray boxLine(const Messages::Shown& s) {
    return QByteArray::number(int(s.kind)) + ' ' + s.text.toUtf8().toPercentEncoding() + ' ' +
           s.informative.toUtf8().toPercentEncoding() + '\n';
}

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool ok_ = false;
};

// A full or read-only disk under `at`: a small file system mounted there when
// this copy may mount one, else the shim (loaded into this copy by the test)
// told to refuse under `at`.
class Disk {
public:
    Disk(const QString& cause, const QString& at, bool mount)
        : cause_(cause), at_(QFile::encodeName(at)) {
        if (cause_ != u"ENOSPC" && cause_ != u"EROFS")
            return;
        QDir().mkpath(at);
        mounted_ = mount && RunningAsRoot() &&
                   ::mount("tmpfs", at_.constData(), "tmpfs", 0, "size=2m") == 0;
    }
    ~Disk() {
        qunsetenv("RUBRICORA_FS_SHIM");
        if (mounted_)
            ::umount2(at_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

    // From here on the disk is full, or read-only.
    void fail() {
        if (cause_ != u"ENOSPC" && cause_ != u"EROFS")
            return;
        if (!mounted_) {
            qputenv("RUBRICORA_FS_SHIM_AT", at_);
            qputenv("RUBRICORA_FS_SHIM", cause_ == u"ENOSPC" ? "full-disk" : "read-only-disk");
            return;
        }
        if (cause_ == u"EROFS") {
            if (::mount(nullptr, at_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                qFatal("the small file system cannot be made read-only");
            return;
        }
        QFile filler(QFile::decodeName(at_) + QStringLiteral("/riempimento"));
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    // Writable again, so that the folder can be cleaned up.
    void heal() {
        qunsetenv("RUBRICORA_FS_SHIM");
        if (mounted_ && cause_ == u"EROFS")
            ::mount(nullptr, at_.constData(), nullptr, MS_REMOUNT, nullptr);
    }

private:
    QString cause_;
    QByteArray at_;
    bool mounted_ = false;
};

// The copy of the test that runs one case: `output` failing for `cause` in
// `folder`, on a small file system when `disk` is "mount" and one can be
// mounted. Writes "MOUNTED" or "SHIM" for the disk it used, then every box
// shown, one a line.
int runCause(int argc, char** argv) {
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString cause = QString::fromLocal8Bit(argv[3]);
    const QString folder = QString::fromLocal8Bit(argv[4]);
    const bool mount = std::strcmp(argv[5], "mount") == 0;
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString program = programFolder(folder, output, cause);
    SetProgramFolderOverride(program);
    if (output == u"Clienti.xls" && cause == u"ENOENT")
        QDir().mkpath(program);
    if (choosesAFile(output) && cause != u"ENOENT")
        QDir().mkpath(folder + QStringLiteral("uscita"));
    Disk disk(cause, diskFolder(folder, output), mount);
    out << (disk.mounted() ? "MOUNTED\n" : "SHIM\n");
    out.flush();

    // What every case starts from: two cards, the password file.
    const QByteArray cards = Tagged::Archive({"uno", "due"});
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    // (Into a program folder that is missing nothing goes.)
    if (!((output == u"archivio" || output == u"cli-archivio" || output == u"ricerca") &&
          cause == u"EISDIR"))
        write(program + QStringLiteral("Clienti.rbc"), cards);
    // The file the command line's imports read: beside the program folder.
    const QString csv = folder + QStringLiteral("clienti-nuovi.csv");
    write(csv, "Cognome e nome\r\nBianchi\r\n");
    if (output == u"cli-import" && cause != u"ENOENT" && cause != u"EISDIR")
        write(chosenFile(folder, output, cause), "Cognome e nome\r\nVerdi\r\n");
    const QByteArray value =
        TCrypt::Encripta(QString::fromUtf8(BuildSettings::InitialPassword).toUpper()).toLatin1();
    if (!((output == u"password" || output == u"login") && cause == u"EISDIR"))
        write(program + QLatin1String(PasswordFileName), "[Accesso]\r\nValore=" + value + "\r\n");

    if (cause == u"EWOULDBLOCK") {
        // A shared folder whose file system keeps no lock: the lock is a
        // file beside the archive, here held by a copy that is alive (its
        // file is never taken for stale) for longer than this one waits.
        qputenv("RUBRICORA_FS_SHIM", "no-flock,no-range-locks");
        write(program + QStringLiteral("Clienti.rbc.lock"), "un'altra postazione\n");
        ArchiveLock::SetBounds(std::chrono::hours(1), std::chrono::milliseconds(300));
    }

    PermissionsHold permissions;
    Messages::MessageHook hook;
    hook.onQuestion = [](const QString& text) { return !text.contains(u"aprire"_qs); };
    Dialogs::OpenFileHook files;
    TfrmClienti w;
    w.show();
    WireExport(&w);
    WireExchange(&w);
    InputEdit(&w, QStringLiteral("txtCliente"))->setText(QStringLiteral("Rossi"));
    TfrmExpClienti exporter(&w);
    exporter.SetOpenFile([](const QString&) {});
    if (output == u"Clienti.xls")
        exporter.show(); // the grid, from the archive as it is before the fault
    TfrmPassword login;
    TfrmCambiaPassword cambia(&login);
    if (output == u"password") {
        cambia.show();
        cambia.findChild<QLineEdit*>(QStringLiteral("txtPasswordOld"))
            ->setText(QString::fromUtf8(BuildSettings::InitialPassword));
        cambia.findChild<QLineEdit*>(QStringLiteral("txtPasswordNew"))->setText(u"Nuova"_qs);
        cambia.findChild<QLineEdit*>(QStringLiteral("txtConferma"))->setText(u"Nuova"_qs);
    }

    // The fault.
    const QString chosen = chosenFile(folder, output, cause);
    const QString target =
        output == u"archivio" || output == u"cli-archivio" || output == u"ricerca"
            ? program + QStringLiteral("Clienti.rbc")
        : output == u"copia"       ? dailyCopy(folder)
        : output == u"password" || output == u"login" ? program + QLatin1String(PasswordFileName)
        : choosesAFile(output)     ? chosen
                                   : program + output;
    QFile::Permissions saved;
    QString chmodded;
    if (cause == u"ENOENT" && output == u"Clienti.xls")
        QDir(program).removeRecursively();
    if (cause == u"EISDIR")
        QDir().mkpath(target);
    if (cause == u"FIFO") {
        QFile::remove(target);
        ::mkfifo(QFile::encodeName(target).constData(), 0600);
    }
    if (cause == u"EACCES") {
        // The archive's own file, the file read; for the others the folder
        // their file goes in.
        if (output == u"copia")
            QDir().mkpath(folder + QStringLiteral("Copie"));
        const bool file = output == u"archivio" || output == u"cli-archivio" ||
                          output == u"cli-import" || output == u"ricerca" || output == u"login";
        chmodded = file ? target : QFileInfo(target).absolutePath();
        saved = QFile::permissions(chmodded);
        const bool unreadable = output == u"cli-import" || output == u"login";
        QFile::setPermissions(chmodded, unreadable ? QFile::WriteOwner
                                        : file                  ? QFile::ReadOwner
                                                  : QFile::ReadOwner | QFile::ExeOwner);
    }
    disk.fail();
    {
        // Room for less than any of the files: the copy of the archive for
        // the safety copy, a few bytes more than the archive for its card.
        const rlim_t room = output == u"archivio" || output == u"cli-archivio"
                                ? rlim_t(cards.size() + 100)
                            : output == u"copia"  ? rlim_t(cards.size() / 2)
                                                  : rlim_t(20);
        FileSizeLimit limit(cause == u"EFBIG" ? room : RLIM_INFINITY);
        if (output.startsWith(u"cli-")) {
            QStringList arguments{QStringLiteral("rubricora-cli"), QStringLiteral("--archive"),
                                  program + QStringLiteral("Clienti.rbc")};
            if (output == u"cli-csv")
                arguments << QStringLiteral("export") << QStringLiteral("--format")
                          << QStringLiteral("csv") << QStringLiteral("-o") << chosen;
            else
                arguments << QStringLiteral("import")
                          << (output == u"cli-import" ? chosen : csv);
            QBuffer in, cliOut, cliErr;
            in.open(QIODevice::ReadOnly);
            cliOut.open(QIODevice::WriteOnly);
            cliErr.open(QIODevice::WriteOnly);
            Cli::Run(arguments, {in, cliOut, cliErr});
            for (const QByteArray& line : cliErr.data().split('\n'))
                if (!line.isEmpty())
                    hook.shown << Messages::Shown{Messages::Kind(CliLine), QString::fromUtf8(line)};
        } else if (output == u"archivio" || output == u"copia") {
            QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("cmdSalva")),
                              Qt::LeftButton);
        } else if (output == u"ricerca") {
            TfrmTrovaClienti search(&w);
            search.show();
            QTest::mouseClick(search.findChild<QPushButton*>(QStringLiteral("btnCerca")),
                              Qt::LeftButton);
        } else if (output == u"login") {
            login.SetClienti(&w);
            login.SetCambiaPassword(&cambia);
            login.show();
            login.findChild<QLineEdit*>(QStringLiteral("txtPassword"))
                ->setText(QString::fromUtf8(BuildSettings::InitialPassword));
            QTest::mouseClick(login.findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
        } else if (output == u"Cliente.pdf") {
            CardOutput::cmdPDFClick(w, nullptr);
        } else if (output == u"Clienti.xls") {
            QTest::mouseClick(exporter.findChild<QToolButton*>(QStringLiteral("cmdEsporta")),
                              Qt::LeftButton);
        } else if (output == u"xlsx" || output == u"vcf") {
            files.answers << chosen;
            w.Command(output == u"xlsx" ? QStringLiteral("actEsportaXlsx")
                                        : QStringLiteral("actEsportaVCard"))
                ->trigger();
        } else {
            QTest::mouseClick(cambia.findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
        }
    }
    disk.heal();
    if (!chmodded.isEmpty())
        QFile::setPermissions(chmodded, saved | QFile::WriteOwner);
    for (const Messages::Shown& s : hook.shown)
        out << boxLine(s);
    return 0;
}

struct Box {
    int kind = -1;
    QString text, informative;
};

// The rows of `outputs` against every cause each can meet; a full or
// read-only disk is tried on a small file system (as root, where one can be
// mounted) and through the shim.
template <std::size_t N> void causeRows(const char* const (&outputs)[N]) {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("disk");
    for (const char* output : outputs)
        for (const char* cause : Causes) {
            const auto is = [](const char* a, const char* b) { return std::strcmp(a, b) == 0; };
            // A missing folder cannot befall the password file (a missing one
            // reads as no password) nor the copies (their folder is made when
            // missing); a file read meets none but the first three.
            if (is(cause, "ENOENT") && (is(output, "password") || is(output, "copia")))
                continue;
            if (is(output, "cli-import") && !is(cause, "ENOENT") && !is(cause, "EISDIR") &&
                !is(cause, "EACCES"))
                continue;
            // The search opens the archive to write, as every window does:
            // a read-only disk stops it, a full one does not; the login
            // only reads.
            if (is(output, "ricerca") && (is(cause, "ENOSPC") || is(cause, "EFBIG")))
                continue;
            if (is(output, "login") && !is(cause, "EISDIR") && !is(cause, "EACCES") &&
                !is(cause, "FIFO"))
                continue;
            // A named pipe in the file's place (the import says in its own
            // words that it is no file).
            if (is(cause, "FIFO") && (is(output, "cli-import") || is(output, "copia")))
                continue;
            const bool disk = is(cause, "ENOSPC") || is(cause, "EROFS");
            if (disk)
                QTest::addRow("%s, %s, small file system", output, cause)
                    << output << cause << "mount";
            QTest::addRow("%s, %s%s", output, cause, disk ? ", shim" : "")
                << output << cause << "shim";
        }
}

} // namespace

class TestCauses : public QObject {
    Q_OBJECT

    // Runs a case in a copy of this test; the boxes it showed.
    QList<Box> runCase(const QString& output, const QString& cause, const QString& folder,
                       const QString& mode, QString* disk) {
        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(RUBRICORA_FS_SHIM_LIBRARY));
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
        copy.setProcessEnvironment(env);
        copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--cause"), output, cause, folder, mode});
        if (!copy.waitForFinished(60000) || copy.exitStatus() != QProcess::NormalExit ||
            copy.exitCode() != 0)
            return {};
        QList<Box> boxes;
        const QList<QByteArray> lines = copy.readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 1 && !f[0].isEmpty())
                *disk = QString::fromLatin1(f[0]);
            if (f.size() != 3)
                continue;
            boxes << Box{f[0].toInt(), QString::fromUtf8(QByteArray::fromPercentEncoding(f[1])),
                         QString::fromUtf8(QByteArray::fromPercentEncoding(f[2]))};
        }
        return boxes;
    }

private slots:
    // Every output against every cause it can meet: the message stays as it
    // is, and the cause is the box's informative text (the safety copy's
    // warning says it in its own text).
    void eachOutputTellsTheCause_data() { causeRows(Outputs); }
    void eachOutputTellsTheCause() {
        QFETCH(QString, output);
        QFETCH(QString, cause);
        QFETCH(QString, disk);
        ScratchFolder scratch;
        const QString folder = scratch.path();
        QString used;
        const QList<Box> boxes = runCase(output, cause, folder, disk, &used);
        QVERIFY2(!boxes.isEmpty(), "the case showed nothing, or its copy failed");
        if (disk == u"mount" && used != u"MOUNTED")
            QSKIP("no small file system can be mounted here");

        const QString why = causeText(cause, output);
        const QString informative = QStringLiteral("Causa: ") + why + u'.';
        const QString program = programFolder(folder, output, cause);
        Box expected;
        // The copy's warning comes first; the archive's failure last.
        Box got = output == u"copia" ? boxes.first() : boxes.last();
        if (output == u"archivio") {
            expected = {int(Messages::Kind::Error), AccessFailure, informative};
        } else if (output == u"copia") {
            expected = {int(Messages::Kind::Warning),
                        SafetyCopies::FailureText({folder + QStringLiteral("Copie/"), why}),
                        QString()};
        } else if (output == u"Cliente.pdf") {
            expected = {int(Messages::Kind::Error),
                        QStringLiteral("Impossibile scrivere il file \"") + program +
                            QStringLiteral("Cliente.pdf\"."),
                        informative};
        } else if (output == u"Clienti.xls") {
            // After the question to export.
            expected = {int(Messages::Kind::Plain), ExportFailed, informative};
        } else if (output == u"password") {
            expected = {int(Messages::Kind::Plain), ChangeFailure, informative};
        } else if (output == u"login") {
            expected = {int(Messages::Kind::Plain), ReadFailure, informative};
        } else if (output == u"ricerca") {
            expected = {int(Messages::Kind::Plain), AccessFailure, informative};
        } else {
            expected = {int(Messages::Kind::Error),
                        NotWritten + QDir::toNativeSeparators(chosenFile(folder, output, cause)) +
                            u'.',
                        informative};
        }
        QCOMPARE(got.text, expected.text);
        QCOMPARE(got.informative, expected.informative);
        QCOMPARE(got.kind, expected.kind);
    }

    // The archive held by another copy of the program past the wait, on a
    // shared folder that keeps its lock in a file: the card window and the
    // command line say that it is locked, not a matter of permissions.
    void anArchiveHeldElsewhereIsSaidToBeLocked_data() {
        QTest::addColumn<QString>("output");
        QTest::newRow("card window") << "archivio";
        QTest::newRow("command line") << "cli-archivio";
    }
    void anArchiveHeldElsewhereIsSaidToBeLocked() {
        QFETCH(QString, output);
        ScratchFolder scratch;
        const QString folder = scratch.path();
        QString used;
        const QList<Box> boxes =
            runCase(output, QStringLiteral("EWOULDBLOCK"), folder, QStringLiteral("shim"), &used);
        QVERIFY2(!boxes.isEmpty(), "the case showed nothing, or its copy failed");
        if (output == u"archivio") {
            QCOMPARE(boxes.last().text, AccessFailure);
            QCOMPARE(boxes.last().informative,
                     QStringLiteral("Causa: bloccato da un altro programma."));
        } else {
            QVERIFY2(boxes.first().text.endsWith(
                         QStringLiteral("Clienti.rbc): bloccato da un altro programma")),
                     qPrintable(boxes.first().text));
        }
        QCOMPARE(scratch.read(QStringLiteral("Clienti.rbc")), Tagged::Archive({"uno", "due"}));
    }

    // The command line's own output on a full disk (/dev/full): said, with
    // the cause, and the command fails.
    void standardOutputOnAFullDisk() {
        ScratchFolder scratch;
        scratch.write(QStringLiteral("Clienti.rbc"), Tagged::Archive({"uno", "due"}));
        QProcess cli;
        cli.setStandardOutputFile(QStringLiteral("/dev/full"));
        cli.start(QStringLiteral(RUBRICORA_CLI),
                  {QStringLiteral("--archive"), scratch.file(QStringLiteral("Clienti.rbc")),
                   QStringLiteral("count")});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
                 QStringLiteral("rubricora-cli: Impossibile scrivere i dati sull'uscita: spazio su "
                                "disco esaurito.\n"));
    }

    // The command line says the same failures on one line, the cause after
    // the message and a colon.
    void theCommandLineTellsTheCause_data() { causeRows(CliOutputs); }
    void theCommandLineTellsTheCause() {
        QFETCH(QString, output);
        QFETCH(QString, cause);
        QFETCH(QString, disk);
        ScratchFolder scratch;
        const QString folder = scratch.path();
        QString used;
        const QList<Box> boxes = runCase(output, cause, folder, disk, &used);
        QVERIFY2(!boxes.isEmpty(), "the case said nothing, or its copy failed");
        if (disk == u"mount" && used != u"MOUNTED")
            QSKIP("no small file system can be mounted here");
        QStringList lines;
        for (const Box& b : boxes) {
            QCOMPARE(b.kind, CliLine);
            lines << b.text;
        }
        const QString prefix = QStringLiteral("rubricora-cli: ");
        const QString chosen = chosenFile(folder, output, cause);
        QString expected;
        if (output == u"cli-csv") {
            expected = prefix + QStringLiteral("Impossibile scrivere il file ") + chosen +
                       QStringLiteral(": ") + causeText(cause, output) + u'.';
        } else if (output == u"cli-archivio") {
            QString oneLine = AccessFailure;
            oneLine.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
            expected = prefix + oneLine + QStringLiteral(" (") +
                       programFolder(folder, output, cause) + QStringLiteral("Clienti.rbc): ") +
                       causeText(cause, output);
            // The safety copy's line may come first.
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [&](const QString& l) { return !l.startsWith(expected.left(60)); }),
                        lines.end());
        } else if (cause == u"EACCES") {
            expected = prefix + QStringLiteral("Attenzione: il file ") + chosen +
                       QStringLiteral(" non pu\u00f2 essere letto: permesso negato.");
        } else {
            expected = prefix + QStringLiteral("Attenzione: ") + chosen +
                       QStringLiteral(" non \u00e8 un file che si possa importare: ") +
                       (cause == u"ENOENT" ? QStringLiteral("file non trovato")
                                           : causeText(cause, output)) +
                       u'.';
        }
        QVERIFY2(!lines.isEmpty(), qPrintable(output));
        QCOMPARE(lines.first(), expected);
    }
};

int main(int argc, char** argv) {
    if (argc > 5 && std::strcmp(argv[1], "--cause") == 0)
        return runCause(argc, argv);
    QApplication app(argc, argv);
    TestCauses test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_causes.moc"
