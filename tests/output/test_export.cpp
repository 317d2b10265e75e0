/*
 * Drives the client export window, TfrmExpClienti, through its real widgets and compares what it
 * writes to Clienti.xls, byte by byte where it can, with a page built independently here. The
 * usual path is a hand-made Clienti.rbc in a ScratchFolder, a window that loads it into a grid, a
 * click on cmdEsporta with scripted answers, then a look at the file and at the messages recorded
 * by the hook. expectedHead, expectedRow and ExpectedTail rebuild the page, and sheetCells turns a
 * record into its cells through the SheetColumns table. The folder has to exist before the window,
 * which is given no path.
 */
#include "archive/Archivio.h"
#include "output/ExpClientiModel.h"
#include "output/TfrmExpClienti.h"
#include "platform/Messages.h"
#include "support/SheetReader.h"
#include "support/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QXmlStreamReader>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Compared character for character with what the window shows, so spacing and line breaks count.
// The two questions break lines with \r\n, while ExportFailed below uses \n\r; the difference is
// part of the expected text and has to stay.
const QString AskExport = QStringLiteral(
    "L'esportazione dei dati in Excel pu\u00f2 richiedere diversi minuti a seconda del numero "
    "di schede presenti in archivio.\r\n\r\nSi vuole esportare i dati adesso?");
// Asked only after the file has been written: a failed export shows ExportFailed in its place.
const QString AskOpen = QStringLiteral(
    "Le schede in archivio sono state esportate con successo.\r\n\r\nSi vuole aprire il file "
    "di Excel?");
const QString ExportFailed =
    QStringLiteral("Attenzione: il sistema non permette di esportare i dati.\n\r\n\r"
                   "Accertarsi che il file di Excel non sia gi\u00e0 aperto.");

// The record's fields by name.
using enum Field;

// The spreadsheet's columns: the card field (or the two joined by a blank)
// each one holds, in the order of the file.
struct SheetColumn {
    // The field whose stored text comes first in the cell.
    Field field;
    // Set for two columns only, place of birth and place of residence, where the province follows
    // the place; empty for the rest.
    std::optional<Field> after;
};
// An index here is the position of a cell in a file row. The grid has the card number in front, so
// its column is one higher: Occupazione is entry 18 here and column 19 in the grid.
const SheetColumn SheetColumns[25] = {
    {Cliente, {}},     {DataNasc, {}},     {ComuneNasc, ProvNasc},
    {Recapito, {}},    {IndirizzoRes, {}}, {ComuneRes, ProvRes},
    {Estremi, {}},     {TelCasa, {}},      {TelUff, {}},
    {TelCel, {}},      {Fax, {}},          {Email, {}},
    {CodFisc, {}},     {PartitaIva, {}},   {Carta, {}},
    {ScadeCarta, {}},  {Iban, {}},         {Documento, {}},
    {Occupazione, {}}, {Civile, {}},       {Titoli, {}},
    {Prodotti, {}},    {Zona, {}},         {Questioni, {}},
    {Note, {}},
};

// The file before its data rows, as the page format describes it.
QByteArray expectedHead() {
    // Built as bytes, not as a QString, because the page is declared windows-1252: an accented
    // letter is a single byte, such as \xe0 in the heading for the payment terms. No line breaks
    // are added between the pieces, as the file has none.
    QByteArray s;
    s += "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
         "xmlns=\"http://www.w3.org/TR/REC-html40\">";
    s += "<head>";
    s += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">";
    s += "<!--[if gte mso 9]><xml>";
    s += "<x:ExcelWorkbook><x:ExcelWorksheets><x:ExcelWorksheet>";
    s += "<x:Name>Riepilogo Clienti</x:Name>";
    s += "<x:WorksheetOptions><x:Selected/><x:Panes><x:Pane>";
    s += "<x:Number>1</x:Number><x:ActiveRow>3</x:ActiveRow>";
    s += "</x:Pane></x:Panes>";
    s += "<x:ProtectContents>False</x:ProtectContents>";
    s += "<x:ProtectObjects>False</x:ProtectObjects>";
    s += "<x:ProtectScenarios>False</x:ProtectScenarios>";
    s += "</x:WorksheetOptions></x:ExcelWorksheet></x:ExcelWorksheets></x:ExcelWorkbook>";
    s += "</xml><![endif]-->";
    s += "</head><body><table x:str>";
    // Widths and titles of the file only. The grid has its own, checked in gridShowsTheCards, and
    // they differ: the date of birth is 200 wide here and 120 there, and the place of birth has a
    // shorter title here. The two tables can't be merged.
    const std::pair<int, const char*> headers[25] = {
        {250, "Cognome e nome Cliente"},
        {200, "Data di nascita"},
        {250, "Comune di nascita"},
        {250, "Recapito preferenziale"},
        {300, "Indirizzo di residenza"},
        {250, "Comune di residenza"},
        {250, "Modalit\xe0 di pagamento"},
        {250, "Tel. casa"},
        {250, "Tel. ufficio"},
        {250, "Tel. cellulare"},
        {250, "Fax"},
        {250, "E-mail"},
        {250, "Codice fiscale"},
        {250, "Partita IVA"},
        {300, "Carta di credito n."},
        {150, "Scadenza"},
        {300, "IBAN"},
        {280, "Estremi documento"},
        {250, "Occupazione"},
        {250, "Stato civile"},
        {280, "Titoli e qualifiche"},
        {300, "Prodotti e servizi di interesse"},
        {250, "Zona di appartenenza"},
        {300, "Questioni in sospeso"},
        {300, "Note"},
    };
    s += "<tr>";
    // The heading cells carry bold style and a width but not the text format of DataCell, so they
    // are put together here and not through expectedRow.
    for (const auto& [width, text] : headers)
        s += "<td style=\"text-align: left; font-weight: bold;\" width=" +
             QByteArray::number(width) + ">" + text + "</td>";
    s += "</tr>";
    return s;
}

// A data cell's opening: left-aligned, and of text format for Excel (the
// style) and for LibreOffice (sdnum: Italian, format "@").
const QByteArray DataCell =
    "<td style=\"text-align: left; mso-number-format:\\@;\" sdnum=\"1040;0;@\">";

// Puts the cells in exactly as given. Markup characters and runs of blanks are not turned into
// references here, so a test whose cards hold them has to pass text already escaped, as
// markupFoundAnywhereInACell does.
QByteArray expectedRow(const QList<QByteArray>& cells) {
    QByteArray s = "<tr>";
    for (const QByteArray& c : cells)
        s += DataCell + c + "</td>";
    return s + "</tr>";
}

// Follows the last data row directly, with no line break before or after it.
const QByteArray ExpectedTail = "</table></body></html>";

// The cells a hand-built record gives in the file: each field as stored,
// joined fields trimmed.
QList<QByteArray> sheetCells(const QByteArray& record) {
    // Gives 25 cells in file order, not escaped. Pavia and PV become "Pavia PV"; a province alone,
    // " TO", becomes "TO"; with both empty the joining blank is trimmed away and the cell is
    // empty.
    QList<QByteArray> cells;
    for (const SheetColumn& c : SheetColumns) {
        QByteArray text = Record::Stored(record, c.field);
        // Only joined fields are trimmed here; a single field keeps its outer blanks. The result
        // equals the file's cell only for records whose single fields have none, so
        // manyCardsKeepEveryCellInPlace does its own trimming.
        if (c.after)
            text = (text + ' ' + Record::Stored(record, *c.after)).trimmed();
        cells << text;
    }
    return cells;
}

// The window has to own a QLabel with this object name, since the result of the search is used
// directly.
QString textOf(QWidget* w, const char* name) {
    return w->findChild<QLabel*>(QLatin1String(name))->text();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once for each row that partner adds. No state is kept in the class: each test makes its own
// folder, hook and window, so tests can be added, removed or run alone. The helpers above the
// slots are not private slots and are therefore not run as tests.
class TestExport : public QObject {
    Q_OBJECT

    void click(QWidget* w, const char* name) {
        // Sends a real left click to the button, so the window's own handlers run before the call
        // returns, questions included; these are answered by the hook, which must already be in
        // place.
        QTest::mouseClick(control<QToolButton>(w, QLatin1String(name)), Qt::LeftButton);
    }
    // Delivers a mouse move straight to the widget, without moving the real pointer, and returns
    // once it has been handled. The default point lies just inside the top left corner.
    static void moveOver(QWidget* target, QPoint at = QPoint(3, 3)) {
        QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    static QTableView* grid(QWidget* w) { return control<QTableView>(w, "grdRecords"); }
    // Reads the model and not the painted grid, so rows scrolled out of view can be checked too.
    // Columns count from 0, which is the card number. A cell without a value gives an empty
    // string.
    static QString cell(QWidget* w, int row, int column) {
        QAbstractItemModel* m = grid(w)->model();
        return m->data(m->index(row, column)).toString();
    }
    // The file written by exporting an archive of `archive`, after `look`
    // has looked at the window showing it.
    QByteArray exportOf(const QByteArray& archive,
                        const std::function<void(TfrmExpClienti&)>& look = {}) {
        // Declared in this order so that they go in the reverse one: the window first, then the
        // hook, then the folder the window works in. The file's bytes are read before any of that
        // happens.
        ScratchFolder folder;
        folder.write("Clienti.rbc", archive);
        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        // Runs between loading and exporting, so whatever it types into the grid ends up in the
        // returned file. An empty function counts as false and is skipped.
        if (look)
            look(w);
        exportWith(w, {true, false}, hook);
        return folder.read("Clienti.xls");
    }
    // Exports with the given answers to the two questions.
    void exportWith(TfrmExpClienti& w, QList<bool> answers, Messages::MessageHook& hook) {
        // Answers are used in the order of the questions: first whether to export, then whether to
        // open the file. They have to be set before the click, because the questions come up while
        // it is being handled.
        hook.answers = answers;
        click(&w, "cmdEsporta");
    }
    static QStringList folderEntries(const ScratchFolder& folder) {
        // Lists folders as well as files, sorted by name, so that a temporary file left behind by
        // an export shows up as an extra entry.
        return QDir(folder.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void fileByteForByte() {
        ScratchFolder folder;
        // Card 1: every field a different value, so that a field in the wrong
        // column shows; the fields that are never exported hold values too.
        HandRecord first;
        // Sesso, CapRes, File01 and Desc01 have no entry in SheetColumns. They are filled so that
        // a value of theirs turning up in the file would break the comparison.
        const Field fields[] = {
            Cliente,   DataNasc, ComuneNasc, ProvNasc,   Sesso,  Recapito,  IndirizzoRes, ProvRes,
            ComuneRes, CapRes,   Estremi,    TelCasa,    TelUff, TelCel,    Fax,          Email,
            CodFisc,   Carta,    ScadeCarta, PartitaIva, Iban,   Documento, Occupazione,  Civile,
            Titoli,    Prodotti, Zona,       Questioni,  Note,   File01,    Desc01};
        for (Field f : fields) {
            const int offset = Record::Of(f).offset; // a value of its own in every slot
            // The value is "v" and the field's offset, so a wrong cell tells which field it came
            // from. The provinces get the remainder by 97, at most two digits, as long as a
            // province code.
            first.slot(f, f == ProvNasc || f == ProvRes ? QByteArray::number(offset % 97)
                          : f == Sesso                  ? QByteArray("F")
                                                        : "v" + QByteArray::number(offset));
        }
        // Another field without a column in the sheet, here with an accented byte.
        first.slot(Ricontatta, "S\xec");
        // Card 2: a name with accents, and a few fields only.
        HandRecord second;
        // The accents are written as single windows-1252 bytes and must reach the file unchanged;
        // so must \x80, the euro sign, in the note below.
        second.slot(Cliente, "Nicol\xf2 Perr\xe8").slot(ComuneRes, "Forl\xec").slot(ProvRes, "FC");
        second.slot(Note, "Cliente dal 2019 \x80 100");
        folder.write("Clienti.rbc", first.bytes + second.bytes);

        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        exportWith(w, {true, false}, hook);

        const QByteArray expected = expectedHead() + expectedRow(sheetCells(first.bytes)) +
                                    expectedRow(sheetCells(second.bytes)) + ExpectedTail;
        const QByteArray file = folder.read("Clienti.xls");
        // Comparing the whole file covers the order of rows and columns, the empty cells of the
        // second card and the absence of anything extra between or after the rows.
        QCOMPARE(file, expected);
        QVERIFY(!file.contains('\n') && !file.contains('\r'));
        // Checks the join with fixed text, independent of sheetCells: the place of birth lies at
        // offset 82, and the offset of its province leaves 36 when divided by 97.
        QVERIFY(file.contains(DataCell + "v82 36</td>")); // place and province
        QCOMPARE(hook.texts(), QStringList({AskExport, AskOpen}));
        QCOMPARE(hook.shown[0].kind, Messages::Kind::Confirmation);
        QCOMPARE(hook.shown[1].kind, Messages::Kind::Confirmation);
        // The export leaves no file of its own beside the archive and the sheet.
        QCOMPARE(folderEntries(folder), QStringList({"Clienti.rbc", "Clienti.xls"}));
    }

    void gridShowsTheCards() {
        ScratchFolder folder;
        folder.write("Clienti.rbc", HandRecord()
                                            .slot(Cliente, "Rossi Mario")
                                            .slot(DataNasc, "01/02/1960")
                                            .slot(ComuneRes, "Milano")
                                            .slot(ProvRes, "MI")
                                            .slot(PartitaIva, "01234567890")
                                            .bytes +
                                        HandRecord().slot(Cliente, "Bianchi").bytes);
        TfrmExpClienti w;
        w.show();
        QTableView* g = grid(&w);
        QAbstractItemModel* m = g->model();
        QCOMPARE(m->rowCount(), 2);
        // The card number and the 25 columns of the file.
        QCOMPARE(m->columnCount(), 26);
        QCOMPARE(cell(&w, 0, 0), QStringLiteral("1"));
        QCOMPARE(cell(&w, 1, 0), QStringLiteral("2"));
        QCOMPARE(cell(&w, 0, 1), QStringLiteral("Rossi Mario"));
        QCOMPARE(cell(&w, 0, 2), QStringLiteral("01/02/1960"));
        // Place and province of residence are entry 5 of SheetColumns, hence column 6 here.
        QCOMPARE(cell(&w, 0, 6), QStringLiteral("Milano MI"));
        QCOMPARE(cell(&w, 0, 14), QStringLiteral("01234567890"));
        QCOMPARE(cell(&w, 1, 1), QStringLiteral("Bianchi"));
        QCOMPARE(cell(&w, 1, 6), QStringLiteral(" ")); // neither place nor province

        // Headers, widths and the nine columns that take typing.
        const struct {
            const char* header;
            int width;
            bool editable;
        } columns[26] = {
            {"N.", 60, false},
            {"Cognome e nome Cliente", 250, false},
            {"Data di nascita", 120, false},
            {"Comune / Stato estero di nascita", 250, false},
            {"Recapito preferenziale", 200, false},
            {"Indirizzo di residenza", 250, false},
            {"Comune di residenza", 250, true},
            {"Modalit\u00e0 di pagamento", 250, false},
            {"Tel. casa", 200, false},
            {"Tel. ufficio", 200, false},
            {"Tel. cellulare", 200, false},
            {"Fax", 200, false},
            {"E-mail", 250, false},
            {"Codice fiscale", 150, false},
            {"Partita IVA", 150, true},
            {"Carta di credito n.", 250, false},
            {"Scadenza", 160, true},
            {"IBAN", 250, true},
            {"Estremi documento", 280, true},
            {"Occupazione", 250, true},
            {"Stato civile", 250, false},
            {"Titoli e qualifiche", 280, true},
            {"Prodotti e servizi di interesse", 300, false},
            {"Zona di appartenenza", 250, false},
            {"Questioni in sospeso", 300, true},
            {"Note", 350, true},
        };
        // Editable is read from the flags of row 0, so the grid needs at least one row; the two
        // cards above provide it.
        for (int c = 0; c < 26; ++c) {
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(),
                     QString::fromUtf8(columns[c].header));
            QCOMPARE(g->columnWidth(c), columns[c].width);
            QCOMPARE(bool(m->flags(m->index(0, c)) & Qt::ItemIsEditable), columns[c].editable);
        }
        QCOMPARE(g->verticalHeader()->sectionSize(0), 21);
        QCOMPARE(g->size(), QSize(821, 409));
    }

    // Enough cards for the grid to keep them in many blocks, loaded in runs
    // side by side: every cell of every row is the card's, in archive order,
    // in the grid and in the file, whatever the lengths (empty, full width,
    // blanks to trim, a damaged length byte).
    void manyCardsKeepEveryCellInPlace() {
        // A prime number, so runs or blocks of equal size can't divide the cards evenly, and the
        // shorter last one is tested too.
        constexpr int Cards = 3001;
        // Drops every byte up to 32 at both ends, control characters included. The uchar cast
        // matters: where char is signed, \xe8 would be negative, count as below 32, and the
        // Questioni texts made of 250 such bytes would vanish.
        auto trim = [](QByteArray b) {
            while (!b.isEmpty() && uchar(b.front()) <= 32)
                b.remove(0, 1);
            while (!b.isEmpty() && uchar(b.back()) <= 32)
                b.chop(1);
            return b;
        };
        QByteArray archive;
        QByteArray rows;
        QList<QList<QByteArray>> expected;
        for (int i = 0; i < Cards; ++i) {
            const QByteArray n = QByteArray::number(i);
            HandRecord r;
            // The periods differ so that the cases combine. Notes run from 0 to 250 bytes and
            // start again at card 251; the letter changes with a period of 26. Estremi of card 5
            // is stored as blanks, "e5", a blank and a tab, and is expected as "e5". Only cards
            // whose index divides by three have an Iban.
            r.slot(Cliente, "Cliente " + n)
                .slot(Note, QByteArray(i % 251, char('a' + i % 26)))
                .slot(Estremi, "  e" + n + " \t")
                .slot(Iban, i % 3 ? QByteArray() : "IT" + n);
            if (i % 7 == 0)
                r.slot(ComuneNasc, "Comune " + n).slot(ProvNasc, "PV");
            if (i % 11 == 0)
                r.slot(Questioni, QByteArray(250, '\xe8'));
            QByteArray record = r.bytes;
            // The first byte of a field's slot holds its length. Here 200 replaces it while the
            // rest of the record stays as built.
            if (i % 13 == 0) // a length past the slot: the slot's text is its whole width
                record[Record::Of(Email).offset] = char(200);
            archive += record;
            QList<QByteArray> cells;
            for (const SheetColumn& c : SheetColumns) {
                // Works on the stored record and not on the texts put in above, so the damaged
                // length byte counts for the expected cell as well. Each part is trimmed before
                // joining and the pair again after it, which removes the lone blank when both
                // parts are empty.
                QByteArray text = trim(Record::Stored(record, c.field));
                if (c.after)
                    text = trim(text + ' ' + trim(Record::Stored(record, *c.after)));
                cells << text;
            }
            expected << cells;
        }
        // A few cells edited in the grid, in rows written by different
        // threads: the file has the typed text, trimmed.
        int occupazione = 0;
        // Stops at 18, the position of Occupazione in the file row; the grid column used further
        // down is one more.
        while (SheetColumns[occupazione].field != Occupazione)
            ++occupazione;
        // The first rows, the middle and the very last card.
        const QList<int> editedRows{2, 1500, Cards - 1};
        // For row 2 the grid gets "Orafo 2" with blanks around it, and the file must have just
        // "Orafo 2".
        auto editedText = [](int row) { return QStringLiteral("  Orafo %1 ").arg(row); };
        for (int i = 0; i < Cards; ++i) {
            QList<QByteArray> cells = expected[i];
            // Only the expected file rows take the edit. The list in expected keeps the stored
            // text, which the grid is compared with before anything is typed.
            if (editedRows.contains(i))
                cells[occupazione] = editedText(i).trimmed().toLatin1();
            rows += expectedRow(cells);
        }
        // The callback first compares the whole grid and only then edits it; the other way round,
        // the three edited rows would no longer match their cards.
        const QByteArray file = exportOf(archive, [&](TfrmExpClienti& w) {
            QCOMPARE(w.Grid().rowCount(), Cards);
            for (int row = 0; row < Cards; ++row) {
                QCOMPARE(w.Grid().Text(row, 0), QString::number(row + 1));
                for (int c = 0; c < 25; ++c) {
                    const SheetColumn& column = SheetColumns[c];
                    // The grid shows a joined pair untrimmed: place, blank, province.
                    const QByteArray shown =
                        column.after
                            ? trim(Record::Stored(archive.mid(row * Record::Size, Record::Size),
                                                  column.field)) +
                                  ' ' +
                                  trim(Record::Stored(archive.mid(row * Record::Size, Record::Size),
                                                      *column.after))
                            : expected[row][c];
                    // The grid holds Unicode text and the record bytes, so the bytes are converted
                    // before comparing. The grid's first text column is 1, hence the c + 1.
                    QCOMPARE(w.Grid().Text(row, c + 1), Record::FromWin1252(shown));
                }
            }
            QAbstractItemModel* m = grid(&w)->model();
            // Goes through the model, as an editor does when it commits. It must accept the text,
            // or the file below would still have the empty occupation of the card.
            for (const int row : editedRows)
                QVERIFY(m->setData(m->index(row, occupazione + 1), editedText(row)));
        });
        QCOMPARE(file, expectedHead() + rows + ExpectedTail);
    }

    // The same pair is expected in two forms: the grid keeps the joining blank even when one side
    // is missing, while the file trims it. With both empty the grid has a single blank and the
    // file an empty cell.
    void birthPlace_data() {
        QTest::addColumn<QByteArray>("place");
        QTest::addColumn<QByteArray>("province");
        QTest::addColumn<QString>("inGrid");
        QTest::addColumn<QByteArray>("inFile");
        QTest::newRow("place and province") << QByteArray("Pavia") << QByteArray("PV")
                                            << QStringLiteral("Pavia PV") << QByteArray("Pavia PV");
        QTest::newRow("place only") << QByteArray("Germania") << QByteArray()
                                    << QStringLiteral("Germania ") << QByteArray("Germania");
        QTest::newRow("province only")
            << QByteArray() << QByteArray("TO") << QStringLiteral(" TO") << QByteArray("TO");
        QTest::newRow("neither") << QByteArray() << QByteArray() << QStringLiteral(" ")
                                 << QByteArray();
    }
    void birthPlace() {
        QFETCH(QByteArray, place);
        QFETCH(QByteArray, province);
        QFETCH(QString, inGrid);
        QFETCH(QByteArray, inFile);
        ScratchFolder folder;
        folder.write(
            "Clienti.rbc",
            HandRecord().slot(Cliente, "X").slot(ComuneNasc, place).slot(ProvNasc, province).bytes);
        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        QCOMPARE(cell(&w, 0, 3), inGrid);
        exportWith(w, {true, false}, hook);
        // The name and the empty date of birth in front tie the match to the third cell; looking
        // for the text alone could find it in another column.
        QVERIFY(
            folder.read("Clienti.xls")
                .contains(DataCell + "X</td>" + DataCell + "</td>" + DataCell + inFile + "</td>"));
    }

    // An erased card takes no row of the grid nor of the file; every row keeps
    // its card's number. An archive of erased cards only shows the designed
    // empty rows.
    void erasedCardsTakeNoRow() {
        ScratchFolder folder;
        const QByteArray first = HandRecord().slot(Cliente, "Rossi").slot(Note, "uno").bytes;
        const QByteArray last = HandRecord().slot(Cliente, "Verdi").slot(Note, "quattro").bytes;
        // Four cards in the archive: a filled one, a record of 3372 zero bytes, one whose name is
        // a single blank though its note is filled, and a filled one. The second and third count
        // as erased, so a note doesn't keep a card without a name.
        folder.write("Clienti.rbc", first + QByteArray(3372, '\0') +
                                        HandRecord().slot(Cliente, " ").slot(Note, "tre").bytes +
                                        last);
        Messages::MessageHook hook;
        {
            TfrmExpClienti w;
            w.show();
            QCOMPARE(grid(&w)->model()->rowCount(), 2);
            QCOMPARE(cell(&w, 0, 0), QStringLiteral("1"));
            // The second row is the fourth card: the number is the place in the archive and not in
            // the grid.
            QCOMPARE(cell(&w, 1, 0), QStringLiteral("4"));
            QCOMPARE(cell(&w, 1, 1), QStringLiteral("Verdi"));
            exportWith(w, {true, false}, hook);
            QCOMPARE(folder.read("Clienti.xls"), expectedHead() + expectedRow(sheetCells(first)) +
                                                     expectedRow(sheetCells(last)) + ExpectedTail);
        }
        // The first window is gone by now, and a new one has to load the changed archive. Two
        // erased cards leave nothing to show, so the ten empty rows appear, without card numbers.
        folder.write("Clienti.rbc", QByteArray(2 * 3372, '\0'));
        TfrmExpClienti w;
        w.show();
        QCOMPARE(grid(&w)->model()->rowCount(), 10);
        QCOMPARE(cell(&w, 0, 0), QString());
        QCOMPARE(cell(&w, 0, 1), QString());
    }

    void emptyArchiveGivesTenEmptyRows() {
        ScratchFolder folder; // no archive at all
        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        // Showing the window has created the archive, with no bytes in it.
        QVERIFY(folder.exists("Clienti.rbc"));
        QCOMPARE(folder.read("Clienti.rbc").size(), 0);
        QCOMPARE(grid(&w)->model()->rowCount(), 10);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 26; ++c)
                QVERIFY(cell(&w, r, c).isEmpty());
        // The ten empty rows are exported like cards, each as 25 empty cells, so the file is a
        // complete page and not just a heading.
        exportWith(w, {true, false}, hook);
        QByteArray expected = expectedHead();
        for (int r = 0; r < 10; ++r)
            expected += expectedRow(QList<QByteArray>(25));
        QCOMPARE(folder.read("Clienti.xls"), expected + ExpectedTail);
    }

    void unreadableArchiveLoadsSilentlyAndRefusesTheExport() {
        ScratchFolder folder;
        folder.write("Clienti.rbc", HandRecord().slot(Cliente, "Rossi").bytes);
        // Takes all permissions from the archive after writing it, so the window finds the file
        // but can't read it.
        QFile::setPermissions(folder.file("Clienti.rbc"), QFileDevice::Permissions());
        Messages::MessageHook hook;
        {
            PermissionsHold permissions;
            TfrmExpClienti w;
            w.show();
            // A failed load looks just like an empty archive, with ten empty rows and no message;
            // the trouble is only reported when an export is asked for.
            QCOMPARE(grid(&w)->model()->rowCount(), 10);
            QVERIFY(cell(&w, 0, 1).isEmpty());
            QVERIFY(hook.shown.isEmpty());
            // Exporting that grid would report an incomplete file as a success.
            folder.write("Clienti.xls", "earlier export");
            exportWith(w, {true, true}, hook);
            // One question and one error. The second "yes" is there in case the window went on to
            // offer opening the file, which it must not do. The earlier export stays as it was.
            QCOMPARE(hook.texts().size(), 2);
            QCOMPARE(hook.lastKind(), Messages::Kind::Error);
            QCOMPARE(hook.last(), AccessFailureText);
            QCOMPARE(folder.read("Clienti.xls"), QByteArray("earlier export"));
        }
    }

    // A markup character anywhere in a cell of any length (the cells are
    // searched eight bytes at a time), several in a row, none at all: each
    // becomes its reference and nothing else changes.
    void markupFoundAnywhereInACell() {
        const char marks[] = {'&', '<', '>'};
        const QByteArray references[] = {"&amp;", "&lt;", "&gt;"};
        QByteArray archive, rows;
        int n = 0;
        // Every length from 1 to 19 with the mark at every position, and once without (at is -1):
        // 209 cards in all. Nineteen bytes are two blocks of eight and three left over, so marks
        // fall at the start, inside and at the end of blocks and in the remainder.
        for (int length = 1; length <= 19; ++length) {
            for (int at = -1; at < length; ++at, ++n) {
                QByteArray text(length, char('a' + length));
                QByteArray escaped = text;
                if (at >= 0) {
                    // The mark changes with n. At length 1, n is 0 for the plain "b", then 1,
                    // which gives "<" and expects "&lt;". At length 2, n is 2 for the plain "cc",
                    // then 3, which gives "&" and expects "&amp;c".
                    text[at] = marks[n % 3];
                    escaped = text.left(at) + references[n % 3] + text.mid(at + 1);
                }
                // The last case is replaced by a text of the same 19 bytes with single and doubled
                // marks, where each reference shifts all that follows it.
                if (length == 19 && at == 18) { // every other byte a mark
                    text = "&a<b>c&&<<>>d&e<f>g";
                    escaped = "&amp;a&lt;b&gt;c&amp;&amp;&lt;&lt;&gt;&gt;d&amp;e&lt;f&gt;g";
                }
                HandRecord r;
                r.slot(Cliente, "c" + QByteArray::number(n)).slot(Note, text);
                archive += r.bytes;
                QList<QByteArray> cells(25);
                // The number in the name makes each row different, so a row that is missing or out
                // of place breaks the comparison. Entries 0 and 24 are Cliente and Note.
                cells[0] = "c" + QByteArray::number(n);
                cells[24] = escaped;
                rows += expectedRow(cells);
            }
        }
        QCOMPARE(exportOf(archive), expectedHead() + rows + ExpectedTail);
    }

    void markupAndForeignCharacters() {
        ScratchFolder folder;
        folder.write(
            "Clienti.rbc",
            HandRecord()
                .slot(Cliente, "Rossi & Figli <Srl>")
                .slot(Note, "a>b && c<d")
                .slot(Titoli, "Dott.  Ing.   & C.")
                .bytes);
        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        QCOMPARE(cell(&w, 0, 1), QStringLiteral("Rossi & Figli <Srl>"));
        // Typed into the grid: a Greek letter, a euro sign, an accented
        // letter and a character beyond the basic plane.
        QAbstractItemModel* m = grid(&w)->model();
        // Windows-1252 has the euro sign and the accented letter, which become the bytes \x80 and
        // \xe8. It has neither the Greek letter nor the last character; these become decimal
        // references: U+03A9 is 937 and U+1F600 is 128512. The latter is two units in a QString
        // but one reference in the file.
        QVERIFY(m->setData(m->index(0, 19), QStringLiteral("\u03a9 \u20ac \u00e8 \U0001F600 &")));
        exportWith(w, {true, false}, hook);
        const QByteArray file = folder.read("Clienti.xls");
        QVERIFY(file.contains(">Rossi &amp; Figli &lt;Srl&gt;</td>"));
        QVERIFY(file.contains(">a&gt;b &amp;&amp; c&lt;d</td>"));
        QVERIFY(file.contains(">&#937; \x80 \xe8 &#128512; &amp;</td>"));
        // A run of blanks: the first as it is, the others as "&nbsp;", so
        // that a spreadsheet keeps the run; a single blank stays a blank.
        QVERIFY(file.contains(">Dott. &nbsp;Ing. &nbsp;&nbsp;&amp; C.</td>"));
        QVERIFY(!file.contains('?'));
    }

    void editedCellReachesTheFileOnly() {
        ScratchFolder folder;
        const QByteArray archive =
            HandRecord().slot(Cliente, "Verdi").slot(Occupazione, "Fabbro").bytes;
        folder.write("Clienti.rbc", archive);
        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        QTableView* g = grid(&w);
        // A read-only column opens no editor.
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        // The announced warning is also required: Qt Test fails the test if it doesn't come.
        g->edit(g->model()->index(0, 1));
        QVERIFY(!g->indexWidget(g->model()->index(0, 1)));
        // The occupation is typed over and left open when exporting.
        const QModelIndex occupation = g->model()->index(0, 19);
        g->setCurrentIndex(occupation);
        g->edit(occupation);
        auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(occupation));
        QVERIFY(editor);
        // Selects the old text so that typing replaces it; otherwise "Fabbro" could remain in the
        // cell and in the file.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("  Orafo  "));
        // Nothing closes the editor first, so the export itself has to take over the text still
        // being typed. The grid then keeps the blanks around it, and only the file is trimmed.
        exportWith(w, {true, false}, hook);
        QCOMPARE(cell(&w, 0, 19), QStringLiteral("  Orafo  "));
        const QByteArray file = folder.read("Clienti.xls");
        QVERIFY(file.contains(">Orafo</td>"));
        QVERIFY(!file.contains("Fabbro"));
        // What is typed here lives in the grid alone; the archive keeps its bytes.
        QCOMPARE(folder.read("Clienti.rbc"), archive);
    }

    void noToTheFirstQuestionWritesNothing() {
        ScratchFolder folder;
        folder.write("Clienti.rbc", HandRecord().slot(Cliente, "Neri").bytes);
        folder.write("Clienti.xls", "earlier export");
        Messages::MessageHook hook;
        QStringList opened;
        TfrmExpClienti w;
        // Records the path handed over for opening; the list must stay empty here.
        w.SetOpenFile([&](const QString& path) { opened << path; });
        w.show();
        exportWith(w, {false}, hook);
        // The second question must not come up when nothing was exported.
        QCOMPARE(hook.texts(), QStringList({AskExport}));
        QCOMPARE(folder.read("Clienti.xls"), QByteArray("earlier export"));
        QCOMPARE(folderEntries(folder), QStringList({"Clienti.rbc", "Clienti.xls"}));
        QVERIFY(opened.isEmpty());
    }

    void secondQuestionOpensTheFile_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void secondQuestionOpensTheFile() {
        QFETCH(bool, yes);
        ScratchFolder folder;
        Messages::MessageHook hook;
        QStringList opened;
        TfrmExpClienti w;
        w.SetOpenFile([&](const QString& path) { opened << path; });
        w.show();
        exportWith(w, {true, yes}, hook);
        // Without an archive the export still succeeds, with empty rows, so the second question is
        // reached. Opening gets the full path of the file, once, and only after a "yes".
        QCOMPARE(opened, yes ? QStringList({folder.file("Clienti.xls")}) : QStringList());
    }

    void unwritableTarget_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("read-only folder") << 0;
        QTest::newRow("read-only file") << 1;
        QTest::newRow("a folder in its place") << 2;
    }
    void unwritableTarget() {
        QFETCH(int, kind);
        ScratchFolder folder;
        folder.write("Clienti.rbc", HandRecord().slot(Cliente, "Gialli").bytes);
        // The three cases fail for different reasons. In the last one a folder has the file's
        // name, so there is no earlier export to keep.
        if (kind == 2)
            QDir(folder.path()).mkdir(QStringLiteral("Clienti.xls"));
        else
            folder.write("Clienti.xls", "earlier export");
        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        {
            PermissionsHold permissions;
            // The earlier file itself stays writable; only the folder refuses new entries.
            if (kind == 0)
                ::chmod(QFile::encodeName(folder.path()).constData(), 0555);
            // Replacing a file by renaming another over it needs rights on the folder only, so a
            // read-only file would not stop it. This case sees that the file's own mode is
            // respected.
            if (kind == 1)
                ::chmod(QFile::encodeName(folder.file("Clienti.xls")).constData(), 0444);
            // The folder gets its mode back right after, before the checks read from it. The
            // second "yes" must remain unused, as a failure ends with the plain message and not
            // with the offer to open the file.
            exportWith(w, {true, true}, hook);
            ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
        }
        QCOMPARE(hook.texts(), QStringList({AskExport, ExportFailed}));
        QCOMPARE(hook.lastKind(), Messages::Kind::Plain);
        QVERIFY(w.isVisible());
        if (kind != 2)
            QCOMPARE(folder.read("Clienti.xls"), QByteArray("earlier export"));
        // A broken attempt leaves no temporary file either.
        QCOMPARE(folderEntries(folder), QStringList({"Clienti.rbc", "Clienti.xls"}));
    }

    // A link in the file's place is replaced by the export; the file it
    // pointed to is not the program's to write.
    void aLinkInItsPlaceIsReplaced() {
        ScratchFolder folder;
        folder.write("Clienti.rbc", HandRecord().slot(Cliente, "Viola").bytes);
        folder.write("altrove.xls", "earlier export");
        // Qt takes the existing file first and the name of the link second.
        QVERIFY(QFile::link(folder.file("altrove.xls"), folder.file("Clienti.xls")));
        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        exportWith(w, {true, false}, hook);
        // Reading the export alone would not tell a new file from a link written through, so the
        // link and its old target are both checked.
        QVERIFY(!QFileInfo(folder.file("Clienti.xls")).isSymLink());
        QVERIFY(folder.read("Clienti.xls").contains(">Viola</td>"));
        QCOMPARE(folder.read("altrove.xls"), QByteArray("earlier export"));
        // Sorting by name is case-sensitive here, so the capital letters come before
        // "altrove.xls".
        QCOMPARE(folderEntries(folder), QStringList({"Clienti.rbc", "Clienti.xls", "altrove.xls"}));
    }

    void failedWriteKeepsTheEarlierFile() {
        ScratchFolder folder;
        QByteArray archive;
        // The empty markup of a row alone is 25 cells of 74 bytes, 1850 bytes, so 400 rows need
        // over 740,000 bytes, far beyond the limit set below.
        for (int i = 0; i < 400; ++i)
            archive += HandRecord()
                           .slot(Cliente, "Cliente " + QByteArray::number(i))
                           .slot(Note, QByteArray(200, 'n'))
                           .bytes;
        // Has to be written before the limit is lowered: at 3372 bytes a card the archive is
        // larger than the limit too.
        folder.write("Clienti.rbc", archive);
        folder.write("Clienti.xls", "earlier export");
        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        // Files may grow to 100 KB only, so the page breaks off part-way.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        // By default the system ends a process that writes past its limit with SIGXFSZ. With the
        // signal ignored the write fails with an error instead, which the export can report.
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Lowers the soft limit only; the hard one stays, so the process may raise it again
        // afterwards.
        small.rlim_cur = 100 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // Limit and signal handling belong to the whole process, so both are put back before the
        // checks: a failed check leaves the test at once, and later tests would run under the
        // limit.
        exportWith(w, {true, true}, hook);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(hook.texts(), QStringList({AskExport, ExportFailed}));
        QCOMPARE(folder.read("Clienti.xls"), QByteArray("earlier export"));
        QCOMPARE(folderEntries(folder), QStringList({"Clienti.rbc", "Clienti.xls"}));
    }

    // Opened in LibreOffice Calc, every exported cell is a text cell holding
    // exactly the card's text: leading zeros, signs, dates, long card numbers
    // and texts that look like formulas stay as typed, and nothing runs.
    void libreOfficeReadsEveryCellAsText() {
        // A missing LibreOffice fails the test instead of skipping it, so the check can't drop out
        // unnoticed.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QFAIL("soffice not found: make deps installs libreoffice-calc-nogui");
        ScratchFolder folder;
        using Card = QList<std::pair<Field, QString>>;
        // Each text is one that a spreadsheet might change when it guesses types: "00184" would
        // lose its zeros, "1e5" become 100000, "1/2" a date, "TRUE" a logical value, "=1+1" be
        // calculated. Fields not named stay empty.
        const QList<Card> cards = {
            {{Cliente, "Rossi & Figli <Srl>"}, {DataNasc, "01/02/1970"}, {ComuneNasc, "Forl\u00ec"},
             {ProvNasc, "FC"}, {Recapito, "@ufficio"}, {IndirizzoRes, "Via Roma 12"},
             {ComuneRes, "Roma"}, {ProvRes, "RM"}, {Estremi, "-5%"}, {TelCasa, "+39 06 1234567"},
             {TelUff, "0612345678"}, {TelCel, "3331234567"}, {Fax, "+390612345678"},
             {Email, "mario@rossi.it"}, {CodFisc, "RSSMRA70B01D704X"}, {PartitaIva, "01234560157"},
             {Carta, "1234567890123456789"}, {ScadeCarta, "12/27"},
             {Iban, "IT60X0542811101000000123456"}, {Documento, "'001234"}, {Occupazione, "1e5"},
             {Civile, "TRUE"}, {Titoli, "3,14"}, {Prodotti, "\u20ac 100"}, {Zona, "00184"},
             {Questioni, "=1+1"}, {Note, "=HYPERLINK(\"http://esempio.it\";\"clic\")"}},
            {{Cliente, "=SUM(1;2)"}, {DataNasc, "1970-02-01"}, {ProvNasc, "RM"}, {Recapito, "+"},
             {Estremi, "-"}, {TelCasa, "4.111111E+15"}, {Carta, "4111111111111111"},
             {ScadeCarta, "1/2"}, {PartitaIva, "00000000000"}, {Occupazione, "(5)"},
             {Civile, "#N/A"}, {Zona, "0,5"}, {Questioni, "+1"}, {Note, "@SUM(A1)"}},
            // Runs of blanks inside a cell are kept.
            {{Cliente, "Bianchi  Anna"}, {IndirizzoRes, "Via Po   12"}, {Note, "a  b   c    d"}},
        };
        QByteArray archive;
        for (const Card& c : cards) {
            HandRecord r;
            // The texts are QStrings, so text() is used here, where other tests give slot() the
            // bytes themselves.
            for (const auto& [field, text] : c)
                r.text(field, text);
            archive += r.bytes;
        }
        folder.write("Clienti.rbc", archive);
        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        exportWith(w, {true, false}, hook);
        // Makes sure that the export went through before LibreOffice is started on its file.
        QCOMPARE(hook.texts(), QStringList({AskExport, AskOpen}));

        // A profile of its own, so that no other LibreOffice in use is asked.
        QProcess lo;
        // Output and errors come in one stream, so that a failed conversion can show all that was
        // said.
        lo.setProcessChannelMode(QProcess::MergedChannels);
        lo.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + folder.path() + "profilo",
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                           QStringLiteral("fods"), QStringLiteral("--outdir"), folder.path(),
                           folder.file("Clienti.xls")});
        // Waits three minutes at most; a first start has to set up the new profile.
        QVERIFY(lo.waitForFinished(180000));
        const QByteArray said = lo.readAll();
        QVERIFY2(folder.exists("Clienti.fods"), said.constData());
        const QList<QList<SheetCell>> sheet = readFlatOds(folder.read("Clienti.fods"));

        // One heading row and then one row for each card.
        QCOMPARE(sheet.size(), 1 + cards.size());
        for (int n = 0; n < cards.size(); ++n) {
            // Cards are counted from 1 in CardAt, and sheet row 0 is the heading, so both use n +
            // 1.
            const QByteArray record = Record::CardAt(archive, n + 1);
            // The unescaped cells are right for this comparison, because LibreOffice has already
            // turned the references back into characters.
            const QList<QByteArray> expected = sheetCells(record);
            const QList<SheetCell>& row = sheet[n + 1];
            for (int c = 0; c < expected.size(); ++c) {
                const QString want = Record::FromWin1252(expected[c]);
                // A row may be read with fewer cells than 25; those beyond its end count as empty.
                SheetCell got = c < row.size() ? row[c] : SheetCell();
                // The blanks of a run after its first come as non-breaking.
                got.text.replace(QChar(0x00A0), u' ');
                const QString where = QStringLiteral("card %1, column %2: ").arg(n + 1).arg(c + 1);
                QVERIFY2(!got.formula, qPrintable(where + got.text));
                QVERIFY2(got.text == want, qPrintable(where + got.text + " instead of " + want));
                // An empty cell need not have a type; any other has to be a string, even when its
                // text looks like a number or a date.
                QVERIFY2(want.isEmpty() || got.type == u"string",
                         qPrintable(where + got.type + " for " + want));
            }
        }
    }

    void statusTexts() {
        ScratchFolder folder;
        TfrmExpClienti w;
        w.show();
        QApplication::setActiveWindow(&w);
        // Focus is only given to a widget of the active window, so the check of the focus below
        // has to wait for this.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(textOf(&w, "panInfo"),
                 QStringLiteral("Esportazione archivio in Microsoft Excel."));
        // It opens with a visible focus: on the grid, which draws its ring.
        QCOMPARE(QApplication::focusWidget(), w.findChild<QWidget*>(QStringLiteral("grdRecords")));
        const struct {
            const char* name;
            const char* text;
        } buttons[] = {
            {"cmdEsporta", "Esporta l'archivio in formato Microsoft Excel."},
            {"cmdGuida", "Visualizza la pagina della guida sensibile al contesto."},
            {"cmdEsci", "Esci da questo ambiente di lavoro."},
        };
        // The places without a text of their own: the window, its container, the cells and the
        // headings of the grid and the two panels. For the grid the events go to the viewports,
        // the widgets that really receive the mouse there.
        QList<QWidget*> background = {&w,
                                      w.findChild<QWidget*>(QStringLiteral("panContainer")),
                                      grid(&w)->viewport(),
                                      grid(&w)->horizontalHeader()->viewport(),
                                      w.findChild<QWidget*>(QStringLiteral("shpIntestazione")),
                                      w.findChild<QWidget*>(QStringLiteral("shpInfo"))};
        for (QWidget* place : background) {
            // The button comes first each time, so that there is a text to be cleared; an empty
            // panel before the move would prove nothing.
            for (const auto& b : buttons) {
                moveOver(control<QToolButton>(&w, QLatin1String(b.name)));
                QCOMPARE(textOf(&w, "panInfo"), QString::fromUtf8(b.text));
                moveOver(place);
                QVERIFY2(textOf(&w, "panInfo").isEmpty(), qPrintable(place->objectName()));
            }
        }
    }

    void guideAndExit() {
        ScratchFolder folder;
        QList<QWidget*> owners;
        TfrmExpClienti w;
        // Receives the owner in place of the real guide; it has to be the window itself, and just
        // once for one click.
        w.SetGuide([&](QWidget* owner) { owners << owner; });
        w.show();
        click(&w, "cmdGuida");
        QCOMPARE(owners, QList<QWidget*>({&w}));
        QCOMPARE(w.objectName(), QStringLiteral("frmExpClienti"));
        // The title begins with a blank.
        QCOMPARE(w.windowTitle(), QStringLiteral(" Esporta archivio Clienti in Microsoft Excel"));
        QCOMPARE(w.size(), QSize(862, 560));
        click(&w, "cmdEsci");
        QVERIFY(!w.isVisible());
    }

    // Escape and the close box leave the window as cmdEsci does; Escape
    // while a cell is being edited only ends the edit, dropping it.
    void escapeAndCloseBoxExit_data() {
        QTest::addColumn<QString>("way");
        // The names serve both as row titles and as the values the test branches on, so a new way
        // needs its branch below.
        for (const char* way : {"Escape on the grid", "Escape while editing", "close box"})
            QTest::newRow(way) << way;
    }
    void escapeAndCloseBoxExit() {
        QFETCH(QString, way);
        ScratchFolder folder;
        folder.write("Clienti.rbc", HandRecord().slot(Cliente, "Rossi").slot(Occupazione, "Fabbro").bytes);
        Messages::MessageHook hook;
        TfrmExpClienti w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTableView* g = grid(&w);
        const QModelIndex occupation = g->model()->index(0, 19);
        g->setFocus();
        // The occupation is a column that can be edited; the second way needs that to open an
        // editor.
        g->setCurrentIndex(occupation);
        if (way == QLatin1String("close box")) {
            QVERIFY(w.close());
        } else {
            if (way == QLatin1String("Escape while editing")) {
                g->edit(occupation);
                auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(occupation));
                QVERIFY(editor);
                editor->selectAll();
                QTest::keyClicks(editor, QStringLiteral("Orafo"));
                // The first Escape goes to the editor and only drops the typed text: the window
                // stays and the cell is "Fabbro" again. The second, sent to the grid below, closes
                // the window.
                QTest::keyClick(editor, Qt::Key_Escape);
                QVERIFY(w.isVisible());
                QCOMPARE(cell(&w, 0, 19), QStringLiteral("Fabbro"));
            }
            QTest::keyClick(g, Qt::Key_Escape);
        }
        QVERIFY(!w.isVisible());
        // Leaving asks nothing and exports nothing, whichever way was used.
        QVERIFY(hook.shown.isEmpty());
        QVERIFY(!folder.exists("Clienti.xls"));
    }

    // With RUBRICORA_SHOTS set to a folder, saves there a picture of the
    // window and the file it exports, to look at and to open elsewhere.
    void picture() {
        const QString shots = qEnvironmentVariable("RUBRICORA_SHOTS");
        if (shots.isEmpty())
            QSKIP("RUBRICORA_SHOTS not set");
        ScratchFolder folder;
        // Plain bytes, passed to slot() as they are, so the accented name is written with the
        // single byte \xfc.
        const char* names[][4] = {
            {"Rossi Mario", "12/03/1961", "Pavia", "PV"},
            {"Bianchi & Figli S.r.l.", "", "", ""},
            {"Esposito Anna", "30/11/1975", "Napoli", "NA"},
            {"M\xfcller Hans", "05/07/1980", "Germania", ""},
        };
        QByteArray archive;
        for (const auto& n : names)
            archive += HandRecord()
                           .slot(Cliente, n[0])
                           .slot(DataNasc, n[1])
                           .slot(ComuneNasc, n[2])
                           .slot(ProvNasc, n[3])
                           .slot(Recapito, "Ufficio")
                           .slot(IndirizzoRes, "Via Roma 12")
                           .bytes;
        folder.write("Clienti.rbc", archive);
        TfrmExpClienti w;
        w.show();
        // Puts the button's text in the status panel before the picture is taken.
        moveOver(control<QToolButton>(&w, QStringLiteral("cmdEsporta")));
        QVERIFY(w.grab().save(shots + QStringLiteral("/frmExpClienti.png")));
        QAbstractItemModel* m = grid(&w)->model();
        // Typed after the picture, so it appears in the exported file only: the note of the third
        // card, with Greek letters, markup and a euro sign.
        m->setData(m->index(2, 25), QStringLiteral("Preferisce \u03b1-\u03c9 <sempre> & \u20ac"));
        Messages::MessageHook hook;
        exportWith(w, {true, false}, hook);
        // QFile::copy doesn't overwrite, so the file of an earlier run has to go first.
        QFile::remove(shots + QStringLiteral("/Clienti.xls"));
        QVERIFY(QFile::copy(folder.file("Clienti.xls"), shots + QStringLiteral("/Clienti.xls")));
    }
};

// Creates the QApplication the widgets need and runs the slots. The moc file is included below
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestExport)
#include "test_export.moc"
