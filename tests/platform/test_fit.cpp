// Every window shown whole on a 1920 x 1080 screen at the scale factor the
// test runs with (QT_SCALE_FACTOR, 2 unless set): at 100 % the windows keep
// their own size; at 200 % those larger than the screen scroll, and their
// bottom controls can be brought into view.
#include "attach/TfrmGuida.h"
#include "attach/TfrmInfo.h"
#include "card/TfrmClienti.h"
#include "output/TfrmExpClienti.h"
#include "platform/Window.h"
#include "search/TfrmRicontatta.h"
#include "search/TfrmTrovaClienti.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <memory>

namespace {

using Maker = std::function<QWidget*(TfrmClienti*)>;

struct Case {
    Maker make;
    QSize designed;
    QStringList bottom; // controls at the window's bottom edge
};

} // namespace

// Lets a std::function travel in a QVariant, which is how addColumn and QFETCH carry each row's
// value. It has to stand at global scope, outside the unnamed namespace, and before the first
// addColumn<Maker>.
Q_DECLARE_METATYPE(Maker)

class TestFit : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchFolder> folder;
    // The card handed to every maker. The test owns it through this plain pointer, so cleanup
    // deletes it and sets it back to null.
    TfrmClienti* w = nullptr;

private slots:
    void init() {
        // The folder comes before the card and goes after it: cleanup deletes the card first, so
        // the folder is there for the card's whole life.
        folder = std::make_unique<ScratchFolder>();
        w = new TfrmClienti;
        w->show();
    }
    void cleanup() {
        delete w;
        w = nullptr;
        folder.reset();
    }

    // Sizes are in the window's own pixels, not the screen's. The names in "bottom" are object
    // names; the last one is also used for the focus check, if it turns out to be a push button.
    void windowsFitTheScreen_data() {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QSize>("designed");
        QTest::addColumn<QStringList>("bottom");
        QTest::newRow("Trova Clienti")
            << Maker([](TfrmClienti* c) -> QWidget* { return new TfrmTrovaClienti(c); })
            << QSize(862, 560) << QStringList{"btnAnnulla", "btnCerca"};
        QTest::newRow("Ricontatta")
            << Maker([](TfrmClienti* c) -> QWidget* { return new TfrmRicontatta(c); })
            << QSize(862, 560) << QStringList{"btnChiudi"};
        QTest::newRow("Esporta")
            << Maker([](TfrmClienti*) -> QWidget* { return new TfrmExpClienti; })
            << QSize(862, 560) << QStringList{"panInfo"};
        QTest::newRow("Guida") << Maker([](TfrmClienti*) -> QWidget* { return new TfrmGuida; })
                               << QSize(670, 572) << QStringList{};
        QTest::newRow("Informazioni")
            << Maker([](TfrmClienti*) -> QWidget* { return new TfrmInfo; }) << QSize(473, 579)
            << QStringList{};
    }
    void windowsFitTheScreen() {
        QFETCH(Maker, make);
        QFETCH(QSize, designed);
        QFETCH(QStringList, bottom);
        // Owned here, so the early returns and a failed check destroy the window too, before
        // cleanup deletes the card it may have been given.
        std::unique_ptr<QWidget> window(make(w));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();

        // Measured in the same scaled pixels as the window: at a factor of 2, a 1920 x 1080 screen
        // counts as 960 x 540.
        const QRect area = window->screen()->availableGeometry();
        QVERIFY2(area.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 off the screen %5x%6")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));

        QScrollArea* scroll = Window::FittedArea(window.get());
        // The design needs 8 pixels more in width and 40 in height to count as fitting. On 960 x
        // 540, 862 + 8 = 870 fits across but 560 + 40 = 600 does not fit down, so that window must
        // scroll.
        const bool fits = designed.width() + 8 <= area.width() &&
                          designed.height() + 40 <= area.height();
        if (qFuzzyCompare(window->devicePixelRatioF(), 1.0)) {
            // At 100 % on this screen every window keeps its own size, as it was.
            QVERIFY(!scroll);
            QCOMPARE(window->size(), designed);
            return;
        }
        // At a scale in between, a design that fits has only the frame check above to pass.
        if (fits)
            return;
        QVERIFY(scroll);
        QVERIFY(window->width() <= area.width() && window->height() < designed.height());
        // Only the side cut short scrolls.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // A maximum of 0 means nothing to scroll sideways, so the window must also leave width for
        // the vertical bar beside the page.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(scroll->widget()->size(), designed);
        for (const QString& name : bottom) {
            auto* c = control<QWidget>(window.get(), name);
            QVERIFY(c);
            // ensureWidgetVisible does nothing for a widget outside the scrolled page, so this is
            // checked first.
            QVERIFY2(scroll->widget()->isAncestorOf(c), qPrintable(name));
            // In view once scrolled to, from the top of the page.
            scroll->verticalScrollBar()->setValue(0);
            // With margins of 0 it scrolls just far enough; the rectangle below is then taken in
            // the viewport's coordinates and must lie wholly inside.
            scroll->ensureWidgetVisible(c, 0, 0);
            QCoreApplication::processEvents();
            const QRect inView(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
            QVERIFY2(scroll->viewport()->rect().contains(inView), qPrintable(name));
        }
        // A bottom button taking the focus (by Tab, or otherwise) comes into view.
        if (auto* button = qobject_cast<QPushButton*>(
                bottom.isEmpty() ? nullptr : window->findChild<QWidget*>(bottom.last()))) {
            // Back to the top, or the scrolling done in the loop above could make this check pass
            // by itself.
            scroll->verticalScrollBar()->setValue(0);
            window->activateWindow();
            button->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const QRect inView(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
            QVERIFY(scroll->viewport()->rect().contains(inView));
        }
        const QString png = QStringLiteral(RUBRICORA_TEST_BINARY_DIR "/fit-%1.png")
                                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        window->grab().save(png);
    }
};

int main(int argc, char** argv) {
    // A 1920 x 1080 screen, at 200 % unless the run asks for another scale.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" RUBRICORA_FIXTURES "/screen-1920x1080.json");
    // Qt reads both variables while QApplication is built, so they are set before it. A factor
    // that is set but empty counts as not given.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fit.moc"
