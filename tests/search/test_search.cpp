/*
 * Drives the client search through its windows and its lower-level calls: the filter window, the
 * re-contact list, the quick search and its index, and the fixed-width lines they show. Before
 * each test, init makes a scratch folder and a card window; tests write Clienti.rbc there with
 * hand-built cards, open a window on it, send keys and clicks, then read the list, the card window
 * or the messages caught by a hook. List windows have the card window as parent and must be gone
 * before cleanup destroys it, and the folder goes last. Card positions count from 1 and include
 * erased slots, while list rows count from 0 in sorted order.
 */
#include "app/WindowSet.h"
#include "archive/Archivio.h"
#include "card/TfrmClienti.h"
#include "platform/Messages.h"
#include "platform/PrintDialogs.h"
#include "search/IndiceRapido.h"
#include "search/ListLine.h"
#include "search/Ricerca.h"
#include "search/TfrmRicercaRapida.h"
#include "search/TfrmRicontatta.h"
#include "search/TfrmTrovaClienti.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// The slots the lists read or filter on, by name.
using enum Field;

// The i with grave accent is the single byte 0xEC in the cards' code page. As UTF-8 it would take
// two bytes, and the flag would no longer fit its two-byte slot.
const QByteArray Si("S\xEC", 2);

// A card with a name and a re-contact flag; `more` sets further slots.
QByteArray card(const QString& name, const QByteArray& flag = "No",
                const QList<std::pair<Field, QString>>& more = {}) {
    // The flag goes in through slot as raw bytes, so a test can store exactly the bytes it wants;
    // names and the further fields go in as text.
    HandRecord r;
    r.text(Cliente, name).slot(Ricontatta, flag);
    for (const auto& [field, text] : more)
        r.text(field, text);
    return r.bytes;
}

// Card slots with their texts, for a table of cases.
using Slots = QList<std::pair<Field, QString>>;

// The name column of a list line, without its padding.
QString nameOf(const QString& line) {
    // The name column is 26 characters wide, so a longer name comes back cut to that length.
    return line.left(26).trimmed();
}
QStringList namesOf(const QStringList& lines) {
    QStringList out;
    for (const QString& l : lines)
        out << nameOf(l);
    return out;
}

// Compared whole with the message shown, so the odd order of line breaks counts as much as the
// words.
const QString AccessFailure =
    QStringLiteral("Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\r"
                   "Accertarsi di possedere i privilegi di scrittura nella cartella di "
                   "installazione del programma.");
const QString EmptyList =
    QStringLiteral("Ricerca non applicabile: la lista non contiene nessuna voce.");

} // namespace

class TestSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchFolder> folder;
    // Parent of the list windows and the place where a chosen card is loaded. Declared after
    // folder, so it is also destroyed before it.
    std::unique_ptr<TfrmClienti> frmClienti;

    // The archive is the cards one after another with no header, so a card's place in the list
    // given here is its position. Calling this again replaces the whole file, which some tests do
    // while a window or an index is already in use.
    void writeArchive(const QList<QByteArray>& cards) {
        QByteArray file;
        for (const QByteArray& c : cards)
            file += c;
        folder->write(QStringLiteral("Clienti.rbc"), file);
    }

    // Shows the window and waits until it is active, because the focus checks read
    // QApplication::focusWidget, which is null without an active window. A window that does not
    // become active gives a warning here and leaves the failing to the checks that follow. The
    // pointer returned must be dropped before frmClienti is, or the parent would delete the window
    // first.
    template <typename W> std::unique_ptr<W> open() {
        auto w = std::make_unique<W>(frmClienti.get());
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("window not active");
        return w;
    }

    // The re-contact window, or the search window with the cards `filters`
    // find (every card with none).
    std::unique_ptr<ClientListWindow> openListed(bool ricontatta,
                                                 const QStringList& filters = {}) {
        // The re-contact window fills its list on opening, so there is nothing to search and the
        // filters are not used.
        if (ricontatta)
            return open<TfrmRicontatta>();
        auto w = open<TfrmTrovaClienti>();
        search(w.get(), filters);
        return w;
    }

    // Fills the filters ("field=text") and presses Cerca with the mouse.
    static void search(QWidget* w, const QStringList& filters = {}) {
        for (const QString& filter : filters) {
            // The split is at the first "=", so the text of a filter may itself contain that sign,
            // and spaces at either end are kept.
            const QString name = filter.section(u'=', 0, 0);
            const QString text = filter.section(u'=', 1);
            auto* edit = control<QLineEdit>(w, name);
            edit->setFocus();
            // ASCII text is typed key by key, as a user would. One character from 128 up is enough
            // to put the whole text in with setText, because keyClicks works from plain key
            // characters.
            bool ascii = true;
            for (QChar c : text)
                ascii = ascii && c.unicode() < 128;
            if (ascii)
                QTest::keyClicks(edit, text);
            else
                edit->setText(text);
        }
        // A real mouse press matters here: the wait label appears on mouse down, and a search
        // started from the keyboard does not show it.
        QTest::mouseClick(control<QPushButton>(w, QStringLiteral("btnCerca")), Qt::LeftButton);
    }

    static QListView* list(QWidget* w) {
        return control<QListView>(w, QStringLiteral("lstRecords"));
    }
    static int selected(QWidget* w) {
        // -1 stands for no selection, which keeps it apart from row 0.
        const QModelIndexList rows = list(w)->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    static void trova(QWidget* w, const QString& text) {
        // The field is cleared and typed again even when the text is the same. Tests that repeat a
        // text therefore rely on the window comparing texts to decide whether to go on from the
        // current line. An empty text types nothing and just presses the button.
        auto* edit = control<QLineEdit>(w, QStringLiteral("txtTrova"));
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::mouseClick(control<QPushButton>(w, QStringLiteral("btnTrova")), Qt::LeftButton);
    }
    static void doubleClick(QWidget* w, int row) { DoubleClickLine(list(w), row); }

private slots:
    // Runs before each test function and before each row of a table, so no archive or loaded card
    // carries over. The folder comes first, so that it is in place when the card window is built.
    void init() {
        folder = std::make_unique<ScratchFolder>();
        frmClienti = std::make_unique<TfrmClienti>();
    }
    void cleanup() {
        // Opposite order to init: the window goes while its folder still exists.
        frmClienti.reset();
        folder.reset();
    }

    // The quick search: every word, in any order, in any of its fields,
    // case, accents and apostrophes folded; a word of digits in a phone
    // written in groups.
    void rapidaFindsWhatPeopleType_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("the name") << "d'angelo niccolo" << true;
        QTest::newRow("in the other order") << "niccolo d'angelo" << true;
        QTest::newRow("capitals with accents") << "NICCOL\u00d2" << true;
        QTest::newRow("without the apostrophe") << "dangelo" << true;
        QTest::newRow("typographic apostrophe") << "d\u2019angelo" << true;
        QTest::newRow("a word of the name and the comune") << "angelo forli" << true;
        QTest::newRow("the comune's accent typed") << "FORL\u00cc" << true;
        QTest::newRow("part of the e-mail") << "nicco@esempio" << true;
        // The phone is stored as "333 1234567". These seven digits run across the blank, so they
        // match only when the blanks are left out: 3331234567.
        QTest::newRow("phone digits without its blanks") << "3331234" << true;
        QTest::newRow("phone as stored") << "333 123" << true;
        QTest::newRow("the tax code in small letters") << "dngncc80" << true;
        QTest::newRow("the VAT number") << "5956036" << true;
        QTest::newRow("a word of the notes") << "GIARDINO" << true;
        QTest::newRow("a word that is nowhere") << "niccolo rossi" << false;
        // The card does hold "Geometra" as its occupation, so this row shows that the field is
        // left out, not that the word is missing.
        QTest::newRow("a field not searched (occupation)") << "geometra" << false;
        // Unlike the filter window, where a filter of blanks lists every card, the quick search
        // finds nothing for them.
        QTest::newRow("blanks only") << "   " << false;
    }
    void rapidaFindsWhatPeopleType() {
        QFETCH(QString, typed);
        QFETCH(bool, found);
        // The record is matched directly, without an archive. The one card serves all rows, so
        // each row differs in the typed text alone.
        const TScheda s = AsCard<TScheda>(HandRecord()
                                              .text(Cliente, "D'Angelo Niccol\u00f2")
                                              .text(ComuneRes, "Forl\u00ec")
                                              .text(TelCel, "333 1234567")
                                              .text(Email, "Nicco@Esempio.it")
                                              .text(CodFisc, "DNGNCC80A01D704X")
                                              .text(PartitaIva, "00159560366")
                                              .text(Occupazione, "Geometra")
                                              .text(Note, "Ha un giardino")
                                              .bytes);
        QCOMPARE(Ricerca::Rapida(typed).Matches(s), found);
    }

    // Ctrl+K opens the quick search; typing lists the cards at once, Enter
    // loads the one chosen (asking first about unsaved edits) and closes;
    // Esc closes and loads nothing.
    void ricercaRapidaWindow() {
        // D'Angelo is the second card here, which is what the position checks below expect after
        // loading; the order of the list plays no part in it.
        writeArchive({card("Rossi Mario"), card("D'Angelo Niccol\u00f2"), card("Santoro Gianluca"),
                      card("Bianchi Anna")});
        TfrmClienti* card = frmClienti.get();
        WireSearch(card);
        card->show();
        QApplication::setActiveWindow(card);
        QVERIFY(QTest::qWaitForWindowActive(card));
        QAction* action = card->Command(QStringLiteral("actRicercaRapida"));
        QVERIFY(action);
        QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
        QCOMPARE(action->text().remove(u'&'), QStringLiteral("Ricerca rapida"));

        Messages::MessageHook hook;
        // A single answer is queued, for the question that loading a card over the edit made below
        // must ask.
        hook.replies << Messages::Answer::No; // the unsaved edit is let go
        card->SetFieldText(Campo::Note, QStringLiteral("una modifica"));
        // Triggering the command blocks in the window's own event loop until it closes. The steps
        // are therefore queued first and run inside that loop; queued after the trigger they would
        // come too late.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(w);
            QCOMPARE(w->objectName(), QStringLiteral("frmRicercaRapida"));
            QCOMPARE(w->windowTitle(), QStringLiteral(" Ricerca rapida"));
            QVERIFY(QTest::qWaitForWindowActive(w));
            auto* txt = control<QLineEdit>(w, QStringLiteral("txtRapida"));
            auto* lst = control<QListView>(w, QStringLiteral("lstRapida"));
            QCOMPARE(w->focusWidget(), txt);
            QTest::keyClicks(txt, QStringLiteral("gianluca santoro"));
            QCOMPARE(lst->model()->rowCount(), 1);
            txt->setText(QStringLiteral("NICCOL\u00d2 dangelo"));
            QCOMPARE(lst->model()->rowCount(), 1);
            txt->setText(QStringLiteral("a"));
            // Each of the four names contains an "a", so one letter brings back the whole archive
            // after two searches that had narrowed it to one card.
            QCOMPARE(lst->model()->rowCount(), 4);
            w->grab().save(QStringLiteral("/tmp/i24-rapida.png"));
            // The typographic apostrophe folds away, leaving one line. Return is pressed in the
            // text field itself, with no line picked by hand.
            txt->setText(QStringLiteral("d\u2019angelo"));
            QTest::keyClick(txt, Qt::Key_Return);
        });
        action->trigger();
        // The trigger has returned, so the window is closed and the card is already loaded.
        QCOMPARE(card->FieldText(Campo::Cliente), QStringLiteral("D'Angelo Niccol\u00f2"));
        QCOMPARE(card->Posizione(), QStringLiteral("2"));
        QCOMPARE(hook.shown.size(), 1); // the question about the edit
        QVERIFY(!QApplication::activeModalWidget());

        // Esc closes, loading nothing.
        QTimer::singleShot(0, [&] {
            auto* w = QApplication::activeModalWidget();
            QVERIFY(w);
            auto* txt = control<QLineEdit>(w, QStringLiteral("txtRapida"));
            QTest::keyClicks(txt, QStringLiteral("bianchi"));
            QTest::keyClick(txt, Qt::Key_Escape);
        });
        action->trigger();
        // "bianchi" had listed the fourth card, so a position still at 2 shows that Escape did not
        // load it.
        QCOMPARE(card->Posizione(), QStringLiteral("2"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The quick search's index lists exactly what a scan of the archive with
    // the same words lists, in the same order (lines equal but for case in
    // archive order), keystroke after keystroke, also after another copy of
    // the program added, changed and erased cards or cut the file short
    // meanwhile; a keystroke that narrows the one before lists the same as
    // one typed afresh.
    void rapidaIndexListsAsTheScan() {
        // The surnames hold a pair that differs in case alone, one that begins another ("Ross",
        // "Rossi"), an apostrophe and an accent. Together with the names that differ in case, they
        // give many lines whose order depends on the tie rule.
        const QStringList surnames{QStringLiteral("Rossi"), QStringLiteral("ROSSI"),
                                   QStringLiteral("D'Angelo"), QStringLiteral("Ross"),
                                   QStringLiteral("Santoro"), QStringLiteral("Niccolò")};
        const QStringList names{QStringLiteral("Mario"), QStringLiteral("mario"),
                                QStringLiteral("Luca"), QStringLiteral("Anna")};
        const int count = 5000; // several reading runs, on several threads
        QList<QByteArray> cards;
        for (int i = 0; i < count; ++i) {
            // Slots 5, 102, 199 and so on, counted from 0, are zero bytes throughout. They take up
            // a position but must not be listed or counted.
            if (i % 97 == 5) {
                cards << QByteArray(SchedaSize, '\0'); // an erased slot
                continue;
            }
            // Dividing by 7 makes the given name change at another pace than the surname, so each
            // surname meets each given name. Phones rise by 13 from 1000000, and two cards in
            // three carry a note.
            cards << card(surnames[i % surnames.size()] + u' ' + names[(i / 7) % names.size()],
                          "No",
                          {{TelCel, QStringLiteral("333 %1").arg(1000000 + i * 13)},
                           {Note, i % 3 ? QStringLiteral("cliente %1").arg(i % 11) : QString()}});
        }
        writeArchive(cards);
        // The reference result: it opens the archive afresh on each call and tests every card, so
        // it keeps nothing from one call to the next.
        auto scan = [](const QString& typed) {
            const Ricerca::Rapida rapida(typed);
            TArchivio archivio;
            archivio.Open(ArchivePath());
            Ricerca::Elenco lines;
            Ricerca::Elenca(
                archivio, [&](const TScheda& s) { return rapida.Matches(s); }, Campo::Note,
                lines);
            return lines;
        };
        // The position goes in front of the text, so two equal lines in the wrong order are
        // noticed although their texts are the same.
        auto listed = [](const Ricerca::Elenco& lines) {
            QStringList out;
            for (qsizetype i = 0; i < lines.size(); ++i)
                out << QString::number(lines.position(i)) + u' ' +
                           ListLine::Decode(lines.line(i));
            return out;
        };
        // One index serves the whole test. Each later change to the file must reach it through
        // Refresh, not by building it again.
        Ricerca::IndiceRapido index(ArchivePath());
        // The order matters: the first words narrow step by step, then "ros" widens again and
        // "dangelo" starts afresh. "3331000" finds phones from 1000000 to 1000999, that is i from
        // 0 to 76, since 76 * 13 = 988. "zappa" finds nothing until the second copy writes such
        // cards.
        const QStringList typed{
            QStringLiteral("r"),          QStringLiteral("ro"),
            QStringLiteral("ross"),       QStringLiteral("ross mar"),
            QStringLiteral("ross mario"), QStringLiteral("mario ross"),
            QStringLiteral("ros"),        QStringLiteral("dangelo"),
            QStringLiteral("NICCOLÒ lu"), QStringLiteral("3331000"),
            QStringLiteral("zappa"),      QStringLiteral("cliente 1"),
            QStringLiteral("cliente 10"), QStringLiteral("   "),
        };
        auto everyKeystroke = [&](const char* when) {
            for (const QString& t : typed) {
                // Refresh comes before each Find, as on a keystroke, so a change in the file is
                // taken in before the words are looked up.
                QVERIFY(index.Refresh());
                const Ricerca::Elenco found = index.Find(Ricerca::Rapida(t));
                QVERIFY2(listed(found) == listed(scan(t)), qPrintable(QLatin1String(when) + QStringLiteral(": ") + t));
            }
        };
        everyKeystroke("as written");
        // The zeroed slots are those with i = 5 + 97k below 5000: (5000 + 91) / 97 = 52 in whole
        // division, which leaves 4948 cards.
        QCOMPARE(index.Cards(), count - (count + 91) / 97);

        // Another copy: a card added, one renamed in place, one erased.
        {
            // The inner block destroys this second archive object before the index is asked again,
            // so its changes come from a copy that has finished.
            TArchivio other;
            other.Open(ArchivePath());
            other.Append(AsCard<TScheda>(card(QStringLiteral("Zappa Mario"))));
            TScheda renamed = AsCard<TScheda>(card(QStringLiteral("Zappa Luca")));
            // Neither 40 nor 43 falls on one of the slots left empty at the start, so one live
            // card changes its name and another disappears while the file keeps its length.
            other.Seek(40);
            other.Write(renamed);
            TScheda erased;
            other.Erase(43, erased);
        }
        everyKeystroke("after another copy's saves");
        // The file cut short (a copy of it put back).
        QVERIFY(QFile::resize(ArchivePath(), qint64(3000) * SchedaSize));
        // 3000 cards are left. The appended "Zappa Mario" was at the end and is gone, while the
        // card renamed "Zappa Luca" lies before the cut, so "zappa" must still find one.
        everyKeystroke("after the file was cut short");
        // An archive put in its place whole.
        writeArchive({card(QStringLiteral("Rossi Mario")), card(QStringLiteral("Zappa Anna"))});
        // The new file has two cards, and one is a "Zappa" again. Anything the index kept from the
        // longer archive would show up as extra lines.
        everyKeystroke("after another archive was put in place");
        QCOMPARE(index.Cards(), 2);
    }

    // The quick search window sees the cards another copy of the program
    // saves while it is open.
    void ricercaRapidaSeesCardsSavedMeanwhile() {
        writeArchive({card(QStringLiteral("Rossi Mario")), card(QStringLiteral("Bianchi Anna"))});
        // On the stack, so it is destroyed at the end of the test, before cleanup removes its
        // parent.
        TfrmRicercaRapida w(frmClienti.get());
        w.show();
        QApplication::processEvents();
        auto* txt = control<QLineEdit>(&w, QStringLiteral("txtRapida"));
        auto* lst = control<QListView>(&w, QStringLiteral("lstRapida"));
        QTest::keyClicks(txt, QStringLiteral("ross"));
        QCOMPARE(lst->model()->rowCount(), 1);
        {
            TArchivio other;
            other.Open(ArchivePath());
            other.Append(AsCard<TScheda>(card(QStringLiteral("Rossetti Ugo"))));
        }
        // The text is now "rosse", which narrows "ross". Rossetti was not among the cards found
        // for "ross", because it was saved after that search, so filtering the earlier result
        // alone would miss it. Rossi no longer matches, so the count stays at one but for another
        // card.
        QTest::keyClicks(txt, QStringLiteral("e"));
        QCOMPARE(lst->model()->rowCount(), 1);
        QCOMPARE(nameOf(lst->model()->index(0, 0).data().toString()),
                 QStringLiteral("Rossetti Ugo"));
        QCOMPARE(control<QLabel>(&w, QStringLiteral("lblTrovate"))->text(),
                 QStringLiteral("1 scheda trovata."));
    }

    void listLineHasFixedColumns() {
        HandRecord r;
        r.slot(Cliente, "Abbondanzieri Massimiliano Junior") // 33 characters: cut to 26
            .slot(Recapito, "  Casa  ")                      // stored blanks do not count
            .slot(Occupazione, "Commerciante")
            .slot(Prodotti, "Assicurazione vita e casa, polizza auto")
            .slot(Questioni, "Richiamare a marzo")
            .slot(Note, "Cliente storico \x80");
        TScheda s = AsCard<TScheda>(r.bytes);
        // The fixed part adds up to 26 + 7 + 15 + 2 + 25 + 8 + 30 + 2 = 115 characters, captions
        // and gaps included. The products are cut at 30, after "pol".
        const QString fixed = QStringLiteral("Abbondanzieri Massimiliano") + "  Tel. " +
                              "Casa           " + "  " + "Commerciante             " + "  Prod. " +
                              "Assicurazione vita e casa, pol" + "  ";
        QCOMPARE(fixed.size(), ListLine::FixedWidth);
        // The last column is the field the caller asks for and is not cut to a width. The byte
        // 0x80 in the note comes out as the euro sign.
        QCOMPARE(ListLine::Text(s, Campo::Note), fixed + QStringLiteral("Cliente storico \u20ac"));
        QCOMPARE(ListLine::Text(s, Campo::Questioni), fixed + QStringLiteral("Richiamare a marzo"));

        // An empty card still has every fixed column; a long last column is whole.
        const QByteArray longNote(250, 'n');
        HandRecord e;
        e.slot(Note, longNote);
        s = AsCard<TScheda>(e.bytes);
        const QString line = ListLine::Text(s, Campo::Note);
        QCOMPARE(line.size(), 115 + 250);
        QCOMPARE(line.mid(26, 7), QStringLiteral("  Tel. "));
        // The products caption starts after 26 + 7 + 15 + 2 + 25 = 75 characters, so the empty
        // columns before it have kept their full width.
        QCOMPARE(line.mid(75, 8), QStringLiteral("  Prod. "));
    }

    // A screen reader hears a line as its content: each value after its
    // caption, the empty columns and the padding left out.
    void listLineIsSpokenAsContent_data() {
        QTest::addColumn<Slots>("fields");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("name only") << Slots{} << "Rossi Mario";
        QTest::newRow("phone") << Slots{{Recapito, "06 1234567"}}
                               << "Rossi Mario, telefono 06 1234567";
        QTest::newRow("all columns")
            << Slots{{Recapito, "06 1234567"}, {Occupazione, "Medico"},
                     {Prodotti, "Polizza vita"}, {Note, "Richiamare"}}
            << "Rossi Mario, telefono 06 1234567, Medico, prodotti Polizza vita, note Richiamare";
        // Phone and occupation are empty and leave no stray comma or caption behind.
        QTest::newRow("gaps") << Slots{{Prodotti, "Polizza vita"}}
                              << "Rossi Mario, prodotti Polizza vita";
    }
    void listLineIsSpokenAsContent() {
        QFETCH(Slots, fields);
        QFETCH(QString, spoken);
        writeArchive({card(QStringLiteral("Rossi Mario"), "No", fields)});
        auto w = open<TfrmTrovaClienti>();
        search(w.get());
        QListView* view = list(w.get());
        QCOMPARE(view->model()->rowCount(), 1);
        // What the list's line says on the accessibility bus.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
        QVERIFY(iface);
        // The children of the list's accessible object are its lines; the archive has one card, so
        // the first child is that line.
        QAccessibleInterface* line = iface->child(0);
        QVERIFY(line);
        QCOMPARE(line->text(QAccessible::Name), spoken);
        // A heading or any line shorter than the fixed columns stands as it is.
        QCOMPARE(ListLine::Spoken(u"  Elenco  ", QStringLiteral("note")), QStringLiteral("Elenco"));
    }

    void listIsSortedWithLettersFolded() {
        // "Alfa" stands before "alfa" in the archive, and "ALFA BETA" between them. Names are
        // padded with blanks, so after the common "ALFA " the shorter ones go on with a blank,
        // which sorts before the "B".
        writeArchive({card("zeta"), card("\u20ac Euro"), card("_sotto"), card("Alfa"),
                      card("ALFA BETA"), card("\u00c8lia"), card("alfa"), card("Zeta uno"),
                      card("beta")});
        auto w = open<TfrmTrovaClienti>();
        search(w.get());
        // A-Z folded before comparing: "_" (0x5F) sorts after the letters,
        // "È" after everything ASCII and "€" (stored as 0x80, U+20AC) after
        // "È", a prefix before what it begins; "Alfa" and "alfa" keep the
        // order of the archive.
        QCOMPARE(namesOf(w->Lines()),
                 (QStringList{"Alfa", "alfa", "ALFA BETA", "beta", "zeta", "Zeta uno", "_sotto",
                              "\u00c8lia", "\u20ac Euro"}));
    }

    // Lines told apart only far into them, lines that begin others (also
    // where they end on a multiple of eight bytes), lines equal but for case
    // and the code page's upper half: the list order is the character codes
    // with a-z taken as A-Z, compared here on the lines as the test builds
    // them, and lines equal in it keep the order of the archive.
    void listOrderDeepInTheLines_data() {
        QTest::addColumn<QList<QStringList>>(
            "cards"); // name, recapito, occupazione, prodotti, note

        const QStringList same{"Rossi Mario", "Casa", "Medico", "Polizza vita"};
        // Columns 0 to 3 replace a value of the common card, while 4 adds the note. A card with
        // four entries therefore has no note, and the test must check the length before reading a
        // fifth.
        auto with = [&same](int column, const QString& text) {
            QStringList c = same;
            if (column < 4)
                c[column] = text;
            else
                c << text;
            return c;
        };
        // The differences lie in the third column, at character 50 and beyond. "medic" comes
        // first, because the blank that pads it sorts before the last letter of "Medica" and
        // "Medico".
        QTest::newRow("only the occupation differs") << QList<QStringList>{
            with(2, "Medica"), with(2, "Medico"), with(2, "medic"), with(2, "Medico di base")};
        QTest::newRow("only the products differ")
            << QList<QStringList>{with(3, "Polizza vita B"), with(3, "Polizza vita a"),
                                  with(3, "Polizza vita"), with(3, "POLIZZA VITA A")};
        QList<QStringList> notes;
        // 115 + 13 = 128 bytes: a line ending where a group of eight does.
        for (const QString& n :
             QStringList{"abcdefghijklm", "abcdefghijklmn", "abcdefghijkl", "", "ABCDEFGHIJKLM",
                         "abcdefghijklm", QString(240, u'x') + "b", QString(240, u'x') + "a",
                         QString(240, u'X') + "A"})
            notes << with(4, n);
        // The three notes of 241 characters agree, once folded, for 115 + 240 = 355 characters and
        // part at the last one. The empty note gives a line that begins all the others.
        QTest::newRow("only the notes differ, prefixes and case") << notes;
        // The order goes by character code, not by stored byte. The euro sign is byte 0x80, which
        // would put it before the accented letters, but as U+20AC it sorts after all of these.
        QTest::newRow("upper half of the code page") << QList<QStringList>{
            with(4, "\u20ac"), with(4, "\u00ff"), with(4, "\u0160"), with(4, "\u0178"),
            with(4, "\u00e0"), with(4, "\u0081"), with(4, "\u00a0"), with(4, "_"),
            with(4, "z"),      with(4, "Z")};
        // Many lines from few letters, all sharing long beginnings: enough to
        // sort in several rounds, deep into the lines.
        QList<QStringList> many;
        // A fixed seed gives the same cards on each run, so a failure can be repeated.
        quint32 seed = 12345;
        auto next = [&seed](int n) {
            // The shift takes the upper bits, because the low bits of such a generator repeat
            // after a few steps. The result lies between 0 and n - 1.
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        const QString letters = QStringLiteral("aAb ");
        for (int i = 0; i < 400; ++i) {
            // The values are drawn in a braced list, which C++ evaluates from left to right, so
            // the sequence of draws is fixed. Few choices for each column make many cards agree in
            // all of the first four.
            QStringList c{next(3) ? "Bianchi Anna" : "BIANCHI ANNA", next(2) ? "Casa" : "casa",
                          "Impiegata", next(4) ? "Mutuo" : "Mutuo casa"};
            // Up to 79 times "a" and then up to 11 letters from a set of four: the notes share
            // long beginnings and part in mixed case and blanks, some of them trailing blanks that
            // the line drops.
            QString note = next(2) ? QString(next(80), u'a') : QString();
            for (int k = next(12); k > 0; --k)
                note += letters[next(4)];
            c << note;
            many << c;
        }
        QTest::newRow("many lines with long common beginnings") << many;
    }
    void listOrderDeepInTheLines() {
        QFETCH(QList<QStringList>, cards);
        // The line of each card, built here column by column (blanks are the
        // characters of code 32 or less).
        auto trim = [](QString text) {
            while (!text.isEmpty() && text.front().unicode() <= 32)
                text.remove(0, 1);
            while (!text.isEmpty() && text.back().unicode() <= 32)
                text.chop(1);
            return text;
        };
        // Trimming comes before cutting, so leading blanks do not use up the width, and padding
        // comes last.
        auto column = [&trim](const QString& text, int width) {
            return trim(text).left(width).leftJustified(width, u' ');
        };
        QStringList lines;
        QList<QByteArray> records;
        // Each card three times over: a handful of lines is sorted whole, more
        // of them in rounds, and both ways must give the same order.
        QList<QStringList> all;
        // The copies also give each line at least two equals in different places, so the small
        // tables test the tie order as well.
        for (int copy = 0; copy < (cards.size() < 100 ? 3 : 1); ++copy)
            all << cards;
        for (const QStringList& c : all) {
            HandRecord r;
            r.text(Cliente, c[0]).text(Recapito, c[1]).text(Occupazione, c[2]).text(Prodotti, c[3]);
            if (c.size() > 4)
                r.text(Note, c[4]);
            records << r.bytes;
            // Put together here and not with ListLine::Text, so an error in the program's own line
            // building cannot hide in the expected list. Lines and records are added in step.
            lines << column(c[0], 26) + "  Tel. " + column(c[1], 15) + "  " + column(c[2], 25) +
                         "  Prod. " + column(c[3], 30) + "  " + (c.size() > 4 ? trim(c[4]) : "");
        }
        // Folds a to z alone. QString::toUpper would also change accented letters and so expect
        // another order for the upper half of the code page.
        auto folded = [](const QString& line) {
            QString out = line;
            for (QChar& ch : out)
                if (ch >= u'a' && ch <= u'z')
                    ch = QChar(ch.unicode() - 32);
            return out;
        };
        QStringList expected = lines;
        // The sort must be stable, since equal lines are expected in archive order. Both folded
        // strings are temporaries that last until the end of the comparison, so the view onto the
        // first stays valid.
        std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            return QStringView(folded(a)).compare(folded(b)) < 0;
        });
        writeArchive(records);
        auto w = open<TfrmTrovaClienti>();
        search(w.get());
        QCOMPARE(w->Lines(), expected);
    }

    // Filters are "field=text" pairs.
    void filtersMatchAsTyped_data() {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QStringList>("found");
        // Listed in the order of the sorted window, which differs from the order in which the test
        // writes the cards.
        const QStringList all{"Bianchi Luca", "DE ROSSI ANNA", "Mario Rossi", "PER\u00d9 SRL",
                              "Rossi Mario"};
        QTest::newRow("no filter") << QStringList{} << all;
        QTest::newRow("blanks only") << QStringList{"txtCliente=   "} << all;
        QTest::newRow("rossi") << QStringList{"txtCliente=rossi"}
                               << QStringList{"DE ROSSI ANNA", "Mario Rossi", "Rossi Mario"};
        QTest::newRow("capitals fold")
            << QStringList{"txtCliente=ROSSI M"} << QStringList{"Rossi Mario"};
        QTest::newRow("words in order")
            << QStringList{"txtCliente=mario rossi"} << QStringList{"Mario Rossi"};
        // The blank typed at the end has to be matched. "Mario Rossi" ends with the word, so it
        // has no blank after it and drops out.
        QTest::newRow("trailing blank")
            << QStringList{"txtCliente=rossi "} << QStringList{"DE ROSSI ANNA", "Rossi Mario"};
        // No name has two blanks before "Rossi", so keeping them as typed finds nothing.
        QTest::newRow("leading blanks kept") << QStringList{"txtCliente=  rossi"} << QStringList{};
        QTest::newRow("accented capital not folded")
            << QStringList{"txtCliente=per\u00f9"} << QStringList{};
        QTest::newRow("accented capital as typed")
            << QStringList{"txtCliente=PER\u00d9"} << QStringList{"PER\u00d9 SRL"};
        // Both filters must hold: "DE ROSSI ANNA" matches the name but lives in Milano.
        QTest::newRow("two filters") << QStringList{"txtCliente=rossi", "txtComuneRes=roma"}
                                     << QStringList{"Mario Rossi", "Rossi Mario"};
        QTest::newRow("two filters, one fails")
            << QStringList{"txtCliente=luca", "txtComuneRes=milano"} << QStringList{};
        QTest::newRow("euro sign")
            << QStringList{"txtNote=100 \u20ac"} << QStringList{"PER\u00d9 SRL"};
        // A Greek letter has no place in the code page. If it were turned into "?" on the way, it
        // would wrongly find Bianchi Luca, whose note is "costo ?".
        QTest::newRow("outside the code page") << QStringList{"txtNote=\u03b1"} << QStringList{};
        QTest::newRow("beyond the first plane")
            << QStringList{"txtNote=\U0001F600"} << QStringList{};
    }
    void filtersMatchAsTyped() {
        QFETCH(QStringList, filters);
        QFETCH(QStringList, found);
        writeArchive(
            {card("Rossi Mario", "No", {{ComuneRes, "Roma"}}),
             card("DE ROSSI ANNA", "No", {{ComuneRes, "Milano"}}),
             card("Mario Rossi", "No", {{ComuneRes, "ROMA"}}),
             card("PER\u00d9 SRL", "No", {{ComuneRes, "Napoli"}, {Note, "costo 100 \u20ac"}}),
             card("Bianchi Luca", "No", {{ComuneRes, "Roma"}, {Note, "costo ?"}})});
        auto w = open<TfrmTrovaClienti>();
        search(w.get(), filters);
        QCOMPARE(namesOf(w->Lines()), found);
    }

    // Each filter is matched against its own field of the card and no other.
    void eachFilterReadsItsField_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("field");
        QTest::newRow("Cliente") << "txtCliente" << int(Cliente);
        QTest::newRow("ComuneRes") << "txtComuneRes" << int(ComuneRes);
        QTest::newRow("PartitaIva") << "txtPartitaIva" << int(PartitaIva);
        QTest::newRow("CodFisc") << "txtCodFisc" << int(CodFisc);
        QTest::newRow("Documento") << "txtDocumento" << int(Documento);
        QTest::newRow("Occupazione") << "txtOccupazione" << int(Occupazione);
        QTest::newRow("Prodotti") << "txtProdotti" << int(Prodotti);
        QTest::newRow("Zona") << "txtZona" << int(Zona);
        QTest::newRow("Questioni") << "txtQuestioni" << int(Questioni);
        QTest::newRow("Note") << "txtNote" << int(Note);
    }
    void eachFilterReadsItsField() {
        QFETCH(QString, filter);
        QFETCH(int, field);
        // Card "n<field>" holds the word in that field's slot only.
        const Field fields[] = {Cliente,  ComuneRes, PartitaIva, CodFisc, Documento, Occupazione,
                                Prodotti, Zona,      Questioni,  Note,    Recapito};
        QList<QByteArray> cards;
        for (Field f : fields) {
            HandRecord r;
            // The other cards need a name as well, because a card without one counts as erased and
            // is not listed. The name carries the field's number, so the card that was found tells
            // which field was read.
            if (f != Cliente)
                r.slot(Cliente, "n" + QByteArray::number(int(f)));
            // "n0" is written out because Cliente has the value 0; the last check builds the same
            // name from the number. The card for Recapito has no filter of its own and must stay
            // out of every result.
            r.slot(f, f == Cliente ? "n0 QZ7" : "QZ7");
            cards << r.bytes;
        }
        writeArchive(cards);
        auto w = open<TfrmTrovaClienti>();
        // The word is typed in small letters and stored in capitals, so each field is also checked
        // for folding.
        search(w.get(), {filter + "=qz7"});
        QCOMPARE(w->Lines().size(), 1);
        // The first word alone is compared, since the Cliente card has the searched word after it.
        QCOMPARE(nameOf(w->Lines().first()).section(u' ', 0, 0), "n" + QString::number(field));
    }

    void countLabelAndPanels() {
        // Before a search the label says "elenco" and afterwards "riepilogo", so the wording as
        // well as the number tells the two states apart.
        auto w = open<TfrmTrovaClienti>();
        auto* lblTrovate = control<QLabel>(w.get(), QStringLiteral("lblTrovate"));
        QCOMPARE(lblTrovate->text(), QStringLiteral("Il presente elenco contiene 0 schede."));
        QVERIFY(control<QWidget>(w.get(), QStringLiteral("panAvvio"))->isVisible());
        QVERIFY(!control<QWidget>(w.get(), QStringLiteral("panContainer"))->isVisible());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtCliente"));

        // No archive yet: it is created empty and nothing is listed.
        QVERIFY(!folder->exists(QStringLiteral("Clienti.rbc")));
        // The click opens the archive, and opening creates the file when it is missing. An empty
        // result still switches to the list panel and moves the focus to the find field.
        search(w.get());
        QVERIFY(folder->exists(QStringLiteral("Clienti.rbc")));
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")).size(), 0);
        QCOMPARE(lblTrovate->text(), QStringLiteral("Il presente riepilogo contiene 0 schede."));
        QVERIFY(!control<QWidget>(w.get(), QStringLiteral("panAvvio"))->isVisible());
        QVERIFY(control<QWidget>(w.get(), QStringLiteral("panContainer"))->isVisible());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtTrova"));

        writeArchive({card("Verdi Anna"), card("Neri Carlo")});
        // A second window with its own state: the archive has been written meanwhile, and a count
        // of one takes the singular.
        auto again = open<TfrmTrovaClienti>();
        search(again.get(), {"txtCliente=verdi"});
        QCOMPARE(control<QLabel>(again.get(), QStringLiteral("lblTrovate"))->text(),
                 QStringLiteral("Il presente riepilogo contiene 1 scheda."));
    }

    // A folder stands where the file should be. It cannot be opened as a file whatever rights the
    // user has, so the test also works when run as the superuser.
    void accessFailureKeepsTheFilterPanel() {
        // An archive that cannot be opened for reading and writing.
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("Clienti.rbc")));
        Messages::MessageHook hook;
        auto w = open<TfrmTrovaClienti>();
        search(w.get(), {"txtCliente=rossi"});
        QCOMPARE(hook.texts(), QStringList{AccessFailure});
        QCOMPARE(hook.lastKind(), Messages::Kind::Plain);
        QVERIFY(control<QWidget>(w.get(), QStringLiteral("panAvvio"))->isVisible());
        QVERIFY(!control<QWidget>(w.get(), QStringLiteral("panContainer"))->isVisible());
        // The wait label, shown when Cerca went down, stays; Cerca works again.
        QVERIFY(control<QLabel>(w.get(), QStringLiteral("lblAttendere"))->isVisible());
        QTest::mouseClick(control<QPushButton>(w.get(), QStringLiteral("btnCerca")),
                          Qt::LeftButton);
        // The second press gives the message again, which shows that the failure did not leave the
        // button dead.
        QCOMPARE(hook.shown.size(), 2);

        // The re-contact list says nothing and lists nothing.
        hook.clear();
        auto r = open<TfrmRicontatta>();
        QVERIFY(r->Lines().isEmpty());
        QVERIFY(hook.shown.isEmpty());
    }

    void waitLabelOnlyOnMouseDown() {
        writeArchive({card("Verdi Anna")});
        auto w = open<TfrmTrovaClienti>();
        auto* lblAttendere = control<QLabel>(w.get(), QStringLiteral("lblAttendere"));
        auto* btnCerca = control<QPushButton>(w.get(), QStringLiteral("btnCerca"));
        QVERIFY(!lblAttendere->isVisible());
        // Press and release are sent apart, because the label has to be checked between the two,
        // before the release starts the search.
        QTest::mousePress(btnCerca, Qt::LeftButton);
        QVERIFY(lblAttendere->isVisible());
        QTest::mouseRelease(btnCerca, Qt::LeftButton);

        // From the keyboard the search runs without it.
        auto k = open<TfrmTrovaClienti>();
        auto* cerca = control<QPushButton>(k.get(), QStringLiteral("btnCerca"));
        cerca->setFocus();
        // Space presses the focused button without a mouse event, so the search runs by a path
        // that does not show the label.
        QTest::keyClick(cerca, Qt::Key_Space);
        QCOMPARE(k->Lines().size(), 1);
        QVERIFY(!control<QLabel>(k.get(), QStringLiteral("lblAttendere"))->isVisibleTo(k.get()));
    }

    void enterChainAndHighlights() {
        auto w = open<TfrmTrovaClienti>();
        // The first name is repeated at the end because Return in the last field goes back to it.
        // Eleven names make ten steps.
        const QStringList chain{"txtCliente",   "txtComuneRes",   "txtPartitaIva", "txtCodFisc",
                                "txtDocumento", "txtOccupazione", "txtProdotti",   "txtZona",
                                "txtQuestioni", "txtNote",        "txtCliente"};
        for (int i = 0; i + 1 < chain.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QCOMPARE(focus->objectName(), chain[i]);
            // The highlight has the field's name with another prefix: "txtCliente" without its
            // first three letters becomes "effCliente".
            const QString eff = QStringLiteral("eff") + chain[i].mid(3);
            QVERIFY(control<QWidget>(w.get(), eff)->isVisible());
            QTest::keyClick(focus, Qt::Key_Return);
            QVERIFY(!control<QWidget>(w.get(), eff)->isVisible() || chain[i + 1] == chain[i]);
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), chain.last());

        // Enter in the find field moves to Trova, and Enter there presses it.
        writeArchive({card("Verdi Anna")});
        search(w.get());
        auto* txtTrova = control<QLineEdit>(w.get(), QStringLiteral("txtTrova"));
        QTest::keyClicks(txtTrova, QStringLiteral("verdi"));
        QTest::keyClick(txtTrova, Qt::Key_Return);
        // The first Return just moves the focus; no search has been made yet.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnTrova"));
        // Clearing the selection first ensures that row 0 is selected by the Return below and by
        // nothing before it.
        list(w.get())->clearSelection();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(selected(w.get()), 0);
    }

    void tabOrders() {
        // Walks Qt's focus chain from a given control, passing over widgets without a name or that
        // Tab does not stop at. Visibility is not looked at, so the controls of a panel that is
        // still hidden can be read too. The chain is a ring and the loop ends when n names are
        // found, so n must not exceed the number of controls that qualify.
        auto chainOf = [](QWidget* w, const QString& from, int n) {
            QStringList out;
            QWidget* at = control<QWidget>(w, from);
            while (out.size() < n) {
                if (!at->objectName().isEmpty() && (at->focusPolicy() & Qt::TabFocus) &&
                    !out.contains(at->objectName()))
                    out << at->objectName();
                at = at->nextInFocusChain();
            }
            return out;
        };
        auto w = open<TfrmTrovaClienti>();
        QCOMPARE(chainOf(w.get(), QStringLiteral("txtCliente"), 12),
                 (QStringList{"txtCliente", "txtComuneRes", "txtPartitaIva", "txtCodFisc",
                              "txtDocumento", "txtOccupazione", "txtProdotti", "txtZona",
                              "txtQuestioni", "txtNote", "btnAnnulla", "btnCerca"}));
        QCOMPARE(chainOf(w.get(), QStringLiteral("txtTrova"), 5),
                 (QStringList{"txtTrova", "btnTrova", "lstRecords", "btnChiudi", "btnStampa"}));
        // The re-contact list follows its screen as the search window does:
        // Trova beside its field, before the list.
        auto r = open<TfrmRicontatta>();
        QCOMPARE(chainOf(r.get(), QStringLiteral("txtTrova"), 5),
                 (QStringList{"txtTrova", "btnTrova", "lstRecords", "btnChiudi", "btnStampa"}));
    }

    // Sorted lines: ALFA UNO, BETA DUE, DELTA, GAMMA UNO.
    void trovaStepsWrapsAndRestarts() {
        writeArchive({card("Gamma uno"), card("Beta due"), card("Alfa uno"), card("Delta")});
        Messages::MessageHook hook;
        auto w = open<TfrmTrovaClienti>();
        search(w.get());
        QCOMPARE(namesOf(w->Lines()), (QStringList{"Alfa uno", "Beta due", "Delta", "Gamma uno"}));
        // A search leaves no line selected, which is where the first find starts from.
        QCOMPARE(selected(w.get()), -1);

        trova(w.get(), QStringLiteral("UNO"));
        QCOMPARE(selected(w.get()), 0); // a new text tests the first line too
        trova(w.get(), QStringLiteral("uno"));
        QCOMPARE(selected(w.get()), 3);
        trova(w.get(), QStringLiteral("uno"));
        QCOMPARE(selected(w.get()), 0); // from the last line back to the first
        trova(w.get(), QStringLiteral("due"));
        QCOMPARE(selected(w.get()), 1);
        trova(w.get(), QStringLiteral("due"));
        QCOMPARE(selected(w.get()), 1); // the only match stays selected
        trova(w.get(), QStringLiteral("zzz"));
        QCOMPARE(selected(w.get()), 1); // nothing found: the selection stays
        trova(w.get(), QString());
        QCOMPARE(selected(w.get()), 1); // an empty text finds nothing

        // A line chosen by hand: the same text goes on from there.
        trova(w.get(), QStringLiteral("uno"));
        QCOMPARE(selected(w.get()), 0);
        // Clicks the middle of row 2, "Delta", which does not match. The next find starts below it
        // and reaches row 3, although the last match was row 0.
        QTest::mouseClick(list(w.get())->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list(w.get())->visualRect(list(w.get())->model()->index(2, 0)).center());
        QCOMPARE(selected(w.get()), 2);
        trova(w.get(), QStringLiteral("uno"));
        QCOMPARE(selected(w.get()), 3);

        // With no line selected, the first one is, even when nothing matches.
        list(w.get())->clearSelection();
        trova(w.get(), QStringLiteral("nessuno"));
        QCOMPARE(selected(w.get()), 0);
        // None of the finds above, failed ones included, may show a message; that is kept for an
        // empty list.
        QVERIFY(hook.shown.isEmpty());
    }

    void trovaOnAnEmptyList_data() {
        QTest::addColumn<bool>("ricontatta");
        QTest::newRow("search") << false;
        QTest::newRow("re-contact") << true;
    }
    void trovaOnAnEmptyList() {
        QFETCH(bool, ricontatta);
        // The flag is "No", so the re-contact list is empty, and the filter "rossi" empties the
        // other. The name looked for is in the archive, which shows that the find works on the
        // list.
        writeArchive({card("Verdi Anna", "No")});
        Messages::MessageHook hook;
        std::unique_ptr<ClientListWindow> w = openListed(ricontatta, {"txtCliente=rossi"});
        trova(w.get(), QStringLiteral("verdi"));
        QCOMPARE(hook.texts(), QStringList{EmptyList});
        QCOMPARE(hook.lastKind(), Messages::Kind::Plain);
    }

    // Cards 1 and 3 give the same line (their names differ after the 26th
    // character); a double-click on that line leaves card 3 in the card window.
    void doubleClickLoadsTheLastEqualCard_data() {
        QTest::addColumn<bool>("ricontatta");
        QTest::newRow("search") << false;
        QTest::newRow("re-contact") << true;
    }
    void doubleClickLoadsTheLastEqualCard() {
        QFETCH(bool, ricontatta);
        // The stem has 25 characters and the "o" makes 26, so both names fill the column exactly
        // and "Primo" and "Secondo" fall outside it. The towns differ but are not part of a line,
        // so they can tell which card was loaded.
        const QString stem = QStringLiteral("Abbondanzieri Massimilian");
        writeArchive(
            {card(stem + "o Primo", Si, {{ComuneRes, "Roma"}, {Questioni, "Chiamare"}}),
             card("Altri", Si),
             card(stem + "o Secondo", Si, {{ComuneRes, "Milano"}, {Questioni, "Chiamare"}}),
             card("Ultimo", Si)});
        const std::unique_ptr<ClientListWindow> w = openListed(ricontatta);
        QCOMPARE(w->Lines().size(), 4);
        // Equal lines take the two first rows, since the other names sort after them.
        QCOMPARE(w->Lines().at(0), w->Lines().at(1));
        doubleClick(w.get(), 1);
        QVERIFY(!w->isVisible());
        QCOMPARE(frmClienti->FieldText(Campo::Cliente), stem + "o Secondo");
        QCOMPARE(frmClienti->FieldText(Campo::ComuneRes), QStringLiteral("Milano"));
        QCOMPARE(frmClienti->Posizione(), QStringLiteral("3"));
    }

    // An erased card (all its bytes zero, or a record left without a name
    // whatever else it holds) is never listed, by any filter or flag, and
    // never loaded.
    void erasedSlotsAreNeverListed_data() {
        QTest::addColumn<bool>("ricontatta");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("search, no filter") << false << QStringList{} << QStringList{"Alfa", "Beta"};
        QTest::newRow("search, a filter the nameless record matches")
            << false << QStringList{"txtNote=resto"} << QStringList{"Beta"};
        QTest::newRow("re-contact") << true << QStringList{} << QStringList{"Alfa", "Beta"};
    }
    void erasedSlotsAreNeverListed() {
        QFETCH(bool, ricontatta);
        QFETCH(QStringList, filters);
        QFETCH(QStringList, names);
        // Four slots, two of which count as erased: one all zero, and one with blanks for a name
        // but a flag and a note that would otherwise match. They still take up positions, so
        // "Alfa" is card 4.
        writeArchive({card("Beta", Si, {{Note, "resto"}}), QByteArray(3372, '\0'),
                      card("  ", Si, {{Note, "resto"}, {Occupazione, "x"}}),
                      card("Alfa", Si)});
        std::unique_ptr<ClientListWindow> w = openListed(ricontatta, filters);
        QCOMPARE(namesOf(w->Lines()), names);
        // Loading the last line goes to its own card, past the erased ones.
        doubleClick(w.get(), int(names.size()) - 1);
        QCOMPARE(frmClienti->FieldText(Campo::Cliente), names.last());
        QCOMPARE(frmClienti->Posizione(), names.last() == QLatin1String("Beta") ? QStringLiteral("1")
                                                                                : QStringLiteral("4"));
    }

    // A card typed into the card window is not replaced from a list without
    // a question: Sì saves it first, No lets it go, Annulla keeps it and the
    // list stays open.
    void choosingALineAsksAboutAnEditedCard_data() {
        QTest::addColumn<bool>("ricontatta");
        QTest::addColumn<int>("reply");
        for (const bool r : {false, true})
            for (const auto& [name, answer] :
                 {std::pair{"Si", Messages::Answer::Yes}, std::pair{"No", Messages::Answer::No},
                  std::pair{"Annulla", Messages::Answer::Cancel}})
                QTest::addRow("%s %s", r ? "re-contact" : "search", name) << r << int(answer);
    }
    void choosingALineAsksAboutAnEditedCard() {
        QFETCH(bool, ricontatta);
        QFETCH(int, reply);
        const auto answer = Messages::Answer(reply);
        writeArchive({card("Verdi Anna", Si), card("Bianchi Carlo", Si)});
        Messages::MessageHook hook;
        // Typing a name by hand makes a new card with unsaved changes and no position yet.
        auto* name = control<QLineEdit>(frmClienti.get(), QStringLiteral("txtCliente"));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Rossi Mario"));
        const std::unique_ptr<ClientListWindow> w = openListed(ricontatta);
        // Queued after the list is open, so the answer is there for the question that the
        // double-click raises.
        hook.replies = {answer};
        doubleClick(w.get(), 0); // the list is sorted: Bianchi first
        QStringList expected{QStringLiteral(
            "La scheda corrente contiene modifiche non salvate. Salvarle prima di continuare?")};
        if (answer == Messages::Answer::Yes)
            expected << QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio.");
        QCOMPARE(hook.texts(), expected);
        const int cards = int(folder->read(QStringLiteral("Clienti.rbc")).size() / 3372);
        // Each card takes 3372 bytes, so the file size gives their number. Saving adds the typed
        // card as a third; the other two answers leave the file as it was.
        QCOMPARE(cards, answer == Messages::Answer::Yes ? 3 : 2);
        if (answer == Messages::Answer::Cancel) {
            QVERIFY(w->isVisible());
            QCOMPARE(frmClienti->FieldText(Campo::Cliente), QStringLiteral("Rossi Mario"));
            // The typed card is still unsaved, so it has no position to show.
            QCOMPARE(frmClienti->Posizione(), QString());
        } else {
            QVERIFY(!w->isVisible());
            QCOMPARE(frmClienti->FieldText(Campo::Cliente), QStringLiteral("Bianchi Carlo"));
            // Row 0 of the sorted list is the second card of the archive. The card saved after the
            // answer "Sì" goes to the end and does not move it.
            QCOMPARE(frmClienti->Posizione(), QStringLiteral("2"));
        }
    }

    void doubleClickWithoutSelectionLoadsNothing() {
        writeArchive({card("Verdi Anna", Si)});
        auto w = open<TfrmRicontatta>();
        QCOMPARE(w->Lines().size(), 1);
        QCOMPARE(selected(w.get()), -1);
        doubleClick(w.get(), -1); // below the last line
        // The window closes although nothing is loaded. This differs from Return with no line
        // chosen, which leaves it open.
        QVERIFY(!w->isVisible());
        QCOMPARE(frmClienti->Posizione(), QString());
        QCOMPARE(frmClienti->FieldText(Campo::Cliente), QString());
    }

    // Return or Enter on the chosen line loads it as a double-click does; with
    // no line chosen they do nothing and the window stays.
    void enterLoadsTheChosenLine_data() {
        QTest::addColumn<bool>("ricontatta");
        QTest::addColumn<int>("key");
        QTest::newRow("search, Return") << false << int(Qt::Key_Return);
        QTest::newRow("search, keypad Enter") << false << int(Qt::Key_Enter);
        QTest::newRow("re-contact, Return") << true << int(Qt::Key_Return);
        QTest::newRow("re-contact, keypad Enter") << true << int(Qt::Key_Enter);
    }
    void enterLoadsTheChosenLine() {
        QFETCH(bool, ricontatta);
        QFETCH(int, key);
        // The keypad's Enter reaches a program with the keypad modifier set, so the test sends it
        // in the same form.
        const Qt::KeyboardModifiers keypad =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        writeArchive({card("Verdi Anna", Si, {{ComuneRes, "Roma"}}),
                      card("Bianchi Carlo", Si, {{ComuneRes, "Milano"}})});
        const std::unique_ptr<ClientListWindow> w = openListed(ricontatta);
        QListView* l = list(w.get());
        l->setFocus();
        // Clears the current line as well as the selection. clearSelection would leave a current
        // line behind.
        l->selectionModel()->clear();
        QTest::keyClick(l, Qt::Key(key), keypad);
        QVERIFY(w->isVisible());
        QCOMPARE(frmClienti->Posizione(), QString());

        // The list reads by name: Down from Bianchi's line chooses Verdi's,
        // the first card of the archive.
        l->setCurrentIndex(l->model()->index(0, 0));
        // Moves by the keyboard, so the line is both selected and current, as it is for someone
        // who works without a mouse.
        QTest::keyClick(l, Qt::Key_Down);
        QCOMPARE(selected(w.get()), 1);
        QTest::keyClick(l, Qt::Key(key), keypad);
        QVERIFY(!w->isVisible());
        QCOMPARE(frmClienti->FieldText(Campo::Cliente), QStringLiteral("Verdi Anna"));
        QCOMPARE(frmClienti->FieldText(Campo::ComuneRes), QStringLiteral("Roma"));
        QCOMPARE(frmClienti->Posizione(), QStringLiteral("1"));
    }

    // Escape, from any control, and the close box close the window as Chiudi
    // does: nothing is loaded and the list is emptied.
    void escapeAndCloseBoxClose_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("way");
        // Three windows by four ways give twelve rows, named after both.
        for (const char* window : {"search filters", "search results", "re-contact"})
            for (const char* way : {"Escape in the find field", "Escape in the list",
                                    "Escape on a button", "close box"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(window, way)))
                    << window << way;
    }
    void escapeAndCloseBoxClose() {
        QFETCH(QString, window);
        QFETCH(QString, way);
        writeArchive({card("Verdi Anna", Si)});
        std::unique_ptr<ClientListWindow> w;
        if (window == QLatin1String("re-contact")) {
            w = open<TfrmRicontatta>();
        } else {
            w = open<TfrmTrovaClienti>();
            if (window == QLatin1String("search results"))
                search(w.get());
        }
        // While the filters are showing, the find field, the list and Stampa are not in use yet.
        // Controls of the filter panel take their places: the first filter, the notes filter and
        // Cerca.
        const bool filters = window == QLatin1String("search filters");
        // Stays null for the close box, which is not a control that can take a key.
        QWidget* target = nullptr;
        if (way == QLatin1String("Escape in the find field"))
            target = control<QLineEdit>(w.get(), filters ? QStringLiteral("txtCliente")
                                                         : QStringLiteral("txtTrova"));
        else if (way == QLatin1String("Escape in the list"))
            target = filters ? static_cast<QWidget*>(control<QLineEdit>(w.get(), "txtNote"))
                             : list(w.get());
        else if (way == QLatin1String("Escape on a button"))
            target = control<QPushButton>(w.get(), filters ? QStringLiteral("btnCerca")
                                                           : QStringLiteral("btnStampa"));
        if (target) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        } else {
            QVERIFY(w->close());
        }
        QVERIFY(!w->isVisible());
        // The line count is read on the closed window, so closing has to empty the list and not
        // just hide it.
        QCOMPARE(w->LineCount(), 0);
        QCOMPARE(frmClienti->Posizione(), QString());
    }

    void recontactListsExactlyTheFlagged_data() {
        QTest::addColumn<QByteArray>("flag");
        QTest::addColumn<bool>("listed");
        QTest::newRow("S\u00ec") << Si << true;
        // Four bytes, of which the slot can hold two. The test below stores the middle pair, so
        // the record ends up with the same flag as in the row above.
        QTest::newRow("S\u00ec between blanks") << QByteArray(" S\xEC\t", 4) << true;
        QTest::newRow("No") << QByteArray("No") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("blanks") << QByteArray("  ") << false;
        // The match is on the exact bytes: a plain "i", or a small "s" in the next row, is no
        // flag.
        QTest::newRow("Si without accent") << QByteArray("Si") << false;
        QTest::newRow("lower-case s\u00ec") << QByteArray("s\xEC", 2) << false;
        QTest::newRow("garbage") << QByteArray("\xFF\x01", 2) << false;
    }
    void recontactListsExactlyTheFlagged() {
        QFETCH(QByteArray, flag);
        QFETCH(bool, listed);
        HandRecord r;
        r.slot(Cliente, "Verdi Anna").slot(Questioni, "Preventivo da rifare").slot(Note, "nota");
        // The flag slot holds two bytes: of a longer value, what lies between
        // its first and last byte is stored.
        r.slot(Ricontatta, flag.size() > 2 ? flag.mid(1, 2) : flag);
        // One neighbour is flagged and one is not, so the list is neither empty nor complete
        // whatever the row under test does.
        writeArchive({r.bytes, card("Neri Carlo", "No"), card("Bassi Ugo", Si)});
        auto w = open<TfrmRicontatta>();
        QStringList expected{"Bassi Ugo"};
        if (listed)
            expected << "Verdi Anna";
        QCOMPARE(namesOf(w->Lines()), expected);
        // The re-contact lines end with the questions field. The note "nota" is on the card too
        // and must not appear there.
        if (listed)
            QVERIFY(w->Lines().last().endsWith(QStringLiteral("  Preventivo da rifare")));
    }

    // Stampa prints the list's lines under the window's title, after the
    // print dialog; an empty list prints too.
    void stampaPrintsTheList_data() {
        QTest::addColumn<bool>("ricontatta");
        QTest::addColumn<bool>("print");
        QTest::newRow("search, printed") << false << true;
        QTest::newRow("search, cancelled") << false << false;
        QTest::newRow("re-contact, printed") << true << true;
    }
    void stampaPrintsTheList() {
        QFETCH(bool, ricontatta);
        QFETCH(bool, print);
        writeArchive({card("Verdi Anna", "No")});
        PrintDialogs::PrintHook hook;
        hook.answers = {print};
        std::unique_ptr<ClientListWindow> w = openListed(ricontatta);
        // The card is not flagged, so the re-contact row prints an empty list.
        QCOMPARE(w->LineCount(), ricontatta ? 0 : 1);
        QTest::mouseClick(control<QPushButton>(w.get(), QStringLiteral("btnStampa")),
                          Qt::LeftButton);
        QCOMPARE(hook.printDialogs, 1);
        // QFileInfo gives size 0 for a missing file, so a cancelled print passes without a file
        // being made.
        QCOMPARE(QFileInfo(hook.printFile).size() > 0, print);
        QVERIFY(w->isVisible());
    }

    // The archive cut short by another program while the list is filled: the
    // list holds the cards still in the file, none of those past its new end,
    // and the list is no failure.
    void listOfAnArchiveCutShort() {
        QList<QByteArray> cards;
        for (int n = 1; n <= 60; ++n)
            cards << card(QStringLiteral("Cliente %1").arg(n, 2, 10, QChar(u'0')));
        writeArchive(cards);
        TArchivio archivio;
        archivio.Open(ArchivePath());
        int seen = 0;
        Ricerca::Elenco lines;
        const bool ok = Ricerca::Elenca(
            archivio,
            [&](const TScheda&) {
                // The cut comes while the fifth card is being tested, when the reading has begun
                // and the archive's first length may already have been noted. 20 cards and 9 bytes
                // remain, and that fragment of a 21st must not be listed.
                if (++seen == 5)
                    QFile::resize(ArchivePath(), 20 * Record::Size + 9);
                return true;
            },
            Campo::Note, lines);
        // A file that turns out shorter than expected still counts as a complete listing.
        QVERIFY(ok);
        QCOMPARE(int(lines.size()), 20);
        for (int i = 0; i < 20; ++i) {
            // The names are numbered with two digits, so their sort order and their archive order
            // are the same, and row i must hold card i + 1.
            QCOMPARE(lines.position(i), i + 1);
            QCOMPARE(nameOf(ListLine::Decode(lines.line(i))),
                     QStringLiteral("Cliente %1").arg(i + 1, 2, 10, QChar(u'0')));
        }
    }

    void recontactOnAMissingArchive() {
        Messages::MessageHook hook;
        auto w = open<TfrmRicontatta>();
        // Opening the window is enough to create the empty archive; there is no button to press
        // here.
        QVERIFY(folder->exists(QStringLiteral("Clienti.rbc")));
        QVERIFY(w->Lines().isEmpty());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtTrova"));
        QVERIFY(hook.shown.isEmpty());
    }

    void longLinesScrollSideways() {
        // The line has 115 + 250 = 365 characters, far wider than the window.
        writeArchive({card("Verdi Anna", Si, {{Questioni, QString(250, u'q')}})});
        auto w = open<TfrmRicontatta>();
        QListView* l = list(w.get());
        QVERIFY(!l->wordWrap());
        QVERIFY(l->font().fixedPitch());
        const QFontMetrics metrics(l->font());
        // The narrowest and one of the widest letters take the same room in the font actually in
        // use, whatever its name or flags say. The columns line up only if this holds.
        QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'M'));
        const QRect item = l->visualRect(l->model()->index(0, 0));
        QVERIFY(item.width() >= 1400);
        QVERIFY(item.width() >= metrics.horizontalAdvance(w->Lines().first()));
        QVERIFY(l->horizontalScrollBar()->maximum() > 0);
    }

    // Each opening from the card window is a fresh modal window owned by it,
    // gone once it closes.
    void cardWindowOpensFreshListWindows_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("Trova") << "cmdTrova"
                               << "frmTrovaClienti";
        QTest::newRow("Ricontatta") << "cmdRicontatta"
                                    << "frmRicontatta";
    }
    void cardWindowOpensFreshListWindows() {
        QFETCH(QString, button);
        QFETCH(QString, window);
        writeArchive({card("Verdi Anna", Si)});
        WireSearch(frmClienti.get());
        frmClienti->show();
        QStringList seen;
        // Two rounds, because a window kept from the first would go unnoticed in a single one.
        for (int opening = 0; opening < 2; ++opening) {
            // Queued before the click, which does not return until the modal window closes. The
            // lambda uses locals by reference, and they are still alive because it runs inside
            // that click.
            QTimer::singleShot(0, this, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                QVERIFY(modal);
                seen << modal->objectName();
                QCOMPARE(modal->parentWidget(), frmClienti.get());
                auto* txtTrova = control<QLineEdit>(modal, QStringLiteral("txtTrova"));
                seen << txtTrova->text();
                // Leaves a text behind in the window about to close. If the second opening reused
                // it, the find field would not be empty there.
                txtTrova->setText(QStringLiteral("typed"));
                QTest::mouseClick(control<QPushButton>(modal, QStringLiteral("btnChiudi")),
                                  Qt::LeftButton);
            });
            QTest::mouseClick(control<QToolButton>(frmClienti.get(), button), Qt::LeftButton);
            // Checked directly after the click has returned, so the window must already be deleted
            // and not just hidden.
            QVERIFY(!frmClienti->findChild<ClientListWindow*>());
        }
        QCOMPARE(seen, (QStringList{window, QString(), window, QString()}));
    }

    void windowSetCreatesBothAtTheirPlaces() {
        WindowSet set;
        QStringList names;
        // The set may hold null entries, which are skipped, so the places compared below are those
        // among the windows that exist.
        for (QWidget* w : set.Windows())
            if (w)
                names << w->objectName();
        const qsizetype card = names.indexOf(QStringLiteral("frmClienti"));
        const qsizetype ricontatta = names.indexOf(QStringLiteral("frmRicontatta"));
        const qsizetype trova = names.indexOf(QStringLiteral("frmTrovaClienti"));
        // A missing window gives -1 from indexOf, and each of the three then makes the condition
        // fail. The two list windows must stand side by side, while other windows may lie between
        // the card window and them.
        QVERIFY(card >= 0 && card < ricontatta && ricontatta + 1 == trova);
    }
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
