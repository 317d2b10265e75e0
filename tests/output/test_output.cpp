/*
 * Checks the customer card as a one-page report and the three ways out of it: PDF, print and
 * preview. The report tests fill a TRepScheda, from a function that answers for a Campo or from a
 * card window, and inspect its first prepared page by item name, rectangle, text or rendered
 * pixels. The output tests call the CardOutput click handlers, or click the real buttons, while
 * message and print hooks answer the dialogs and record what was asked. PDFs are read back with
 * qpdf, so what is checked is the file itself. Hooks and scratch folders are set up before the
 * click they are to catch.
 */
#include "app/WindowSet.h"
#include "attach/Misc.h"
#include "card/TfrmClienti.h"
#include "output/RepScheda.h"
#include "core/FormatSettings.h"
#include "platform/Messages.h"
#include "platform/PrintDialogs.h"
#include "support/TestSupport.h"

#include "BuildSettings.h"

#include <cmath>
#include <QDialog>
#include <QTimer>
#include <QPrintPreviewWidget>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

using Fields = QHash<int, QString>;
// Lets a whole set of fields travel in a column of a QtTest data table. The alias is needed
// because a macro would split QHash<int, QString> at its comma.
Q_DECLARE_METATYPE(Fields)

namespace {

// The tests compare this with the complete message, line breaks included, so a change of wording
// in the program has to be made here too.
const QString Opened = QStringLiteral("L'esportazione della scheda in PDF \u00e8 terminata con "
                                      "successo.\r\n\r\nSi vuole aprire il file?");

// The position is the row number on the page: row n has Titles.at(n - 1). Row 16, for instance, is
// the credit card and row 24 the notes, the same numbers rowValues_data uses.
const QStringList Titles = {"Cognome e nome:",
                            "Data di nascita:",
                            "Comune di nascita:",
                            "Sesso:",
                            "Recapito preferenziale:",
                            "Indirizzo di residenza:",
                            "Comune di residenza:",
                            "Modalit\u00e0 pagamento:",
                            "Tel. casa:",
                            "Tel. ufficio:",
                            "Tel. cellulare:",
                            "Fax:",
                            "E-mail:",
                            "Codice fiscale:",
                            "Partita IVA:",
                            "Carta di credito:",
                            "IBAN:",
                            "Estremi documento:",
                            "Occupazione:",
                            "Titoli e qualifiche:",
                            "Prodotti e servizi:",
                            "Zona di appartenenza:",
                            "Questioni in sospeso:",
                            "Note:"};

// What a PDF says about itself, read back with a PDF library.
struct PdfFacts {
    QString title, subject, author, creator;
    // Starts at the value that fails the check, so facts that were never filled in cannot pass as
    // an unencrypted file.
    bool encrypted = true;
    int pages = 0;
    // Left, bottom, right and top in points, as they stand in the file; width and height come from
    // subtraction, as the origin need not be 0.
    QList<double> mediaBox;
    // Keeps the slash of a PDF name, as in "/None"; stays empty when the file states no
    // preference.
    QString printScaling;
};

// Fills the facts from the trailer, the document root and the first page. qpdf throws when the
// file cannot be opened or parsed, and nothing here catches it, so callers first make sure that a
// PDF was to be written.
PdfFacts readPdf(const QString& path) {
    PdfFacts facts;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.toLocal8Bit().constData());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    // An entry that is absent or not a string gives an empty text, which then differs from the
    // expected title or author. getUTF8Value takes care of the encodings a PDF string may have.
    auto get = [&info](const char* key) {
        QPDFObjectHandle v = info.getKey(key);
        return v.isString() ? QString::fromStdString(v.getUTF8Value()) : QString();
    };
    facts.title = get("/Title");
    facts.subject = get("/Subject");
    facts.author = get("/Author");
    facts.creator = get("/Creator");
    facts.encrypted = pdf.isEncrypted();
    QPDFObjectHandle prefs = pdf.getRoot().getKey("/ViewerPreferences");
    if (prefs.isDictionary() && prefs.getKey("/PrintScaling").isName())
        facts.printScaling = QString::fromStdString(prefs.getKey("/PrintScaling").getName());
    const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    facts.pages = int(pages.size());
    if (!pages.empty()) {
        QPDFPageObjectHelper first = pages.front();
        QPDFObjectHandle box = first.getObjectHandle().getKey("/MediaBox");
        for (int i = 0; i < box.getArrayNItems(); ++i)
            facts.mediaBox << box.getArrayItem(i).getNumericValue();
    }
    return facts;
}

// A missing box gives a text of its own, so that it cannot be mistaken for a box that is there but
// empty.
QString value(const Report::PreparedPage& page, int row) {
    const Report::Item* item = page.find(TRepScheda::ValueName(row));
    return item ? item->text() : QStringLiteral("<missing>");
}

} // namespace

class TestOutput : public QObject {
    Q_OBJECT

    // Types into one of the card window's fields as a user would.
    static void typeInto(TfrmClienti& card, const char* name, const QString& text) {
        // Looks for a plain line edit first, then for a combo box whose inner line edit takes the
        // keys. The name has to be that of a line edit or of an editable combo box, as other combo
        // boxes have no line edit. Keys are added to what the field holds; nothing is cleared
        // first.
        QLineEdit* edit = card.findChild<QLineEdit*>(QLatin1String(name));
        if (!edit)
            edit = card.findChild<QComboBox*>(QLatin1String(name))->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

private slots:
    // QtTest calls this once before the test functions, so what Apply sets holds for each of them,
    // including the time in the footer that templateAsDesigned compares.
    void initTestCase() { FormatSettings::Apply(); }

    void templateAsDesigned() {
        TRepScheda rep;
        // A fixed moment makes the footer predictable. Day 7 and month 3 differ, so a swapped date
        // would show, and both need their leading zero: 07/03/2026.
        const QDateTime now(QDate(2026, 3, 7), QTime(9, 5, 4));
        rep.Fill([](Campo) { return QString(); }, now);
        const auto& pages = rep.report().PreparedPages();
        QCOMPARE(pages.size(), 1);
        const Report::PreparedPage& page = pages.first();
        QCOMPARE(page.paper, QSizeF(210, 297));
        QCOMPARE(page.orientation, Report::Orientation::Portrait);

        // Positions are taken from the printable area, 10 mm in from the paper's edges.
        auto rect = [&page](const QString& name) {
            // A missing item gives an empty rectangle, which matches none of the expected ones, as
            // each of those has a width.
            const Report::Item* item = page.find(name);
            return item ? item->rect : QRectF();
        };
        // These checks come before the ones that dereference find(): a failed QCOMPARE leaves the
        // function, so further down the items are known to exist. Except for the logo, the boxes
        // share a right edge at 198 mm: 33 + 165, 13 + 185 and, for the values, 70 + 128.
        QCOMPARE(rect("imgLogo"), QRectF(13, 13, 17, 13));
        QCOMPARE(rect("txtTitolo"), QRectF(33, 13, 165, 9));
        QCOMPARE(rect("linSepara01"), QRectF(33, 26, 165, 0));
        QCOMPARE(rect("linSepara02"), QRectF(13, 275, 185, 0));
        QCOMPARE(rect("txtCalce"), QRectF(13, 279, 185, 6));
        for (int n = 1; n <= 24; ++n) {
            // Rows are 10 mm apart and 6 mm high, which leaves a gap of 4 mm. Row 1 runs from 34
            // to 40 mm and row 24 from 264 to 270 mm, clear of the line at 275.
            QCOMPARE(rect(TRepScheda::TitleName(n)), QRectF(13, 34 + 10 * (n - 1), 52, 6));
            QCOMPARE(rect(TRepScheda::ValueName(n)), QRectF(70, 34 + 10 * (n - 1), 128, 6));
            QCOMPARE(page.find(TRepScheda::TitleName(n))->text(), Titles.at(n - 1));
        }
        QCOMPARE(page.find("txtTitolo")->text(), QStringLiteral("SCHEDA ANAGRAFICA CLIENTE"));
        QCOMPARE(page.find("txtCalce")->text(),
                 QStringLiteral("Stampa eseguita in data 07/03/2026 alle ore ") +
                     FormatSettings::FormatLongTime(QTime(9, 5, 4)));
        QVERIFY(!page.find("imgLogo")->image.isNull());
        QCOMPARE(page.find("txtTitolo")->style.fill, QColor(0xFF, 0x8C, 0x00));
        QCOMPARE(page.find("titCampo01")->style.fill, QColor(0x00, 0x80, 0x80));
        QVERIFY(!page.find("txtCampo01")->style.fill.isValid());
        QCOMPARE(page.find("txtCampo01")->style.pointSize, 10.0);
        QCOMPARE(page.find("titCampo01")->style.pointSize, 9.0);
        QCOMPARE(page.find("txtTitolo")->style.pointSize, 16.0);
        // Every text stands out from its fill as WCAG 2.1 AA asks (4.5 : 1;
        // 3 : 1 from 18 pt, or 14 pt bold).
        const auto luminance = [](const QColor& c) {
            // Turns an sRGB channel from 0 to 1 into linear light, which the weights below add up
            // to a luminance from 0 for black to 1 for white. The title's orange, FF8C00, comes to
            // about 0.40: white text on it would reach only 1.05 / 0.45 = 2.3, black text 0.45 /
            // 0.05 = 9.
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        for (const Report::Item& item : page.items) {
            if (item.kind != Report::Object::Kind::Text)
                continue;
            // An item without a fill lies on white paper. The replacement is needed because an
            // invalid QColor reads as black and would turn the result round.
            const QColor paper = item.style.fill.isValid() ? item.style.fill : QColor(Qt::white);
            // The lighter of the two has to be the numerator, whichever of text and fill it is, or
            // the ratio would fall below 1.
            double a = luminance(item.style.color), b = luminance(paper);
            if (a < b)
                std::swap(a, b);
            const double size = item.style.pointSize;
            // The title at 16 pt needs 3.0 only if it is bold; the 9 and 10 pt texts of the rows
            // need 4.5 either way.
            const double needed = size >= 18 || (item.style.bold && size >= 14) ? 3.0 : 4.5;
            QVERIFY2((a + 0.05) / (b + 0.05) >= needed, qPrintable(item.name));
        }
    }

    void rowValues_data() {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        const Fields none;
        // Rows made of two fields keep the text that joins them even when both are empty: place
        // and province leave their single blank, and a missing half leaves the blank at its side,
        // as in "Lodi " and " MI".
        QTest::newRow("empty: birth place") << none << 3 << " ";
        QTest::newRow("empty: residence") << none << 7 << " ";
        // The three blanks after "N." are one that follows it and two that precede the dash, with
        // the empty card number between them.
        QTest::newRow("empty: card") << none << 16 << "N.   -  Scadenza: ";
        QTest::newRow("empty: name") << none << 1 << "";
        QTest::newRow("empty: notes") << none << 24 << "";
        const Fields place{{int(Campo::ComuneNasc), "Lodi"}};
        QTest::newRow("place without province") << place << 3 << "Lodi ";
        const Fields prov{{int(Campo::ProvRes), "MI"}};
        QTest::newRow("province without place") << prov << 7 << " MI";
        // Each part is trimmed before it is joined, so the blanks typed around both leave just the
        // one that separates them.
        const Fields both{{int(Campo::ComuneRes), "  Sesto San Giovanni "},
                          {int(Campo::ProvRes), " MI"}};
        QTest::newRow("residence, blanks around") << both << 7 << "Sesto San Giovanni MI";
        const Fields card{{int(Campo::Carta), " 4111 1111 1111 1111 "},
                          {int(Campo::ScadeCarta), "12/29\t"}};
        QTest::newRow("card and expiry")
            << card << 16 << "N. 4111 1111 1111 1111  -  Scadenza: 12/29";
        // Only the ends are trimmed; the two blanks between the names are part of the value and
        // stay.
        const Fields name{{int(Campo::Cliente), "   Rossi  Mario   "}};
        QTest::newRow("blanks inside stay") << name << 1 << "Rossi  Mario";
        const Fields iban{{int(Campo::Iban), "IT60X0542811101000000123456"}};
        QTest::newRow("iban") << iban << 17 << "IT60X0542811101000000123456";
        const Fields note{{int(Campo::Note), "richiamare"},
                          {int(Campo::Civile), "coniugato"},
                          {int(Campo::CapRes), "20099"}};
        QTest::newRow("notes; civil state and post code not shown") << note << 24 << "richiamare";
        const Fields pay{{int(Campo::Estremi), "Bonifico"}};
        QTest::newRow("payment") << pay << 8 << "Bonifico";
    }
    void rowValues() {
        QFETCH(Fields, fields);
        QFETCH(int, row);
        QFETCH(QString, expected);
        TRepScheda rep;
        // QHash::value gives an empty text for a field the case does not list, so the source has
        // an answer whichever Campo is asked for.
        rep.Fill([&fields](Campo c) { return fields.value(int(c)); }, QDateTime::currentDateTime());
        const Report::PreparedPage& page = rep.report().PreparedPages().first();
        QCOMPARE(value(page, row), expected);
        // Civil state, post code, flag and attachments have no row of their own.
        for (int n = 1; n <= 24; ++n) {
            QVERIFY(!value(page, n).contains("coniugato"));
            QVERIFY(!value(page, n).contains("20099"));
        }
    }

    void fillingAgainLeavesNothingOfTheEarlierCard() {
        TRepScheda rep;
        rep.Fill(
            [](Campo c) { return c == Campo::Cliente ? QStringLiteral("Rossi Mario") : QString(); },
            QDateTime::currentDateTime());
        rep.Fill([](Campo) { return QString(); }, QDateTime::currentDateTime());
        // The second filling has to replace the page, not add another one behind it. An empty
        // QString below also rules out "<missing>", so the box must still be there.
        QCOMPARE(rep.report().PreparedPages().size(), 1);
        QCOMPARE(value(rep.report().PreparedPages().first(), 1), QString());
    }

    void longValueIsCutAtTheBoxEdge() {
        TRepScheda rep;
        // At 10 pt this line is several times as wide as the 128 mm box, so it is bound to run
        // over the edge.
        const QString wide(200, QLatin1Char('W'));
        rep.Fill([&wide](Campo c) { return c == Campo::Cliente ? wide : QString(); },
                 QDateTime::currentDateTime());
        const Report::PreparedPage& page = rep.report().PreparedPages().first();
        QCOMPARE(value(page, 1), wide); // the whole text is there, the box cuts it
        const double k = 8;             // pixels per millimetre
        // A position in millimetres times 8 is a pixel: row 1 covers y from 272 to 319, and its
        // box ends at x = 1584. Pixels darker than mid grey count as ink.
        const QImage image = Report::RenderPage(page, k);
        // Row 1 lies from 34 to 40 mm; its value box ends at 198 mm.
        auto inkBetween = [&](double x0, double x1) {
            int ink = 0;
            for (int y = int(34 * k); y < int(40 * k); ++y)
                for (int x = int(x0 * k); x < int(x1 * k); ++x)
                    if (qGray(image.pixel(x, y)) < 128)
                        ++ink;
            return ink;
        };
        // Ink just inside the edge shows that the text really gets there; without it, the empty
        // strip outside would prove nothing. That strip starts at pixel 1586, two past the edge,
        // to leave room for smoothing.
        QVERIFY(inkBetween(190, 197.5) > 0); // the text reaches the edge...
        QCOMPARE(inkBetween(198.3, 210), 0); // ...and stops there, on the same line
        int below = 0;                       // nothing wraps into the gap under the row
        // Scans y from 322 to 348, inside the gap between the end of row 1 at 320 and the start of
        // row 2 at 352, so neither row's own ink is counted.
        for (int y = int(40.3 * k); y < int(43.7 * k); ++y)
            for (int x = int(70 * k); x < int(198 * k); ++x)
                below += qGray(image.pixel(x, y)) < 128;
        QCOMPARE(below, 0);
    }

    void cardWindowFieldsAsTheyStand() {
        // A card never saved: the report shows what is typed, trimmed.
        TfrmClienti card;
        card.show();
        typeInto(card, "txtCliente", QStringLiteral("  Bianchi Anna "));
        typeInto(card, "txtComuneNasc", QStringLiteral("Pavia"));
        typeInto(card, "txtNote", QStringLiteral("cliente nuovo  "));
        TRepScheda rep;
        rep.Fill(card);
        const Report::PreparedPage& page = rep.report().PreparedPages().first();
        QCOMPARE(value(page, 1), QStringLiteral("Bianchi Anna"));
        // The blank at the end is the one that joins place and province; no province was typed.
        QCOMPARE(value(page, 3), QStringLiteral("Pavia "));
        QCOMPARE(value(page, 24), QStringLiteral("cliente nuovo"));
    }

    void pdfWrittenWithItsInformation() {
        ScratchFolder folder;
        TfrmClienti card;
        typeInto(card, "txtCliente", QStringLiteral("Verdi Giuseppe"));
        // The export is given no path and is expected to write Cliente.pdf in the scratch folder.
        // A file already there shows that it is replaced: its text does not begin with "%PDF-".
        folder.write("Cliente.pdf", QByteArray("an older file, much longer than nothing at all"));

        Messages::MessageHook messages;
        messages.answers = {false};
        QStringList opened;
        // The function passed in stands for the opening of the file and only notes the path, so no
        // viewer is started.
        CardOutput::cmdPDFClick(card, [&opened](const QString& p) { opened << p; });

        QCOMPARE(messages.texts(), QStringList{Opened});
        QCOMPARE(messages.lastKind(), Messages::Kind::Confirmation);
        QVERIFY(opened.isEmpty()); // No: the new file stays, unopened
        QVERIFY(folder.read("Cliente.pdf").startsWith("%PDF-"));
        const PdfFacts facts = readPdf(folder.file("Cliente.pdf"));
        QCOMPARE(facts.title, QStringLiteral("Scheda informativa"));
        QCOMPARE(facts.subject, QStringLiteral("Scheda informativa"));
        QCOMPARE(facts.author, QString::fromUtf8(BuildSettings::VendorName));
        QCOMPARE(facts.creator, QString::fromUtf8(BuildSettings::VendorName));
        QVERIFY(!facts.encrypted);
        // Asks the viewer to print the page at its own size, without fitting it to the paper.
        QCOMPARE(facts.printScaling, QStringLiteral("/None"));
        QCOMPARE(facts.pages, 1);
        // Has to come before the two lines below, which index the list. 210 mm / 25.4 * 72 is
        // 595.3 points and 297 mm is 841.9; the tolerance of 1 accepts sizes rounded to whole
        // points.
        QCOMPARE(facts.mediaBox.size(), 4); // A4 portrait, in points
        QVERIFY(qAbs(facts.mediaBox[2] - facts.mediaBox[0] - 595.3) < 1);
        QVERIFY(qAbs(facts.mediaBox[3] - facts.mediaBox[1] - 841.9) < 1);
    }

    void pdfOpenedUnlessNo() {
        ScratchFolder folder;
        TfrmClienti card;
        Messages::MessageHook messages; // every question answered Yes
        QStringList opened;
        CardOutput::cmdPDFClick(card, [&opened](const QString& p) { opened << p; });
        QCOMPARE(opened, QStringList{folder.file("Cliente.pdf")});
        // A second export replaces the first without a word.
        CardOutput::cmdPDFClick(card, [&opened](const QString& p) { opened << p; });
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(messages.texts(), (QStringList{Opened, Opened}));
        QCOMPARE(opened.size(), 2);
        QVERIFY(folder.read("Cliente.pdf").startsWith("%PDF-"));
        QCOMPARE(readPdf(folder.file("Cliente.pdf")).pages, 1);
    }

    void pdfThatCannotBeWrittenIsReported() {
        ScratchFolder folder;
        folder.write("Cliente.pdf", QByteArray("kept"));
        QFile::setPermissions(folder.file("Cliente.pdf"), QFile::ReadOwner);
        PermissionsHold hold;
        TfrmClienti card;
        Messages::MessageHook messages;
        QStringList opened;
        CardOutput::cmdPDFClick(card, [&opened](const QString& p) { opened << p; });
        // The hook would answer Yes to a question, so the single message and the empty list of
        // opened files together show that a failed export stops before offering to open anything.
        QCOMPARE(messages.shown.size(), 1); // the failure, and no question after it
        QCOMPARE(messages.lastKind(), Messages::Kind::Error);
        QVERIFY(messages.last().contains(folder.file("Cliente.pdf")));
        // The system's own cause, in Italian, under the message.
        QCOMPARE(messages.shown.last().informative, QStringLiteral("Causa: permesso negato."));
        QVERIFY(opened.isEmpty());
        // Only the permissions change here, so the comparison that follows still sees the bytes as
        // the export left them.
        QFile::setPermissions(folder.file("Cliente.pdf"), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(folder.read("Cliente.pdf"), QByteArray("kept"));
    }

    void printGoesThroughTheDialog() {
        TfrmClienti card;
        PrintDialogs::PrintHook print;
        // The refusal has to be tried first: once a print is accepted its file exists, and its
        // absence could no longer be checked. The dialog count runs on over both clicks, hence 2
        // after the second.
        print.answers = {false};
        CardOutput::cmdStampaClick(card);
        QCOMPARE(print.printDialogs, 1);
        QVERIFY(!QFile::exists(print.printFile)); // cancelled: nothing printed

        print.answers = {true};
        CardOutput::cmdStampaClick(card);
        QCOMPARE(print.printDialogs, 2);
        QCOMPARE(print.lastPageCount, 1);
        QCOMPARE(readPdf(print.printFile).pages, 1);
    }

    void previewShowsThePreparedCard() {
        TfrmClienti card;
        PrintDialogs::PrintHook print;
        CardOutput::cmdAnteprimaClick(card);
        QCOMPARE(print.previews, 1);
        QCOMPARE(print.printDialogs, 0);
        QCOMPARE(readPdf(print.previewFile).pages, 1);
        // Nothing was typed into this card, so the expected description is the one made from an
        // empty argument.
        QCOMPARE(PrintDialogs::LastPreviewDescription(), CardOutput::PreviewDescription({}));
        // With the variable set, the page is also saved as a picture at 3 pixels per millimetre,
        // 630 by 891 for A4; nothing is checked on it.
        if (const QString keep = qEnvironmentVariable("RUBRICORA_SHOTS"); !keep.isEmpty()) {
            TRepScheda rep;
            rep.Fill(card);
            Report::RenderPage(rep.report().PreparedPages().first(), 3)
                .save(keep + QStringLiteral("/card-page.png"));
        }
    }

    // The real preview window, for the keyboard and a screen reader: every
    // tool of its bar is reached by Tab and named in Italian, the zoom and
    // page fields are named, the page says what it holds.
    void previewToolBarIsReachableAndNamed() {
        TfrmClienti card;
        card.SetFieldText(Campo::Cliente, QStringLiteral("Rossi Mario"));
        // Faults are gathered instead of checked on the spot, because a failed QVERIFY inside the
        // lambda would leave only the lambda and the window would stay open.
        QStringList faults;
        QString description;
        int tools = 0;
        // Queued before the click, since the preview is modal and the click does not return until
        // it closes; the timer fires inside the window's own event loop. The locals captured by
        // reference are still alive then, as this function is waiting in the click.
        QTimer::singleShot(0, [&] {
            QWidget* preview = QApplication::activeModalWidget();
            if (!preview) {
                faults << QStringLiteral("no preview");
                return;
            }
            for (QToolButton* tool : preview->findChildren<QToolButton*>()) {
                // Counts only buttons that carry an action and sit directly on a tool bar; others,
                // such as those within a field, are passed over.
                if (!tool->defaultAction() || !qobject_cast<QToolBar*>(tool->parentWidget()))
                    continue;
                ++tools;
                // Tests the Tab bit alone, so StrongFocus passes, as it includes it, while
                // ClickFocus does not.
                if (!(tool->focusPolicy() & Qt::TabFocus))
                    faults << tool->accessibleName() + QStringLiteral(": not reached by Tab");
                if (tool->accessibleName().isEmpty())
                    faults << QStringLiteral("a tool without a name");
            }
            // The line edit inside a combo box is skipped, because the name is expected on the
            // combo box around it. Fields hidden within the window are skipped as well.
            for (QWidget* field : preview->findChildren<QWidget*>())
                if ((qobject_cast<QComboBox*>(field) ||
                     (qobject_cast<QLineEdit*>(field) &&
                      !qobject_cast<QComboBox*>(field->parentWidget()))) &&
                    field->isVisibleTo(preview) && field->accessibleName().isEmpty())
                    faults << field->metaObject()->className() + QStringLiteral(" without a name");
            if (auto* page = preview->findChild<QPrintPreviewWidget*>())
                description = page->accessibleDescription();
            // RUBRICORA_SHOTS=folder keeps a picture of the window, to look at.
            if (const QString keep = qEnvironmentVariable("RUBRICORA_SHOTS"); !keep.isEmpty())
                preview->grab().save(keep + QStringLiteral("/preview.png"));
            // Closes the preview and so lets the click below return; without it the test would
            // wait for a user.
            static_cast<QDialog*>(preview)->reject();
        });
        CardOutput::cmdAnteprimaClick(card);
        // Each fault is logged before the check, which by itself would only say that there were
        // some.
        for (const QString& f : faults)
            qWarning("%s", qPrintable(f));
        QVERIFY(faults.isEmpty());
        // Guards against an empty pass: if the search found no tools, there would be no faults
        // either.
        QVERIFY2(tools >= 10, qPrintable(QString::number(tools)));
        QVERIFY2(description.contains(QStringLiteral("del cliente Rossi Mario")), qPrintable(description));
        QVERIFY(description.contains(QStringLiteral("Cliente.pdf")));
    }

    void cardWindowButtonsAreWired() {
        ScratchFolder folder;
        // A small script takes the place of the system's opening command and writes its first
        // argument to a file. printf '%s' adds no line end, so the record equals the path exactly.
        folder.write("open",
                     "#!/bin/sh\nprintf '%s' \"$1\" > '" + folder.file("opened").toUtf8() + "'\n");
        // The script is started as a program, so it needs the execute permission that a freshly
        // written file lacks.
        QFile::setPermissions(folder.file("open"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TMisc::SetCommandForTests(folder.file("open"));
        WindowSet windows;
        TfrmClienti* card = windows.frmClienti();
        auto click = [card](const char* name) {
            // Goes through the button itself, found by its object name, so a lost signal
            // connection fails here though the handlers pass when called directly.
            QTest::mouseClick(card->findChild<QToolButton*>(QLatin1String(name)), Qt::LeftButton);
        };
        Messages::MessageHook messages; // Yes: open it
        PrintDialogs::PrintHook print;
        click("cmdAnteprima");
        QCOMPARE(print.previews, 1);
        click("cmdStampa");
        QCOMPARE(print.printDialogs, 1);
        click("cmdPDF");
        // Withdrawn before the checks below, since one that fails returns at once and would leave
        // the script in place for whatever runs next.
        TMisc::SetCommandForTests(QString());
        QCOMPARE(messages.texts(), QStringList{Opened});
        QVERIFY(folder.exists("Cliente.pdf"));
        // The command runs on its own: its record is waited for.
        QTRY_COMPARE(QString::fromUtf8(folder.read("opened")), folder.file("Cliente.pdf"));
    }
};

// Widgets need a QApplication, which this macro creates. The moc output is included below because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestOutput)
#include "test_output.moc"
