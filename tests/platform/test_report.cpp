/*
 * Builds small reports in code, runs PrepareReport on them and checks the sheets it leaves in
 * PreparedPages: which objects land on which sheet, at what rectangle and with which lines. Sizes
 * are kept small, so each expected break can be worked out by hand from the printable height. Each
 * test builds its own report, and the sheets are read after PrepareReport has run, since that call
 * produces them.
 */
#include "platform/Report.h"

#include <QTest>

using namespace Report;

namespace {

// A 100 mm tall sheet with 10 mm margins: 80 mm to print on.
struct SmallReport {
    // Declared before page, whose initialiser calls it: members are built in the order they stand
    // here.
    TReport report{QStringLiteral("prova")};
    Page* page = report.addPage(QStringLiteral("Page1"), QSizeF(100, 100), 10);

    // Adds a text object exactly count * lineHeight tall, so its lines fill it with no slack. The
    // text passed to add is empty; setLines supplies "riga 1" onwards.
    TextObject* lines(Band* band, double top, int count, double lineHeight) {
        TextStyle s;
        s.singleLine = false;
        s.centreVertically = false;
        s.lineHeight = lineHeight;
        QStringList text;
        for (int i = 1; i <= count; ++i)
            text << QStringLiteral("riga %1").arg(i);
        auto* t = band->add<TextObject>(QStringLiteral("righe"),
                                        QRectF(0, top, 80, count * lineHeight), s, QString());
        t->setLines(text);
        return t;
    }
};

// Sheet numbers start at 1, and a sheet counts once however many objects of that name it holds.
QList<int> sheetsOf(const TReport& report, const QString& name) {
    QList<int> found;
    for (int i = 0; i < report.PreparedPages().size(); ++i)
        if (report.PreparedPages().at(i).find(name))
            found << i + 1;
    return found;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void boxBelowTheLinesIsNeverCut() {
        // 7 lines of 10 mm fit on the sheet; the 6 mm box under them would
        // end below it, so it goes whole onto the next sheet.
        SmallReport r;
        // At 85 mm the band exceeds the 80 mm that can be printed, so it cannot go whole on one
        // sheet.
        Band* data = r.page->addBand(Band::Kind::Data, QStringLiteral("dati"), 85, true);
        r.lines(data, 0, 7, 10);
        data->add<TextObject>(QStringLiteral("sotto"), QRectF(0, 75, 80, 6), TextStyle(),
                              QStringLiteral("fine"));
        r.report.PrepareReport();
        const auto& sheets = r.report.PreparedPages();
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.at(0).find("righe")->lines.size(), 7);
        QVERIFY(!sheets.at(0).find("sotto"));
        const Item* box = sheets.at(1).find("sotto");
        QVERIFY(box);
        QCOMPARE(box->rect, QRectF(10, 10, 80, 6)); // at the top of the new sheet, whole
    }

    void bandThatCannotSplitMovesToTheNextSheet() {
        SmallReport r;
        // Title and footer need 50 + 40 = 90 mm, more than the 80 available.
        r.page->addBand(Band::Kind::Title, QStringLiteral("titolo"), 50)
            ->add<TextObject>(QStringLiteral("t"), QRectF(0, 0, 80, 10), TextStyle(),
                              QStringLiteral("T"));
        r.page->addBand(Band::Kind::Footer, QStringLiteral("piede"), 40)
            ->add<TextObject>(QStringLiteral("p"), QRectF(0, 5, 80, 10), TextStyle(),
                              QStringLiteral("P"));
        r.report.PrepareReport();
        QCOMPARE(sheetsOf(r.report, "t"), QList<int>{1});
        QCOMPARE(sheetsOf(r.report, "p"), QList<int>{2});
        // The 10 mm margin plus the object's own 5 mm inside its band.
        QCOMPARE(r.report.PreparedPages().at(1).find("p")->rect.top(), 15.0);
    }

    void linesTallerThanASheetContinueSheetAfterSheet() {
        SmallReport r;
        Band* data = r.page->addBand(Band::Kind::Data, QStringLiteral("dati"), 250, true);
        r.lines(data, 0, 25, 10);
        r.report.PrepareReport();
        QList<int> perSheet;
        for (const PreparedPage& sheet : r.report.PreparedPages())
            perSheet << (sheet.find("righe") ? int(sheet.find("righe")->lines.size()) : 0);
        QCOMPARE(perSheet, (QList<int>{8, 8, 8, 1}));
        QCOMPARE(r.report.PreparedPages().last().find("righe")->lines, QStringList{"riga 25"});
    }

    void preparingAgainDiscardsEarlierSheets() {
        SmallReport r;
        Band* data = r.page->addBand(Band::Kind::Data, QStringLiteral("dati"), 250, true);
        TextObject* text = r.lines(data, 0, 25, 10);
        r.report.PrepareReport();
        // Text, object and band are all shortened to one line of 10 mm, so one sheet must do;
        // sheets kept from the first run would raise the count.
        text->setLines({QStringLiteral("sola")});
        text->setHeight(10);
        data->setHeight(10);
        r.report.PrepareReport();
        QCOMPARE(r.report.PreparedPages().size(), 1);
        QCOMPARE(r.report.PreparedPages().first().find("righe")->lines, QStringList{"sola"});
    }

    void reportUnitsAreNinetySixthsOfAnInch() {
        TReport report(QStringLiteral("unita"), Units::ReportUnits);
        Page* page = report.addPage(QStringLiteral("Page1"));
        page->setOrientation(Orientation::Landscape);
        // At 96 units to the inch, 96 units are 25.4 mm and 192 are 50.8. 37.7953 is 10 mm rounded
        // to four decimals, hence the looser tolerance on the top edge.
        page->add<LineObject>(QStringLiteral("l"), QRectF(96, 37.7953, 192, 0));
        report.PrepareReport();
        const PreparedPage& sheet = report.PreparedPages().first();
        QCOMPARE(sheet.paper, QSizeF(297, 210));
        const QRectF r = sheet.find("l")->rect;
        QVERIFY(qAbs(r.left() - (10 + 25.4)) < 1e-9);
        QVERIFY(qAbs(r.top() - (10 + 10)) < 1e-4);
        QVERIFY(qAbs(r.width() - 50.8) < 1e-9);
        // The typed lookup gives the same object as the plain one, and null when the type differs.
        QCOMPARE(report.Find<LineObject>("l"), report.FindObject("l"));
        QVERIFY(!report.Find<TextObject>("l"));
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
