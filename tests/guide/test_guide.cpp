// The guide's pages: the contents carry the page where every chapter starts,
// and a picture that would leave a gap at the foot of a page is made to fit
// there when it stays readable, and left alone when it would not.

#include "guide/GuidePages.h"

#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

// Two chapters on pages of their own: the first a tall filler and then the
// picture with its caption, the second a line of text. The usable height of
// a page is about 957 units (A4, 2 cm margins).
QString guide(int pictureHeight) {
    return QStringLiteral(
               "<h1>Indice</h1><p>@INDICE@</p>"
               "<h1 style=\"page-break-before: always\">1. Uno</h1>"
               "<p><img src=\"filler\" width=\"600\" height=\"550\"></p>"
               "<p align=\"center\"><img src=\"picture\" width=\"300\" height=\"%1\"></p>"
               "<p align=\"center\">La didascalia.</p>"
               "<h1 style=\"page-break-before: always\">2. Due</h1><p>Fine.</p>")
        .arg(pictureHeight);
}

struct Guide {
    explicit Guide(int pictureHeight) : writer(dir.filePath(QStringLiteral("guida.pdf"))) {
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("filler")),
                             solid(600, 550));
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")),
                             solid(300, pictureHeight));
        const QString html = guide(pictureHeight);
        chapters = GuidePages::ChaptersAfterContents(html);
        document.setHtml(GuidePages::WithContents(html, chapters));
    }
    static QImage solid(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        return image;
    }

    QTemporaryDir dir;
    QPdfWriter writer;
    QTextDocument document;
    QStringList chapters;
};

} // namespace

class TestGuide : public QObject {
    Q_OBJECT
private slots:
    void contentsCarryTheChaptersPages() {
        Guide g(250);
        QCOMPARE(g.chapters, (QStringList{"1. Uno", "2. Due"}));
        GuidePages::Pages pages(g.document, g.writer);
        QVERIFY(pages.numberContents(g.chapters));
        QCOMPARE(pages.chapterPages(g.chapters), (QList<int>{2, 3}));
        // The contents: one row per chapter, its title and its page.
        QTextCursor cursor(&g.document);
        QTextTable* table = nullptr;
        while (!table && !cursor.atEnd()) {
            table = cursor.currentTable();
            cursor.movePosition(QTextCursor::NextBlock);
        }
        QVERIFY(table);
        QCOMPARE(table->rows(), 2);
        const auto cell = [&](int row, int column) {
            return table->cellAt(row, column).firstCursorPosition().block().text();
        };
        QCOMPARE(cell(0, 0), QStringLiteral("1. Uno"));
        QCOMPARE(cell(0, 1), QStringLiteral("2"));
        QCOMPARE(cell(1, 0), QStringLiteral("2. Due"));
        QCOMPARE(cell(1, 1), QStringLiteral("3"));
        QVERIFY(!g.document.toPlainText().contains(u'@'));
        pages.print();
        QVERIFY(QFileInfo(g.dir.filePath(QStringLiteral("guida.pdf"))).size() > 0);
    }

    void picturesFitWhereTheyWouldLeaveAGap_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pageBefore");
        QTest::addColumn<int>("pageAfter");
        QTest::addColumn<int>("lastChapter");
        QTest::newRow("fits as it is") << 250 << 2 << 2 << 3;
        QTest::newRow("fits when a little smaller") << 420 << 3 << 2 << 3;
        QTest::newRow("would have to shrink too far") << 800 << 3 << 3 << 4;
    }
    void picturesFitWhereTheyWouldLeaveAGap() {
        QFETCH(int, height);
        QFETCH(int, pageBefore);
        QFETCH(int, pageAfter);
        QFETCH(int, lastChapter);
        Guide g(height);
        GuidePages::Pages pages(g.document, g.writer);
        QCOMPARE(pages.pageOfPicture(QStringLiteral("picture")), pageBefore);
        pages.fitPictures();
        QCOMPARE(pages.pageOfPicture(QStringLiteral("picture")), pageAfter);
        QVERIFY(pages.numberContents(g.chapters));
        QCOMPARE(pages.chapterPages(g.chapters), (QList<int>{2, lastChapter}));
    }
};

QTEST_MAIN(TestGuide)
#include "test_guide.moc"
