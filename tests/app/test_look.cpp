// How the windows look on a screen with two device pixels to a unit: every
// picture the program draws is drawn at the screen's pixel ratio, so none is
// blown up and blurred.

#include "app/WindowSet.h"
#include "platform/Look.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

class TestLook : public QObject {
    Q_OBJECT
private slots:
    // The style sheet is there, and names no colour the palette lacks.
    void theStyleSheetNamesOnlyKnownColours() {
        const QString sheet = Look::StyleSheet();
        QVERIFY(sheet.contains(QStringLiteral("[look=\"caption\"]")));
        QVERIFY(sheet.contains(Look::Of(Look::Colour::CaptionBlue).name()));
        QVERIFY2(!sheet.contains(u'@'), qPrintable(sheet.mid(sheet.indexOf(u'@'), 40)));
    }

    void picturesHonourThePixelRatio() {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        ScratchFolder folder;
        WindowSet windows;
        for (QWidget* window : windows.Windows()) {
            for (const QLabel* label : window->findChildren<QLabel*>()) {
                const QPixmap picture = label->pixmap();
                if (!picture.isNull())
                    QVERIFY2(picture.devicePixelRatio() == 2.0,
                             qPrintable(window->objectName() + u'/' + label->objectName()));
            }
            for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                const QList<QSize> sizes = button->icon().availableSizes();
                if (sizes.isEmpty())
                    continue; // no picture, or one drawn to any size
                int largest = 0;
                for (const QSize& s : sizes)
                    largest = qMax(largest, s.width());
                QVERIFY2(largest >= 2 * button->iconSize().width(),
                         qPrintable(window->objectName() + u'/' + button->objectName()));
            }
        }
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestLook test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_look.moc"
