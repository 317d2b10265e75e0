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

TScheda fromBytes(const QByteArray& bytes) {
    TScheda s;
    std::memcpy(s.bytes.data(), bytes.constData(), SchedaSize);
    return s;
}

QByteArray toBytes(const TScheda& s) {
    return QByteArray(reinterpret_cast<const char*>(s.bytes.data()), SchedaSize);
}

// The layout as the file format defines it: field, offset, width.
struct Slot {
    Campo campo;
    int offset;
    int width;
};
const Slot Layout[] = {
    {Campo::Cliente, 0, 50},        {Campo::DataNasc, 51, 30},     {Campo::ComuneNasc, 82, 50},
    {Campo::ProvNasc, 133, 2},      {Campo::Sesso, 136, 1},        {Campo::Recapito, 138, 50},
    {Campo::IndirizzoRes, 189, 50}, {Campo::ProvRes, 240, 2},      {Campo::ComuneRes, 243, 50},
    {Campo::CapRes, 294, 5},        {Campo::Estremi, 300, 250},    {Campo::TelCasa, 551, 30},
    {Campo::TelUff, 582, 30},       {Campo::TelCel, 613, 30},      {Campo::Fax, 644, 30},
    {Campo::Email, 675, 50},        {Campo::CodFisc, 726, 16},     {Campo::Carta, 743, 30},
    {Campo::ScadeCarta, 774, 30},   {Campo::PartitaIva, 805, 11},  {Campo::Iban, 817, 27},
    {Campo::Documento, 845, 120},   {Campo::Occupazione, 966, 50}, {Campo::Civile, 1017, 50},
    {Campo::Titoli, 1068, 120},     {Campo::Prodotti, 1189, 120},  {Campo::Zona, 1310, 50},
    {Campo::Questioni, 1361, 250},  {Campo::Note, 1612, 250},      {Campo::Ricontatta, 1863, 2},
    {Campo::File01, 1866, 250},     {Campo::File02, 2117, 250},    {Campo::File03, 2368, 250},
    {Campo::Desc01, 2619, 250},     {Campo::Desc02, 2870, 250},    {Campo::Desc03, 3121, 250},
};

// A card whose every field says which card and which field it is, so that a
// torn or misplaced record is seen at once.
TScheda numberedCard(const QString& tag) {
    TScheda s;
    for (const Slot& slot : Layout)
        PutField(s, slot.campo, (tag + QLatin1Char('/') + QString::number(slot.offset)).left(slot.width));
    return s;
}

bool wholeCard(const TScheda& s, QString* tag) {
    *tag = GetField(s, Campo::Cliente).section(u'/', 0, 0);
    const TScheda expected = numberedCard(*tag);
    for (const Slot& slot : Layout)
        if (GetField(s, slot.campo) != GetField(expected, slot.campo))
            return false;
    return true;
}

} // namespace

class TestArchive : public QObject {
    Q_OBJECT
private slots:
    void everyFieldSitsAtItsOffset() {
        // Build the record by hand: each slot holds a short text of its own.
        HandRecord hand;
        for (const Slot& slot : Layout)
            hand.slot(slot.offset, QByteArray::number(slot.offset).left(slot.width));
        const TScheda read = fromBytes(hand.bytes);
        TScheda written;
        for (const Slot& slot : Layout) {
            QCOMPARE(GetField(read, slot.campo), QString::number(slot.offset).left(slot.width));
            PutField(written, slot.campo, QString::number(slot.offset));
        }
        QCOMPARE(toBytes(written), hand.bytes);
        QCOMPARE(int(sizeof(TScheda)), 3372);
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
        const int offset = Layout[field].offset;
        QCOMPARE(int(s.bytes[offset]), int(stored.size()));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(s.bytes.data()) + offset + 1, stored.size()),
                 stored);
    }

    void putFieldLeavesTheRestOfTheSlot() {
        HandRecord hand;
        hand.slot(0, QByteArray("Bianchissimi Giovanni"));
        TScheda s = fromBytes(hand.bytes);
        PutField(s, Campo::Cliente, QStringLiteral("Neri"));
        QCOMPARE(GetField(s, Campo::Cliente), QStringLiteral("Neri"));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(s.bytes.data()), 22),
                 QByteArray("\x04Nerichissimi Giovanni"));
    }

    void windowsBlockDecodesAsWindows() {
        const char16_t expected[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
        for (int b = 0; b < 256; ++b) {
            const QString text = CodePage::FromWin1252(QByteArray(1, char(b)));
            const char16_t want = (b >= 0x80 && b < 0xA0) ? expected[b - 0x80] : char16_t(b);
            QCOMPARE(text.at(0).unicode(), want);
            // and every byte comes back as itself
            QCOMPARE(CodePage::ToWin1252(text), QByteArray(1, char(b)));
        }
    }

    void flagBytes() {
        TScheda s;
        PutFlag(s, true);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(s.bytes.data()) + 1863, 3),
                 QByteArray("\x02\x53\xec"));
        QCOMPARE(GetFlag(s), Flag::Si);
        PutFlag(s, false);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(s.bytes.data()) + 1863, 3),
                 QByteArray("\x02\x4e\x6f"));
        QCOMPARE(GetFlag(s), Flag::No);
        for (const QByteArray& other : {QByteArray(), QByteArray("SI"), QByteArray(" \x01"),
                                        QByteArray("s\xec")}) {
            HandRecord hand;
            hand.slot(1863, other);
            QCOMPARE(GetFlag(fromBytes(hand.bytes)), Flag::Neither);
        }
    }

    void damagedSlotsStayInsideTheirSlot() {
        HandRecord hand;
        hand.slot(133, "RMX");         // province: width 2, but 3 bytes claimed...
        hand.bytes[133] = char(0xFF);  // ...and then a length far past the slot
        hand.slot(136, "F");
        hand.bytes[3121] = char(0xFF); // last slot: length 255 of width 250
        hand.bytes.replace(3122, 250, QByteArray(250, 'z'));
        const TScheda s = fromBytes(hand.bytes);
        QCOMPARE(GetField(s, Campo::ProvNasc), QStringLiteral("RM"));
        QCOMPARE(GetField(s, Campo::Sesso), QStringLiteral("F"));
        QCOMPARE(GetField(s, Campo::Desc03), QString(250, u'z'));
    }

    void bytesAfterTheTextAreIgnored() {
        HandRecord clean, dirty;
        clean.slot(0, "Rossi");
        dirty.slot(0, "Rossi");
        dirty.bytes.replace(6, 10, QByteArray("\x01garbage\xff\x80x"));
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
            file += HandRecord().slot(0, name).bytes;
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
        QCOMPARE(after.size(), 5 * 3372);
        QCOMPARE(after.mid(0, 3372), file.mid(0, 3372));
        QCOMPARE(after.mid(3372, 8), QByteArray("\x07" "Due bis"));
        QCOMPARE(after.mid(2 * 3372, 3372), file.mid(2 * 3372, 3372));
        QCOMPARE(after.mid(3 * 3372, 8), QByteArray("\x07Quattro"));
        QCOMPARE(after.mid(4 * 3372), after.mid(3 * 3372, 3372));
    }

    void unusableArchivesRaiseAndStayUntouched() {
        ScratchFolder folder;
        PermissionsHold permissions;
        const QByteArray bytes = HandRecord().slot(0, "Rossi").bytes;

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
            HandRecord().slot(0, "Rossi").bytes + HandRecord().slot(0, "Bianchi").bytes + "xy";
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
        const TScheda first = numberedCard(QStringLiteral("prima")),
                      second = numberedCard(QStringLiteral("seconda"));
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
                        a.Append(numberedCard(QStringLiteral("w%1c%2").arg(w).arg(c)));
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
            QString tag;
            QVERIFY2(wholeCard(s, &tag), qPrintable(tag));
            QVERIFY2(!seen.contains(tag), qPrintable(tag));
            seen.insert(tag);
        }
        QCOMPARE(int(seen.size()), Writers * Cards);
    }
};

QTEST_GUILESS_MAIN(TestArchive)
#include "test_archive.moc"
