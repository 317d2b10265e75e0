// The card window's writes beyond Save itself: erasing a card and undoing it,
// navigation over erased slots, the question about doubles before a new card
// is saved, and the day's safety copy before the first write.

#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "card/TfrmClienti.h"
#include "platform/Messages.h"
#include "support/FixedClock.h"
#include "support/Record.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

const QString Archive = QStringLiteral("Clienti.rbc");
const QString SavedNew = QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio.");
const QString EmptyArchive = QStringLiteral("L'archivio non contiene nessuna scheda.");
const QString Erased = QStringLiteral(
    "Scheda eliminata. Per annullare l'eliminazione: Scheda, Annulla eliminazione.");

QByteArray card(const QByteArray& name, const QByteArray& codFisc = {},
                const QByteArray& partitaIva = {}) {
    return HandRecord()
        .slot(Field::Cliente, name)
        .slot(Field::CodFisc, codFisc)
        .slot(Field::PartitaIva, partitaIva)
        .flag(false);
}

QByteArray record(const QByteArray& file, int n) {
    return file.mid((n - 1) * 3372, 3372);
}

} // namespace

class TestCardWrites : public QObject {
    Q_OBJECT

    TfrmClienti* w = nullptr;

    QLineEdit* edit(const char* name) { return InputEdit(w, QLatin1String(name)); }
    QString pos() { return w->findChild<QLabel*>(QStringLiteral("lblPosizione"))->text(); }
    QString status() { return w->findChild<QLabel*>(QStringLiteral("panInfo"))->text(); }
    void click(const char* name) {
        QTest::mouseClick(w->findChild<QToolButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    void show(const ScratchFolder& folder, int n) {
        TScheda s;
        std::memcpy(s.bytes.data(), record(folder.read(Archive), n).constData(), 3372);
        w->ShowScheda(s, n);
    }

private slots:
    void init() {
        w = new TfrmClienti;
        w->show();
    }
    void cleanup() {
        delete w;
        w = nullptr;
    }

    // Sì empties the record in the file; the window shows the next card, and
    // "Annulla eliminazione" (not Save) puts the card back in its slot.
    void eraseThenUndoByItsOwnCommand() {
        ScratchFolder folder;
        QByteArray second = card("Bianchi Anna", "BNCNNA80A41H501X");
        HandRecord extra;
        extra.bytes = second;
        second = extra.slot(Field::TelCel, "333 1234567")
                     .slot(Field::File01, "/home/a/contratto.pdf")
                     .bytes;
        const QByteArray file = card("Rossi") + second + card("Verdi");
        folder.write(Archive, file);
        show(folder, 2);
        edit("txtCliente")->setText(QStringLiteral("Bianchi Anna (mostrata)"));

        // The edit is let go; the question names the card the archive holds.
        Messages::MessageHook hook;
        hook.replies << Messages::Answer::No;
        hook.answers << true;
        w->EliminaScheda();
        QCOMPARE(hook.texts(),
                 (QStringList{QStringLiteral("La scheda corrente contiene modifiche non salvate. "
                                             "Salvarle prima di continuare?"),
                              QStringLiteral("Eliminare definitivamente la scheda di Bianchi Anna? "
                                             "I dati del Cliente saranno cancellati "
                                             "dall'archivio.")}));
        QCOMPARE(hook.lastKind(), Messages::Kind::Confirmation);
        QByteArray after = folder.read(Archive);
        QCOMPARE(after.size(), file.size());
        QCOMPARE(record(after, 2), QByteArray(3372, '\0'));
        QCOMPARE(record(after, 1), record(file, 1));
        QCOMPARE(record(after, 3), record(file, 3));

        // The window shows the next card; Save no longer brings the erased
        // customer back.
        QCOMPARE(pos(), QStringLiteral("3"));
        QCOMPARE(edit("txtCliente")->text(), QStringLiteral("Verdi"));
        QCOMPARE(status(), Erased);
        QVERIFY(!w->Edited());
        hook.clear();
        click("cmdSalva");
        QCOMPARE(record(folder.read(Archive), 2), QByteArray(3372, '\0'));

        // The undo, its own command, writes the card back into its slot.
        hook.clear();
        w->AnnullaEliminazione();
        QCOMPARE(hook.texts(), QStringList());
        QCOMPARE(pos(), QStringLiteral("2"));
        QCOMPARE(edit("txtTelCel")->text(), QStringLiteral("333 1234567"));
        QCOMPARE(w->AttachmentLabel(Campo::File01), QStringLiteral("/home/a/contratto.pdf"));
        after = folder.read(Archive);
        QCOMPARE(after.size(), file.size());
        QCOMPARE(record(after, 2), second);
        QVERIFY(status() != Erased);
        // Once undone, there is nothing more to undo.
        w->AnnullaEliminazione();
        QCOMPARE(folder.read(Archive), after);
    }

    // A card another copy of the program changed after this window showed it
    // is never written over unasked: Save, Erase and the undo of an erase
    // ask "La scheda n. 2 ..." and keep that copy's version (shown as it is
    // now; an erased one leaves the next card), use this window's (after a
    // second answer when that copy erased it) or cancel (nothing written,
    // the window as it was).
    void aStaleCardAsksBeforeItIsWrittenOver_data() {
        QTest::addColumn<QString>("other");  // what the other copy did to card 2
        QTest::addColumn<QString>("action"); // save, erase, undo
        QTest::addColumn<int>("pick");       // 0 keep theirs, 1 mine, -1 Annulla
        for (const char* action : {"save", "erase", "undo"})
            for (const char* other : {"nothing", "edited", "erased", "restored"})
                for (const int pick : {0, 1, -1}) {
                    if (QByteArray(action) == "undo" && QByteArray(other) == "erased")
                        continue; // the slot an undo writes is erased already
                    QTest::addRow("%s, %s, %s", other, action,
                                  pick == 0 ? "keep theirs" : pick == 1 ? "mine" : "cancel")
                        << other << action << pick;
                }
    }
    void aStaleCardAsksBeforeItIsWrittenOver() {
        QFETCH(QString, other);
        QFETCH(QString, action);
        QFETCH(int, pick);
        ScratchFolder folder;
        const QByteArray bianchi = card("Bianchi");
        const QByteArray empty(3372, '\0');
        folder.write(Archive, card("Rossi") + bianchi + card("Verdi"));
        show(folder, 2);
        Messages::MessageHook hook;
        if (action == u"undo") {
            hook.answers << true;
            w->EliminaScheda();
            QCOMPARE(pos(), QStringLiteral("3"));
            hook.clear();
        } else if (action == u"save") {
            edit("txtNote")->setText(QStringLiteral("la mia nota"));
        }
        const QByteArray start = record(folder.read(Archive), 2);
        // The other copy, by hand.
        QByteArray theirs = start;
        if (other == u"edited")
            theirs = HandRecord().slot(Field::Cliente, "Bianchi").slot(Field::Note, "loro").flag(false);
        else if (other == u"erased")
            theirs = empty;
        else if (other == u"restored")
            theirs = card("Ferri");
        QByteArray file = folder.read(Archive);
        file.replace(3372, 3372, theirs);
        folder.write(Archive, file);

        hook.picks << pick;
        hook.answers << true << true; // the second answer, the erase question
        if (action == u"save")
            click("cmdSalva");
        else if (action == u"erase")
            w->EliminaScheda();
        else
            w->AnnullaEliminazione();
        const QByteArray now = record(folder.read(Archive), 2);
        const bool stale = other != u"nothing";
        QCOMPARE(hook.shown.isEmpty() ? QString() : hook.shown.first().text,
                 stale ? QStringLiteral("La scheda n. 2 \u00e8 stata modificata o eliminata da "
                                        "un'altra postazione dopo che \u00e8 stata aperta.")
                       : hook.shown.isEmpty() ? QString() : hook.shown.first().text);
        // What this window's own action writes into slot 2.
        const QByteArray mine = action == u"erase" ? empty : action == u"undo" ? bianchi : QByteArray();
        const bool erasedThere = other == u"erased";
        const bool written = !stale || (pick == 1 && !(action == u"erase" && erasedThere));
        if (!written) {
            QCOMPARE(now, theirs);
        } else if (action == u"save") {
            QCOMPARE(Record::Text(now, Field::Note), QStringLiteral("la mia nota"));
            QCOMPARE(Record::Text(now, Field::Cliente), QStringLiteral("Bianchi"));
        } else {
            QCOMPARE(now, mine);
        }
        // What the window shows afterwards.
        if (stale && pick == 0) {
            if (erasedThere) {
                QCOMPARE(pos(), QStringLiteral("3"));
                QCOMPARE(edit("txtCliente")->text(), QStringLiteral("Verdi"));
            } else {
                QCOMPARE(pos(), QStringLiteral("2"));
                QCOMPARE(edit("txtCliente")->text(), Record::Text(theirs, Field::Cliente));
                QCOMPARE(edit("txtNote")->text(), Record::Text(theirs, Field::Note));
            }
            QVERIFY(!w->Edited());
        } else if (!written) {
            // Cancelled: the window as it was, edits and all.
            if (action == u"save")
                QCOMPARE(edit("txtNote")->text(), QStringLiteral("la mia nota"));
            else if (action == u"undo")
                QCOMPARE(pos(), QStringLiteral("3"));
            else
                QCOMPARE(pos(), QStringLiteral("2"));
        } else if (action == u"erase") {
            QCOMPARE(pos(), QStringLiteral("3"));
        } else {
            QCOMPARE(pos(), QStringLiteral("2"));
        }
        QCOMPARE(record(folder.read(Archive), 1), card("Rossi"));
        QCOMPARE(record(folder.read(Archive), 3), card("Verdi"));
    }

    // The erase notice goes with the erased card: once another card or an
    // empty one is shown, it would tell of something no longer on screen.
    void theEraseNoticeLeavesWithTheErasedCard_data() {
        QTest::addColumn<QString>("leave");
        QTest::newRow("Nuovo") << "cmdNuovo";
        QTest::newRow("Prima") << "cmdPrimo";
        QTest::newRow("Ultima") << "cmdUltimo";
    }
    void theEraseNoticeLeavesWithTheErasedCard() {
        QFETCH(QString, leave);
        ScratchFolder folder;
        folder.write(Archive, card("Rossi") + card("Bianchi") + card("Verdi"));
        show(folder, 2);
        Messages::MessageHook hook;
        hook.answers << true;
        w->EliminaScheda();
        QCOMPARE(status(), Erased);
        hook.replies << Messages::Answer::No;
        click(leave.toLatin1().constData());
        QVERIFY(edit("txtCliente")->text() != QStringLiteral("Bianchi"));
        QVERIFY(status() != Erased);
    }

    void eraseAskedNoOrOnANewCardChangesNothing() {
        ScratchFolder folder;
        const QByteArray file = card("Rossi") + card("Verdi");
        folder.write(Archive, file);
        Messages::MessageHook hook;

        edit("txtCliente")->setText(QStringLiteral("Nuovo"));
        w->EliminaScheda();
        QCOMPARE(hook.texts(),
                 QStringList{QStringLiteral("Attenzione: l'eliminazione di una scheda pu\u00f2 "
                                            "avvenire soltanto dopo che questa \u00e8 stata "
                                            "inserita in archivio.")});
        QCOMPARE(hook.lastKind(), Messages::Kind::Warning);

        // Edits are asked about first; Annulla stops there.
        show(folder, 2);
        edit("txtNote")->setText(QStringLiteral("modificata"));
        hook.clear();
        hook.replies << Messages::Answer::Cancel;
        w->EliminaScheda();
        QCOMPARE(hook.shown.size(), 1);
        QCOMPARE(edit("txtNote")->text(), QStringLiteral("modificata"));

        show(folder, 2);
        hook.clear();
        hook.answers << false;
        w->EliminaScheda();
        QCOMPARE(hook.shown.size(), 1);
        QCOMPARE(folder.read(Archive), file);
        QCOMPARE(pos(), QStringLiteral("2"));
        QCOMPARE(edit("txtCliente")->text(), QStringLiteral("Verdi"));
        QVERIFY(status() != Erased);
        QVERIFY(!folder.exists(QStringLiteral("Copie")));
    }

    // First, Previous, Next and Last step over erased slots; an archive of
    // erased slots only says it holds no card.
    void navigationStepsOverErasedSlots() {
        ScratchFolder folder;
        const QByteArray gone(3372, '\0');
        folder.write(Archive, gone + card("B") + gone + gone + card("E") + gone);
        Messages::MessageHook hook;
        struct Step {
            const char* button;
            const char* expected;
        };
        const Step steps[] = {{"cmdPrimo", "2"},    {"cmdAvanti", "5"},   {"cmdAvanti", "5"},
                              {"cmdIndietro", "2"}, {"cmdIndietro", "2"}, {"cmdUltimo", "5"},
                              {"cmdNuovo", ""},     {"cmdIndietro", "2"}, {"cmdNuovo", ""},
                              {"cmdAvanti", "2"}};
        for (const Step& s : steps) {
            click(s.button);
            QCOMPARE(pos(), QLatin1String(s.expected));
        }
        QCOMPARE(edit("txtCliente")->text(), QStringLiteral("B"));
        QCOMPARE(hook.texts(), QStringList());

        folder.write(Archive, gone + gone);
        for (const char* button : {"cmdPrimo", "cmdUltimo", "cmdAvanti", "cmdIndietro"}) {
            click("cmdNuovo");
            hook.clear();
            click(button);
            QCOMPARE(hook.texts(), QStringList{EmptyArchive});
            QCOMPARE(pos(), QString());
        }
    }

    void saveOfANewCardAsksAboutDoubles_data() {
        QTest::addColumn<QString>("codFisc");
        QTest::addColumn<QString>("partitaIva");
        QTest::addColumn<QStringList>("questions");
        const QString byCode = QStringLiteral(
            "Esiste gi\u00e0 la scheda n. 2 (Rossi Mario) con lo stesso codice fiscale. "
            "Salvare comunque questa scheda?");
        const QString byVat = QStringLiteral(
            "Esiste gi\u00e0 la scheda n. 3 (Edilizia Srl) con la stessa partita IVA. "
            "Salvare comunque questa scheda?");
        QTest::newRow("same tax code, typed in small letters") << "rssmra80a01h501u"
                                                               << "" << QStringList{byCode};
        QTest::newRow("same VAT number") << ""
                                         << "01234560017" << QStringList{byVat};
        QTest::newRow("both") << "RSSMRA80A01H501U"
                              << "01234560017" << QStringList{byCode, byVat};
        QTest::newRow("neither") << "VRDLGU70A01F205R"
                                 << "09876540015" << QStringList{};
        QTest::newRow("empty fields make no double") << ""
                                                     << "" << QStringList{};
    }
    void saveOfANewCardAsksAboutDoubles() {
        QFETCH(QString, codFisc);
        QFETCH(QString, partitaIva);
        QFETCH(QStringList, questions);
        ScratchFolder folder;
        // Card 1 is erased: its tax code once matched, and no longer counts.
        QByteArray erased(3372, '\0');
        const QByteArray file = erased + card("Rossi Mario", "RSSMRA80A01H501U") +
                                card("Edilizia Srl", "", "01234560017") +
                                card("Rossi Mario bis", "RSSMRA80A01H501U");
        folder.write(Archive, file);

        for (const bool yes : {false, true}) {
            Messages::MessageHook hook;
            hook.replies << Messages::Answer::No; // the card left unsaved the round before
            click("cmdNuovo");
            hook.clear();
            edit("txtCliente")->setText(QStringLiteral("Nuovo Cliente"));
            edit("txtCodFisc")->setText(codFisc);
            edit("txtPartitaIva")->setText(partitaIva);
            hook.answers = QList<bool>(questions.size(), true);
            if (!questions.isEmpty())
                hook.answers.last() = yes;
            click("cmdSalva");
            QStringList shown = hook.texts();
            const bool saved = yes || questions.isEmpty();
            if (saved)
                QCOMPARE(shown.takeLast(), SavedNew);
            QCOMPARE(shown, questions);
            QCOMPARE(pos(), saved ? QStringLiteral("5") : QString());
            QCOMPARE(folder.read(Archive).size(), file.size() + (saved ? 3372 : 0));
            if (saved)
                folder.write(Archive, file);
        }

        // A stored card is saved without a question, whatever it shares.
        show(folder, 4);
        Messages::MessageHook hook;
        click("cmdSalva");
        QCOMPARE(hook.shown.size(), 1);
        QCOMPARE(hook.lastKind(), Messages::Kind::Information);
    }

    // Data the checks call plainly wrong: one question after the doubles
    // question, No by default; No writes nothing and goes back to the first
    // field named, Sì saves as before.
    void saveAsksAboutDataToCheck() {
        ScratchFolder folder;
        folder.write(Archive, card("Rossi Mario", "RSSMRA80A01H501U"));
        edit("txtCliente")->setText(QStringLiteral("Nuovo Cliente"));
        edit("txtCodFisc")->setText(QStringLiteral("RSSMRA80A01H501U"));
        edit("txtCapRes")->setText(QStringLiteral("8013"));
        edit("txtEmail")->setText(QStringLiteral("mario.rossi@"));
        const QString question = QStringLiteral(
            "La scheda contiene dati da verificare: CAP 8013 non di cinque cifre; e-mail "
            "mario.rossi@ senza nome o dominio. Salvare comunque?");
        for (const bool yes : {false, true}) {
            Messages::MessageHook hook;
            hook.answers = {true, yes}; // the double, then the data to check
            click("cmdSalva");
            QCOMPARE(hook.shown.size(), yes ? 3 : 2);
            QVERIFY(hook.shown[0].text.startsWith(u"Esiste gi\u00e0 la scheda n. 1"));
            QCOMPARE(hook.shown[1].text, question);
            QCOMPARE(hook.shown[1].byDefault, Messages::Default::No);
            QCOMPARE(folder.read(Archive).size(), Record::Size * (yes ? 2 : 1));
            if (!yes)
                QCOMPARE(w->focusWidget(), edit("txtCapRes"));
            else
                QCOMPARE(hook.shown[2].text, SavedNew);
        }
    }

    // The first write of the day, Save or erase, copies the archive first.
    // The archive's failure message stays as it is; the cause the system gave
    // is its informative text (a folder in the archive's place is no matter of
    // write permissions).
    void anArchiveFailureTellsTheCause() {
        ScratchFolder folder;
        QVERIFY(QDir().mkpath(folder.file(Archive)));
        Messages::MessageHook hook;
        edit("txtCliente")->setText(QStringLiteral("Rossi"));
        click("cmdSalva");
        QCOMPARE(hook.shown.size(), 1);
        QCOMPARE(hook.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(hook.shown[0].text, AccessFailureText);
        QCOMPARE(hook.shown[0].informative,
                 QStringLiteral("Causa: al posto del file c'\u00e8 una cartella."));
        QCOMPARE(pos(), QString());
    }

    void theFirstWriteOfTheDayMakesTheSafetyCopy() {
        for (const bool erase : {false, true}) {
            ScratchFolder folder;
            FixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 0)));
            const QByteArray file = card("Rossi") + card("Verdi");
            folder.write(Archive, file);
            Messages::MessageHook hook;
            show(folder, 2);
            if (erase) {
                w->EliminaScheda();
            } else {
                edit("txtCliente")->setText(QStringLiteral("Verdi Anna"));
                click("cmdSalva");
            }
            QCOMPARE(hook.shown.size(), 1);
            QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-05-04.rbc")), file);
            QVERIFY(folder.read(Archive) != file);
        }
    }
};

QTEST_MAIN(TestCardWrites)
#include "test_cardwrites.moc"
