// One archive in a folder that several machines mount: a real ssh server on
// 127.0.0.1 and three sshfs mounts of one folder, each standing for a desk,
// with copies of this test appending, overwriting and erasing through every
// mount at once. The folder is read back by hand afterwards, on the server's
// side. Also the lock file on a read-only medium, and a holder stopped past
// the stale bound.

#include "archive/Archivio.h"
#include "archive/Scheda.h"
#include "core/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

TScheda fromBytes(const QByteArray& bytes) { return AsCard<TScheda>(bytes); }
QByteArray toBytes(const TScheda& s) { return BytesOf(s); }

constexpr long FuseType = 0x65735546;

// ---- Copies of this test on one archive --------------------------------------
// "--worker MODE ID FOLDER ROUNDS SEEDED", one line per operation done:
//   append     "A tag n": a card added as number n;
//   overwrite  "O n before after": card n, read as the card tagged `before`,
//              written over with the one tagged `after` (only while it was
//              still `before` on disk);
//   erase      "E n before": card n erased the same way;
//   stop       the lock taken, "H", then the process stops itself; once let
//              go on, it writes the archive anew: "W" when written.
// A failure is "ERR what error"; an append or write that fails is not done,
// and the copy goes on with its next round.
int runWorker(char** argv) {
    const QByteArray mode = argv[2];
    const int id = std::atoi(argv[3]);
    SetProgramFolderOverride(QString::fromLocal8Bit(argv[4]));
    const int rounds = std::atoi(argv[5]), seeded = std::atoi(argv[6]);
    if (qEnvironmentVariableIsSet("TEST_LOCK_BOUNDS"))
        ArchiveLock::SetBounds(std::chrono::milliseconds(1000), std::chrono::milliseconds(2500));
    QTextStream out(stdout);
    auto failed = [&](const EArchivio& e) {
        out << "ERR " << e.what() << ' ' << std::strerror(e.error()) << Qt::endl;
    };
    if (mode == "stop") {
        try {
            TArchivio a;
            a.Open(ArchivePath());
            QByteArray copy = Tagged::Archive({QStringLiteral("r1")});
            QBuffer source(&copy);
            source.open(QIODevice::ReadOnly);
            a.Replace(source, [&] {
                out << "H" << Qt::endl;
                ::raise(SIGSTOP);
            });
            out << "W" << Qt::endl;
        } catch (const EArchivio& e) {
            failed(e);
            return 1;
        }
        return 0;
    }
    for (int round = 1; round <= rounds; ++round) {
        const QString tag = QStringLiteral("%1%2-%3").arg(QChar(mode[0])).arg(id).arg(round);
        try {
            TArchivio a;
            a.Open(ArchivePath());
            if (mode == "append") {
                const int n = a.Append(fromBytes(Tagged::Card(tag)));
                out << "A " << tag << ' ' << n << Qt::endl;
                continue;
            }
            const int n = 1 + (round * 7 + id * 3) % seeded;
            TScheda loaded;
            a.Seek(n - 1);
            a.Read(loaded);
            if (IsErased(loaded))
                continue;
            const QString before = Tagged::TagOf(toBytes(loaded));
            if (before.isEmpty()) {
                out << "BAD " << n << ' ' << Tagged::Mismatch(toBytes(loaded)) << Qt::endl;
                continue;
            }
            const TArchivio::Outcome done =
                mode == "erase" ? a.EraseIfUnchanged(n, loaded)
                                : a.WriteIfUnchanged(n, loaded, fromBytes(Tagged::Card(tag)));
            if (done != TArchivio::Outcome::Written)
                continue;
            if (mode == "erase")
                out << "E " << n << ' ' << before << Qt::endl;
            else
                out << "O " << n << ' ' << before << ' ' << tag << Qt::endl;
        } catch (const EArchivio& e) {
            failed(e);
        }
    }
    return 0;
}

void startWorker(QProcess& p, const QString& mode, int id, const QString& folder, int rounds,
                 int seeded, bool shortBounds = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (shortBounds)
        env.insert(QStringLiteral("TEST_LOCK_BOUNDS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--worker"), mode, QString::number(id), folder,
             QString::number(rounds), QString::number(seeded)});
}

QStringList workerLines(QProcess& p, int timeoutMs = 120000) {
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {QStringLiteral("TIMEOUT")};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

bool accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

bool isFuse(const QString& folder) {
    struct statfs fs{};
    return ::statfs(QFile::encodeName(folder).constData(), &fs) == 0 && long(fs.f_type) == FuseType;
}

// An ssh server on a free port of 127.0.0.1 with a host key and a
// configuration of its own, letting in root with a key made for the test,
// and `mounts` sshfs mounts of one folder of its. Everything is stopped by
// its process id when it goes.
class SshShare {
public:
    QString why; // empty once every mount is up
    QString shared;         // the folder on the server's side
    QStringList mounts;     // the same folder through each mount

    explicit SshShare(int count) {
        const QString sshd = QStringLiteral("/usr/sbin/sshd");
        const QString sshfs = QStandardPaths::findExecutable(QStringLiteral("sshfs"));
        const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why = QStringLiteral("no FUSE here (/dev/fuse cannot be opened): sshfs cannot mount");
            return;
        }
        if (!QFile::exists(sshd) || sshfs.isEmpty() || keygen.isEmpty()) {
            why = QStringLiteral("openssh-server or sshfs is not installed (make deps)");
            return;
        }
        const QString d = dir_.path() + u'/';
        for (const char* key : {"host", "user"})
            if (QProcess::execute(keygen, {QStringLiteral("-q"), QStringLiteral("-t"),
                                           QStringLiteral("ed25519"), QStringLiteral("-N"),
                                           QString(), QStringLiteral("-f"),
                                           d + QLatin1String(key)}) != 0) {
                why = QStringLiteral("ssh-keygen failed");
                return;
            }
        QFile::copy(d + QStringLiteral("user.pub"), d + QStringLiteral("authorized_keys"));
        port_ = freePort();
        QFile config(d + QStringLiteral("sshd_config"));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2host\n"
                                    "PidFile %2sshd.pid\nAuthorizedKeysFile %2authorized_keys\n"
                                    "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                    "PubkeyAuthentication yes\nPermitRootLogin prohibit-password\n"
                                    "UsePAM no\nStrictModes no\nSubsystem sftp internal-sftp\n")
                         .arg(port_)
                         .arg(d)
                         .toLocal8Bit());
        config.close();
        QDir().mkpath(QStringLiteral("/run/sshd")); // its privilege separation folder
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start(sshd, {QStringLiteral("-D"), QStringLiteral("-f"),
                             d + QStringLiteral("sshd_config"), QStringLiteral("-E"),
                             d + QStringLiteral("sshd.log")});
        if (!server_.waitForStarted()) {
            why = QStringLiteral("sshd did not start");
            return;
        }
        for (int i = 0; i < 100 && !accepts(port_); ++i)
            QTest::qWait(50);
        shared = d + QStringLiteral("shared/");
        QDir().mkpath(shared);
        for (int m = 0; m < count; ++m) {
            const QString at = d + QStringLiteral("desk%1").arg(m + 1);
            QDir().mkpath(at);
            auto* p = new QProcess;
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            p->start(sshfs, {QStringLiteral("-f"), QStringLiteral("-p"), QString::number(port_),
                             QStringLiteral("-o"),
                             QStringLiteral("IdentityFile=%1user,StrictHostKeyChecking=no,"
                                            "UserKnownHostsFile=/dev/null,BatchMode=yes,"
                                            "LogLevel=ERROR")
                                 .arg(d),
                             QStringLiteral("root@127.0.0.1:") + shared, at});
            clients_.emplace_back(p);
            for (int i = 0; i < 100 && !isFuse(at); ++i)
                QTest::qWait(50);
            if (!isFuse(at)) {
                why = QStringLiteral("sshfs did not mount %1").arg(at);
                return;
            }
            mounts << at + u'/';
        }
    }

    ~SshShare() {
        for (int m = 0; m < mounts.size(); ++m)
            QProcess::execute(QStringLiteral("fusermount3"),
                              {QStringLiteral("-u"), QStringLiteral("-z"),
                               QDir(mounts[m]).absolutePath()});
        for (auto& p : clients_) {
            if (p->state() != QProcess::NotRunning) {
                ::kill(pid_t(p->processId()), SIGTERM);
                if (!p->waitForFinished(5000))
                    p->kill();
            }
            p->waitForFinished();
        }
        if (server_.state() != QProcess::NotRunning) {
            ::kill(pid_t(server_.processId()), SIGTERM);
            if (!server_.waitForFinished(5000))
                server_.kill();
            server_.waitForFinished();
        }
    }

private:
    QTemporaryDir dir_;
    int port_ = 0;
    QProcess server_;
    std::vector<std::unique_ptr<QProcess>> clients_;
};

} // namespace

class TestShared : public QObject {
    Q_OBJECT
private slots:
    // Three desks on one archive through sshfs, whose locks stay on the
    // machine that takes them and whose lengths are cached: on every mount
    // two copies add cards, one overwrites cards it read and one erases
    // them, all at once. Read back on the server: every card reported added
    // is there once, whole, at its number; and every card's overwrites and
    // erases form one line from the card as seeded, each based on the one
    // before, so that none was written over a card it had not read.
    void desksOnThreeMountsLoseNothing() {
        SshShare share(3);
        if (!share.why.isEmpty())
            QSKIP(qPrintable(share.why));
        constexpr int Seeded = 12, Appends = 6, Overwrites = 10, Erases = 3;
        QStringList seeds;
        for (int n = 1; n <= Seeded; ++n)
            seeds << QStringLiteral("s%1").arg(n);
        {
            QFile f(share.shared + QStringLiteral("Clienti.rbc"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(Tagged::Archive(seeds));
        }
        std::vector<std::unique_ptr<QProcess>> workers;
        int id = 0;
        for (const QString& desk : share.mounts)
            for (const char* mode : {"append", "append", "overwrite", "erase"}) {
                workers.emplace_back(new QProcess);
                const int rounds = std::strcmp(mode, "append") == 0     ? Appends
                                   : std::strcmp(mode, "overwrite") == 0 ? Overwrites
                                                                         : Erases;
                startWorker(*workers.back(), QLatin1String(mode), ++id, desk, rounds, Seeded);
            }
        QStringList lines, failures;
        for (auto& w : workers)
            for (const QString& line : workerLines(*w))
                (line.startsWith(u"ERR") || line.startsWith(u"BAD") || line == u"TIMEOUT"
                     ? failures
                     : lines)
                    << line;

        const QByteArray file = [&] {
            QFile f(share.shared + QStringLiteral("Clienti.rbc"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QCOMPARE(file.size() % Record::Size, 0);
        const QStringList tags = Tagged::TagsOf(file);
        QMap<int, QList<QStringList>> changes; // card -> its overwrites and erases
        int added = 0;
        for (const QString& line : lines) {
            const QStringList f = line.split(u' ');
            if (f[0] == u"A") {
                ++added;
                const int n = f[2].toInt();
                QVERIFY2(n > Seeded && n <= tags.size(), qPrintable(line));
                QCOMPARE(tags[n - 1], f[1]);
                QCOMPARE(tags.count(f[1]), 1);
            } else {
                changes[f[1].toInt()] << f;
            }
        }
        // Each card: from its seed, each change based on the card then there.
        for (int n = 1; n <= Seeded; ++n) {
            QList<QStringList> left = changes.value(n);
            QString now = seeds[n - 1];
            while (!left.isEmpty()) {
                qsizetype next = -1;
                for (qsizetype i = 0; i < left.size(); ++i)
                    if (left[i][2] == now) {
                        QVERIFY2(next < 0, qPrintable(QStringLiteral("card %1: two writes over %2")
                                                          .arg(n)
                                                          .arg(now)));
                        next = i;
                    }
                QVERIFY2(next >= 0, qPrintable(QStringLiteral("card %1: a write over a card not "
                                                              "there (%2 was)")
                                                   .arg(n)
                                                   .arg(now)));
                now = left[next][0] == u"E" ? QString() : left[next][3];
                left.removeAt(next);
            }
            const QByteArray card = Record::CardAt(file, n);
            if (now.isEmpty())
                QCOMPARE(card, QByteArray(Record::Size, '\0'));
            else
                QCOMPARE(tags[n - 1], now);
        }
        // Whatever was not reported added is not in the archive either, and
        // the appends that went in are most of them.
        QCOMPARE(tags.size(), Seeded + added);
        QVERIFY2(added >= 6 * Appends * 3 / 4, qPrintable(failures.join(u'\n')));
        QVERIFY2(failures.size() <= 6, qPrintable(failures.join(u'\n')));
        QVERIFY(!QFile::exists(share.shared + QStringLiteral("Clienti.rbc.lock")));
    }

    // A copy stopped while it holds the lock file (a frozen share, SIGSTOP)
    // for longer than the stale bound loses it to a copy that appends
    // meanwhile; let go on, it writes nothing and reports the failure, and
    // the card the other copy added stays. Here on sshfs, where the lock
    // file is the lock.
    void aHolderStoppedPastTheBoundWritesNothing() {
        SshShare share(2);
        if (!share.why.isEmpty())
            QSKIP(qPrintable(share.why));
        {
            QFile f(share.shared + QStringLiteral("Clienti.rbc"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(Tagged::Archive({QStringLiteral("s1"), QStringLiteral("s2")}));
        }
        QProcess stopped;
        startWorker(stopped, QStringLiteral("stop"), 1, share.mounts[0], 1, 0, true);
        QVERIFY(stopped.waitForReadyRead(30000));
        QCOMPARE(stopped.readLine().trimmed(), QByteArray("H"));
        QProcess appender;
        startWorker(appender, QStringLiteral("append"), 2, share.mounts[1], 1, 0, true);
        const QStringList appended = workerLines(appender);
        QCOMPARE(appended, QStringList{QStringLiteral("A a2-1 3")});
        ::kill(pid_t(stopped.processId()), SIGCONT);
        const QStringList resumed = workerLines(stopped);
        QCOMPARE(resumed.size(), 1);
        QVERIFY2(resumed[0].startsWith(u"ERR lock lost"), qPrintable(resumed[0]));
        QFile f(share.shared + QStringLiteral("Clienti.rbc"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(Tagged::TagsOf(f.readAll()),
                 (QStringList{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("a2-1")}));
    }

    // A lock file left on a medium that became read-only (a share mounted
    // read-only, a copy burnt on a disc) never keeps a reader waiting: it
    // reads at once, while a writer is refused.
    void aLockFileOnAReadOnlyMediumBlocksNoReader() {
        if (!RunningAsRoot())
            QSKIP("mounting a read-only file system needs root");
        QTemporaryDir dir;
        const QByteArray at = QFile::encodeName(dir.path());
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=4m") != 0)
            QSKIP("no tmpfs can be mounted here");
        const QString folder = dir.path() + u'/';
        {
            QFile f(folder + QStringLiteral("Clienti.rbc"));
            f.open(QIODevice::WriteOnly);
            f.write(Tagged::Archive({QStringLiteral("s1"), QStringLiteral("s2")}));
            QFile l(folder + QStringLiteral("Clienti.rbc.lock"));
            l.open(QIODevice::WriteOnly);
            l.write("altro-pc 4242 1");
        }
        const bool ro = ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        auto done = qScopeGuard([&] { ::umount2(at.constData(), MNT_DETACH); });
        QVERIFY(ro);
        // A copy that uses the lock file (its file system keeps no locks).
        QProcess reader;
        QProcessEnvironment env = ShimEnvironment(QStringLiteral("no-flock,no-range-locks"));
        reader.setProcessEnvironment(env);
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto start = std::chrono::steady_clock::now();
        reader.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--read"), folder});
        QVERIFY(reader.waitForFinished(60000));
        const auto took = std::chrono::steady_clock::now() - start;
        QCOMPARE(QString::fromLocal8Bit(reader.readAllStandardOutput()).trimmed(),
                 QStringLiteral("2 s1 s2"));
        QVERIFY(took < ArchiveLock::DefaultStaleAfter);
    }
};

// "--read FOLDER": the archive there read card by card, to read only:
// "count tag tag...".
int runReader(const char* folder) {
    SetProgramFolderOverride(QString::fromLocal8Bit(folder));
    try {
        TArchivio a;
        a.OpenForReading(ArchivePath());
        QStringList out{QString::number(a.Count())};
        TScheda s;
        while (!a.AtEnd()) {
            a.Read(s);
            out << Tagged::TagOf(toBytes(s));
        }
        std::printf("%s\n", qPrintable(out.join(u' ')));
    } catch (const EArchivio& e) {
        std::printf("ERR %s %s\n", e.what(), std::strerror(e.error()));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 6 && std::strcmp(argv[1], "--worker") == 0)
        return runWorker(argv);
    if (argc > 2 && std::strcmp(argv[1], "--read") == 0)
        return runReader(argv[2]);
    QCoreApplication app(argc, argv);
    TestShared test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_shared.moc"
