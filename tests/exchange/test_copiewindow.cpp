// The safety copies window: the copies listed, and a restore from it.

#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "exchange/TfrmCopie.h"
#include "platform/Messages.h"
#include "support/ArchiveHolder.h"
#include "support/FixedClock.h"
#include "support/ProgressSteps.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

namespace {

// One record for each name, in the order given. An empty or blank name makes an erased slot: it
// takes up room in the file but is not counted, so {"Rossi", " ", "Verdi", ""} is four records and
// two cards.
QByteArray cards(std::initializer_list<const char*> names) {
    QList<QByteArray> records;
    for (const char* n : names)
        records << HandRecord().text(Field::Cliente, QString::fromLatin1(n)).flag(false);
    return HandArchive(records);
}

// `count` cards, each named after its number and `prefix`: an archive of
// several pieces of a copy's reads and writes.
QByteArray manyCards(int count, const char* prefix) {
    // Records are simply laid end to end. Numbers start at 1, so manyCards(900, "Attuale") runs
    // from "Attuale 1" to "Attuale 900", and a different prefix makes every record differ between
    // two archives.
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += HandRecord().text(Field::Cliente, QStringLiteral("%1 %2").arg(prefix).arg(i)).bytes;
    return bytes;
}

// The first two cells of a line, its date and its number of cards. A line that is not there gives
// an empty list, so a comparison fails, or goes on waiting, instead of reading through a null
// item.
QStringList row(QTreeWidget* list, int i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    return item ? QStringList{item->text(0), item->text(1)} : QStringList{};
}

} // namespace

// Each test lays out an archive, Clienti.rbc, and its copies under Copie in a scratch folder,
// opens the window and works its buttons. MessageHook gives the answers queued beforehand and
// records the messages, so a click runs through to its end before the next line. The test then
// reads the files back and compares them byte for byte, since a refused or stopped restore has to
// leave them untouched.
class TestCopieWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchFolder> folder;
    // Holds the time at one instant, which makes the names of copies made during a test
    // predictable.
    std::unique_ptr<FixedClock> clock;

    // Makes the Copie folder first, as an archive without copies has none; mkpath also succeeds
    // when the folder is already there.
    void copy(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(folder->file(QStringLiteral("Copie")));
        folder->write(QStringLiteral("Copie/") + name, bytes);
    }
    // When the copy's file was last written.
    void setWritten(const QString& name, const QDateTime& at) {
        // ReadWrite keeps the content, where WriteOnly alone would empty the file. The file has to
        // be open for its time to be set.
        QFile f(folder->file(QStringLiteral("Copie/") + name));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(at, QFileDevice::FileModificationTime));
    }

private slots:
    // Runs before every test and every data row, so none sees the files of another. At this time a
    // daily copy is named Clienti-2026-03-11.rbc and one with its time
    // Clienti-2026-03-11-101542.rbc.
    void init() {
        folder = std::make_unique<ScratchFolder>();
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 11), QTime(10, 15, 42)));
    }
    // Runs after a failed test too. The windows are local to the tests, so they are gone before
    // the clock and the folder are taken down, in the reverse order of init.
    void cleanup() {
        clock.reset();
        folder.reset();
    }

    void copiesNewestFirstWithTheirCards() {
        // The files are all written now, with no setWritten, so the dates expected below can come
        // only from their names. The two copies of 10 March differ by the time in the name, and
        // the one with a time is listed above the plain one.
        copy(QStringLiteral("Clienti-2026-03-09.rbc"), cards({"Rossi"}));
        copy(QStringLiteral("Clienti-2026-03-10.rbc"), cards({"Rossi", "Verdi"}));
        copy(QStringLiteral("Clienti-2026-03-10-120000.rbc"), cards({"Rossi", "Verdi", "Neri"}));
        TfrmCopie w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral(" Copie di sicurezza"));
        QCOMPARE(control<QPushButton>(&w, QStringLiteral("btnRipristina"))->text(),
                 QStringLiteral("Ripristina"));
        QCOMPARE(control<QPushButton>(&w, QStringLiteral("btnChiudi"))->text(),
                 QStringLiteral("Chiudi"));
        auto* list = control<QTreeWidget>(&w, QStringLiteral("lstCopie"));
        QCOMPARE(list->topLevelItemCount(), 3);
        // The lines are there as soon as the window is shown, but the numbers of cards are filled
        // in later; QTRY_COMPARE keeps the event loop running until they arrive.
        QTRY_COMPARE(row(list, 0),
                     (QStringList{"10/03/2026 12:00:00 (prima di un ripristino o su richiesta)",
                                  "3"}));
        QTRY_COMPARE(row(list, 1), (QStringList{"10/03/2026", "2"}));
        QTRY_COMPARE(row(list, 2), (QStringList{"09/03/2026", "1"}));
        // The size is that of a file with one card, written with the Italian decimal comma.
        QCOMPARE(list->topLevelItem(2)->text(2), QStringLiteral("3,3 kB"));
        // A screen reader reads each cell with its column's name, the counts
        // too once they are known.
        for (int c = 0; c < list->columnCount(); ++c)
            QTRY_COMPARE(list->topLevelItem(2)->data(c, Qt::AccessibleTextRole).toString(),
                         list->headerItem()->text(c) + QStringLiteral(": ") +
                             list->topLevelItem(2)->text(c));
        // Every cell and heading reads whole in its column (no "..."), the
        // longest line, a copy with its time, included.
        copy(QStringLiteral("Clienti-2026-03-10-235959.rbc"),
             QByteArray(qsizetype(3372) * 1200000 / 1000, '\0'));
        // A second window, opened once the new file is there, lists four copies. The file holds
        // 3372 * 1200000 / 1000 = 4,046,400 zero bytes; the product before the division is
        // 4,046,400,000, beyond a 32-bit int, hence the qsizetype.
        TfrmCopie wide;
        wide.show();
        auto* all = control<QTreeWidget>(&wide, QStringLiteral("lstCopie"));
        QCOMPARE(all->topLevelItemCount(), 4);
        QTRY_COMPARE(all->topLevelItem(0)->text(1), QStringLiteral("0")); // all slots erased
        // Cells and headings are measured apart, because the header can have a font of its own.
        const QFontMetrics cell(all->font()), heading(all->header()->font());
        // Room that the text cannot use: the style's margin on both sides and 8 pixels more. With
        // a margin of 3 that makes 14, so a text 100 pixels wide needs a column of at least 114.
        const int pad =
            2 * all->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, all) + 8;
        for (int c = 0; c < all->columnCount(); ++c) {
            const int room = all->header()->sectionSize(c);
            QVERIFY2(heading.horizontalAdvance(all->headerItem()->text(c)) + pad <= room,
                     qPrintable(all->headerItem()->text(c)));
            for (int i = 0; i < all->topLevelItemCount(); ++i) {
                const QString text = all->topLevelItem(i)->text(c);
                QVERIFY2(cell.horizontalAdvance(text) + pad <= room, qPrintable(text));
            }
        }
        // The label shows the folder as the platform writes it, so the expected path has its
        // separators converted too.
        QVERIFY(control<QLabel>(&w, QStringLiteral("lblCartella"))
                    ->text()
                    .endsWith(QDir::toNativeSeparators(folder->file(QStringLiteral("Copie/")))));
        QVERIFY(!control<QLabel>(&w, QStringLiteral("lblNessuna"))->isVisible());
    }

    // Neither an archive nor a Copie folder exists here. The window is shown before the check
    // because isVisible is false for a child of a hidden window.
    void noCopyYet() {
        TfrmCopie w;
        w.show();
        QVERIFY(control<QLabel>(&w, QStringLiteral("lblNessuna"))->isVisible());
        QVERIFY(!control<QPushButton>(&w, QStringLiteral("btnRipristina"))->isEnabled());
    }

    // Ripristina asks first; Sì puts the copy back, keeps the archive as a
    // copy and tells the card window; No, or edits kept in the card window,
    // change nothing.
    void restoreAfterTheQuestion() {
        const QByteArray current = cards({"Rossi", "Verdi", "Neri"});
        folder->write(QStringLiteral("Clienti.rbc"), current);
        copy(QStringLiteral("Clienti-2026-03-10.rbc"), cards({"Rossi", "Verdi"}));
        copy(QStringLiteral("Clienti-2026-03-09.rbc"), cards({"Rossi"}));
        // The name of a daily copy has a date and no time; the "delle 18:30" of the question comes
        // from this file time, without its seconds.
        setWritten(QStringLiteral("Clienti-2026-03-09.rbc"),
                   QDateTime(QDate(2026, 3, 9), QTime(18, 30, 5)));
        TfrmCopie w;
        // What the callback given to SetAskFirst returns: true lets the restore go on, false stops
        // it, as when edits are kept in the card window.
        bool settle = true;
        int asked = 0, restored = 0;
        w.SetAskFirst([&] {
            ++asked;
            return settle;
        });
        w.SetRestored([&] { ++restored; });
        w.show();
        auto* list = control<QTreeWidget>(&w, QStringLiteral("lstCopie"));
        // The second line, the copy of 9 March, is chosen so that the test can tell the chosen
        // copy from the one at the top: it has one card, the other two.
        list->setCurrentItem(list->topLevelItem(1));
        auto* ripristina = control<QPushButton>(&w, QStringLiteral("btnRipristina"));
        const QString question = QStringLiteral(
            "Sostituire l'archivio con la copia del 09/03/2026 delle 18:30, 1 scheda, al posto "
            "dell'archivio attuale di 3 schede? L'archivio attuale sar\u00e0 conservato tra le "
            "copie di sicurezza.");

        Messages::MessageHook hook;
        // Answers are queued before the click, since the question is put and answered while the
        // click is being handled.
        hook.answers << false;
        QTest::mouseClick(ripristina, Qt::LeftButton);
        QCOMPARE(hook.texts(), QStringList{question});
        // After a No the callback has not been called: the question about the restore comes first,
        // the one about open edits only after a Sì.
        QCOMPARE(asked, 0);
        // Enter and Return on the chosen line ask the same, as a double-click.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // Qt has two codes, Key_Return for the main key and Key_Enter for the keypad, so both
            // are tried. Clearing the hook leaves only the texts of this key to compare.
            hook.clear();
            hook.answers << false;
            list->setFocus();
            QTest::keyClick(list, key);
            QCOMPARE(hook.texts(), QStringList{question});
        }
        QCOMPARE(asked, 0);
        // Now the restore is accepted but the edits are not settled. The callback is called once
        // and the archive stays as it was.
        settle = false;
        hook.answers << true;
        QTest::mouseClick(ripristina, Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), current);

        settle = true;
        hook.clear();
        hook.answers << true;
        QTest::mouseClick(ripristina, Qt::LeftButton);
        // Exactly two messages: the question, then the outcome. The hook was cleared before the
        // click, so nothing from the earlier attempts is counted.
        QCOMPARE(hook.texts(),
                 (QStringList{question,
                              QStringLiteral("L'archivio \u00e8 stato ripristinato dalla copia "
                                             "del 09/03/2026. L'archivio precedente \u00e8 "
                                             "conservato tra le copie di sicurezza.")}));
        // Only the restore that went through calls back; the refusals before it left the count at
        // zero.
        QCOMPARE(restored, 1);
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), cards({"Rossi"}));
        // The archive as it was before the restore, under the fixed time: 10:15:42 becomes 101542.
        QCOMPARE(folder->read(QStringLiteral("Copie/Clienti-2026-03-11-101542.rbc")), current);
        // The two copies of the start and the archive just kept, which the open window lists by
        // itself, at the top with its three cards.
        QCOMPARE(list->topLevelItemCount(), 3);
        QTRY_COMPARE(row(list, 0),
                     (QStringList{"11/03/2026 10:15:42 (prima di un ripristino o su richiesta)",
                                  "3"}));
    }

    // The question names the copy's day and time and its cards beside the
    // archive's, each counted as rubricora-cli count counts (erased slots
    // left out), one card said as one; the list counts the same way.
    void theQuestionSetsBothArchivesSideBySide_data() {
        // The copyText and archiveText columns go into the two gaps of the question; listed is
        // what the list shows as the number of cards.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("copyBytes");
        QTest::addColumn<QDateTime>("written");
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("copyText");
        QTest::addColumn<QString>("archiveText");
        QTest::addColumn<QString>("listed");
        // The 40 seconds are there to show that the time is cut and not rounded: 09:12:40 is said
        // as 09:12.
        const QDateTime sameDay(QDate(2026, 3, 10), QTime(9, 12, 40));
        QTest::newRow("one card for many")
            << "Clienti-2026-03-10.rbc" << cards({"Rossi"}) << sameDay
            << cards({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
                      "p", "q", "r"})
            << "10/03/2026 delle 09:12, 1 scheda" << "18 schede" << "1";
        QTest::newRow("many for one")
            << "Clienti-2026-03-10.rbc" << cards({"Rossi", "Verdi"}) << sameDay << cards({"a"})
            << "10/03/2026 delle 09:12, 2 schede" << "1 scheda" << "2";
        QTest::newRow("erased slots left out on both sides")
            << "Clienti-2026-03-10.rbc" << cards({"Rossi", " ", "Verdi", ""}) << sameDay
            << cards({"", "a", " "}) << "10/03/2026 delle 09:12, 2 schede" << "1 scheda" << "2";
        // A time in the name wins over the file's own: 071503 gives 07:15, although the file was
        // written at 09:12.
        QTest::newRow("a copy with its time in its name")
            << "Clienti-2026-03-10-071503.rbc" << cards({"Rossi"}) << sameDay << cards({"a"})
            << "10/03/2026 delle 07:15, 1 scheda" << "1 scheda" << "1";
        // The file time belongs to 12 March and the copy to 10 March, so it says nothing about
        // when the copy was made; the question gives the day alone.
        QTest::newRow("a daily copy whose file was written on another day")
            << "Clienti-2026-03-10.rbc" << cards({"Rossi"})
            << QDateTime(QDate(2026, 3, 12), QTime(8, 0)) << cards({"a", "b"})
            << "10/03/2026, 1 scheda" << "2 schede" << "1";
        // Empty bytes stand for no archive file at all, which is counted as zero cards, in the
        // plural.
        QTest::newRow("no archive yet")
            << "Clienti-2026-03-10.rbc" << cards({"Rossi"}) << sameDay << QByteArray()
            << "10/03/2026 delle 09:12, 1 scheda" << "0 schede" << "1";
    }
    void theQuestionSetsBothArchivesSideBySide() {
        QFETCH(QString, name);
        QFETCH(QByteArray, copyBytes);
        QFETCH(QDateTime, written);
        QFETCH(QByteArray, archive);
        QFETCH(QString, copyText);
        QFETCH(QString, archiveText);
        QFETCH(QString, listed);
        // Leaves the file out instead of writing an empty one.
        if (!archive.isEmpty())
            folder->write(QStringLiteral("Clienti.rbc"), archive);
        copy(name, copyBytes);
        setWritten(name, written);
        TfrmCopie w;
        w.show();
        auto* list = control<QTreeWidget>(&w, QStringLiteral("lstCopie"));
        // Waits for the count in the list, which must agree with the one in the question.
        QTRY_COMPARE(list->topLevelItem(0)->text(1), listed);
        Messages::MessageHook hook;
        hook.answers << false;
        QTest::mouseClick(control<QPushButton>(&w, QStringLiteral("btnRipristina")),
                          Qt::LeftButton);
        // Both texts go in with a single arg call, which fills %1 and %2 in one pass, so nothing
        // inside the first text can be taken for a place marker.
        QCOMPARE(hook.texts(),
                 QStringList{QStringLiteral("Sostituire l'archivio con la copia del %1, al posto "
                                            "dell'archivio attuale di %2? L'archivio attuale "
                                            "sar\u00e0 conservato tra le copie di sicurezza.")
                                 .arg(copyText, archiveText)});
        // No is the default button, so pressing Enter without reading does not replace the
        // archive.
        QCOMPARE(hook.shown[0].byDefault, Messages::Default::No);
        // Without an archive file this compares with empty bytes: a question answered No must not
        // create one.
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), archive);
    }

    // "Crea una copia adesso" makes the copy rubricora-cli copies make makes:
    // today's first, then one with its time; each is listed, chosen and said.
    // An empty archive has nothing to copy.
    void aCopyMadeNow() {
        Messages::MessageHook hook;
        TfrmCopie w;
        w.show();
        auto* crea = control<QPushButton>(&w, QStringLiteral("btnCreaCopia"));
        QCOMPARE(crea->text(), QStringLiteral("Crea una copia adesso"));
        QTest::mouseClick(crea, Qt::LeftButton);
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("L'archivio non contiene nessuna "
                                                          "scheda: non c'\u00e8 nulla da "
                                                          "copiare.")});
        // With nothing to copy, not even the folder is made.
        QVERIFY(!QFileInfo::exists(folder->file(QStringLiteral("Copie"))));

        // The erased slot in the middle goes into the copy with the rest, because the bytes are
        // copied as they are; the list still counts two cards.
        const QByteArray current = cards({"Rossi", "", "Verdi"});
        folder->write(QStringLiteral("Clienti.rbc"), current);
        hook.clear();
        QTest::mouseClick(crea, Qt::LeftButton);
        QCOMPARE(hook.texts(),
                 QStringList{QStringLiteral("\u00c8 stata creata la copia di sicurezza del "
                                            "11/03/2026.")});
        QCOMPARE(folder->read(QStringLiteral("Copie/Clienti-2026-03-11.rbc")), current);
        auto* list = control<QTreeWidget>(&w, QStringLiteral("lstCopie"));
        // The window opened with no copies, so the button becomes usable only because the new copy
        // is listed and chosen.
        QVERIFY(control<QPushButton>(&w, QStringLiteral("btnRipristina"))->isEnabled());
        QTRY_COMPARE(row(list, 0), (QStringList{"11/03/2026", "2"}));

        hook.clear();
        // The clock has not moved and the plain name of the day is taken, so this second copy gets
        // the time in its name and leaves the first alone.
        QTest::keyClick(crea, Qt::Key_Return); // Enter on the button presses it
        QCOMPARE(hook.texts(),
                 QStringList{QStringLiteral("\u00c8 stata creata la copia di sicurezza del "
                                            "11/03/2026 10:15:42.")});
        QCOMPARE(folder->read(QStringLiteral("Copie/Clienti-2026-03-11-101542.rbc")), current);
        QCOMPARE(list->topLevelItemCount(), 2);
        // The new copy stands above the first of the day, and the choice moves to it.
        QCOMPARE(list->indexOfTopLevelItem(list->currentItem()), 0);
        QCOMPARE(row(list, 0).value(0),
                 QStringLiteral("11/03/2026 10:15:42 (prima di un ripristino o su richiesta)"));
    }

    // Another copy of the program holding the archive for a write: refused,
    // said, nothing changed.
    void restoreRefusedWhileAnotherCopyWrites() {
        const QByteArray current = cards({"Rossi", "Verdi"});
        folder->write(QStringLiteral("Clienti.rbc"), current);
        copy(QStringLiteral("Clienti-2026-03-10.rbc"), cards({"Rossi"}));
        // Declared outside the block, so that its messages can still be read once the window and
        // the holder are gone.
        Messages::MessageHook hook;
        {
            ArchiveHolder other;
            // If the archive were not really held, the restore would have no reason to be refused
            // and the test would show nothing.
            QVERIFY(other.Held());
            TfrmCopie w;
            w.show();
            QTest::mouseClick(control<QPushButton>(&w, QStringLiteral("btnRipristina")),
                              Qt::LeftButton);
        }
        // The question and then the refusal: the hold on the archive is reported after the user
        // has been asked.
        QCOMPARE(hook.texts().size(), 2);
        QCOMPARE(hook.shown[1].kind, Messages::Kind::Warning);
        QVERIFY(hook.shown[1].text.startsWith(QStringLiteral("Ripristino non eseguito")));
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), current);
        // Still only the copy written above: a refused restore leaves no copy of the current
        // archive behind.
        QCOMPARE(QDir(folder->file(QStringLiteral("Copie"))).entryList(QDir::Files).size(), 1);
    }

    // A file named like a copy that is no whole archive: the warning says
    // so after the question, nothing changes.
    void restoreRefusesACopyThatIsNotWhole() {
        const QByteArray current = cards({"Rossi", "Verdi"});
        folder->write(QStringLiteral("Clienti.rbc"), current);
        // One record short of its last 10 bytes, so the file is no whole number of records; the
        // warning below is built from that same length, SchedaSize - 10.
        copy(QStringLiteral("Clienti-2026-03-10.rbc"), cards({"Rossi"}).chopped(10));
        Messages::MessageHook hook;
        hook.answers << true;
        TfrmCopie w;
        w.show();
        QTest::mouseClick(control<QPushButton>(&w, QStringLiteral("btnRipristina")),
                          Qt::LeftButton);
        QCOMPARE(hook.texts().size(), 2);
        QCOMPARE(hook.shown[1].kind, Messages::Kind::Warning);
        QCOMPARE(hook.shown[1].text, SafetyCopies::NotWholeText(SchedaSize - 10));
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), current);
        // The copy is found wanting before the archive is kept, or at least nothing kept remains:
        // the folder has the one file it started with.
        QCOMPARE(QDir(folder->file(QStringLiteral("Copie"))).entryList(QDir::Files).size(), 1);
    }

    // A restore that goes as far as it should: both steps shown in the
    // progress window, each with its bar at the end, each with Annulla.
    void restoreShowsItsProgress() {
        // The archive is longer than the copy, 900 cards against 700, so the restore also has to
        // shorten it; otherwise the last 200 cards would remain after those of the copy.
        const QByteArray current = manyCards(900, "Attuale");
        folder->write(QStringLiteral("Clienti.rbc"), current);
        copy(QStringLiteral("Clienti-2026-03-10.rbc"), manyCards(700, "Copia"));
        // In place before the click, because the whole restore, progress included, runs inside it.
        ProgressSteps progress;
        Messages::MessageHook hook;
        hook.answers << true;
        TfrmCopie w;
        w.show();
        QTest::mouseClick(control<QPushButton>(&w, QStringLiteral("btnRipristina")),
                          Qt::LeftButton);
        QCOMPARE(hook.lastKind(), Messages::Kind::Information);
        // The order matters: the current archive is kept first, and only then does the copy go
        // over it.
        QCOMPARE(progress.steps.size(), 2);
        QVERIFY(progress.steps[0].step.startsWith(QStringLiteral("Copia dell'archivio attuale")));
        QVERIFY(progress.steps[1].step.startsWith(QStringLiteral("Ripristino della copia")));
        for (const ProgressSteps::Seen& s : progress.steps) {
            QVERIFY(s.shown);
            QVERIFY(s.stoppable);
            // The highest value the bar reached is its maximum, so no step ends with the bar
            // part-way.
            QCOMPARE(s.most, s.maximum);
        }
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), manyCards(700, "Copia"));
        QCOMPARE(folder->read(QStringLiteral("Copie/Clienti-2026-03-11-101542.rbc")), current);
    }

    // Annulla while the archive is kept among the copies, and while the
    // copy is going over it: the archive as it was, byte for byte, no copy
    // of it left over, and the user told so.
    void restoreStoppedLeavesTheArchiveAsItWas_data() {
        // The step is found by the start of its text and permille says how far along it the stop
        // comes: 300 is three tenths of the way.
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("permille");
        QTest::newRow("keeping the archive") << "Copia dell'archivio attuale" << 0;
        QTest::newRow("the copy going over it, at once") << "Ripristino della copia" << -1;
        QTest::newRow("the copy going over it, part-way") << "Ripristino della copia" << 300;
    }
    void restoreStoppedLeavesTheArchiveAsItWas() {
        QFETCH(QString, step);
        QFETCH(int, permille);
        // A record cut short at the end stays as it is too.
        const QByteArray current = manyCards(900, "Attuale") + QByteArray("resto", 5);
        folder->write(QStringLiteral("Clienti.rbc"), current);
        copy(QStringLiteral("Clienti-2026-03-10.rbc"), manyCards(700, "Copia"));
        ProgressSteps progress;
        // Set before the click, since the stop has to be pressed while the restore is running.
        progress.StopDuring(step, permille);
        Messages::MessageHook hook;
        hook.answers << true;
        int restored = 0;
        TfrmCopie w;
        w.SetRestored([&] { ++restored; });
        w.show();
        QTest::mouseClick(control<QPushButton>(&w, QStringLiteral("btnRipristina")),
                          Qt::LeftButton);
        // Makes sure that the stop was really pressed; a step that was never met would otherwise
        // go unnoticed here.
        QVERIFY(progress.Pressed());
        QCOMPARE(hook.texts().size(), 2);
        // Information and not a warning: stopping is the user's own choice and not a failure.
        QCOMPARE(hook.shown[1].kind, Messages::Kind::Information);
        QCOMPARE(hook.shown[1].text,
                 QStringLiteral("Ripristino annullato: l'archivio è rimasto com'era."));
        // The card window is told nothing, as the archive it shows has not changed.
        QCOMPARE(restored, 0);
        QVERIFY(folder->read(QStringLiteral("Clienti.rbc")) == current);
        // The names are compared and not just counted: the copy that was being restored stays, and
        // the one begun for the current archive is gone.
        QCOMPARE(QDir(folder->file(QStringLiteral("Copie"))).entryList(QDir::Files),
                 QStringList{"Clienti-2026-03-10.rbc"});
        QCOMPARE(control<QTreeWidget>(&w, QStringLiteral("lstCopie"))->topLevelItemCount(), 1);
    }

    // With RUBRICORA_SHOTS set to a folder, saves there a picture of the window.
    void picture() {
        // Skipped in a normal run, so the picture is made only on request.
        const QString shots = qEnvironmentVariable("RUBRICORA_SHOTS");
        if (shots.isEmpty())
            QSKIP("RUBRICORA_SHOTS not set");
        copy(QStringLiteral("Clienti-2026-03-11-101542.rbc"), cards({"a", "b", "c"}));
        // The day is padded to two digits, so 3 becomes "03" and the name has the form of a daily
        // copy. With the one above and the one below, the list has twelve lines.
        for (int d = 1; d <= 10; ++d)
            copy(QStringLiteral("Clienti-2026-03-%1.rbc").arg(d, 2, 10, QLatin1Char('0')),
                 cards({"a", "b"}));
        copy(QStringLiteral("Clienti-2026-02-01.rbc"), QByteArray(1200 * Record::Size, '\0'));
        TfrmCopie w;
        w.show();
        // Lets the event loop run for a moment, so that painting and the counts that come later
        // can get into the picture.
        QTest::qWait(50);
        // A picture that cannot be saved, for example because the folder does not exist, fails the
        // test.
        QVERIFY(w.grab().save(shots + QStringLiteral("/copie.png")));
    }
};

// Makes a full QApplication, which widgets need before any of them can be created.
QTEST_MAIN(TestCopieWindow)
#include "test_copiewindow.moc"
