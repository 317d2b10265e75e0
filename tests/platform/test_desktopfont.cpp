// The windows at the desktop's font. The suite gives the program a desktop
// font (QApplication::setFont, as a desktop's font setting gives it Qt) of
// RUBRICORA_TEST_DESKTOP_POINTS points, 12 unless set, and starts as the
// program does (Look::FollowDesktopFont). At 12 points, a third larger than
// the 9 the windows are drawn for, the suite runs again drawn a third larger:
// every window's texts are that much larger on the screen, the window grows
// with them, and no text is cut. At 9 points nothing changes. Given a scale
// factor of its own (QT_SCALE_FACTOR), the font's ratio multiplies it.
#include "access/TfrmPassword.h"
#include "card/TfrmClienti.h"
#include "checks/TfrmCalcolaCF.h"
#include "exchange/TfrmCopie.h"
#include "output/TfrmExpClienti.h"
#include "platform/Look.h"
#include "platform/Window.h"
#include "search/TfrmTrovaClienti.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

using Maker = std::function<QWidget*(TfrmClienti*)>;

qreal desktopPoints() {
    const qreal points = qEnvironmentVariable("RUBRICORA_TEST_DESKTOP_POINTS").toDouble();
    return points > 0 ? points : 12.0;
}

// A label's or button's text that does not fit where the window puts it.
QStringList cutTexts(QWidget* window) {
    QStringList cut;
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || l->pixmap().isNull() == false ||
            l->textFormat() == Qt::RichText || l->text().contains(u'<'))
            continue;
        const QSize need = l->wordWrap() ? QSize(l->width(), l->heightForWidth(l->width()))
                                         : l->sizeHint();
        if (need.width() > l->width() || need.height() > l->height())
            cut << QStringLiteral("%1 \"%2\" needs %3x%4 in %5x%6")
                       .arg(l->objectName(), l->text().left(40))
                       .arg(need.width())
                       .arg(need.height())
                       .arg(l->width())
                       .arg(l->height());
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        if (auto* tool = qobject_cast<QToolButton*>(b);
            tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        // The caption, with a little room either side (the style's own
        // smallest button is wider than some of the design's).
        QString caption = b->text();
        caption.remove(u'&');
        const QFontMetrics metrics(b->font());
        const QSize need(metrics.horizontalAdvance(caption) + 8, metrics.height());
        if (need.width() > b->width() || need.height() > b->height())
            cut << QStringLiteral("%1 \"%2\" needs %3x%4 in %5x%6")
                       .arg(b->objectName(), b->text())
                       .arg(need.width())
                       .arg(need.height())
                       .arg(b->width())
                       .arg(b->height());
    }
    return cut;
}

// Equal but for the rounding of a scale factor passed on as text.
bool near(qreal a, qreal b) {
    return qAbs(a - b) < 1e-4;
}

} // namespace

Q_DECLARE_METATYPE(Maker)

class TestDesktopFont : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchFolder> folder;
    TfrmClienti* card = nullptr;

    static qreal scale() { return desktopPoints() > 9.0 ? desktopPoints() / 9.0 : 1.0; }
    // The scale factor the run was given itself (QT_SCALE_FACTOR, as the
    // run's RUBRICORA_TEST_SCALE_FACTOR repeats it), which the desktop
    // font's multiplies.
    static QString givenFactor() { return qEnvironmentVariable("RUBRICORA_TEST_SCALE_FACTOR"); }
    static qreal screenScale() {
        return (givenFactor().isEmpty() ? 1.0 : givenFactor().toDouble()) * scale();
    }

private slots:
    void init() {
        folder = std::make_unique<ScratchFolder>();
        card = new TfrmClienti;
    }
    void cleanup() {
        delete card;
        card = nullptr;
        folder.reset();
    }

    // The ratio to the 9 points the windows are drawn for, never below 1.
    void scaleOfAFont_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<qreal>("expected");
        const auto points = [](qreal p) {
            QFont f(QStringLiteral("Sans Serif"));
            f.setPointSizeF(p);
            return f;
        };
        const auto pixels = [](int p) {
            QFont f(QStringLiteral("Sans Serif"));
            f.setPixelSize(p);
            return f;
        };
        QTest::newRow("9 points, Qt's default") << points(9) << 1.0;
        QTest::newRow("a hair above") << points(9.02) << 1.0;
        QTest::newRow("smaller") << points(7) << 1.0;
        QTest::newRow("10 points") << points(10) << 10.0 / 9.0;
        QTest::newRow("12 points") << points(12) << 4.0 / 3.0;
        QTest::newRow("18 points") << points(18) << 2.0;
        QTest::newRow("12 pixels") << pixels(12) << 1.0;
        QTest::newRow("16 pixels") << pixels(16) << 4.0 / 3.0;
    }
    void scaleOfAFont() {
        QFETCH(QFont, font);
        QFETCH(qreal, expected);
        QCOMPARE(Look::DesktopFontScale(font), expected);
    }

    // Started again a third larger; the environment back as it was given,
    // for the programs started from here; Qt's own texts (message boxes,
    // file dialogs) at the desktop's size and no larger.
    void startedAsTheDesktopFontAsks() {
        QVERIFY(near(Look::FollowedFontScale(), scale()));
        QCOMPARE(qEnvironmentVariable("QT_SCALE_FACTOR"), givenFactor());
        QCOMPARE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"), !givenFactor().isEmpty());
        QVERIFY(qEnvironmentVariableIsEmpty("RUBRICORA_DESKTOP_FONT_SCALE"));
        QVERIFY(near(QGuiApplication::primaryScreen()->devicePixelRatio(), screenScale()));
        const QFont qtText = QApplication::font();
        QVERIFY(qAbs(qtText.pointSizeF() * scale() - desktopPoints()) < 0.01);
    }

    void windowsFollowTheFont_data() {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QSize>("designed");
        QTest::newRow("Autenticazione")
            << Maker([](TfrmClienti*) -> QWidget* { return new TfrmPassword; }) << QSize();
        QTest::newRow("Scheda") << Maker([](TfrmClienti* c) -> QWidget* { return c; }) << QSize();
        QTest::newRow("Trova Clienti")
            << Maker([](TfrmClienti* c) -> QWidget* { return new TfrmTrovaClienti(c); })
            << QSize(862, 560);
        QTest::newRow("Esporta")
            << Maker([](TfrmClienti*) -> QWidget* { return new TfrmExpClienti; })
            << QSize(862, 560);
        QTest::newRow("Copie di sicurezza")
            << Maker([](TfrmClienti* c) -> QWidget* { return new TfrmCopie(c); }) << QSize(620, 440);
        QTest::newRow("Calcola codice fiscale")
            << Maker([](TfrmClienti* c) -> QWidget* { return new TfrmCalcolaCF(c); }) << QSize();
    }
    void windowsFollowTheFont() {
        QFETCH(Maker, make);
        QFETCH(QSize, designed);
        QWidget* made = make(card);
        std::unique_ptr<QWidget> owned(made == card ? nullptr : made);
        made->show();
        QVERIFY(QTest::qWaitForWindowExposed(made));
        QCoreApplication::processEvents();

        // The texts drawn larger by the ratio: a caption's font of so many
        // pixels covers that many times the scale of the screen's pixels.
        QVERIFY(near(made->devicePixelRatioF(), screenScale()));
        QLabel* caption = nullptr;
        for (QLabel* l : made->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty() && l->font().pixelSize() > 0) {
                caption = l;
                break;
            }
        QVERIFY(caption);
        const int onScreen = qRound(caption->font().pixelSize() * made->devicePixelRatioF());
        QCOMPARE(onScreen, qRound(caption->font().pixelSize() * screenScale()));

        // The window as large as its design in its own pixels, so as much
        // larger on the screen; scrolling where the screen is too small.
        QScrollArea* scroll = Window::FittedArea(made);
        const QRect area = made->screen()->availableGeometry();
        QVERIFY(area.contains(made->frameGeometry()));
        if (designed.isValid()) {
            if (scroll)
                QCOMPARE(scroll->widget()->size(), designed);
            else
                QCOMPARE(made->size(), designed);
        }

        // No text cut.
        const QStringList cut = cutTexts(made);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

        made->grab().save(QStringLiteral(RUBRICORA_TEST_BINARY_DIR "/desktopfont-%1pt-%2.png")
                              .arg(desktopPoints())
                              .arg(QString::fromLatin1(QTest::currentDataTag())
                                       .replace(u' ', u'_')));
    }
};

int main(int argc, char** argv) {
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    QApplication app(argc, argv);
    // The desktop's font, as its setting gives it Qt, in the run started
    // again as in the first.
    QFont desktop = QApplication::font();
    desktop.setPointSizeF(desktopPoints());
    QApplication::setFont(desktop);
    Look::FollowDesktopFont(given);
    TestDesktopFont test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktopfont.moc"
