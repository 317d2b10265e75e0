#include "archive/Archivio.h"
#include "archive/CodePage.h"
#include "archive/Scheda.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSet>
#include <QTest>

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

QTEST_GUILESS_MAIN(TestArchive)
#include "test_archive.moc"
