/*
 * Checks the printed client list at two levels. ClientListReport is called directly and its
 * prepared sheets are compared with page breaks and positions worked out from the layout's unit
 * sizes. PrintClientList is then run under a PrintHook, which answers the print dialog and names
 * the output file, so that cancelling, page count and a failing printer can be seen without a real
 * one. The expected figures depend on the heights of the title, line and footer, so a layout
 * change means working them out again.
 */
#include "core/FormatSettings.h"
#include "platform/Messages.h"
#include "platform/PrintDialogs.h"
#include "search/ListReport.h"

#include <QDate>
#include <QFile>
#include <QTest>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

// The layout's sizes are in 1/96 inch and the prepared sheets in millimetres.
constexpr double MmPerUnit = 25.4 / 96;

// Each line carries its own number, so a lost, repeated or swapped line shows up when whole lists
// are compared.
QStringList listLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Cliente %1").arg(i, 4, 10, QLatin1Char('0')).leftJustified(26) +
                     QStringLiteral("  Tel. 333 000%1").arg(i);
    return lines;
}

// QPDF throws if the file cannot be opened or read, so this is called after a print that was
// accepted.
int pdfPages(const QString& path) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.toLocal8Bit().constData());
    return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

} // namespace

class TestListReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FormatSettings::Apply(); }

    // A landscape sheet holds 190 mm inside its margins: on the first, under
    // the title, 53 lines; on the others 56. The footer needs the band's 10
    // units under the last line and its own 30.24.
    void pagination_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("perSheet");
        QTest::addColumn<int>("footerSheet");
        QTest::newRow("one line") << 1 << QList<int>{1} << 1;
        QTest::newRow("a sheet's worth with the footer") << 50 << QList<int>{50} << 1;
        QTest::newRow("footer alone on the next sheet") << 51 << QList<int>{51} << 2;
        QTest::newRow("a full first sheet") << 53 << QList<int>{53} << 2;
        QTest::newRow("one line over") << 54 << QList<int>{53, 1} << 2;
        QTest::newRow("several sheets") << 200 << QList<int>{53, 56, 56, 35} << 4;
    }
    void pagination() {
        QFETCH(int, count);
        QFETCH(QList<int>, perSheet);
        QFETCH(int, footerSheet);
        const QStringList lines = listLines(count);
        const auto report = ClientListReport(QStringLiteral("Riepilogo Clienti"), lines);
        const auto& sheets = report->PreparedPages();
        // The footer may need a sheet of its own: 51 lines fill one sheet and the footer makes a
        // second.
        QCOMPARE(sheets.size(), qMax(int(perSheet.size()), footerSheet));

        QStringList printed;
        for (int s = 0; s < sheets.size(); ++s) {
            const Report::PreparedPage& sheet = sheets.at(s);
            QCOMPARE(sheet.paper, QSizeF(297, 210));
            QCOMPARE(sheet.orientation, Report::Orientation::Landscape);
            // The title only at the top of the first sheet.
            QCOMPARE(sheet.find("txtTitolo") != nullptr, s == 0);
            const Report::Item* body = sheet.find("txtRiepilogo");
            // A sheet past the end of perSheet carries the footer alone, so no lines are expected
            // there.
            const int expected = s < perSheet.size() ? perSheet.at(s) : 0;
            QCOMPARE(body ? int(body->lines.size()) : 0, expected);
            if (body) {
                printed << body->lines;
                // Whole lines only, all inside the printable area.
                QVERIFY(body->rect.bottom() <= 200 + 1e-6);
                // The title band of 30.23624 units is 8 mm, so the lines start at 18 mm on the
                // first sheet and at the 10 mm margin on the others.
                QCOMPARE(body->rect.top(), s == 0 ? 10 + 30.23624 * MmPerUnit : 10.0);
                QVERIFY(qAbs(body->rect.height() - body->lines.size() * 12.822 * MmPerUnit) < 1e-6);
            }
            const Report::Item* footer = sheet.find("txtPagina");
            QCOMPARE(footer != nullptr, s == footerSheet - 1);
            if (footer)
                QVERIFY(footer->rect.bottom() <= 200 + 1e-6);
        }
        QCOMPARE(printed, lines); // every line once, in list order

        // The footer follows the data band (its last line plus 10 units).
        const Report::PreparedPage& last = sheets.last();
        const Report::Item* footer = last.find("txtPagina");
        // When the footer has moved to a sheet of its own there is no last line above it to
        // measure from.
        if (footerSheet == int(perSheet.size())) {
            const Report::Item* body = last.find("txtRiepilogo");
            QVERIFY(qAbs(footer->rect.top() - (body->rect.bottom() + (10 + 7.55906) * MmPerUnit)) <
                    1e-6);
        }
    }

    void emptyListGivesTitleEmptyBandAndFooter() {
        const auto report =
            ClientListReport(QStringLiteral("Riepilogo Clienti da ricontattare"), {});
        const auto& sheets = report->PreparedPages();
        QCOMPARE(sheets.size(), 1);
        const Report::PreparedPage& sheet = sheets.first();
        QCOMPARE(sheet.find("txtTitolo")->text(),
                 QStringLiteral("Riepilogo Clienti da ricontattare"));
        // 3.77953 units are 1 mm, which puts the title at 11 mm.
        QCOMPARE(sheet.find("txtTitolo")->rect.top(), 10 + 3.77953 * MmPerUnit);
        QVERIFY(sheet.find("txtRiepilogo")->lines.isEmpty());
        const Report::Item* footer = sheet.find("txtPagina");
        QVERIFY(footer);
        // With no lines the data band still takes its 10 units: 30.23624 + 10 + 7.55906 = 47.7953
        // units, or 12.65 mm below the margin.
        QVERIFY(qAbs(footer->rect.top() - (10 + (30.23624 + 10 + 7.55906) * MmPerUnit)) < 1e-6);
        QCOMPARE(footer->text(), QStringLiteral("Stampa eseguita in data ") +
                                     QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    }

    void linesArePrintedAsTheyStand() {
        // Long lines are not wrapped, and text that looks like a field is not one.
        const QStringList lines = {QString(300, QLatin1Char('x')), QStringLiteral("  [DATE]  ")};
        const auto report = ClientListReport(QStringLiteral("Riepilogo Clienti"), lines);
        QCOMPARE(report->PreparedPages().first().find("txtRiepilogo")->lines, lines);
    }

    void printingGoesThroughTheDialog() {
        PrintDialogs::PrintHook print;
        print.answers = {false};
        PrintClientList(nullptr, QStringLiteral("Riepilogo Clienti"), listLines(120));
        // The hook's counters run on across calls, so the second print below brings this to 2.
        QCOMPARE(print.printDialogs, 1);
        QVERIFY(!QFile::exists(print.printFile)); // cancelled: nothing printed
        QCOMPARE(print.previews, 0);

        print.answers = {true};
        PrintClientList(nullptr, QStringLiteral("Riepilogo Clienti"), listLines(120));
        QCOMPARE(print.printDialogs, 2);
        // 120 lines break as 53 + 56 + 11, and the footer fits under the last 11.
        QCOMPARE(print.lastPageCount, 3);
        QCOMPARE(pdfPages(print.printFile), 3);
    }

    void printerThatCannotTakeThePagesIsReported() {
        PrintDialogs::PrintHook print;
        print.answers = {true};
        // The folder does not exist, so the output file cannot be created and the print must fail
        // after the dialog was accepted.
        print.printFile = QStringLiteral("/nonexistent-folder/printed.pdf");
        Messages::MessageHook messages;
        PrintClientList(nullptr, QStringLiteral("Riepilogo Clienti"), listLines(3));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.lastKind(), Messages::Kind::Error);
        QVERIFY(messages.last().contains(print.printFile));
    }
};

QTEST_MAIN(TestListReport)
#include "test_listreport.moc"
