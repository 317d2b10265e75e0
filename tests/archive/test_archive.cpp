#include "archive/Archivio.h"
#include "core/CodePage.h"
#include "archive/Scheda.h"
#include "core/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTextStream>

#include <chrono>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TScheda fromBytes(const QByteArray& bytes) { return AsCard<TScheda>(bytes); }
QByteArray toBytes(const TScheda& s) { return BytesOf(s); }

// The program's field for a field of the hand-written layout: both follow
// the stored order, which the first test below holds them to.
Campo campoOf(Field f) { return Campo(int(f)); }

// The stored slot of a field, length byte first.
QByteArray slotOf(const QByteArray& record, Field f) {
    const Record::Slot& s = Record::Of(f);
    return record.mid(s.offset, s.width + 1);
}

// ---- Copies of this test working on one archive -----------------------------
// Started with "--worker MODE ID FOLDER ROUNDS SEEDED"; each one writes what it
// did on its standard output, one line per operation:
//   append     "A tag n" for each card added, n its number;
//   overwrite  "O tag n" for each of the seeded cards it changed;
//   read       "R count" for each reading of the whole archive card by card,
//              and "BAD n what" for a card it read that was not one whole card;
//   scan       the same for each scan of the archive where its bytes lie;
//   hold       one read pass held for ROUNDS milliseconds, as the export
//              grid's load of a large archive holds it: "H count" once held,
//              "D count" before it ends, the cards the archive has then.
// A failure is "ERR what error" and ends the copy.

// The lock file's bounds for this test and its copies: short, so that a
// lock file's life takes a second, not the real bounds' many.
constexpr std::chrono::milliseconds TestStaleAfter{1000}, TestGiveUpAfter{2500};

int runWorker(char** argv) {
    ArchiveLock::SetBounds(TestStaleAfter, TestGiveUpAfter);
    const QString notInForce = ShimNotInForce();
    if (!notInForce.isEmpty()) {
        std::fprintf(stderr, "the file system still offers %s\n", qPrintable(notInForce));
        return 3;
    }
    PermissionsHold permissions; // file permissions hold for root too
    const QByteArray mode = argv[2];
    const int id = std::atoi(argv[3]);
    SetProgramFolderOverride(QString::fromLocal8Bit(argv[4]));
    const int rounds = std::atoi(argv[5]), seeded = std::atoi(argv[6]);
    QTextStream out(stdout);
    try {
        if (mode == "hold") {
            TArchivio a;
            a.Open(ArchivePath());
            TArchivio::ReadPass pass(a);
            out << "H " << a.Count() << Qt::endl;
            std::this_thread::sleep_for(std::chrono::milliseconds(rounds));
            out << "D " << a.Count() << Qt::endl;
            return 0;
        }
        for (int round = 1; round <= rounds; ++round) {
            const QString tag = QStringLiteral("%1%2-%3").arg(QChar(mode[0])).arg(id).arg(round);
            TArchivio a;
            a.Open(ArchivePath());
            if (mode == "append") {
                const int n = a.Append(fromBytes(Tagged::Card(tag)));
                out << "A " << tag << ' ' << n << '\n';
            } else if (mode == "overwrite") {
                const int target = 1 + (round + id) % seeded;
                a.Seek(target - 1);
                a.Write(fromBytes(Tagged::Card(tag)));
                out << "O " << tag << ' ' << target << '\n';
            } else if (mode == "scan") {
                a.Scan([&](const TScheda& s, int n) {
                    if (Tagged::TagOf(toBytes(s)).isEmpty())
                        out << "BAD " << n << ' ' << Tagged::Mismatch(toBytes(s)) << '\n';
                });
                out << "R " << a.Position() << '\n';
            } else {
                TScheda s;
                while (!a.AtEnd()) {
                    a.Read(s);
                    if (Tagged::TagOf(toBytes(s)).isEmpty())
                        out << "BAD " << a.Position() << ' ' << Tagged::Mismatch(toBytes(s)) << '\n';
                }
                out << "R " << a.Position() << '\n';
            }
            a.Close();
        }
    } catch (const EArchivio& e) {
        out << "ERR " << e.what() << ' ' << std::strerror(e.error()) << '\n';
        return 1;
    }
    return 0;
}

// Starts a copy of this test as a worker of `mode` (see above), under the
// file-system shim refusing what `refusals` names.
void startWorker(QProcess& p, const QString& refusals, const QString& mode, int id,
                 const QString& folder, int rounds, int seeded) {
    p.setProcessEnvironment(ShimEnvironment(refusals));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--worker"), mode, QString::number(id), folder,
             QString::number(rounds), QString::number(seeded)});
}

// Waits for a worker (killed past `timeoutMs`): "STATUS OUTPUT".
QString workerResult(QProcess& p, int timeoutMs = 60000) {
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::number(p.exitCode()) + u' ' +
           QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestArchive : public QObject {
    Q_OBJECT
private slots:
    void everyFieldSitsAtItsOffset() {
        // Build the record by hand: each slot holds a short text of its own.
        HandRecord hand;
        for (Field f : Record::AllFields())
            hand.slot(f, QByteArray::number(Record::Of(f).offset).left(Record::Of(f).width));
        const TScheda read = fromBytes(hand.bytes);
        TScheda written;
        for (Field f : Record::AllFields()) {
            const Record::Slot& slot = Record::Of(f);
            QCOMPARE(GetField(read, campoOf(f)), QString::number(slot.offset).left(slot.width));
            PutField(written, campoOf(f), QString::number(slot.offset));
        }
        QCOMPARE(toBytes(written), hand.bytes);
        QCOMPARE(int(sizeof(TScheda)), Record::Size);
    }

    void putFieldTrimsConvertsAndCuts_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("blanks around") << int(Campo::Cliente) << "  Rossi Mario  "
                                       << QByteArray("Rossi Mario");
        QTest::newRow("controls around") << int(Campo::Cliente) << "\t\nRossi\r\n"
                                         << QByteArray("Rossi");
        QTest::newRow("blanks only") << int(Campo::Note) << "   " << QByteArray();
        QTest::newRow("exact width") << int(Campo::CapRes) << "00184" << QByteArray("00184");
        QTest::newRow("one over width") << int(Campo::CapRes) << "001845" << QByteArray("00184");
        QTest::newRow("accents") << int(Campo::ComuneNasc) << QStringLiteral("Forl\u00ec") << QByteArray("Forl\xec");
        QTest::newRow("euro and quotes")
            << int(Campo::Note) << QStringLiteral("\u20ac \u201cok\u201d \u2026") << QByteArray("\x80 \x93ok\x94 \x85");
        QTest::newRow("greek") << int(Campo::Note) << QStringLiteral("\u03b1\u03b2c") << QByteArray("??c");
        QTest::newRow("outside BMP is one char") << int(Campo::Note) << QStringLiteral("a\U0001F600b")
                                                 << QByteArray("a?b");
        QTest::newRow("long note cut to 250")
            << int(Campo::Note) << QString(300, u'x') << QByteArray(250, 'x');
    }
    void putFieldTrimsConvertsAndCuts() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        TScheda s;
        PutField(s, Campo(field), text);
        const QByteArray slot = slotOf(toBytes(s), Field(field));
        QCOMPARE(int(quint8(slot[0])), int(stored.size()));
        QCOMPARE(slot.mid(1, stored.size()), stored);
    }

    void putFieldLeavesTheRestOfTheSlot() {
        HandRecord hand;
        hand.slot(Field::Cliente, QByteArray("Bianchissimi Giovanni"));
        TScheda s = fromBytes(hand.bytes);
        PutField(s, Campo::Cliente, QStringLiteral("Neri"));
        QCOMPARE(GetField(s, Campo::Cliente), QStringLiteral("Neri"));
        QCOMPARE(slotOf(toBytes(s), Field::Cliente).left(22),
                 QByteArray("\x04Nerichissimi Giovanni"));
    }

    void windowsBlockDecodesAsWindows() {
        for (int b = 0; b < 256; ++b) {
            const QByteArray byte(1, char(b));
            const QString text = CodePage::FromWin1252(byte);
            QCOMPARE(text, Record::FromWin1252(byte));
            // and every byte comes back as itself
            QCOMPARE(CodePage::ToWin1252(text), QByteArray(1, char(b)));
        }
        // Straight to UTF-8: every byte, alone and among runs of ASCII, and
        // appended after what the buffer already holds.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += "ab" + QByteArray(1, char(b)) + QByteArray(b % 3, char(0xE0 + b % 32));
        QByteArray utf8 = "prima ";
        CodePage::AppendUtf8(utf8, all);
        QCOMPARE(utf8, "prima " + Record::FromWin1252(all).toUtf8());
        CodePage::AppendUtf8(utf8, QByteArrayView());
        QCOMPARE(utf8, "prima " + Record::FromWin1252(all).toUtf8());
    }

    void flagBytes() {
        TScheda s;
        PutFlag(s, true);
        QCOMPARE(slotOf(toBytes(s), Field::Ricontatta), QByteArray("\x02\x53\xec"));
        QCOMPARE(GetFlag(s), Flag::Si);
        PutFlag(s, false);
        QCOMPARE(slotOf(toBytes(s), Field::Ricontatta), QByteArray("\x02\x4e\x6f"));
        QCOMPARE(GetFlag(s), Flag::No);
        for (const QByteArray& other : {QByteArray(), QByteArray("SI"), QByteArray(" \x01"),
                                        QByteArray("s\xec")}) {
            HandRecord hand;
            hand.slot(Field::Ricontatta, other);
            QCOMPARE(GetFlag(fromBytes(hand.bytes)), Flag::Neither);
        }
    }

    void damagedSlotsStayInsideTheirSlot() {
        HandRecord hand;
        hand.content(Field::ProvNasc, "RM").length(Field::ProvNasc, 0xFF); // a length far past the slot
        hand.slot(Field::Sesso, "F");
        // The last slot: length 255 of width 250.
        hand.content(Field::Desc03, QByteArray(250, 'z')).length(Field::Desc03, 0xFF);
        const TScheda s = fromBytes(hand.bytes);
        QCOMPARE(GetField(s, Campo::ProvNasc), QStringLiteral("RM"));
        QCOMPARE(GetField(s, Campo::Sesso), QStringLiteral("F"));
        QCOMPARE(GetField(s, Campo::Desc03), QString(250, u'z'));
    }

    void bytesAfterTheTextAreIgnored() {
        HandRecord clean, dirty;
        clean.slot(Field::Cliente, "Rossi");
        dirty.content(Field::Cliente, QByteArray("Rossi\x01garbage\xff\x80x")).length(Field::Cliente, 5);
        QCOMPARE(GetField(fromBytes(dirty.bytes), Campo::Cliente),
                 GetField(fromBytes(clean.bytes), Campo::Cliente));
    }

    void openCreatesAMissingArchive() {
        ScratchFolder folder;
        const mode_t old = ::umask(022);
        {
            TArchivio a;
            a.Open(ArchivePath());
            QCOMPARE(a.Count(), 0);
            QVERIFY(a.AtEnd());
        }
        ::umask(old);
        QVERIFY(folder.exists(QStringLiteral("Clienti.rbc")));
        QCOMPARE(ArchivePath(), folder.file(QStringLiteral("Clienti.rbc")));
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(ArchivePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0644);
        QCOMPARE(int(st.st_size), 0);
    }

    void countSeekReadWrite() {
        ScratchFolder folder;
        // 3 records and 100 stray bytes, written by hand.
        QByteArray file;
        for (const char* name : {"Uno", "Due", "Tre"})
            file += HandRecord().slot(Field::Cliente, name).bytes;
        file += QByteArray(100, 'x');
        folder.write(QStringLiteral("Clienti.rbc"), file);

        TArchivio a;
        a.Open(ArchivePath());
        QCOMPARE(a.Count(), 3);
        TScheda s;
        a.Seek(1);
        a.Read(s);
        QCOMPARE(GetField(s, Campo::Cliente), QStringLiteral("Due"));
        QCOMPARE(a.Position(), 2);

        // A scan reads whole records only and ends on Count.
        a.Seek(0);
        QStringList names;
        while (!a.AtEnd()) {
            a.Read(s);
            names << GetField(s, Campo::Cliente);
        }
        QCOMPARE(names, (QStringList{"Uno", "Due", "Tre"}));
        QCOMPARE(a.Position(), 3);
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Read(s));
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Seek(-1));

        // Appending lands on the record boundary, over the stray bytes.
        TScheda quattro;
        PutField(quattro, Campo::Cliente, QStringLiteral("Quattro"));
        QCOMPARE(a.Append(quattro), 4);
        QCOMPARE(a.Position(), 4);
        // Overwriting card 2 in place.
        TScheda due;
        PutField(due, Campo::Cliente, QStringLiteral("Due bis"));
        a.Seek(1);
        a.Write(due);
        QCOMPARE(a.Position(), 2);
        // Seek(Count) + Write adds exactly one record; past Count nothing is written.
        a.Seek(a.Count());
        a.Write(quattro);
        a.Seek(a.Count() + 1);
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Write(quattro));
        a.Close();

        const QByteArray after = folder.read(QStringLiteral("Clienti.rbc"));
        using Record::CardAt;
        QCOMPARE(after.size(), 5 * Record::Size);
        QCOMPARE(CardAt(after, 1), CardAt(file, 1));
        QCOMPARE(Record::Stored(CardAt(after, 2), Field::Cliente), QByteArray("Due bis"));
        QCOMPARE(CardAt(after, 3), CardAt(file, 3));
        QCOMPARE(Record::Stored(CardAt(after, 4), Field::Cliente), QByteArray("Quattro"));
        QCOMPARE(CardAt(after, 5), CardAt(after, 4));
    }

    void unusableArchivesRaiseAndStayUntouched() {
        ScratchFolder folder;
        PermissionsHold permissions;
        const QByteArray bytes = HandRecord().slot(Field::Cliente, "Rossi").bytes;

        // A read-only file.
        folder.write(QStringLiteral("Clienti.rbc"), bytes);
        QFile::setPermissions(ArchivePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        TArchivio a;
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Open(ArchivePath()));
        QCOMPARE(folder.read(QStringLiteral("Clienti.rbc")), bytes);
        QFile::remove(ArchivePath());

        // A folder that does not allow creating it.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Open(ArchivePath()));
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!folder.exists(QStringLiteral("Clienti.rbc")));

        // The name taken by a folder, or by a link to nowhere.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Clienti.rbc")));
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Open(ArchivePath()));
        QDir(folder.path()).rmdir(QStringLiteral("Clienti.rbc"));
        QVERIFY(QFile::link(folder.file(QStringLiteral("nowhere/x")), ArchivePath()));
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Open(ArchivePath()));
        QVERIFY(!a.IsOpen());
    }

    // Opening to read only: a missing archive stays missing, a write-protected
    // one reads, nothing can be written through it, and a named pipe in the
    // archive's place is refused at once instead of waiting for a writer.
    void openForReadingCreatesAndWritesNothing() {
        ScratchFolder folder;
        PermissionsHold permissions;
        TArchivio a;
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.OpenForReading(ArchivePath()));
        QVERIFY(!folder.exists(QStringLiteral("Clienti.rbc")));

        const QByteArray bytes =
            HandRecord().slot(Field::Cliente, "Rossi").bytes + HandRecord().slot(Field::Cliente, "Bianchi").bytes + "xy";
        folder.write(QStringLiteral("Clienti.rbc"), bytes);
        QFile::setPermissions(ArchivePath(), QFile::ReadOwner);
        a.OpenForReading(ArchivePath());
        QCOMPARE(a.Count(), 2);
        TScheda scheda;
        a.Seek(1);
        a.Read(scheda);
        QCOMPARE(GetField(scheda, Campo::Cliente), QStringLiteral("Bianchi"));
        QVERIFY(a.AtEnd());
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Write(scheda));
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Append(scheda));
        a.Close();
        QCOMPARE(folder.read(QStringLiteral("Clienti.rbc")), bytes);
        QFile::remove(ArchivePath());

        QCOMPARE(::mkfifo(QFile::encodeName(ArchivePath()).constData(), 0600), 0);
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.OpenForReading(ArchivePath()));
        QVERIFY(!a.IsOpen());
    }

    // Another copy changing a card while this one reads it: every read gives
    // one whole version of the card, never the start of one and the end of
    // the other.
    // A scan hands each whole record where it lies, numbered, from the current
    // index: stray bytes after the last card are no card, a record is whole
    // on both sides of the end of a mapped window, and the file is scanned
    // the same way where it cannot be mapped at all.
    void scanHandsWholeRecords_data() {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("stray");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("refusals");
        const int window = int(TArchivio::ScanWindowRecords);
        QTest::newRow("stray bytes after the last card") << 7 << 1000 << 0 << QString();
        QTest::newRow("from the current index") << 7 << 0 << 3 << QString();
        QTest::newRow("across the end of a window") << window + 3 << 17 << window - 2 << QString();
        QTest::newRow("not mapped") << 150 << 5 << 0 << QStringLiteral("no-mmap");
    }
    void scanHandsWholeRecords() {
        QFETCH(int, cards);
        QFETCH(int, stray);
        QFETCH(int, from);
        QFETCH(QString, refusals);
        ScratchFolder folder;
        // A long archive is mostly holes: only cards near the start, around
        // each window's end and at the end carry tags; the others are zero.
        const int window = int(TArchivio::ScanWindowRecords);
        auto tagged = [&](int n) {
            return n <= 80 || n > cards - 80 ||
                   std::abs((n - 1) % window - window / 2) > window / 2 - 40;
        };
        {
            QFile f(folder.file(QStringLiteral("Clienti.rbc")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(qint64(cards) * Record::Size + stray));
            for (int n = 1; n <= cards; ++n) {
                if (!tagged(n))
                    continue;
                f.seek(Record::CardOffset(n));
                f.write(Tagged::Card(QStringLiteral("c%1").arg(n)));
            }
        }
        QStringList handed;
        if (refusals.isEmpty()) {
            TArchivio a;
            a.Open(folder.file(QStringLiteral("Clienti.rbc")));
            a.Seek(from);
            int expected = from + 1;
            a.Scan([&](const TScheda& s, int n) {
                if (n != expected++)
                    handed << QStringLiteral("out of order: %1").arg(n);
                else if (tagged(n) && Tagged::TagOf(toBytes(s)) != QStringLiteral("c%1").arg(n))
                    handed << QStringLiteral("%1: %2").arg(n).arg(Tagged::Mismatch(toBytes(s)));
            });
            QCOMPARE(handed, QStringList());
            QCOMPARE(a.Position(), cards);
            QVERIFY(a.AtEnd());
        } else {
            // A copy of this test on a file system that maps nothing.
            QProcess p;
            startWorker(p, refusals, QStringLiteral("scan"), 0, folder.path(), 1, 0);
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
            QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed(),
                     QStringLiteral("R %1").arg(cards));
        }
    }

    // Another program cuts the file short, or adds to it, while a scan is
    // going through it: the scan goes on without a fault, hands the cards
    // still there whole and in order, and ends at the file's new end, which
    // Position gives; a card added meanwhile is scanned too.
    void scanOfAFileThatChanges_data() {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("at");      // the card being scanned when the file changes
        QTest::addColumn<qint64>("size"); // the file's new size
        QTest::addColumn<int>("whole");   // the cards the file holds then
        const qint64 card = Record::Size;
        QTest::newRow("cut to whole cards") << 100 << 5 << 20 * card << 20;
        QTest::newRow("cut inside a card") << 100 << 5 << 20 * card + 100 << 20;
        QTest::newRow("cut before the card being scanned") << 100 << 30 << 20 * card << 20;
        QTest::newRow("cut to nothing") << 100 << 1 << qint64(0) << 0;
        QTest::newRow("grown by seven cards") << 10 << 2 << 17 * card << 17;
    }
    void scanOfAFileThatChanges() {
        QFETCH(int, cards);
        QFETCH(int, at);
        QFETCH(qint64, size);
        QFETCH(int, whole);
        ScratchFolder folder;
        QStringList tags;
        for (int n = 1; n <= std::max(cards, whole); ++n)
            tags << QStringLiteral("c%1").arg(n);
        const QByteArray all = Tagged::Archive(tags);
        const QString path = folder.file(QStringLiteral("Clienti.rbc"));
        folder.write(QStringLiteral("Clienti.rbc"), all.left(qsizetype(cards) * Record::Size));

        TArchivio a;
        a.Open(path);
        QStringList bad;
        QList<int> numbers;
        a.Scan([&](const TScheda& s, int n) {
            numbers << n;
            if (n == at) {
                // Another program, through a file of its own, without a lock.
                QFile other(path);
                QVERIFY(other.open(QIODevice::ReadWrite));
                if (size < other.size())
                    QVERIFY(other.resize(size));
                else {
                    other.seek(other.size());
                    other.write(all.mid(other.size(), size - other.size()));
                }
            }
            // Every byte of each card handed is read, as a search reads its
            // fields. Cards past the new end may come as zeros; those within
            // it are whole.
            const QByteArray bytes = toBytes(s);
            if (n <= whole && Tagged::TagOf(bytes) != tags[n - 1])
                bad << QStringLiteral("%1: %2").arg(n).arg(Tagged::Mismatch(bytes));
        });
        QCOMPARE(bad, QStringList());
        QCOMPARE(a.Position(), whole);
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], i + 1);
        QVERIFY(numbers.size() >= std::min(whole, at));
        QVERIFY(a.AtEnd());
    }

    void aCardBeingOverwrittenReadsWhole() {
        ScratchFolder folder;
        const TScheda first = fromBytes(Tagged::Card(QStringLiteral("prima"))),
                      second = fromBytes(Tagged::Card(QStringLiteral("seconda")));
        folder.write(QStringLiteral("Clienti.rbc"), toBytes(first));
        const pid_t writer = ::fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            int status = 0;
            try {
                TArchivio a;
                a.Open(ArchivePath());
                for (int i = 0; i < 3000; ++i) {
                    a.Seek(0);
                    a.Write(i % 2 ? first : second);
                }
            } catch (const EArchivio&) {
                status = 1;
            }
            ::_exit(status);
        }
        int reads = 0, torn = 0, status = 0;
        while (::waitpid(writer, &status, WNOHANG) == 0) {
            TArchivio a;
            a.Open(ArchivePath());
            TScheda s;
            a.Read(s);
            ++reads;
            if (s.bytes != first.bytes && s.bytes != second.bytes)
                ++torn;
        }
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(reads > 0);
        QCOMPARE(torn, 0);
    }

    // Copies of the program appending, overwriting and reading one archive at
    // once, on a file system with every lock, on one that refuses flock (as
    // some shares do) and on one that refuses every kind of lock: no card
    // lost, none torn, none read half-written, nothing left beside the archive.
    void copiesShareTheArchiveOnEveryFileSystem_data() {
        QTest::addColumn<QString>("refusals");
        QTest::newRow("all locks") << QString();
        QTest::newRow("no flock") << QStringLiteral("no-flock");
        QTest::newRow("no locks at all") << QStringLiteral("no-flock,no-range-locks");
        QTest::newRow("no mapping") << QStringLiteral("no-mmap");
    }
    void copiesShareTheArchiveOnEveryFileSystem() {
        QFETCH(QString, refusals);
        ScratchFolder folder;
        constexpr int Seeded = 4, Appenders = 5, Rounds = 160;
        QStringList seeds;
        for (int i = 1; i <= Seeded; ++i)
            seeds << QStringLiteral("s%1").arg(i);
        folder.write(QStringLiteral("Clienti.rbc"), Tagged::Archive(seeds));

        QObject owner;
        QList<QProcess*> copies;
        QStringList modes;
        for (int i = 0; i < Appenders; ++i)
            modes << QStringLiteral("append");
        modes << QStringLiteral("overwrite") << QStringLiteral("overwrite") << QStringLiteral("read")
              << QStringLiteral("read") << QStringLiteral("scan") << QStringLiteral("scan");
        for (int i = 0; i < modes.size(); ++i) {
            auto* p = new QProcess(&owner);
            startWorker(*p, refusals, modes[i], i, folder.path(),
                        modes[i] == u"read"_qs || modes[i] == u"scan"_qs ? Rounds / 10 : Rounds,
                        Seeded);
            copies << p;
        }
        // Every copy finishes before anything is judged, so that none outlives
        // the test.
        QList<QStringList> outputs;
        bool finished = true;
        for (QProcess* p : copies) {
            finished = p->waitForFinished(300000) && finished;
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
            outputs << QString::fromLocal8Bit(p->readAllStandardOutput())
                           .split(u'\n', Qt::SkipEmptyParts);
        }
        QVERIFY(finished);

        QMap<int, QString> appended; // card number -> tag
        QMap<int, QSet<QString>> overwritten;
        int scans = 0;
        for (int i = 0; i < copies.size(); ++i) {
            QProcess* p = copies[i];
            const QStringList& lines = outputs[i];
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QVERIFY2(p->exitCode() == 0, qPrintable(modes[i] + u' ' + lines.join(u'|').right(300)));
            for (const QString& line : lines) {
                const QStringList f = line.split(u' ');
                QVERIFY2(f[0] != u"BAD"_qs, qPrintable(line));
                if (f[0] == u"A"_qs) {
                    QVERIFY2(!appended.contains(f[2].toInt()), qPrintable(line));
                    appended[f[2].toInt()] = f[1];
                } else if (f[0] == u"O"_qs) {
                    overwritten[f[2].toInt()].insert(f[1]);
                } else if (f[0] == u"R"_qs) {
                    ++scans;
                }
            }
        }
        QCOMPARE(int(appended.size()), Appenders * Rounds);
        QCOMPARE(scans, 4 * (Rounds / 10));

        // Read back by hand: every card where its copy said, whole.
        const QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(file.size(), (Seeded + Appenders * Rounds) * Record::Size);
        for (auto it = appended.cbegin(); it != appended.cend(); ++it)
            QCOMPARE(Tagged::TagOf(Record::CardAt(file, it.key())), it.value());
        for (int n = 1; n <= Seeded; ++n) {
            const QString tag = Tagged::TagOf(Record::CardAt(file, n));
            QVERIFY2(overwritten.value(n).contains(tag), qPrintable(QString::number(n) + u' ' + tag));
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Clienti.rbc")});
    }

    // Where the file system offers no lock at all, the lock file beside the
    // archive: one left by a copy that died is taken away after a while; and
    // where none can be made (a folder this user may not write), a write is
    // refused while reading goes on.
    void lockFileBesideTheArchive() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), Tagged::Archive({"s1", "s2"}));
        const QString lockFile = QStringLiteral("Clienti.rbc.lock");
        auto run = [&](const char* mode) {
            QProcess p;
            startWorker(p, QStringLiteral("no-flock,no-range-locks"), QLatin1String(mode), 1,
                        folder.path(), 1, 2);
            return workerResult(p);
        };

        folder.write(lockFile, "altro-pc 4242 dead");
        QCOMPARE(run("append"), QStringLiteral("0 A a1-1 3"));
        QCOMPARE(Tagged::TagsOf(folder.read(QStringLiteral("Clienti.rbc"))),
                 (QStringList{"s1", "s2", "a1-1"}));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Clienti.rbc")});

        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray before = folder.read(QStringLiteral("Clienti.rbc"));
        const QString append = run("append"), overwrite = run("overwrite"), read = run("read");
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(append.startsWith(u"1 ERR"_qs), qPrintable(append));
        QVERIFY2(overwrite.startsWith(u"1 ERR"_qs), qPrintable(overwrite));
        QCOMPARE(read, QStringLiteral("0 R 3"));
        QCOMPARE(folder.read(QStringLiteral("Clienti.rbc")), before);
    }

    // A copy that holds the lock file longer than a lock file left behind
    // takes to go stale (a restore, the day's copy or an export of a large
    // archive) is not taken for dead: a writer in another copy waits for it or
    // gives up, and never writes while it holds the lock. A holder that is
    // killed leaves a lock file that is taken away after the bound all the
    // same. (The two run side by side, each on an archive of its own.)
    void aLockFileHeldLongIsNotTakenOver() {
        ScratchFolder longHold, killedHold;
        for (const ScratchFolder* f : {&longHold, &killedHold})
            f->write(QStringLiteral("Clienti.rbc"), Tagged::Archive({"s1", "s2"}));
        QObject owner;
        auto start = [&](const ScratchFolder& folder, const char* mode, int rounds) {
            auto* p = new QProcess(&owner);
            startWorker(*p, QStringLiteral("no-flock,no-range-locks"), QLatin1String(mode), 1,
                        folder.path(), rounds, 2);
            return p;
        };
        auto held = [](QProcess* p) {
            while (!p->canReadLine())
                if (!p->waitForReadyRead(30000))
                    return QByteArray("no answer");
            return p->readLine().trimmed();
        };
        auto tags = [](const ScratchFolder& folder) {
            return Tagged::TagsOf(folder.read(QStringLiteral("Clienti.rbc")));
        };
        auto beside = [](const ScratchFolder& folder) {
            return QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };

        QProcess* holder = start(longHold, "hold", int(ArchiveLock::StaleAfter().count() * 7 / 5));
        QProcess* killed = start(killedHold, "hold", 600000);
        QCOMPARE(held(holder), QByteArray("H 2"));
        QProcess* writer = start(longHold, "append", 1);

        // Killed while holding, once it has shown for a while that it lives.
        QCOMPARE(held(killed), QByteArray("H 2"));
        QTest::qWait(int(ArchiveLock::StaleAfter().count() * 2 / 5));
        killed->kill();
        QVERIFY(killed->waitForFinished());
        QVERIFY(killedHold.exists(QStringLiteral("Clienti.rbc.lock")));
        QProcess* next = start(killedHold, "append", 1);

        QCOMPARE(workerResult(*holder), QStringLiteral("0 D 2"));
        // Waiting ends in the access failure, or in the append once it is free.
        const QString wrote = workerResult(*writer);
        if (wrote.startsWith(u"1 ERR"_qs)) {
            QCOMPARE(wrote, u"1 ERR lock file held "_qs +
                                QString::fromLocal8Bit(std::strerror(EWOULDBLOCK)));
            QCOMPARE(tags(longHold), (QStringList{"s1", "s2"}));
        } else {
            QCOMPARE(wrote, QStringLiteral("0 A a1-1 3"));
            QCOMPARE(tags(longHold), (QStringList{"s1", "s2", "a1-1"}));
        }
        QCOMPARE(beside(longHold), QStringList{QStringLiteral("Clienti.rbc")});

        QCOMPARE(workerResult(*next), QStringLiteral("0 A a1-1 3"));
        QCOMPARE(tags(killedHold), (QStringList{"s1", "s2", "a1-1"}));
        QCOMPARE(beside(killedHold), QStringList{QStringLiteral("Clienti.rbc")});
    }

    void concurrentAppendsLoseNothing() {
        ScratchFolder folder;
        constexpr int Writers = 6, Cards = 60;
        QList<pid_t> children;
        for (int w = 0; w < Writers; ++w) {
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                int status = 0;
                try {
                    for (int c = 0; c < Cards; ++c) {
                        TArchivio a;
                        a.Open(ArchivePath());
                        a.Append(fromBytes(Tagged::Card(QStringLiteral("w%1c%2").arg(w).arg(c))));
                        a.Close();
                    }
                } catch (const EArchivio&) {
                    status = 1;
                }
                ::_exit(status);
            }
            children << pid;
        }
        for (pid_t pid : children) {
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        TArchivio a;
        a.Open(ArchivePath());
        QCOMPARE(a.Count(), Writers * Cards);
        QSet<QString> seen;
        TScheda s;
        while (!a.AtEnd()) {
            a.Read(s);
            const QString tag = Tagged::TagOf(toBytes(s));
            QVERIFY2(!tag.isEmpty(), qPrintable(Tagged::Mismatch(toBytes(s))));
            QVERIFY2(!seen.contains(tag), qPrintable(tag));
            seen.insert(tag);
        }
        QCOMPARE(int(seen.size()), Writers * Cards);
    }
};

int main(int argc, char** argv) {
    if (argc > 6 && std::strcmp(argv[1], "--worker") == 0)
        return runWorker(argv);
    QCoreApplication app(argc, argv);
    ArchiveLock::SetBounds(TestStaleAfter, TestGiveUpAfter);
    TestArchive test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_archive.moc"
