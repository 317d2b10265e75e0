/*
 * Drives the customer card window as a user would, with mouse, key, wheel and clipboard events,
 * and checks what it shows, which messages it gives and which bytes it writes to Clienti.rbc. A
 * fresh window is made before each test or data row and deleted after it, so card, position and
 * edits never carry over between them. Tests that reach the archive first make a ScratchFolder,
 * then a MessageHook, and only then click: the hook records the messages and supplies the answers
 * to questions. Written files are checked through Record's slots, not through the window, so a
 * mistake shared by saving and loading still shows.
 */
#include "archive/Archivio.h"
#include "card/TfrmClienti.h"
#include "platform/Accessible.h"
#include "core/FormatSettings.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QAbstractItemView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// The message texts are compared whole, character by character, mostly as a complete list of what
// was shown. A reworded message in the window needs the same change here, and one message too many
// fails as surely as a wrong one.
const QString SavedNew = QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio.");
const QString SavedChanges =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");
const QString NeedName = QStringLiteral(
    "Attenzione: per salvare la scheda \u00e8 necessario indicare il nome del Cliente.");
const QString EmptyArchive = QStringLiteral("L'archivio non contiene nessuna scheda.");
// Keep this equal to the window's question to the letter. One test checks only that this text is
// absent, and a text that differs would satisfy that check without proving anything.
const QString Unsaved = QStringLiteral(
    "La scheda corrente contiene modifiche non salvate. Salvarle prima di continuare?");
const QString DuplicateFirst =
    QStringLiteral("Attenzione: la duplicazione di una scheda pu\u00f2 avvenire soltanto dopo "
                   "che questa \u00e8 stata inserita in archivio.");
// The line breaks are line feed then carriage return, twice, and the comparison includes them, so
// the order of the two characters matters.
const QString DuplicateDone =
    QStringLiteral("E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\r"
                   "Al termine premere Salva per inserire la scheda in archivio.");
const QString AccessFailure =
    QStringLiteral("Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\r"
                   "Accertarsi di possedere i privilegi di scrittura nella cartella di "
                   "installazione del programma.");

// An archive of cards built by hand, each with a name and the flag "No".
QByteArray handArchive(const QStringList& names) {
    // Cards are laid end to end with no header or separator. The file size is therefore the number
    // of cards times Record::Size, and an empty list of names gives an empty file.
    QByteArray file;
    for (const QString& name : names)
        file += HandRecord().text(Field::Cliente, name).flag(false).bytes;
    return file;
}

// The menu bar as the card window must have it: each menu's entries, top to
// bottom, with their shortcuts and the button whose action they are.
struct MenuEntry {
    // Title of the menu without its "&", because the titles read from the bar go through
    // withoutMnemonic first.
    const char* menu;
    // Compared with the action's text as it stands. Unlike the titles, entries are not stripped of
    // "&", so a mnemonic added to an entry would stop it matching.
    const char* entry;
    // Parsed by QKeySequence. An empty string gives an empty sequence, which equals the shortcut
    // of an action that has none; the test that runs the commands skips the keyboard for such a
    // row.
    const char* shortcut; // "" for none
    // Object name of the tool button. The same name is the key by which the window's Command finds
    // the shared action.
    const char* button;
};
// The order of the rows is part of the expectation: menus are expected in the order of their first
// row here, and the entries of a menu in the order of its rows. A row added here is also run by
// button, shortcut and menu in shortcutsAndMenuEntriesRunTheButtonsHandlers.
const MenuEntry MenuTable[] = {
    {"Scheda", "Nuova", "Ctrl+N", "cmdNuovo"},
    {"Scheda", "Duplica", "Ctrl+D", "cmdDuplica"},
    {"Scheda", "Salva", "Ctrl+S", "cmdSalva"},
    {"Scheda", "Allegati", "", "cmdFile"},
    {"Scheda", "Anteprima", "", "cmdAnteprima"},
    {"Scheda", "Stampa", "Ctrl+P", "cmdStampa"},
    {"Scheda", "PDF", "", "cmdPDF"},
    {"Scheda", "Esci", "Ctrl+Q", "cmdEsci"},
    {"Archivio", "Prima", "Ctrl+Home", "cmdPrimo"},
    {"Archivio", "Precedente", "Ctrl+PgUp", "cmdIndietro"},
    {"Archivio", "Successiva", "Ctrl+PgDown", "cmdAvanti"},
    {"Archivio", "Ultima", "Ctrl+End", "cmdUltimo"},
    {"Archivio", "Trova", "Ctrl+F", "cmdTrova"},
    {"Archivio", "Da ricontattare", "", "cmdRicontatta"},
    {"Archivio", "Esporta in Excel", "", "cmdEsporta"},
    {"Controlli", "Codice fiscale", "", "btnCodFisc"},
    {"Controlli", "Partita IVA", "", "btnPartitaIva"},
    {"Controlli", "Carta di credito", "", "btnCarta"},
    {"Controlli", "IBAN", "", "btnIban"},
    {"Aiuto", "Guida", "F1", "cmdGuida"},
    {"Aiuto", "Informazioni", "", "cmdInfo"},
};

// The text is taken by value because remove changes it in place; the action's own text stays as it
// is.
QString withoutMnemonic(QString text) {
    return text.remove(u'&');
}

// Cards are counted from 1, as in the window's position label: in a file of eight cards the last
// one is card 8.
QByteArray storedAt(const QByteArray& file, int card, Field field) {
    return Record::Stored(Record::CardAt(file, card), field);
}
QByteArray nameAt(const QByteArray& file, int card) { return storedAt(file, card, Field::Cliente); }
// Gives the raw slot, not just its text. A slot is one length byte followed by width bytes, hence
// width + 1; a ticked box is expected as length 2 and two bytes of text.
QByteArray flagSlotAt(const QByteArray& file, int card) {
    const Record::Slot& s = Record::Of(Field::Ricontatta);
    return Record::CardAt(file, card).mid(s.offset, s.width + 1);
}

} // namespace

// The helpers find controls by object name below w and use them at once, so they may be called
// only between init and cleanup, and renaming a control in the window breaks the tests that name
// it.
class TestCard : public QObject {
    Q_OBJECT

    TfrmClienti* w = nullptr;

    // Gives the line edit in which the text is held, also for the province fields, which are combo
    // boxes. Use it for text, limits and caret, and use field for focus, since focus is compared
    // with the named control itself.
    QLineEdit* edit(const char* name) { return InputEdit(w, QLatin1String(name)); }
    // Returns null for an unknown name. The loops over name tables check for that first, so that a
    // failure prints the name.
    QWidget* field(const char* name) { return w->findChild<QWidget*>(QLatin1String(name)); }
    // Empty while the window holds a new card, otherwise the number of the stored card. Tests use
    // it to tell whether the next Save would append or overwrite.
    QString pos() { return w->findChild<QLabel*>(QStringLiteral("lblPosizione"))->text(); }
    // Works for tool buttons only. The press and release are handled before the call returns, so
    // messages, position and file can be checked on the next line.
    void click(const char* name) {
        QTest::mouseClick(w->findChild<QToolButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    // Reads the visible text of the strip. News for screen readers is kept in the same label's
    // accessible description and does not appear here.
    QString status() { return w->findChild<QLabel*>(QStringLiteral("panInfo"))->text(); }
    // Types text key by key, also characters QTest has no key for.
    static void type(QWidget* target, const QString& text) {
        for (QChar c : text) {
            const int key = c.unicode() < 128 ? QChar(c).toUpper().unicode() : int(Qt::Key_unknown);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            // The release matters as much as the press, because fields tidy their text on key
            // release. Press and release alternate for each character, so the tidying runs between
            // characters as in real typing.
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }
    // The event is sent straight to the target without moving the real pointer, so it arrives even
    // where another control lies on top. Local and global positions are both filled in and
    // describe the same point.
    void moveOver(QWidget* target, QPoint at = QPoint(2, 2)) {
        QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }

private slots:
    void init() {
        w = new TfrmClienti;
        w->show();
        QApplication::setActiveWindow(w);
        // Focus and shortcuts work only in the active window, and the window system activates it
        // some time after show. Without the wait, focus checks would depend on timing.
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // Runs after a failed check too, so a test may return early from QVERIFY or QCOMPARE without
    // leaving its window open beside the next one.
    void cleanup() {
        delete w;
        w = nullptr;
    }

    void creationSetsFormatsAndFieldLimits() {
        QCOMPARE(FormatSettings::ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(FormatSettings::DecimalSeparator(), QChar(u','));
        // The limits are counts of characters and are read through edit, so the two province combo
        // boxes are covered by the same table as the plain fields.
        const std::pair<const char*, int> limits[] = {
            {"txtCliente", 50},     {"txtDataNasc", 30},     {"txtComuneNasc", 50},
            {"txtProvNasc", 2},     {"txtSesso", 1},         {"txtRecapito", 50},
            {"txtIndirizzoRes", 50}, {"txtProvRes", 2},      {"txtComuneRes", 50},
            {"txtCapRes", 5},       {"txtEstremi", 250},     {"txtTelCasa", 30},
            {"txtTelUff", 30},      {"txtTelCel", 30},       {"txtFax", 30},
            {"txtEmail", 50},       {"txtCodFisc", 16},      {"txtCarta", 30},
            {"txtScadeCarta", 30},  {"txtPartitaIva", 11},   {"txtIban", 27},
            {"txtDocumento", 120},  {"txtOccupazione", 50},  {"txtCivile", 50},
            {"txtTitoli", 120},     {"txtProdotti", 120},    {"txtZona", 50},
            {"txtQuestioni", 250},  {"txtNote", 250}};
        for (const auto& [name, limit] : limits) {
            // Must come before the limit is read: a missing field then fails with its name instead
            // of ending the run on a null pointer.
            QVERIFY2(edit(name), name);
            QCOMPARE(edit(name)->maxLength(), limit);
            // Skipping three characters drops "txt", so "txtCliente" leads to "effCliente", the
            // frame that shows while the field has the focus.
            QVERIFY2(w->findChild<QWidget*>(QStringLiteral("eff") + QLatin1String(name + 3)), name);
        }
        edit("txtCapRes")->setFocus();
        // Six digits are typed into a field limited to five. The sixth is refused and the earlier
        // ones stay.
        QTest::keyClicks(edit("txtCapRes"), QStringLiteral("001849"));
        QCOMPARE(edit("txtCapRes")->text(), QStringLiteral("00184"));
        const QStringList provinces = [&] {
            QStringList l;
            auto* combo = w->findChild<QComboBox*>(QStringLiteral("txtProvRes"));
            for (int i = 0; i < combo->count(); ++i)
                l << combo->itemText(i);
            return l;
        }();
        // Size, both ends and one code from the middle are enough to notice a lost, added or
        // misplaced entry. The first being AG also shows that no blank entry heads the list.
        QCOMPARE(provinces.size(), 112);
        QCOMPARE(provinces.first(), QStringLiteral("AG"));
        QCOMPARE(provinces.last(), QStringLiteral("VV"));
        QVERIFY(provinces.contains(QStringLiteral("RM")));
    }

    void saveAppendsThenOverwrites() {
        ScratchFolder folder;
        // Seven cards are there beforehand, so the new one must become number 8 and the write to
        // card 8 has a neighbour, card 7, that could be damaged.
        folder.write(QStringLiteral("Clienti.rbc"), handArchive({"A", "B", "C", "D", "E", "F", "G"}));
        Messages::MessageHook hook;
        // The blanks around the name are there to be dropped: the stored name is compared with
        // "Verdi Anna".
        edit("txtCliente")->setText(QStringLiteral("  Verdi Anna  "));
        w->findChild<QCheckBox*>(QStringLiteral("chkRicontatta"))->setChecked(true);
        w->SetAttachmentLabel(Campo::File01, QStringLiteral("/home/anna/contratto.pdf"));
        click("cmdSalva");
        QCOMPARE(hook.texts(), QStringList{SavedNew});
        QCOMPARE(hook.lastKind(), Messages::Kind::Information);
        QCOMPARE(pos(), QStringLiteral("8"));
        QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
        // Exactly one record was added; a partly written card or a second copy would give another
        // size.
        QCOMPARE(file.size(), 8 * Record::Size);
        QCOMPARE(nameAt(file, 8), QByteArray("Verdi Anna"));
        QCOMPARE(flagSlotAt(file, 8), QByteArray("\x02\x53\xec"));
        QCOMPARE(storedAt(file, 8, Field::File01), QByteArray("/home/anna/contratto.pdf"));

        // The window now stands at position 8, so the same button must overwrite card 8 instead of
        // appending a ninth.
        edit("txtCliente")->setText(QStringLiteral("Verdi Anna Maria"));
        click("cmdSalva");
        QCOMPARE(hook.last(), SavedChanges);
        QCOMPARE(pos(), QStringLiteral("8"));
        file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(file.size(), 8 * Record::Size);
        QCOMPARE(nameAt(file, 8), QByteArray("Verdi Anna Maria"));
        // A write that began too early would show here, in the card just before the overwritten
        // one.
        QCOMPARE(nameAt(file, 7), QByteArray("G"));
    }

    void aRemovedValueLeavesNothingBehind() {
        // The card number a customer asked to have removed must not stay in the
        // file behind the text, nor travel into the next card saved.
        ScratchFolder folder;
        Messages::MessageHook hook;
        edit("txtCliente")->setText(QStringLiteral("Rossi Mario"));
        edit("txtCarta")->setText(QStringLiteral("4111111111111111"));
        edit("txtIban")->setText(QStringLiteral("IT60X0542811101000000123456"));
        // No archive exists yet, so this save creates it with Rossi as card 1. The later saves
        // overwrite card 1 with shorter text and then append Verdi as card 2.
        click("cmdSalva");
        edit("txtCarta")->clear();
        edit("txtCliente")->setText(QStringLiteral("Rossi"));
        click("cmdSalva");
        click("cmdNuovo");
        edit("txtCliente")->setText(QStringLiteral("Verdi"));
        click("cmdSalva");
        const QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(file.size(), 2 * Record::Size);
        // Searches the raw bytes of the whole file, because text left behind the length byte is
        // invisible when a slot is read normally.
        QVERIFY(!file.contains("4111"));
        const Record::Slot iban = Record::Of(Field::Iban), name = Record::Of(Field::Cliente);
        // A blank field must be zero throughout, length byte and all width bytes, although the
        // window held an IBAN for the card before.
        QCOMPARE(Record::CardAt(file, 2).mid(iban.offset, iban.width + 1),
                 QByteArray(iban.width + 1, '\0')); // Verdi's IBAN slot
        // "Rossi Mario" took 11 bytes and "Rossi" takes 5, so the six bytes of " Mario" must have
        // become zeros. Length byte, 5 letters and width - 5 zeros make up the width + 1 bytes of
        // the slot. The literal works because "R" is not a hex digit; a name starting with A to F
        // would be swallowed by the escape.
        QCOMPARE(Record::CardAt(file, 1).mid(name.offset, name.width + 1),
                 QByteArray("\x05Rossi") + QByteArray(name.width - 5, '\0'));
    }

    void saveRefusesABlankName() {
        ScratchFolder folder;
        Messages::MessageHook hook;
        // A name made of blanks alone must count as no name, not as text that happens to be there.
        edit("txtCliente")->setText(QStringLiteral("   "));
        edit("txtNote")->setText(QStringLiteral("note"));
        // The focus is put elsewhere first, so that finding it in txtCliente afterwards proves
        // that the refusal moved it there.
        edit("txtNote")->setFocus();
        click("cmdSalva");
        QCOMPARE(hook.texts(), QStringList{NeedName});
        QCOMPARE(hook.lastKind(), Messages::Kind::Warning);
        QCOMPARE(QApplication::focusWidget(), field("txtCliente"));
        // The refusal comes before the archive is touched: not even an empty file is created.
        QVERIFY(!folder.exists(QStringLiteral("Clienti.rbc")));
        QCOMPARE(pos(), QString());
    }

    void navigationOnAnEmptyOrMissingArchive() {
        for (const char* button : {"cmdPrimo", "cmdUltimo", "cmdAvanti", "cmdIndietro"}) {
            // A fresh folder for each button, because the first click creates the file. With a
            // shared folder the later buttons would find an empty archive and the missing one
            // would be tried only once.
            ScratchFolder folder;
            Messages::MessageHook hook;
            click(button);
            QCOMPARE(hook.texts(), QStringList{EmptyArchive});
            QCOMPARE(hook.lastKind(), Messages::Kind::Information);
            QVERIFY(folder.exists(QStringLiteral("Clienti.rbc")));
            // Looking for a card creates the archive but writes nothing into it, so its size stays
            // 0.
            QCOMPARE(folder.read(QStringLiteral("Clienti.rbc")).size(), 0);
            QCOMPARE(pos(), QString());
        }
    }

    void navigationMovesOneCardAtATime() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), handArchive({"Uno", "Due", "Tre"}));
        Messages::MessageHook hook;
        // The steps run in order on one window, and each starts from the card the former left. A
        // step inserted in the middle changes what the later ones must expect.
        struct Step {
            const char* button;
            const char* shows; // name shown afterwards
            const char* position;
        };
        const Step steps[] = {
            {"cmdAvanti", "Uno", "1"},   // from a new card, Next shows card 1
            {"cmdAvanti", "Due", "2"},   {"cmdAvanti", "Tre", "3"},
            {"cmdAvanti", "Tre", "3"},   // Next on the last card does nothing
            {"cmdIndietro", "Due", "2"}, {"cmdPrimo", "Uno", "1"},
            {"cmdIndietro", "Uno", "1"}, // Previous on card 1 does nothing
            {"cmdUltimo", "Tre", "3"},
        };
        for (const Step& step : steps) {
            click(step.button);
            QCOMPARE(edit("txtCliente")->text(), QLatin1String(step.shows));
            QCOMPARE(pos(), QLatin1String(step.position));
        }
        // From a new card, Previous also shows card 1.
        click("cmdNuovo");
        // With card 3 on show before, the empty label and name prove that the card was cleared and
        // the window no longer points at a stored card.
        QCOMPARE(pos(), QString());
        QCOMPARE(edit("txtCliente")->text(), QString());
        click("cmdIndietro");
        QCOMPARE(edit("txtCliente")->text(), QStringLiteral("Uno"));
        // The hook lived through all the moves, so this also covers the two that do nothing at the
        // ends of the archive: they stay silent.
        QVERIFY(hook.shown.isEmpty());
    }

    // Every field of a card shown from the archive shows the beginning of its
    // text: the kind of document before its number, the surname before the
    // name. After Save too; there the field being typed in keeps its caret.
    void fieldsShowTheirStart_data() {
        // The row name is the label for the reader, while the column holds the object name of the
        // button to click.
        QTest::addColumn<QString>("command");
        QTest::newRow("Prima") << QStringLiteral("cmdPrimo");
        QTest::newRow("Ultima") << QStringLiteral("cmdUltimo");
        QTest::newRow("Successiva") << QStringLiteral("cmdAvanti");
        QTest::newRow("Precedente") << QStringLiteral("cmdIndietro");
        QTest::newRow("Salva") << QStringLiteral("cmdSalva");
    }
    void fieldsShowTheirStart() {
        QFETCH(QString, command);
        const QString documento =
            QStringLiteral("C.I. CA12345AB rilasciata dal Comune di Napoli il 10/05/2021");
        const QString estremi = QStringLiteral("Bonifico bancario a 30 giorni data fattura, "
                                               "fine mese, sulla banca indicata nell'IBAN");
        const QString cliente = QStringLiteral("Della Valle Costruzioni Edili e Stradali S.r.l.");
        ScratchFolder folder;
        // One card is enough: from a new card each of the four moves lands on card 1, so all rows
        // can share the check of the position.
        folder.write(QStringLiteral("Clienti.rbc"),
                     HandRecord()
                         .text(Field::Cliente, cliente)
                         .text(Field::Documento, documento)
                         .text(Field::Estremi, estremi)
                         .flag(false)
                         .bytes);
        Messages::MessageHook hook;
        QLineEdit* typedIn = nullptr;
        // Save needs a card already on show. It is shown as number 1, so that Save overwrites it
        // and the position stays 1 as in the other rows.
        if (command == u"cmdSalva") {
            // Texts put in as other windows put them, and one field typed in.
            w->ShowScheda(AsCard<TScheda>(folder.read(QStringLiteral("Clienti.rbc"))), 1);
            // Setting a line edit's text leaves its caret at the end, which is just the state that
            // Save must put right in the fields not being typed in.
            w->SetFieldText(Campo::Documento, documento + QStringLiteral(", scade il 2031"));
            w->SetFieldText(Campo::Estremi, estremi + QStringLiteral(" (conto nuovo)"));
            typedIn = edit("txtNote");
            typedIn->setFocus();
            QTest::keyClicks(typedIn, QStringLiteral("Chiamare il geometra dopo le 18"));
        }
        click(qPrintable(command));
        QCOMPARE(pos(), QStringLiteral("1"));
        QVERIFY(edit("txtDocumento")->text().startsWith(QStringLiteral("C.I. CA12345AB")));
        w->grab(); // lays the fields' texts out as shown
        // Goes through the input fields by number and builds the object name from the definition:
        // "txt" is put in front of the name found there.
        for (int i = 0; i < TfrmClienti::InputCount; ++i) {
            QLineEdit* e = InputEdit(w, QString::fromUtf8(Def(Campo(i)).name).prepend("txt"));
            QVERIFY(e);
            // For the four moves typedIn is null, so no field is excused and all carets must be at
            // 0.
            if (e == typedIn) {
                QCOMPARE(e->cursorPosition(), e->text().size());
                continue;
            }
            QVERIFY2(e->cursorPosition() == 0, qPrintable(e->objectName()));
        }
        // A text longer than its field begins where the field does, not
        // scrolled away to the left.
        for (const char* name : {"txtDocumento", "txtEstremi"}) {
            QLineEdit* e = edit(name);
            // Makes sure that the next check means something: a text that fits its field would
            // start at the left edge in any case.
            QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) > e->width(), name);
            // With the caret at 0, the left edge of its rectangle is where the first character
            // begins. Up to 9 pixels are allowed for frame and margin.
            QVERIFY2(e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < 10, name);
        }
    }

    void showSchedaShowsTheCardAsStored() {
        HandRecord hand;
        // Small letters are stored on purpose. Typing would turn the province and the tax code
        // into capitals, but showing a card must leave the stored text as it is.
        hand.slot(Field::Cliente, "de rossi anna").slot(Field::ProvNasc, "rm");
        hand.slot(Field::CodFisc, "rssmra80a01h501u");
        hand.slot(Field::File01, "/tmp/a b.pdf").slot(Field::Desc01, "Contratto");
        TScheda s = AsCard<TScheda>(hand.bytes);
        auto* chk = w->findChild<QCheckBox*>(QStringLiteral("chkRicontatta"));
        // Ticked beforehand, so that a box left alone can be told from one that was cleared.
        chk->setChecked(true);
        w->ShowScheda(s, 42); // flag slot empty: the check box stays as it was
        QVERIFY(chk->isChecked());
        QCOMPARE(edit("txtCliente")->text(), QStringLiteral("de rossi anna"));
        QCOMPARE(edit("txtProvNasc")->text(), QStringLiteral("rm"));
        QCOMPARE(edit("txtCodFisc")->text(), QStringLiteral("rssmra80a01h501u"));
        QCOMPARE(w->AttachmentLabel(Campo::File01), QStringLiteral("/tmp/a b.pdf"));
        QCOMPARE(w->AttachmentLabel(Campo::Desc01), QStringLiteral("Contratto"));
        // The position shown is the one handed to ShowScheda: 42 appears although no archive was
        // opened.
        QCOMPARE(pos(), QStringLiteral("42"));
        // The same card again, now with the flag stored as "No", and this time the tick must go.
        s = AsCard<TScheda>(hand.flag(false).bytes);
        w->ShowScheda(s, 1);
        QVERIFY(!chk->isChecked());
    }

    void duplicateKeepsFieldsAndDropsAttachments() {
        ScratchFolder folder;
        QByteArray file = handArchive({"Uno", "Due"});
        // Built by hand because handArchive gives cards with the flag "No" and no attachments, and
        // the copy is judged by both.
        file += HandRecord()
                    .slot(Field::Cliente, "Tre")
                    .flag(true)
                    .slot(Field::File01, "/x/y.pdf")
                    .slot(Field::Desc01, "d")
                    .bytes;
        folder.write(QStringLiteral("Clienti.rbc"), file);
        Messages::MessageHook hook;

        click("cmdDuplica"); // a new card cannot be duplicated
        QCOMPARE(hook.texts(), QStringList{DuplicateFirst});
        QCOMPARE(hook.lastKind(), Messages::Kind::Warning);

        click("cmdUltimo");
        // Checks the starting point: without an attachment on show, finding none after Duplica
        // would prove nothing.
        QCOMPARE(w->AttachmentLabel(Campo::File01), QStringLiteral("/x/y.pdf"));
        hook.clear();
        click("cmdDuplica");
        QCOMPARE(hook.texts(), QStringList{DuplicateDone});
        QCOMPARE(hook.lastKind(), Messages::Kind::Information);
        // The copy is a new card although its fields are filled in. The Save further down depends
        // on this to append it as card 4 and leave card 3 alone.
        QCOMPARE(pos(), QString());
        QCOMPARE(edit("txtCliente")->text(), QStringLiteral("Tre"));
        // The tick belongs to what is copied, unlike the attachments and their descriptions, which
        // must be empty.
        QVERIFY(w->findChild<QCheckBox*>(QStringLiteral("chkRicontatta"))->isChecked());
        QCOMPARE(w->AttachmentLabel(Campo::File01), QString());
        QCOMPARE(w->AttachmentLabel(Campo::Desc01), QString());
        QCOMPARE(QApplication::focusWidget(), field("txtCliente"));

        click("cmdSalva");
        QCOMPARE(hook.last(), SavedNew);
        QCOMPARE(pos(), QStringLiteral("4"));
        const QByteArray after = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(after.size(), 4 * Record::Size);
        QCOMPARE(nameAt(after, 4), QByteArray("Tre"));
        QCOMPARE(flagSlotAt(after, 4), QByteArray("\x02\x53\xec"));
        QCOMPARE(storedAt(after, 4, Field::File01), QByteArray()); // no attachment on the copy
        QCOMPARE(storedAt(after, 4, Field::Desc01), QByteArray());
    }

    void aReadOnlyArchiveFailsEveryActionAndStaysUnchanged() {
        ScratchFolder folder;
        PermissionsHold permissions;
        const QByteArray file = handArchive({"Uno", "Due"});
        folder.write(QStringLiteral("Clienti.rbc"), file);
        // The permission is withdrawn only after the file has been written. Reading is still
        // allowed, so the test can compare the bytes at the end.
        QFile::setPermissions(folder.file(QStringLiteral("Clienti.rbc")), QFile::ReadOwner);
        Messages::MessageHook hook;

        edit("txtCliente")->setText(QStringLiteral("Nuovo"));
        // The moves only look at cards, yet they must fail too when the archive can be read but
        // not written.
        for (const char* button : {"cmdSalva", "cmdPrimo", "cmdIndietro", "cmdAvanti", "cmdUltimo"}) {
            hook.clear();
            click(button);
            // The list holds the failure alone: the name put in above brings no question about
            // unsaved changes before it.
            QCOMPARE(hook.texts(), QStringList{AccessFailure});
            QCOMPARE(hook.lastKind(), Messages::Kind::Error);
            QCOMPARE(pos(), QString()); // the new card stays a new card
            QCOMPARE(edit("txtCliente")->text(), QStringLiteral("Nuovo"));
        }
        // Duplicate of a stored card: the clearing stays, the failure is shown.
        w->ShowScheda(TScheda{}, 2);
        w->SetAttachmentLabel(Campo::File02, QStringLiteral("/a"));
        hook.clear();
        click("cmdDuplica");
        QCOMPARE(hook.texts(), QStringList{AccessFailure});
        QCOMPARE(pos(), QString());
        QCOMPARE(w->AttachmentLabel(Campo::File02), QString());
        // Byte for byte the same after all six attempts, so none of them wrote even part of a
        // card.
        QCOMPARE(folder.read(QStringLiteral("Clienti.rbc")), file);
    }

    void overwriteOfAStoredCardKeepsItsPositionWhenItFails() {
        ScratchFolder folder;
        PermissionsHold permissions;
        folder.write(QStringLiteral("Clienti.rbc"), handArchive({"Uno", "Due"}));
        Messages::MessageHook hook;
        // The card must be fetched while the file can still be written, since moving fails on a
        // read-only archive as well.
        click("cmdUltimo");
        QFile::setPermissions(folder.file(QStringLiteral("Clienti.rbc")), QFile::ReadOwner);
        edit("txtCliente")->setText(QStringLiteral("Due bis"));
        click("cmdSalva");
        QCOMPARE(hook.last(), AccessFailure);
        // If the position were lost, the next successful Save would append a second "Due bis"
        // instead of overwriting card 2.
        QCOMPARE(pos(), QStringLiteral("2"));
    }

    void enterFollowsTheChainAndTabVisitsTheCheckBox() {
        // The list starts and ends with txtCliente, so 30 entries describe 29 presses of Enter and
        // the last press closes the circle.
        const char* chain[] = {
            "txtCliente",   "txtDataNasc",  "txtComuneNasc",  "txtProvNasc",     "txtSesso",
            "txtRecapito",  "txtIndirizzoRes", "txtProvRes", "txtComuneRes",    "txtCapRes",
            "txtEstremi",   "txtTelCasa",   "txtTelUff",      "txtTelCel",       "txtFax",
            "txtEmail",     "txtCodFisc",   "txtCarta",       "txtScadeCarta",   "txtPartitaIva",
            "txtIban",      "txtDocumento", "txtOccupazione", "txtCivile",       "txtTitoli",
            "txtProdotti",  "txtZona",      "txtQuestioni",   "txtNote",         "txtCliente"};
        field("txtCliente")->setFocus();
        for (int i = 1; i < int(std::size(chain)); ++i) {
            // The key goes to the widget that really has the focus, as it would from a keyboard,
            // and not to the one the list expects.
            QWidget* from = QApplication::focusWidget();
            // The focus may lie in the named control or in something inside it; both count as
            // being in that field.
            QVERIFY(field(chain[i - 1])->isAncestorOf(from) || from == field(chain[i - 1]));
            QVERIFY2(w->findChild<QWidget*>(QStringLiteral("eff") + QLatin1String(chain[i - 1] + 3))->isVisible(),
                     chain[i - 1]);
            QTest::keyClick(from, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), field(chain[i]));
        }
        // Only the focused field's frame shows.
        int visible = 0;
        // The loop above only saw the current field's frame being shown. Counting all of them
        // shows that the earlier ones were hidden again.
        for (QWidget* c : w->findChildren<QWidget*>())
            if (c->objectName().startsWith(QStringLiteral("eff")) && c->isVisible())
                ++visible;
        QCOMPARE(visible, 1);

        // Enter went from txtQuestioni straight to txtNote. Tab must stop at the check box in
        // between, or the keyboard could not reach it in this order.
        field("txtQuestioni")->setFocus();
        QTest::keyClick(field("txtQuestioni"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field("chkRicontatta"));
        QTest::keyClick(field("chkRicontatta"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field("txtNote"));
    }

    void typedTextIsNormalisedOnKeyRelease_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Blanks inside the typed text vanish too. At its own key release such a blank is the last
        // character, so trimming after each key turns " rss mra " into "RSSMRA". The accented row
        // expects capitals for the plain letters only.
        QTest::newRow("sex upper") << "txtSesso" << "m" << "M";
        QTest::newRow("province upper") << "txtProvNasc" << "rm" << "RM";
        QTest::newRow("province blank") << "txtProvRes" << " m" << "M";
        QTest::newRow("cap upper") << "txtCapRes" << "ab1" << "AB1";
        QTest::newRow("tax code trimmed and upper") << "txtCodFisc" << " rss mra " << "RSSMRA";
        QTest::newRow("tax code accent stays") << "txtCodFisc" << QStringLiteral("ab\u00e8") << QStringLiteral("AB\u00e8");
        QTest::newRow("iban") << "txtIban" << "it60 x" << "IT60X";
        QTest::newRow("email trimmed, case kept") << "txtEmail" << " Anna@Mail.it " << "Anna@Mail.it";
        QTest::newRow("name untouched") << "txtCliente" << " rossi " << " rossi ";
    }
    void typedTextIsNormalisedOnKeyRelease() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The fetched column is a local variable called field and hides the helper of that name,
        // so the helper has to be called through this.
        QWidget* target = this->field(field.toLatin1().constData());
        target->setFocus();
        // Uses type rather than QTest's own typing because one row contains an accented letter.
        type(target, typed);
        QCOMPARE(edit(field.toLatin1().constData())->text(), shown);
    }

    void leavingAFieldNormalisesIt() {
        // Text put in by the program is normalised only when the user leaves the field.
        edit("txtEmail")->setText(QStringLiteral("  a@b.it  "));
        edit("txtProvNasc")->setText(QStringLiteral(" m"));
        edit("txtCodFisc")->setText(QStringLiteral(" abc "));
        // Each call takes the focus out of the field before it, so four calls are needed to leave
        // three fields. The last one is there only to leave txtCodFisc.
        field("txtEmail")->setFocus();
        field("txtProvNasc")->setFocus();
        field("txtCodFisc")->setFocus();
        field("txtCliente")->setFocus();
        QCOMPARE(edit("txtEmail")->text(), QStringLiteral("a@b.it"));
        QCOMPARE(edit("txtProvNasc")->text(), QStringLiteral("M"));
        QCOMPARE(edit("txtCodFisc")->text(), QStringLiteral(" abc ")); // normalises on key release only
    }

    void digitFieldsTakeDigitsAndEditingKeysOnly() {
        for (const char* name : {"txtCarta", "txtPartitaIva"}) {
            QLineEdit* e = edit(name);
            e->setFocus();
            // Letters, blank, dash, point and slash are refused one by one while the digits around
            // them are kept: "12a b-3.4/" leaves 1234.
            QTest::keyClicks(e, QStringLiteral("12a b-3.4/"));
            QCOMPARE(e->text(), QStringLiteral("1234"));
            // The caret steps from the end to between 3 and 4, and Backspace takes the 3, leaving
            // 124.
            QTest::keyClick(e, Qt::Key_Left);
            QTest::keyClick(e, Qt::Key_Backspace);
            QCOMPARE(e->text(), QStringLiteral("124"));
            // The caret was behind the 2. One step left puts it behind the 1, and Delete takes the
            // 2, leaving 14.
            QTest::keyClick(e, Qt::Key_Left);
            QTest::keyClick(e, Qt::Key_Delete);
            QCOMPARE(e->text(), QStringLiteral("14"));
            // Right brings the caret back to the end, so the 9 is appended: 149.
            QTest::keyClick(e, Qt::Key_Right);
            QTest::keyClick(e, Qt::Key_9);
            QCOMPARE(e->text(), QStringLiteral("149"));
            // Home, End, selection and the editing shortcuts all work.
            QTest::keyClick(e, Qt::Key_Home);
            // Typed at the start this gives 5149; the 0 typed after End then makes 51490.
            QTest::keyClick(e, Qt::Key_5);
            QTest::keyClick(e, Qt::Key_End);
            QTest::keyClick(e, Qt::Key_0);
            QCOMPARE(e->text(), QStringLiteral("51490"));
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            QCOMPARE(e->selectedText(), QStringLiteral("51490"));
            // Cut is followed by a look at the clipboard and by undo, so that emptying the field
            // without copying, or without a way back, would be noticed.
            QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(e->text(), QString());
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("51490"));
            QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(e->text(), QStringLiteral("51490"));
            QTest::keyClick(e, Qt::Key_End);
            // Selects the final 0, which the 7 then replaces: 51490 becomes 51497.
            QTest::keyClick(e, Qt::Key_Left, Qt::ShiftModifier);
            QTest::keyClick(e, Qt::Key_7);
            QCOMPARE(e->text(), QStringLiteral("51497"));
        }
        field("txtCarta")->setFocus();
        // Enter is not a digit either, but must still move on along the chain instead of being
        // swallowed by the filter.
        QTest::keyClick(field("txtCarta"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field("txtScadeCarta"));
        // Tab leaves the field as anywhere: to its check button, beside it.
        field("txtPartitaIva")->setFocus();
        QTest::keyClick(field("txtPartitaIva"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field("btnPartitaIva"));
    }

    // Numbers pasted as people write them arrive whole, within the field's
    // limit; an IBAN in groups arrives as its 27 characters.
    void pastedNumbersArriveWhole_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("card in groups") << "txtCarta" << "4111 1111 1111 1111" << "4111111111111111";
        QTest::newRow("card with dashes") << "txtCarta" << "4111-1111-1111-1111" << "4111111111111111";
        QTest::newRow("vat with prefix") << "txtPartitaIva" << "IT 01234567890" << "01234567890";
        // Without the blanks there are 14 digits, and the first 11 are kept. Blanks must go before
        // the limit is applied, or they would use up places and digits would be lost.
        QTest::newRow("vat past its limit") << "txtPartitaIva" << "0123 4567 8901 23" << "01234567890";
        QTest::newRow("nothing but letters") << "txtCarta" << "abc" << "";
        // With its six blanks the text has 33 characters against a limit of 27. Cutting it first
        // and removing blanks afterwards would lose the end of the number.
        QTest::newRow("iban in groups") << "txtIban" << "IT60 X054 2811 1010 0000 0123 456"
                                        << "IT60X0542811101000000123456";
        QTest::newRow("iban small letters") << "txtIban" << " it60 x054 2811 1010 0000 0123 456 "
                                            << "IT60X0542811101000000123456";
    }
    void pastedNumbersArriveWhole() {
        QFETCH(QString, field);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QLineEdit* e = edit(field.toLatin1().constData());
        e->setFocus();
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->text(), shown);
        // The field must be empty before the second paste, or the text would be added to the first
        // and run into the limit.
        e->clear();
        // Shift+Insert is the other usual way to paste and has to clean the text just as Ctrl+V
        // does.
        QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(e->text(), shown);
    }

    void anIbanTypedInGroupsArrivesWhole() {
        QLineEdit* e = edit("txtIban");
        e->setFocus();
        // Each blank has to go as soon as it is typed. If the six blanks stayed until the field is
        // left, the limit of 27 would refuse the last six characters.
        QTest::keyClicks(e, QStringLiteral("IT60 X054 2811 1010 0000 0123 456"));
        QCOMPARE(e->text(), QStringLiteral("IT60X0542811101000000123456"));
    }

    void statusLineShowsTheLastHint() {
        // The greeting of a fresh window, read before any pointer movement replaces it.
        QCOMPARE(status(), QStringLiteral("Pronto per archiviare una nuova scheda..."));
        const std::pair<const char*, const char*> hints[] = {
            {"cmdNuovo", "Prepara la schermata per la registrazione di una nuova scheda."},
            {"cmdDuplica", "Prepara la schermata per la registrazione di una nuova scheda "
                           "duplicando i dati correnti."},
            {"cmdFile", "Allega file alla scheda corrente."},
            {"cmdSalva", "Salva la scheda corrente in archivio."},
            {"cmdTrova", "Trova una scheda in archivio."},
            {"cmdAnteprima", "Visualizza l'anteprima di stampa."},
            {"cmdStampa", "Stampa la scheda corrente."},
            {"cmdPDF", "Esporta la scheda in formato PDF."},
            {"cmdRicontatta", "Visualizza l'elenco dei Clienti da ricontattare."},
            {"cmdEsporta", "Esporta le schede in archivio in un file di Microsoft Excel."},
            {"cmdGuida", "Visualizza la guida in linea."},
            {"cmdEsci", "Esci dal programma."},
            {"cmdPrimo", "Visualizza la prima scheda in archivio."},
            {"cmdIndietro", "Visualizza la scheda precedente in archivio."},
            {"cmdAvanti", "Visualizza la scheda successiva in archivio."},
            {"cmdUltimo", "Visualizza l'ultima scheda in archivio."},
            {"cmdInfo", "Visualizza informazioni sul programma."},
            {"btnEmail", "Invia una e-mail all'indirizzo indicato."},
            {"btnCodFisc", "Controlla il codice fiscale."},
            {"btnPartitaIva", "Controlla il numero di partita IVA."},
            {"btnCarta", "Controlla il numero di carta di credito."},
            {"btnIban", "Controlla l'IBAN."},
            {"chkRicontatta", "Annota che il Cliente \u00e8 da ricontattare per questioni in sospeso."},
        };
        // Each hint must differ from the one before for the status to prove anything. The same
        // text has to be the control's accessible description, so a reworded hint is changed in
        // both.
        for (const auto& [name, hint] : hints) {
            QWidget* control = field(name);
            QVERIFY2(control, name);
            moveOver(control);
            QCOMPARE(status(), QString::fromUtf8(hint));
            QCOMPARE(control->accessibleDescription(), QString::fromUtf8(hint));
        }
        moveOver(field("cmdSalva"));
        moveOver(field("txtCliente")); // fields leave the line alone
        QCOMPARE(status(), QStringLiteral("Salva la scheda corrente in archivio."));
        // Shapes, panels, a label and a picture that have no hint of their own: passing over them
        // must empty the line.
        for (const char* name : {"shpContainer", "shpSezione01", "bkgSezione05", "panControlli",
                                 "shpFrecce", "shpInformazioni", "shpInfo", "lblPosizione",
                                 "imgDecoro"}) {
            // A hint is put up again before each background; otherwise the line would still be
            // empty from the one before and the check would pass by itself.
            moveOver(field("cmdSalva"));
            QWidget* background = field(name);
            QVERIFY2(background, name);
            // a point of the control not covered by a child
            QPoint free(1, 1);
            // Walks along the row at height 1 in steps of 3 pixels, from (1,1) to (0,1), (3,1),
            // (6,1) and so on, until no child covers the point or the right edge is reached.
            for (int x = 0; x < background->width() && background->childAt(free); x += 3)
                free = QPoint(x, 1);
            moveOver(background, free);
            QVERIFY2(status().isEmpty(), name);
        }
        moveOver(field("cmdSalva"));
        // the window's own background, around the panel
        moveOver(field("panContainer")->parentWidget(), QPoint(1, 1));
        QCOMPARE(status(), QString());
    }

    // A screen reader reads each field by its label, without the closing
    // colon, and tells the two "Prov." fields apart; each picture button by
    // its caption (the arrows and check buttons by what they do).
    void controlsAreReadByTheirLabelsAndCaptions() {
        for (int i = 0; i < TfrmClienti::InputCount; ++i) {
            // The definition's name goes with "txt" for the input and with "lbl" for its label, so
            // the naming of the controls is itself part of what is checked.
            const QByteArray fieldName = QByteArray("txt") + Def(Campo(i)).name;
            QWidget* input = field(fieldName.constData());
            QVERIFY2(input, fieldName.constData());
            const QString name = input->objectName();
            auto* label = w->findChild<QLabel*>(QStringLiteral("lbl") + name.mid(3));
            QVERIFY2(label, qPrintable(name));
            // The buddy link is what ties a label to its input for Qt, so it is checked besides
            // the name that is read out.
            QCOMPARE(label->buddy(), input);
            // The expectation is taken from the label on show, so a reworded label needs no change
            // here; only the two province fields have names of their own.
            QString expected = label->text();
            if (expected.endsWith(u':'))
                expected.chop(1);
            if (name == u"txtProvNasc")
                expected = QStringLiteral("Prov. di nascita");
            if (name == u"txtProvRes")
                expected = QStringLiteral("Prov. di residenza");
            QCOMPARE(input->accessibleName(), expected);
        }
        // These names are not always the menu's wording: cmdEsporta is read as "Excel" while its
        // entry is "Esporta in Excel", and cmdNuovo as "Nuovo" beside "Nuova". Button and entry
        // share an action, so the name has to be set on the button apart from the action's text.
        const std::pair<const char*, const char*> buttons[] = {
            {"cmdNuovo", "Nuovo"},         {"cmdDuplica", "Duplica"},
            {"cmdFile", "Allegati"},       {"cmdSalva", "Salva"},
            {"cmdTrova", "Trova"},         {"cmdEsci", "Esci"},
            {"cmdEsporta", "Excel"},       {"cmdInfo", "Informazioni"},
            {"cmdPrimo", "Prima scheda"},  {"cmdIndietro", "Scheda precedente"},
            {"cmdAvanti", "Scheda successiva"}, {"cmdUltimo", "Ultima scheda"},
            {"btnCodFisc", "Controlla codice fiscale"}, {"btnPartitaIva", "Controlla partita IVA"},
            {"btnCarta", "Controlla carta di credito"}, {"btnIban", "Controlla IBAN"},
            {"btnEmail", "Invia e-mail"},
        };
        for (const auto& [button, name] : buttons)
            QCOMPARE(field(button)->accessibleName(), QString::fromUtf8(name));
    }

    // The keyboard alone: a button shows its hint when Tab brings the focus
    // to it, and Enter presses it as Space does.
    void buttonsAnswerTheKeyboard() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), handArchive({"Uno", "Due", "Tre"}));
        Messages::MessageHook hook;
        field("txtNote")->setFocus();
        // txtNote is the last input, so Tab goes on to the first button. Enter in the same field
        // would go back to txtCliente instead.
        QTest::keyClick(field("txtNote"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field("cmdNuovo"));
        QCOMPARE(status(), QStringLiteral("Prepara la schermata per la registrazione di una nuova scheda."));
        // The reason for the focus is given as Tab, so that the window sees what it would see when
        // the user arrives by keyboard.
        field("chkRicontatta")->setFocus(Qt::TabFocusReason);
        QCOMPARE(status(), QStringLiteral("Annota che il Cliente \u00e8 da ricontattare per questioni in sospeso."));
        const std::pair<const char*, int> presses[] = {
            {"cmdUltimo", Qt::Key_Return}, {"cmdPrimo", Qt::Key_Enter}, {"cmdAvanti", Qt::Key_Space}};
        // Last shows card 3, First shows card 1, and Next from there shows card 2. The order of
        // the presses is what makes the third result 2.
        const char* shown[] = {"3", "1", "2"};
        for (int i = 0; i < 3; ++i) {
            QWidget* button = field(presses[i].first);
            button->setFocus(Qt::TabFocusReason);
            // The hints of the three buttons all begin with this word, so the start of the line is
            // enough to show that a hint appeared.
            QVERIFY(status().startsWith(u"Visualizza"));
            // Key_Enter is the key on the numeric pad and comes with the keypad modifier on a real
            // keyboard; Key_Return is the main one.
            QTest::keyClick(button, Qt::Key(presses[i].second),
                            presses[i].second == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QCOMPARE(pos(), QLatin1String(shown[i]));
        }
    }

    // A change of card, and a saved card, are told to a screen reader: the
    // position reads "Scheda n di m", and the status strip carries the news
    // (as its description, whose change it signals).
    void theCardShownIsAnnounced() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), handArchive({"Uno", "Due", "Tre"}));
        Messages::MessageHook hook;
        auto* position = w->findChild<QLabel*>(QStringLiteral("lblPosizione"));
        // One label serves two readers: its text is the visible status line, its accessible
        // description the news for a screen reader. The last check shows that the second never
        // overwrites the first.
        auto* strip = w->findChild<QLabel*>(QStringLiteral("panInfo"));
        // Steps run in order on one window. The fourth saves the new card made by the third, so
        // the total rises from 3 to 4 along with the position.
        const struct {
            std::function<void()> action;
            const char* position;
            const char* news;
        } steps[] = {
            {[&] { click("cmdUltimo"); }, "Scheda 3 di 3", "Scheda 3 di 3, Tre"},
            {[&] { click("cmdIndietro"); }, "Scheda 2 di 3", "Scheda 2 di 3, Due"},
            {[&] { click("cmdNuovo"); }, "Nuova scheda", "Nuova scheda"},
            {[&] {
                 edit("txtCliente")->setText(QStringLiteral("Quattro"));
                 click("cmdSalva");
             },
             "Scheda 4 di 4", "Scheda 4 di 4 salvata in archivio."},
        };
        for (const auto& step : steps) {
            step.action();
            QCOMPARE(position->accessibleDescription(), QLatin1String(step.position));
            QCOMPARE(strip->accessibleDescription(), QLatin1String(step.news));
            // The notification that Orca speaks carries the same news.
            QCOMPARE(Accessible::Announced(w), QLatin1String(step.news));
        }
        // The visible status line is left as it was.
        QCOMPARE(status(), QStringLiteral("Pronto per archiviare una nuova scheda..."));
    }

    void theMenuBarOffersEveryButton() {
        auto* bar = w->findChild<QMenuBar*>();
        QVERIFY(bar);
        QStringList titles, expectedTitles;
        // Titles are gathered in the order of the bar, so comparing the lists checks order,
        // spelling and number at once.
        for (QAction* a : bar->actions())
            titles << withoutMnemonic(a->text());
        for (const MenuEntry& e : MenuTable)
            if (!expectedTitles.contains(QLatin1String(e.menu)))
                expectedTitles << QLatin1String(e.menu);
        QCOMPARE(titles, expectedTitles);
        // Each menu opens with Alt and its own letter.
        QSet<QChar> letters;
        for (QAction* a : bar->actions()) {
            // The letter after "&" is the one that opens the menu with Alt. A title without "&"
            // fails here, before the next character is read.
            const qsizetype amp = a->text().indexOf(u'&');
            QVERIFY2(amp >= 0, qPrintable(a->text()));
            letters << a->text()[amp + 1].toLower();
        }
        // A set drops duplicates, so an equal size means that no two menus share a letter.
        QCOMPARE(letters.size(), titles.size());

        for (QAction* menuAction : bar->actions()) {
            const QString title = withoutMnemonic(menuAction->text());
            QStringList entries, expected;
            for (QAction* a : menuAction->menu()->actions())
                if (!a->isSeparator())
                    entries << a->text();
            for (const MenuEntry& e : MenuTable) {
                if (title != QLatin1String(e.menu))
                    continue;
                expected << QString::fromUtf8(e.entry);
                QAction* a = nullptr;
                for (QAction* candidate : menuAction->menu()->actions())
                    if (candidate->text() == QString::fromUtf8(e.entry))
                        a = candidate;
                // The search keeps a null pointer when no entry has the expected text, and the
                // lines below use the result at once.
                QVERIFY2(a, e.entry);
                QCOMPARE(a->shortcut(), QKeySequence(QLatin1String(e.shortcut)));
                // The entry is the button's own action: one handler, one
                // enabled state.
                auto* b = w->findChild<QToolButton*>(QLatin1String(e.button));
                QVERIFY2(b, e.button);
                QCOMPARE(b->defaultAction(), a);
                // Menu entry, button and Command must all give the same object. The tests that run
                // or disable commands through Command depend on it.
                QCOMPARE(w->Command(QLatin1String(e.button)), a);
            }
            // The loop above looks only for what the table lists. Comparing both lists also finds
            // an extra entry in the menu and a wrong order; separators are left out.
            QCOMPARE(entries, expected);
        }
    }

    // Each command run three ways, by its button, its shortcut typed in a
    // text field and its menu entry clicked with the mouse, leaves the window
    // in the same state, and that state is not the one it started from.
    void shortcutsAndMenuEntriesRunTheButtonsHandlers() {
        QList<QSignalSpy*> spies;
        const QMetaObject& meta = TfrmClienti::staticMetaObject;
        // Starting at methodOffset leaves out the signals inherited from Qt's classes, which may
        // fire for reasons such as focus or a title change and would make the ways differ.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                spies << new QSignalSpy(w, meta.method(i));
        auto* bar = w->findChild<QMenuBar*>();
        const QByteArray archive = handArchive({"Uno", "Due", "Tre"});

        for (const MenuEntry& e : MenuTable) {
            QStringList outcomes;
            // Way 0 does nothing and gives the state to compare against, way 1 clicks the button,
            // way 2 types the shortcut and way 3 clicks the menu entry.
            for (int way = 0; way < 4; ++way) {
                // Folder, archive and hook are new for each way, because Salva and others change
                // them and the outcomes must start out equal.
                ScratchFolder folder;
                folder.write(QStringLiteral("Clienti.rbc"), archive);
                Messages::MessageHook hook;
                // The way before may have closed the window, as Esci does, and a hidden window
                // takes neither clicks nor shortcuts.
                if (!w->isVisible()) {
                    w->show();
                    QApplication::setActiveWindow(w);
                    QVERIFY(QTest::qWaitForWindowActive(w));
                }
                // Card 2 of 3 is the one from which First, Previous, Next and Last all lead to
                // another card. It is shown unedited, so no question about changes comes in
                // between.
                w->ShowScheda(AsCard<TScheda>(HandRecord().text(Field::Cliente, "Due").bytes), 2);
                // A line edit uses Ctrl+Home and Ctrl+End itself. With the focus here, the test
                // shows that the window's shortcuts win over the field's own keys.
                field("txtNote")->setFocus();
                for (QSignalSpy* spy : spies)
                    spy->clear();

                QAction* action = w->Command(QLatin1String(e.button));
                if (way == 1) {
                    click(e.button);
                } else if (way == 2) {
                    if (!*e.shortcut)
                        continue;
                    const QKeySequence keys(QLatin1String(e.shortcut));
                    // The shortcuts in the table are single chords, so the first element holds the
                    // whole key with its modifiers.
                    QTest::keyClick(QApplication::focusWidget(), keys[0].key(),
                                    keys[0].keyboardModifiers());
                } else if (way == 3) {
                    QAction* menu = nullptr;
                    for (QAction* a : bar->actions())
                        if (withoutMnemonic(a->text()) == QLatin1String(e.menu))
                            menu = a;
                    // The first click opens the menu and the second hits the entry. The popup must
                    // be on screen in between, or the second click would have nothing to land on.
                    QTest::mouseClick(bar, Qt::LeftButton, {},
                                      bar->actionGeometry(menu).center());
                    QVERIFY(QTest::qWaitForWindowExposed(menu->menu()));
                    QTest::mouseClick(menu->menu(), Qt::LeftButton, {},
                                      menu->menu()->actionGeometry(action).center());
                }
                QStringList signalled;
                for (QSignalSpy* spy : spies)
                    if (!spy->isEmpty())
                        signalled << QString::fromLatin1(spy->signal());
                // One string holds all that may differ: name, position, messages, signals,
                // visibility and the archive's bytes. The bytes are written as hex so that zeros
                // and bytes outside ASCII survive in the text.
                outcomes << QStringLiteral("%1|%2|%3|%4|%5|%6")
                                .arg(edit("txtCliente")->text(), pos(),
                                     hook.texts().join(u'/'), signalled.join(u','),
                                     w->isVisible() ? u"shown" : u"closed",
                                     QString::fromLatin1(folder.read(QStringLiteral("Clienti.rbc")).toHex()));
            }
            QVERIFY2(outcomes[1] != outcomes[0], e.button); // the command did something
            // Compared with the button's outcome, and by the size of the list, because there are
            // only three outcomes where the entry has no shortcut.
            for (int way = 2; way < outcomes.size(); ++way)
                QVERIFY2(outcomes[way] == outcomes[1],
                         qPrintable(QStringLiteral("%1 way %2: %3 instead of %4")
                                        .arg(QLatin1String(e.button))
                                        .arg(way)
                                        .arg(outcomes[way].left(200), outcomes[1].left(200))));
        }
        qDeleteAll(spies);
    }

    void aDisabledCommandIsDisabledEverywhere() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), handArchive({"Uno", "Due"}));
        Messages::MessageHook hook;
        QAction* last = w->Command(QStringLiteral("cmdUltimo"));
        // Only the action is disabled. The button follows because it is its default action, and
        // the shortcut because it belongs to the same action.
        last->setEnabled(false);
        QVERIFY(!field("cmdUltimo")->isEnabled());
        field("txtCliente")->setFocus();
        QTest::keyClick(field("txtCliente"), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pos(), QString());
        last->setEnabled(true);
        QVERIFY(field("cmdUltimo")->isEnabled());
        // The same key as before now moves to card 2, which shows that it did nothing earlier
        // because the command was off, not because the key never arrived.
        QTest::keyClick(field("txtCliente"), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pos(), QStringLiteral("2"));
    }

    // Every action that would replace or drop an edited card asks first; Sì
    // saves and goes on, No goes on, Annulla stays with the edits.
    void editedCardAsksBeforeItIsReplaced_data() {
        // The action column holds a button's object name or the words "close box", which stand for
        // closing the window by its frame.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shows"); // the name shown once the action went on
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("reply");
        // Expectations are counted from card 2 of 3. A null position means that the window ends up
        // closed; the empty one of cmdNuovo means a new card, so the two must not be mixed up.
        const struct {
            const char* action;
            const char* shows;
            const char* position;
        } actions[] = {
            {"cmdAvanti", "Tre", "3"}, {"cmdIndietro", "Uno", "1"}, {"cmdPrimo", "Uno", "1"},
            {"cmdUltimo", "Tre", "3"}, {"cmdNuovo", "", ""},
            {"cmdEsci", nullptr, nullptr}, {"close box", nullptr, nullptr},
        };
        const std::pair<const char*, Messages::Answer> replies[] = {
            {"Si", Messages::Answer::Yes},
            {"No", Messages::Answer::No},
            {"Annulla", Messages::Answer::Cancel}};
        // Seven actions with three replies give 21 rows, named for example "cmdAvanti Si". The
        // reply travels as an int and is turned back into an Answer by the test.
        for (const auto& a : actions)
            for (const auto& [reply, answer] : replies)
                QTest::addRow("%s %s", a.action, reply)
                    << a.action << (a.shows ? QString::fromLatin1(a.shows) : QString())
                    << (a.position ? QString::fromLatin1(a.position) : QStringLiteral("closed"))
                    << int(answer);
    }
    void editedCardAsksBeforeItIsReplaced() {
        QFETCH(QString, action);
        QFETCH(QString, shows);
        QFETCH(QString, position);
        QFETCH(int, reply);
        const auto answer = Messages::Answer(reply);
        ScratchFolder folder;
        const QByteArray archive = handArchive({"Uno", "Due", "Tre"});
        folder.write(QStringLiteral("Clienti.rbc"), archive);
        Messages::MessageHook hook;
        // From the new card the first Next shows card 1 and the second card 2. Neither asks
        // anything, since nothing has been edited yet.
        click("cmdAvanti");
        click("cmdAvanti");
        QCOMPARE(pos(), QStringLiteral("2"));
        QVERIFY(!w->Edited());
        field("txtNote")->setFocus();
        QTest::keyClicks(field("txtNote"), QStringLiteral("richiamare"));
        QVERIFY(w->Edited());

        // The answer has to be laid ready before the action, because the question is asked and
        // answered inside the click or close.
        hook.replies = {answer};
        if (action == QLatin1String("close box"))
            w->close();
        else
            click(action.toLatin1().constData());

        // The question comes first, and only Yes adds the report of the save. After No or Annulla
        // a further message would be wrong.
        QStringList expected{Unsaved};
        if (answer == Messages::Answer::Yes)
            expected << SavedChanges;
        QCOMPARE(hook.texts(), expected);
        QCOMPARE(hook.shown.first().kind, Messages::Kind::YesNoCancel);
        const QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
        // The note reaches card 2 of the file only after Yes; with the other two replies the
        // stored slot must still be empty.
        QCOMPARE(storedAt(file, 2, Field::Note),
                 answer == Messages::Answer::Yes ? QByteArray("richiamare") : QByteArray());
        // Saving on the way out overwrites card 2 and never appends, so the size is the same for
        // all replies.
        QCOMPARE(file.size(), archive.size());
        if (answer == Messages::Answer::Cancel) {
            QVERIFY(w->isVisible());
            QCOMPARE(edit("txtCliente")->text(), QStringLiteral("Due"));
            QCOMPARE(edit("txtNote")->text(), QStringLiteral("richiamare"));
            QCOMPARE(pos(), QStringLiteral("2"));
            QVERIFY(w->Edited());
        } else if (position == QLatin1String("closed")) {
            QVERIFY(!w->isVisible());
        } else {
            QVERIFY(w->isVisible());
            QCOMPARE(edit("txtCliente")->text(), shows);
            QCOMPARE(pos(), position);
            QVERIFY(!w->Edited());
        }
    }

    void whatCountsAsAnEdit() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), handArchive({"Uno", "Due"}));
        Messages::MessageHook hook;
        // The stored values are ones that the fields' own tidying would change: a province in
        // small letters and an e-mail with a blank at the end.
        HandRecord stored;
        stored.text(Field::Cliente, "Rossi").text(Field::ProvNasc, "rm").text(Field::Email, "a@b.it ");
        // Showing the card again discards the change of the round before and makes the stored
        // texts the state against which an edit is judged.
        const auto showStored = [&] { w->ShowScheda(AsCard<TScheda>(stored.bytes), 1); };

        // Edits: typing, pasting, the check box, an attachment.
        const std::pair<const char*, std::function<void()>> edits[] = {
            {"typing", [&] { field("txtNote")->setFocus(); QTest::keyClicks(field("txtNote"), "x"); }},
            {"pasting", [&] {
                 QApplication::clipboard()->setText(QStringLiteral("Via Roma 1"));
                 edit("txtIndirizzoRes")->setFocus();
                 QTest::keyClick(edit("txtIndirizzoRes"), Qt::Key_V, Qt::ControlModifier);
             }},
            {"check box", [&] { QTest::mouseClick(field("chkRicontatta"), Qt::LeftButton, {}, QPoint(8, 8)); }},
            {"attachment", [&] { w->SetAttachmentLabel(Campo::File02, QStringLiteral("/tmp/a.pdf")); }},
        };
        for (const auto& [what, change] : edits) {
            showStored();
            change();
            QVERIFY2(w->Edited(), what);
            hook.clear();
            click("cmdNuovo");
            // The same question must come for all four kinds of change, and with no answer laid
            // ready the card stays at position 1 for the next round.
            QCOMPARE(hook.texts(), QStringList{Unsaved}); // no reply: Annulla, nothing dropped
            QCOMPARE(pos(), QStringLiteral("1"));
        }

        // No edits: the fields' own normalisation, an edit taken back.
        const std::pair<const char*, std::function<void()>> noEdits[] = {
            {"province capitals", [&] { field("txtProvNasc")->setFocus(); field("txtCliente")->setFocus(); }},
            {"e-mail blank", [&] { field("txtEmail")->setFocus(); QTest::keyClick(field("txtEmail"), Qt::Key_End); }},
            {"taken back", [&] {
                 field("txtNote")->setFocus();
                 QTest::keyClicks(field("txtNote"), "xy");
                 // Two Backspaces remove the two letters, so the field is empty as it was shown.
                 // The card must then count as unedited although keys were pressed in it.
                 QTest::keyClick(field("txtNote"), Qt::Key_Backspace);
                 QTest::keyClick(field("txtNote"), Qt::Key_Backspace);
             }},
        };
        for (const auto& [what, change] : noEdits) {
            showStored();
            change();
            // Proves that the tidying really took place in its own round: "rm" has become "RM"
            // there, while in the others the province was never left and stays as stored.
            QCOMPARE(edit("txtProvNasc")->text(),
                     QLatin1String(what) == QLatin1String("province capitals") ? "RM" : "rm");
            QVERIFY2(!w->Edited(), what);
            hook.clear();
            // Moving on without a message confirms in practice what Edited reports.
            click("cmdAvanti");
            QVERIFY2(hook.shown.isEmpty(), what);
            QCOMPARE(pos(), QStringLiteral("2"));
        }
    }

    // Moves that replace nothing, Duplica and Salva never ask; the edits stay.
    void nothingIsAskedWhereNothingIsLost() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), handArchive({"Uno", "Due"}));
        Messages::MessageHook hook;
        // Salva has to stay the last step. It stores the "x" in card 2, and a later step that
        // types into that card would not find the note empty.
        const std::pair<const char*, const char*> steps[] = {
            {"cmdPrimo", "cmdIndietro"},  // Previous on card 1
            {"cmdUltimo", "cmdAvanti"},   // Next on the last card
            {"cmdUltimo", "cmdDuplica"},
            {"cmdUltimo", "cmdSalva"},
        };
        for (const auto& [start, action] : steps) {
            click(start);
            field("txtNote")->setFocus();
            QTest::keyClicks(field("txtNote"), "x");
            hook.clear();
            click(action);
            // Only the question is ruled out. Duplica and Salva give messages of their own, which
            // may be in the list.
            QVERIFY2(!hook.texts().contains(Unsaved), action);
            QCOMPARE(edit("txtNote")->text(), QStringLiteral("x"));
            // Without this the edit would still stand when the next step begins, and its first
            // click would be met by the question with no answer ready.
            hook.replies = {Messages::Answer::No};
            click("cmdNuovo"); // let the edit go
        }
    }

    void yesGoesOnOnlyWhenTheSaveSucceeded() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), handArchive({"Uno", "Due", "Tre"}));
        Messages::MessageHook hook;
        // A new card without a name cannot be saved: the card stays.
        field("txtNote")->setFocus();
        QTest::keyClicks(field("txtNote"), "senza nome");
        hook.replies = {Messages::Answer::Yes};
        click("cmdPrimo");
        // Yes leads to a save, the save refuses the blank name, and the move is given up. Going on
        // to card 1 here would lose the note.
        QCOMPARE(hook.texts(), (QStringList{Unsaved, NeedName}));
        QCOMPARE(pos(), QString());
        QCOMPARE(edit("txtNote")->text(), QStringLiteral("senza nome"));
        QCOMPARE(QApplication::focusWidget(), field("txtCliente"));

        // Named, it is appended as card 4; Next then moves on from there (the
        // last card: nothing more happens) and no stray position is left.
        QTest::keyClicks(field("txtCliente"), "Quattro");
        hook.clear();
        hook.replies = {Messages::Answer::Yes};
        click("cmdAvanti");
        QCOMPARE(hook.texts(), (QStringList{Unsaved, SavedNew}));
        // From a new card Next shows card 1. Here it must start from the card just saved, number 4
        // of 4, where it does nothing.
        QCOMPARE(pos(), QStringLiteral("4"));
        QCOMPARE(nameAt(folder.read(QStringLiteral("Clienti.rbc")), 4), QByteArray("Quattro"));
        QVERIFY(!w->Edited());
    }

    void newDropsTheCardWithoutAsking() {
        // Nothing was edited since the card was shown: no question.
        Messages::MessageHook hook;
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("txtProvRes"));
        // Picks an entry of the list before the card is shown. New must then forget the pick as
        // well as the text, which the checks of index -1 and empty text below tell apart.
        combo->setCurrentIndex(3);
        w->ShowScheda(AsCard<TScheda>(HandRecord().text(Field::Cliente, "Rossi").bytes), 5);
        QCOMPARE(edit("txtCliente")->text(), QStringLiteral("Rossi"));
        // Moved away from txtCliente, so that finding it there after New shows that New puts the
        // cursor in the first field.
        field("txtNote")->setFocus();
        click("cmdNuovo");
        QCOMPARE(edit("txtCliente")->text(), QString());
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->currentText(), QString());
        QCOMPARE(pos(), QString());
        QCOMPARE(QApplication::focusWidget(), field("txtCliente"));
        QVERIFY(hook.shown.isEmpty());
    }

    // Restored from maximised, the window stands in the middle of the screen.
    void restoredFromMaximisedItIsCentred() {
        const QRect area = w->screen()->availableGeometry();
        w->showNormal();
        // Half the screen's size in its top left corner, so that a window which merely returned to
        // its old place would be far from the centre.
        w->setGeometry(QRect(area.topLeft() + QPoint(1, 1), QSize(area.width() / 2, area.height() / 2)));
        w->showMaximized();
        // The window system changes the state in its own time, so these checks are repeated until
        // they hold or time runs out.
        QTRY_VERIFY(w->isMaximized());
        w->showNormal();
        QTRY_VERIFY(!w->isMaximized());
        // Two pixels, counted across and down together, are allowed for rounding when sizes are
        // odd. The frame is measured, not just the inside.
        QTRY_VERIFY2((w->frameGeometry().center() - area.center()).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("%1,%2 in %3x%4")
                                    .arg(w->frameGeometry().x())
                                    .arg(w->frameGeometry().y())
                                    .arg(area.width())
                                    .arg(area.height())));
    }

    // A window smaller than the panel scrolls it, and every part of the panel
    // can be brought into view; a large one shows the panel whole.
    void aSmallWindowScrollsThePanel() {
        auto* scroll = qobject_cast<QScrollArea*>(w->centralWidget());
        QVERIFY(scroll);
        w->showNormal();
        w->resize(640, 420);
        QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        // Four controls spread over the panel, standing for its far parts, so that scrolling has
        // to work in both directions.
        for (const char* corner : {"imgSezione01", "cmdNuovo", "imgSezione05", "cmdUltimo"}) {
            QWidget* control = field(corner);
            scroll->ensureWidgetVisible(control, 0, 0);
            // The control's place is turned into the viewport's coordinates and must lie wholly
            // inside; a control cut off at the edge fails.
            const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            QVERIFY2(scroll->viewport()->rect().contains(shown), corner);
        }
        w->resize(1200, 900);
        // Waits for the layout to follow the new size. Once the first bar is gone, the second can
        // be checked without waiting.
        QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
    }

    // The drop-down list opens at the code the field shows, or at the first
    // that begins with what was typed; the text stays as typed.
    void theProvinceListOpensAtTheCurrentValue_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("listAt");
        QTest::newRow("a code") << "RM" << "RM";
        QTest::newRow("small letters") << "to" << "TO";
        // Several codes begin with V, and the first of them in the list is the one expected.
        QTest::newRow("one letter") << "V" << "VA";
        QTest::newRow("no such code") << "XY" << "AG"; // an earlier pick is not kept
    }
    void theProvinceListOpensAtTheCurrentValue() {
        QFETCH(QString, shown);
        QFETCH(QString, listAt);
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("txtProvNasc"));
        combo->setCurrentIndex(0); // AG picked once
        // Changing the text of an editable combo box leaves its picked entry as it was, so text
        // and pick now disagree. The list must follow the text.
        combo->setEditText(shown);
        combo->showPopup();
        QCOMPARE(combo->view()->currentIndex().data().toString(), listAt);
        // Opening the list only marks an entry. "to" must not turn into "TO" in the field until
        // the user picks something.
        QCOMPARE(combo->currentText(), shown);
        combo->hidePopup();
    }

    void theWheelLeavesAProvinceAlone() {
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("txtProvRes"));
        combo->setEditText(QStringLiteral("RM"));
        field("txtCliente")->setFocus();
        // The wheel may reach the combo box or the line edit inside it, depending on where the
        // pointer is, so both get the event. Without a focus proxy the combo box simply gets it
        // twice.
        for (QWidget* target : {static_cast<QWidget*>(combo), combo->focusProxy() ? combo->focusProxy() : combo}) {
            // An angle of -120 is one notch downwards, which would normally pick the next entry of
            // a combo box.
            QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(target, &wheel);
        }
        QCOMPARE(combo->currentText(), QStringLiteral("RM"));
    }

    void savedCardReadsBackTheSame() {
        // What Save writes, navigation shows again exactly.
        ScratchFolder folder;
        Messages::MessageHook hook;
        // The values cover characters outside ASCII, a note that fills its 250 places, and a Greek
        // letter that the archive's code page cannot hold.
        const std::pair<const char*, QString> values[] = {
            {"txtCliente", QStringLiteral("Citt\u00e0 & Figli \u20ac")},
            {"txtProvNasc", QStringLiteral("RM")},
            {"txtNote", QString(250, u'n')},
            {"txtIban", QStringLiteral("IT60X0542811101000000123456")},
            {"txtOccupazione", QStringLiteral("\u03b1BC")}, // not in the code page: stored as "?"
        };
        for (const auto& [name, value] : values)
            edit(name)->setText(value);
        click("cmdSalva");
        // Clears the window between saving and showing, so that the values checked below can only
        // have come from the file.
        click("cmdNuovo");
        click("cmdPrimo");
        QCOMPARE(edit("txtCliente")->text(), QStringLiteral("Citt\u00e0 & Figli \u20ac"));
        QCOMPARE(edit("txtProvNasc")->text(), QStringLiteral("RM"));
        QCOMPARE(edit("txtNote")->text(), QString(250, u'n'));
        QCOMPARE(edit("txtIban")->text(), QStringLiteral("IT60X0542811101000000123456"));
        QCOMPARE(edit("txtOccupazione")->text(), QStringLiteral("?BC"));
        // The box was never ticked, so the flag must come back as "No" after its trip through the
        // file.
        QVERIFY(!w->Ricontatta());
        // One message for the whole round trip: neither New nor First asks about changes, since
        // the card had just been saved.
        QCOMPARE(hook.texts(), QStringList{SavedNew});
    }
};

// Makes the main function with a QApplication and runs the private slots as tests. A class with
// Q_OBJECT in a .cpp file also needs its moc output included below it.
QTEST_MAIN(TestCard)
#include "test_card.moc"
