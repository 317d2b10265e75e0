// Erasing a card, stepping over erased slots, and the doubles index.

#include "archive/Archivio.h"
#include "archive/Doubles.h"
#include "archive/Scheda.h"
#include "support/Record.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The name each test writes its file under in its own ScratchFolder. Tests write through the
// folder but open through ArchivePath(), so both have to lead to the same file.
const QString Archive = QStringLiteral("Clienti.rbc");

// Offsets of the record format, for records built by hand.
constexpr int Cliente = 0, DataNasc = 51, Email = 675, CodFisc = 726, PartitaIva = 805,
              Ricontatta = 1863, Note = 1612;

// Copies exactly SchedaSize bytes without looking at the length, so the caller must pass at least
// a whole record.
TScheda fromBytes(const QByteArray& bytes) {
    TScheda s;
    std::memcpy(s.bytes.data(), bytes.constData(), SchedaSize);
    return s;
}

QByteArray named(const QByteArray& name) {
    return HandRecord().slot(Field::Cliente, name).bytes;
}

// An archive from a pattern: a letter is a card of that name, "-" an erased
// (all-zero) slot.
QByteArray pattern(const char* cards) {
    // Records are simply laid end to end, so the place of a character gives the card number,
    // counted from 1: "A--D" makes cards 1 and 4 with erased slots 2 and 3 between them.
    QByteArray file;
    for (const char* c = cards; *c; ++c)
        file += *c == '-' ? QByteArray(SchedaSize, '\0') : named(QByteArray(1, *c));
    return file;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// its namesake, which then runs once per row and fetches the columns by the names given to
// addColumn, so the two must agree on name and type.
class TestErase : public QObject {
    Q_OBJECT
private slots:
    void aRecordWithoutANameIsAnErasedSlot_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("erased");
        QTest::newRow("all zero") << QByteArray(SchedaSize, '\0') << true;
        // A tab counts as blank just as a space does, and filled fields elsewhere do not make a
        // card of a record whose name is blank.
        QTest::newRow("blank name, other fields kept") << HandRecord()
                                                              .slot(Field::Cliente, "  \t")
                                                              .slot(Field::Ricontatta, "S\xec")
                                                              .slot(Field::Note, "x")
                                                              .bytes
                                                       << true;
        // Only the first byte is cleared, so "ossi" still stands behind it. The name sits at
        // offset 0 and ends at its first zero byte, so what follows must not count.
        QTest::newRow("empty name over old bytes")
            << QByteArray(named("Rossi")).replace(0, 1, QByteArray(1, '\0')) << true;
        QTest::newRow("a name") << named("Rossi") << false;
        // The exclamation mark is 33, the first value past the space, so this pins the boundary
        // from the side of the names.
        QTest::newRow("a name of one byte above 32") << named("!") << false;
        // Where char is signed, 0xE0 is a negative number, and a plain comparison with 32 would
        // take this accented letter for a blank.
        QTest::newRow("a name of a high byte") << named("\xe0") << false;
    }
    void aRecordWithoutANameIsAnErasedSlot() {
        QFETCH(QByteArray, record);
        QFETCH(bool, erased);
        QCOMPARE(IsErased(fromBytes(record)), erased);
    }

    // Erase empties the whole record in place: no byte of the customer stays,
    // the file keeps its length, and every other card its bytes and number.
    void eraseEmptiesTheWholeRecordInPlace() {
        ScratchFolder folder;
        // Text in three separate fields, so that the search at the end would notice a field left
        // behind, not just a surviving name.
        const QByteArray second = HandRecord()
                                      .slot(Field::Cliente, "Bianchi Anna")
                                      .slot(Field::CodFisc, "BNCNNA80A41H501X")
                                      .slot(Field::Note, "cliente storica")
                                      .bytes;
        // The card to erase has a neighbour on either side, which shows a write that starts too
        // early or runs too far.
        const QByteArray file = named("Rossi") + second + named("Verdi");
        folder.write(Archive, file);

        TArchivio a;
        a.Open(ArchivePath());
        TScheda erased;
        // The second argument receives the record as it was before the erase, which is what an
        // undo needs to put back.
        a.Erase(2, erased);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(erased.bytes.data()), SchedaSize),
                 second);
        QCOMPARE(a.Position(), 2);
        // Past the last card there is nothing to erase, and nothing is written.
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Erase(4, erased));
        // Cards are numbered from 1, so 0 lies outside the archive as much as 4 does.
        QVERIFY_THROWS_EXCEPTION(EArchivio, a.Erase(0, erased));
        a.Close();

        // Read back from the file after Close, not through the archive object, so the checks see
        // what is really stored.
        const QByteArray after = folder.read(Archive);
        QCOMPARE(after.size(), file.size());
        QCOMPARE(after.mid(0, SchedaSize), file.mid(0, SchedaSize));
        // Card n starts at (n - 1) * SchedaSize, so card 2 is the slice that begins at SchedaSize.
        QCOMPARE(after.mid(SchedaSize, SchedaSize), QByteArray(SchedaSize, '\0'));
        // Without a length the slice runs to the end of the file, so it covers card 3 and whatever
        // might follow it.
        QCOMPARE(after.mid(2 * SchedaSize), file.mid(2 * SchedaSize));
        QVERIFY(!after.contains("Bianchi") && !after.contains("BNCNNA") &&
                !after.contains("storica"));
    }

    // A card is written over only while its record is still the one it was
    // read from: another copy that edited, erased or restored it meanwhile
    // (or cut the archive short) keeps what it wrote, and the caller gets the
    // record as it is now. Save, erase and the undo of an erase (the card
    // written back over the empty record it left) are the same write.
    void aStaleCardIsNeverWrittenOver_data() {
        QTest::addColumn<QByteArray>("other"); // card 2 as the other copy left it; "cut": gone
        QTest::addColumn<QString>("action");
        // For save and erase this differs from the card shown only in the note: a check that
        // compared names alone would miss the edit.
        const QByteArray edited = HandRecord()
                                      .slot(Field::Cliente, "Bianchi Anna")
                                      .slot(Field::Note, "nota dell'altra postazione")
                                      .bytes;
        const QByteArray restored = named("Ferri Luca");
        for (const QString& action : {u"save"_qs, u"erase"_qs, u"undo"_qs}) {
            // What card 2 held when this copy read it. An undo starts from the empty record that
            // the erase left, the other two from a card with a name.
            const QByteArray shown = action == u"undo" ? QByteArray(SchedaSize, '\0')
                                                       : named("Bianchi Anna");
            // The other copy changed nothing. These are the rows in which the write is expected to
            // go through.
            QTest::addRow("nothing, %s", qPrintable(action)) << shown << action;
            QTest::addRow("edited, %s", qPrintable(action)) << edited << action;
            // For an undo the card shown is already all zero, so an "erased" row would only repeat
            // the "nothing" one.
            if (action != u"undo")
                QTest::addRow("erased, %s", qPrintable(action))
                    << QByteArray(SchedaSize, '\0') << action;
            QTest::addRow("restored, %s", qPrintable(action)) << restored << action;
            // The word "cut" is a marker, not record content: three bytes cannot be mistaken for a
            // whole record. The test turns it into a file that ends after card 1.
            QTest::addRow("cut short, %s", qPrintable(action)) << QByteArray("cut") << action;
        }
    }
    void aStaleCardIsNeverWrittenOver() {
        QFETCH(QByteArray, other);
        QFETCH(QString, action);
        ScratchFolder folder;
        // Must be built just as in the data function, because the expected outcome below rests on
        // comparing it with the other copy's bytes.
        const QByteArray shown =
            action == u"undo" ? QByteArray(SchedaSize, '\0') : named("Bianchi Anna");
        folder.write(Archive, named("Rossi") + shown + named("Verdi"));
        // The record that should stand in slot 2 if the write succeeds. For an erase that is all
        // zeros, so one comparison serves all three actions.
        const QByteArray mine = action == u"erase" ? QByteArray(SchedaSize, '\0')
                                                   : HandRecord()
                                                         .slot(Field::Cliente, "Bianchi Anna")
                                                         .slot(Field::Note, "la mia nota")
                                                         .bytes;
        // What this copy read, then what the other copy did meanwhile.
        TArchivio a;
        a.Open(ArchivePath());
        TScheda loaded;
        // Seek counts from 0 while the write calls count from 1: Seek(1) makes the next Read
        // deliver card 2.
        a.Seek(1);
        a.Read(loaded);
        const bool cut = other == "cut";
        const QByteArray before = cut ? named("Rossi") : named("Rossi") + other + named("Verdi");
        // The archive stays open while the file changes under it, so the call below has to compare
        // the card with the file as it is now, not with what Read delivered earlier.
        folder.write(Archive, before);

        TScheda found;
        // Both calls take the card number, the record as it was read and a place for the record
        // found. Save and undo share one call and differ only in the record they expect to find.
        const TArchivio::Outcome outcome =
            action == u"erase" ? a.EraseIfUnchanged(2, loaded, &found)
                               : a.WriteIfUnchanged(2, loaded, fromBytes(mine), &found);
        a.Close();
        // The cut case needs its own test, as there is no record left to compare.
        const bool same = !cut && other == shown;
        QCOMPARE(int(outcome), int(same  ? TArchivio::Outcome::Written
                                   : cut ? TArchivio::Outcome::Missing
                                         : TArchivio::Outcome::Changed));
        // The record found is handed out in every outcome: on success it is the one just replaced,
        // on a conflict the other copy's, and all zeros when the slot no longer exists.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(found.bytes.data()), SchedaSize),
                 cut ? QByteArray(SchedaSize, '\0') : other);
        const QByteArray after = folder.read(Archive);
        if (same) {
            QCOMPARE(Record::CardAt(after, 2), mine);
            QCOMPARE(after.size(), before.size());
            QCOMPARE(Record::CardAt(after, 1), named("Rossi"));
            QCOMPARE(Record::CardAt(after, 3), named("Verdi"));
        } else {
            // A refused write leaves the file byte for byte as the other copy left it. In the cut
            // case this also shows that the archive was not grown again to make room for card 2.
            QCOMPARE(after, before);
        }
    }

    // The index is the slot, counted from 0, at which the search starts, and that slot itself is
    // looked at. The result is a card number counted from 1, with 0 for none. In "A--D", index 1
    // and step 1 look at slots 2, 3 and 4 and give 4.
    void findCardStepsOverErasedSlots_data() {
        QTest::addColumn<QByteArray>("cards");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("found");
        QTest::addColumn<QString>("name");
        QTest::newRow("first, nothing erased") << QByteArray("AB") << 0 << 1 << 1 << "A";
        QTest::newRow("first behind erased slots") << QByteArray("--C-D") << 0 << 1 << 3 << "C";
        QTest::newRow("next over a gap") << QByteArray("A--D") << 1 << 1 << 4 << "D";
        QTest::newRow("nothing after") << QByteArray("AB--") << 2 << 1 << 0 << "";
        // Index 4 is the fifth slot. Going back, slots 5 and 4 are erased and slot 3 holds C.
        QTest::newRow("last behind erased slots") << QByteArray("A-C--") << 4 << -1 << 3 << "C";
        QTest::newRow("previous over a gap") << QByteArray("A--D") << 2 << -1 << 1 << "A";
        QTest::newRow("nothing before") << QByteArray("--C") << 1 << -1 << 0 << "";
        QTest::newRow("only erased slots") << QByteArray("---") << 0 << 1 << 0 << "";
        // A start past the end is no error. Going backwards the search takes up at the last card,
        // here 2; going forwards, in the next row, there is nothing left to find.
        QTest::newRow("backwards from past the end") << QByteArray("AB") << 9 << -1 << 2 << "B";
        QTest::newRow("forwards from past the end") << QByteArray("AB") << 9 << 1 << 0 << "";
        QTest::newRow("backwards from before the start") << QByteArray("AB") << -1 << -1 << 0 << "";
    }
    void findCardStepsOverErasedSlots() {
        QFETCH(QByteArray, cards);
        QFETCH(int, index);
        QFETCH(int, step);
        QFETCH(int, found);
        QFETCH(QString, name);
        ScratchFolder folder;
        folder.write(Archive, pattern(cards.constData()));
        TArchivio a;
        a.Open(ArchivePath());
        TScheda s;
        QCOMPARE(a.FindCard(index, step, s), found);
        // The record and the position are checked only for a hit; with 0 there is no card to
        // compare.
        if (found > 0) {
            QCOMPARE(GetField(s, Campo::Cliente), name);
            // The position equals the number of the card delivered, which, counted from 0, is the
            // index of the slot after it. A following Read thus goes on behind the card.
            QCOMPARE(a.Position(), found);
        }
    }

    // Long runs of erased slots that the file system keeps as holes (a file
    // grown without writing) are stepped over both ways, and give the same
    // cards as reading them would.
    void findCardStepsOverHoles() {
        ScratchFolder folder;
        // Middle is a card number counted from 1. The file has just two cards with names, the
        // first and this one, with long empty runs on both sides of it.
        constexpr qint64 Cards = 200000, Middle = 123457;
        {
            // The inner block closes the file, and so flushes it, before the archive opens it.
            QFile f(folder.file(Archive));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(named("A"));
            // Growing the file by resize writes no data; the new part reads as zeros, which is
            // just what erased slots look like.
            QVERIFY(f.resize(Cards * SchedaSize));
            QVERIFY(f.seek((Middle - 1) * SchedaSize));
            f.write(named("M"));
        }
        TArchivio a;
        a.Open(ArchivePath());
        TScheda s;
        // Index 1 is the slot right after card A, so the search begins in the empty run and has to
        // cross it to reach M.
        QCOMPARE(a.FindCard(1, +1, s), int(Middle));
        QCOMPARE(GetField(s, Campo::Cliente), QStringLiteral("M"));
        // Used as an index, Middle is the slot after M, so only the empty tail is searched.
        QCOMPARE(a.FindCard(int(Middle), +1, s), 0);
        // Backwards from the very last slot, across the tail, to M.
        QCOMPARE(a.FindCard(int(Cards) - 1, -1, s), int(Middle));
        // Card M has index Middle - 1, so Middle - 2 is the slot just before it and the search has
        // to go all the way back to card 1.
        QCOMPARE(a.FindCard(int(Middle) - 2, -1, s), 1);
        QCOMPARE(GetField(s, Campo::Cliente), QStringLiteral("A"));
    }

    // Another copy of the program reading while this one erases sees every
    // card either whole or erased, never half of each.
    void aCardBeingErasedReadsWholeOrErased() {
        ScratchFolder folder;
        QByteArray file;
        // Each card carries its own number, so a record delivered for the wrong slot would count
        // as torn too. Name and note lie far apart in the record, at 0 and 1612, so a half-done
        // erase would show in one of them.
        for (int i = 0; i < 400; ++i)
            file += HandRecord()
                        .slot(Field::Cliente, "Cliente " + QByteArray::number(i))
                        .slot(Field::Note, QByteArray(250, 'n'))
                        .bytes;
        folder.write(Archive, file);
        // A separate process with its own TArchivio stands in for the other copy, so the two share
        // nothing but the file.
        const pid_t eraser = ::fork();
        QVERIFY(eraser >= 0);
        // The child must end in _exit: returning would run the rest of the test run a second time,
        // and a normal exit would run cleanup that belongs to the parent.
        if (eraser == 0) {
            int status = 0;
            try {
                TArchivio a;
                a.Open(ArchivePath());
                TScheda gone;
                // The eraser works from the last card to the first while the parent reads from the
                // first to the last, so the two move towards each other.
                for (int n = 400; n >= 1; --n)
                    a.Erase(n, gone);
            } catch (const EArchivio&) {
                // An exception cannot cross into the parent, so it is passed on as an exit status,
                // which the parent checks after its scans.
                status = 1;
            }
            ::_exit(status);
        }
        int torn = 0, status = 0, scans = 0;
        // With WNOHANG, waitpid returns 0 as long as the child is running, so the scans repeat
        // until it ends. The call that ends the loop also fills in status.
        while (::waitpid(eraser, &status, WNOHANG) == 0) {
            TArchivio a;
            a.Open(ArchivePath());
            TScheda s;
            int n = 0;
            while (!a.AtEnd()) {
                a.Read(s);
                const QByteArray bytes(reinterpret_cast<const char*>(s.bytes.data()), SchedaSize);
                // Record n, counted from 0, may be the original of the same slot or all zeros; any
                // other content is a mixture of the two.
                if (bytes != file.mid(n * SchedaSize, SchedaSize) &&
                    bytes != QByteArray(SchedaSize, '\0'))
                    ++torn;
                ++n;
            }
            ++scans;
        }
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Had the child finished before a single scan, a count of no torn records would prove
        // nothing.
        QVERIFY(scans > 0);
        QCOMPARE(torn, 0);
        // Every card is erased in the end, and the file has kept its length.
        QCOMPARE(folder.read(Archive), QByteArray(file.size(), '\0'));
    }

    void doubleKeysFoldAsPeopleWrite_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // Kinds are passed as int, which the test table can carry as it is, and are cast back in
        // the test.
        const int cf = int(Doubles::Kind::CodFisc), mail = int(Doubles::Kind::Email),
                  name = int(Doubles::Kind::Nome);
        // In a code, blanks are dropped wherever they stand, inside as well as at the ends.
        QTest::newRow("tax code, case and blanks") << cf << "RSSMRA80A01H501U"
                                                   << " rssmra 80a01 h501u " << true;
        QTest::newRow("tax code, one letter off") << cf << "RSSMRA80A01H501U"
                                                  << "RSSMRA80A01H501V" << false;
        QTest::newRow("e-mail, case and blanks") << mail << "Mario.Rossi@Example.it"
                                                 << " mario.rossi@example.it" << true;
        // In a name, a run of blanks counts as one and blanks at the ends fall away, but the gap
        // between words remains.
        QTest::newRow("name, blanks and case") << name << "Rossi  Mario"
                                               << " ROSSI mario " << true;
        // Names fold accented letters as well; codes do not, as the rows on code twins show.
        QTest::newRow("name, accented capitals")
            << name << QStringLiteral("Nicol\u00f2 Citt\u00e0")
            << QStringLiteral("NICOL\u00d2 CITT\u00c0") << true;
        QTest::newRow("name, another word order") << name << "Rossi Mario"
                                                  << "Mario Rossi" << false;
    }
    void doubleKeysFoldAsPeopleWrite() {
        QFETCH(int, kind);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Picks the text rule for the kind. Codes are the default branch.
        auto key = [kind](const QString& text) {
            switch (Doubles::Kind(kind)) {
            case Doubles::Kind::Email:
                return Doubles::EmailKey(text);
            case Doubles::Kind::Nome:
                return Doubles::NameKey(text);
            default:
                return Doubles::CodeKey(text);
            }
        };
        // Two empty keys would compare equal, so a rule that lost the whole text could pass the
        // rows that expect a match.
        QVERIFY(!key(a).isEmpty());
        QCOMPARE(key(a) == key(b), same);
    }

    void birthDatesCompareAsDates_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("leading zeros") << "01/02/1980"
                                       << "1/2/1980" << true;
        QTest::newRow("dots and dashes") << "1.2.1980"
                                         << "01-02-1980" << true;
        // Read day first, the other text is 1 February 1980, the same day as 1980-02-01.
        QTest::newRow("year first") << "1980-02-01"
                                    << "01/02/1980" << true;
        QTest::newRow("day and month swapped") << "01/02/1980"
                                               << "02/01/1980" << false;
        // Text that is no date is still compared, with case and runs of blanks folded.
        QTest::newRow("free text as typed") << "circa 1950"
                                            << "CIRCA  1950" << true;
    }
    void birthDatesCompareAsDates() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // The two names differ only in case, which the key folds, so the dates alone decide the
        // result.
        QCOMPARE(Doubles::NameBirthKey(u"Rossi", a) == Doubles::NameBirthKey(u"rossi", b), same);
    }

    // The index builds each key from the stored bytes; it must be the key the
    // text rules give for the field as the card window reads it, for every
    // byte of the code page.
    void storedKeysAreTheTextRulesKeys_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("birth");
        QTest::addColumn<QByteArray>("code");
        QByteArray every;
        // Starts at 1 because a zero byte would end the field and hide what follows it.
        for (int b = 1; b < 256; ++b)
            every.append(char(b));
        // The 255 bytes go out in six rows: five of 50 and a last one with the 5 bytes from 251
        // on.
        for (int at = 0; at < every.size(); at += 50) {
            const QByteArray piece = every.mid(at, 50);
            // The name takes the whole piece, and the test stores it as the e-mail too; the birth
            // date gets the first 30 bytes and the code the first 16.
            QTest::newRow(qPrintable(QStringLiteral("bytes %1 on").arg(at + 1)))
                << piece << piece.left(30) << piece.left(16);
        }
        // In Unicode the capital of sharp s is two letters, and those of micro and y diaeresis lie
        // outside Latin-1, so a fold done byte by byte can easily part from one done on text here.
        // The literal is broken after DF because a hex escape would swallow the following e as
        // another digit.
        QTest::newRow("sharp s, micro, y diaeresis, C1 bytes")
            << QByteArray("  stra\xDF"
                          "e  \xB5  \xFF\x81\x9F ")
            << QByteArray("\xDF\xB5") << QByteArray(" r\xDFs\xB5 \x9A\x8A ");
        QTest::newRow("a date, day first")
            << QByteArray("Rossi") << QByteArray(" 1/2/1980 ") << QByteArray();
        QTest::newRow("a date, dots")
            << QByteArray("Rossi") << QByteArray("01.02.1980") << QByteArray();
        QTest::newRow("a date, year first")
            << QByteArray("Rossi") << QByteArray("19800201") << QByteArray();
        QTest::newRow("a date, year first with dashes")
            << QByteArray("Rossi") << QByteArray("1980-02-01") << QByteArray();
        QTest::newRow("a date, an early year")
            << QByteArray("Rossi") << QByteArray("3/4/0999") << QByteArray();
        QTest::newRow("a leap day")
            << QByteArray("Rossi") << QByteArray("29/2/2000") << QByteArray();
        // 1900 was no leap year, being divisible by 100 but not by 400, unlike 2000 in the row
        // above. The test does not say what the key is, only that bytes and text lead to the same
        // one.
        QTest::newRow("no such day")
            << QByteArray("Rossi") << QByteArray("29/2/1900") << QByteArray();
        QTest::newRow("no such month")
            << QByteArray("Rossi") << QByteArray("1/13/1980") << QByteArray();
        QTest::newRow("year zero") << QByteArray("Rossi") << QByteArray("1/1/0000") << QByteArray();
        QTest::newRow("mixed separators")
            << QByteArray("Rossi") << QByteArray("1/2-1980") << QByteArray();
        QTest::newRow("one dash of two")
            << QByteArray("Rossi") << QByteArray("1980-0201") << QByteArray();
        QTest::newRow("three digits of day")
            << QByteArray("Rossi") << QByteArray("001/2/1980") << QByteArray();
        QTest::newRow("a blank inside")
            << QByteArray("Rossi") << QByteArray("1/2 /1980") << QByteArray();
        QTest::newRow("five digits of year")
            << QByteArray("Rossi") << QByteArray("1/2/19800") << QByteArray();
        QTest::newRow("free text")
            << QByteArray("Rossi") << QByteArray("circa  1950") << QByteArray();
        QTest::newRow("only blanks")
            << QByteArray("   ") << QByteArray(" \t ") << QByteArray(" \x01 ");
    }
    void storedKeysAreTheTextRulesKeys() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, birth);
        QFETCH(QByteArray, code);
        // The name also fills the e-mail field, so that rule meets the same bytes, and the VAT
        // number gets the first 11 bytes of the code.
        const TScheda scheda = fromBytes(HandRecord()
                                             .slot(Field::Cliente, name)
                                             .slot(Field::DataNasc, birth)
                                             .slot(Field::Email, name)
                                             .slot(Field::CodFisc, code)
                                             .slot(Field::PartitaIva, code.left(11))
                                             .bytes);
        const QString fields[] = {
            GetField(scheda, Campo::Cliente), GetField(scheda, Campo::DataNasc),
            GetField(scheda, Campo::CodFisc), GetField(scheda, Campo::PartitaIva)};
        // The right-hand side is worked out from the text GetField delivers, independently of the
        // stored bytes that KeyOf and the index start from.
        const struct {
            Doubles::Kind kind;
            QString key;
        } expected[] = {
            {Doubles::Kind::CodFisc, Doubles::CodeKey(fields[2])},
            {Doubles::Kind::PartitaIva, Doubles::CodeKey(fields[3])},
            {Doubles::Kind::Email, Doubles::EmailKey(GetField(scheda, Campo::Email))},
            {Doubles::Kind::Nome, Doubles::NameKey(fields[0])},
            {Doubles::Kind::NomeNascita, Doubles::NameBirthKey(fields[0], fields[1])},
        };
        Doubles::Index index{Doubles::Kind::CodFisc, Doubles::Kind::PartitaIva,
                             Doubles::Kind::Email, Doubles::Kind::Nome, Doubles::Kind::NomeNascita};
        // The same record goes in under two numbers, so each key that is not empty forms a group
        // of two, and Find has to name the first one added, 7.
        index.Add(scheda, 7);
        index.Add(scheda, 8);
        for (const auto& e : expected) {
            QCOMPARE(Doubles::KeyOf(e.kind, scheda), e.key);
            const auto found = index.Find(e.kind, e.key);
            // An empty key is not indexed, so looking it up finds nothing even though both cards
            // lack that value.
            QCOMPARE(found.has_value(), !e.key.isEmpty());
            if (found) {
                QCOMPARE(found->number, 7);
                QCOMPARE(found->name, fields[0]);
            }
        }
        // Both cards share every key that is not empty, under that key.
        for (const Doubles::Index::Group& g : index.Groups()) {
            // The search by kind is sure to find an entry, because the expected list holds the
            // same five kinds as the index.
            QCOMPARE(g.key,
                     std::find_if(std::begin(expected), std::end(expected), [&](const auto& e) {
                         return e.kind == g.kind;
                     })->key);
            QCOMPARE(g.cards.size(), 2);
        }
    }

    // Before a new card is stored: the first card whose stored code gives the
    // typed one, however it was stored; an erased slot never.
    void codeTwinsAreFoundOnTheStoredBytes_data() {
        QTest::addColumn<bool>("vat");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("the same") << false << QByteArray("RSSMRA80A01H501U") << "RSSMRA80A01H501U"
                                  << true;
        // The stored code has blanks in front and inside and a tab as well; without them it is the
        // 13 characters typed.
        QTest::newRow("stored in small letters with blanks")
            << false << QByteArray(" rssmra 80a01\th5") << "RSSMRA80A01H5" << true;
        QTest::newRow("typed in small letters")
            << false << QByteArray("RSSMRA80A01H501U") << "rss mra80a01h501u" << true;
        // The typed code is the beginning of the stored one: a comparison that stopped at the
        // shorter length would wrongly match. The next row tries it the other way round.
        QTest::newRow("one letter more")
            << false << QByteArray("RSSMRA80A01H501U") << "RSSMRA80A01H501" << false;
        QTest::newRow("one letter fewer")
            << false << QByteArray("RSSMRA80A01H501") << "RSSMRA80A01H501U" << false;
        // Stored is the small accented letter, typed its capital. Codes fold only plain letters,
        // so the two differ; in the next row the accent is the same and just "bc" is folded.
        QTest::newRow("an accented letter folds not") << false
                                                      << QByteArray("\xE0"
                                                                    "BC")
                                                      << QStringLiteral("\u00c0BC") << false;
        QTest::newRow("an accented letter as stored") << false
                                                      << QByteArray("\xC0"
                                                                    "bc")
                                                      << QStringLiteral("\u00c0BC") << true;
        // A conversion to the code page that puts a question mark for an unknown character would
        // turn the typed text into the stored one and report a false twin.
        QTest::newRow("a character the code page lacks")
            << false << QByteArray("?BC") << QStringLiteral("\u0100BC") << false;
        QTest::newRow("VAT number, blanks")
            << true << QByteArray("012 345 678") << "012345678" << true;
        QTest::newRow("VAT number, another")
            << true << QByteArray("01234567890") << "01234567891" << false;
    }
    void codeTwinsAreFoundOnTheStoredBytes() {
        QFETCH(bool, vat);
        QFETCH(QByteArray, stored);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        const Field field = vat ? Field::PartitaIva : Field::CodFisc;
        ScratchFolder folder;
        // Four slots: the code without a name, which counts as erased; a card without the code;
        // and two cards with it. The answer must therefore be 3, neither the erased slot 1 nor the
        // later card 4.
        folder.write(
            Archive,
            HandRecord().slot(field, stored).bytes + named("Neri") +
                HandRecord().slot(Field::Cliente, "Rossi Mario").slot(field, stored).bytes +
                HandRecord().slot(Field::Cliente, "Rossi bis").slot(field, stored).bytes);
        TArchivio a;
        a.Open(ArchivePath());
        const QString key = Doubles::CodeKey(typed);
        // Only one of the two codes is looked for; the other key is empty.
        const Doubles::CodeTwins twins =
            vat ? Doubles::FindCodeTwins(a, QString(), key) : Doubles::FindCodeTwins(a, key, {});
        const std::optional<Doubles::Card>& twin = vat ? twins.partitaIva : twins.codFisc;
        // The empty key must bring no twin, although the card Neri has that field empty.
        QVERIFY(!(vat ? twins.codFisc : twins.partitaIva));
        QCOMPARE(twin.has_value(), found);
        if (found) {
            QCOMPARE(twin->number, 3);
            QCOMPARE(twin->name, QStringLiteral("Rossi Mario"));
        }
    }

    // The index of an archive: erased slots and empty fields make no double;
    // groups hold their cards in archive order.
    void indexGroupsTheCardsThatShareAKey() {
        ScratchFolder folder;
        QByteArray file;
        file += HandRecord()
                    .slot(Field::Cliente, "Rossi Mario")
                    .slot(Field::CodFisc, "RSSMRA80A01H501U")
                    .bytes;
        file += HandRecord().slot(Field::Cliente, "Bianchi").slot(Field::Email, "b@x.it").bytes;
        // The erased slot still takes number 3, so the next card is number 4.
        file += QByteArray(SchedaSize, '\0');
        file += HandRecord()
                    .slot(Field::Cliente, "ROSSI  MARIO")
                    .slot(Field::CodFisc, "rssmra80a01h501u")
                    .bytes;
        file += HandRecord()
                    .slot(Field::Cliente, "Verdi")
                    .slot(Field::Email, "B@X.IT")
                    .slot(Field::DataNasc, "1/1/1970")
                    .bytes;
        file += HandRecord().slot(Field::Cliente, "Neri").bytes;
        file += HandRecord().slot(Field::Cliente, "Gialli").slot(Field::PartitaIva, "").bytes;
        folder.write(Archive, file);

        // The index covers only the kinds listed here. NomeNascita is left out, which the last
        // check relies on.
        Doubles::Index index{Doubles::Kind::CodFisc, Doubles::Kind::PartitaIva,
                             Doubles::Kind::Email, Doubles::Kind::Nome};
        TArchivio a;
        a.Open(ArchivePath());
        index.Scan(a);
        const auto groups = index.Groups();
        // Cards 1 and 4 share both tax code and name, and 2 and 5 the e-mail. The VAT number,
        // empty on every card, makes no fourth group.
        QCOMPARE(int(groups.size()), 3);
        auto numbers = [](const Doubles::Index::Group& g) {
            QList<int> n;
            for (const Doubles::Card& c : g.cards)
                n << c.number;
            return n;
        };
        QCOMPARE(groups[0].kind, Doubles::Kind::CodFisc);
        QCOMPARE(numbers(groups[0]), (QList<int>{1, 4}));
        QCOMPARE(groups[1].kind, Doubles::Kind::Email);
        QCOMPARE(numbers(groups[1]), (QList<int>{2, 5}));
        QCOMPARE(groups[2].kind, Doubles::Kind::Nome);
        // The key is the folded form: capitals, with the two blanks of card 4 reduced to one.
        QCOMPARE(groups[2].key, QStringLiteral("ROSSI MARIO"));
        QCOMPARE(numbers(groups[2]), (QList<int>{1, 4}));

        // Find gives the first card with the key, and its name as stored rather than folded.
        const auto found =
            index.Find(Doubles::Kind::CodFisc, Doubles::CodeKey(u"RSSMRA80A01H501U"));
        QVERIFY(found);
        QCOMPARE(found->number, 1);
        QCOMPARE(found->name, QStringLiteral("Rossi Mario"));
        QVERIFY(!index.Find(Doubles::Kind::PartitaIva, QString()));
        // Verdi with this birth date is in the archive, but the index was not asked to keep that
        // kind, so nothing is found.
        QVERIFY(
            !index.Find(Doubles::Kind::NomeNascita, Doubles::NameBirthKey(u"Verdi", u"1/1/1970")));
    }
};

// The guiless main sets up a QCoreApplication, so the test needs no display. The moc output is
// included below because a class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(TestErase)
#include "test_erase.moc"
