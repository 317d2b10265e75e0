// The program's window set: all thirteen windows made once at start, in
// their fixed order, each with its caption, size and border; only the login
// window showing; and the card window's close box ending the program in
// whatever state the other windows are.

#include "BuildSettings.h"
#include "access/Crypt.h"
#include "app/WindowSet.h"
#include "card/TfrmClienti.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

struct Expected {
    const char* name;
    const char* caption; // UTF-8
    int width;
    int height;
};

// The window set as the program must make it, in creation order.
const Expected Table[] = {
    {"frmPassword", " Rubricora - Autenticazione", 434, 419},
    {"frmAllegaCartella", " Allega file", 634, 534},
    {"frmClienti", " Rubricora", 1016, 713},
    {"frmCambiaPassword", " Modifica Password", 434, 371},
    {"frmCarta", " Controllo carta di credito", 519, 254},
    {"frmCodFisc", " Controllo codice fiscale", 478, 254},
    {"frmExpClienti", " Esporta archivio Clienti in Microsoft Excel", 862, 560},
    {"frmGuida", " Guida all'utilizzo del software", 670, 572},
    {"frmIban", " Controllo IBAN", 608, 270},
    {"frmPartitaIva", " Controllo partita IVA", 480, 254},
    {"frmRicontatta", " Riepilogo Clienti da ricontattare", 862, 560},
    {"frmTrovaClienti", " Trova Clienti in archivio", 862, 560},
    {"frmInfo", " Informazioni su Rubricora", 473, 579},
};

// Notes the top-level windows in the order their captions are first set,
// which every window does while it is being made: an order seen from
// outside the window set, not the list it keeps.
class CreationOrder : public QObject {
public:
    CreationOrder() { qApp->installEventFilter(this); }
    ~CreationOrder() override { qApp->removeEventFilter(this); }
    QStringList names() const {
        QStringList out;
        for (const QObject* o : seen_)
            out << o->objectName();
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && !seen_.contains(watched))
            seen_ << watched;
        return false;
    }

private:
    QList<QObject*> seen_;
};

QByteArray initialPasswordFile() {
    const QString initial = QString::fromUtf8(BuildSettings::InitialPassword).toUpper();
    return "[Accesso]\r\nValore=" + TCrypt::Encripta(initial).toLatin1() + "\r\n";
}

void logIn(WindowSet& windows) {
    QWidget* login = windows.Windows().first();
    login->findChild<QLineEdit*>(QStringLiteral("txtPassword"))
        ->setText(QString::fromUtf8(BuildSettings::InitialPassword));
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
}

// Runs the event loop, has `action` done inside it, and gives the loop's exit
// code: 0 when the action ended the program, -1 when it was still running
// ten seconds later.
int runUntilEnd(const std::function<void()>& action) {
    QTimer::singleShot(0, action);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(-1); });
    return QApplication::exec();
}

} // namespace

class TestWindowSet : public QObject {
    Q_OBJECT
private slots:
    void everyWindowIsMadeOnceInItsOrder() {
        ScratchFolder folder;
        const QSet<QWidget*> before(QApplication::topLevelWidgets().cbegin(),
                                    QApplication::topLevelWidgets().cend());
        CreationOrder order;
        WindowSet windows;

        QStringList expected;
        for (const Expected& e : Table)
            expected << QLatin1String(e.name);
        QCOMPARE(order.names(), expected);

        // Exactly these thirteen windows came into being, one of each (the
        // drop-down lists of the province fields are popups, not windows).
        QStringList made;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->windowType() != Qt::Popup)
                made << w->objectName();
        made.sort();
        expected.sort();
        QCOMPARE(made, expected);
        QCOMPARE(windows.Windows().size(), 13);
        QCOMPARE(static_cast<QWidget*>(windows.frmClienti()), windows.Windows()[2]);
    }

    void captionsSizesAndBorders_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 13; ++i)
            QTest::newRow(Table[i].name) << i;
    }
    void captionsSizesAndBorders() {
        QFETCH(int, index);
        ScratchFolder folder;
        WindowSet windows;
        const Expected& e = Table[index];
        QWidget* w = windows.Windows()[index];
        QCOMPARE(w->objectName(), QLatin1String(e.name));
        QCOMPARE(w->windowTitle(), QString::fromUtf8(e.caption));
        // The card window's menu bar stands above its designed client area.
        const auto* menu = w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
        const int menuHeight = menu ? menu->sizeHint().height() : 0;
        QCOMPARE(menu != nullptr, QLatin1String(e.name) == QLatin1String("frmClienti"));
        QCOMPARE(w->size(), QSize(e.width, e.height + menuHeight));
        const Qt::WindowFlags flags = w->windowFlags();
        const Qt::WindowFlags minMax = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
        const Qt::WindowFlags icons = Qt::WindowCloseButtonHint | minMax;
        if (QLatin1String(e.name) == QLatin1String("frmClienti")) {
            // The ordinary resizable border with its icons.
            QVERIFY(w->minimumSize() != w->maximumSize());
            QVERIFY(!(flags & Qt::CustomizeWindowHint) || (flags & icons) == icons);
        } else {
            // A fixed single border, no minimise or maximise box; the close
            // box, where the window manager draws one, is the window's own
            // close or cancel button.
            QCOMPARE(w->minimumSize(), QSize(e.width, e.height));
            QCOMPARE(w->maximumSize(), QSize(e.width, e.height));
            QVERIFY(flags & Qt::CustomizeWindowHint);
            QCOMPARE(flags & icons, Qt::WindowCloseButtonHint);
        }
    }

    void onlyTheLoginWindowShowsAtStart() {
        ScratchFolder folder;
        WindowSet windows;
        windows.Start();
        QVERIFY(QTest::qWaitForWindowExposed(windows.Windows().first()));
        for (QWidget* w : windows.Windows())
            QVERIFY2(w->isVisible() == (w->objectName() == QLatin1String("frmPassword")),
                     qPrintable(w->objectName()));
    }

    // The close box of the card window ends the program after the login,
    // with the login window hidden, as well as when the card window is the
    // only thing that was ever shown.
    void cardCloseBoxEndsTheProgram_data() {
        QTest::addColumn<bool>("afterLogin");
        QTest::newRow("after the login, login window hidden") << true;
        QTest::newRow("card window shown on its own") << false;
    }
    void cardCloseBoxEndsTheProgram() {
        QFETCH(bool, afterLogin);
        ScratchFolder folder;
        folder.write(QStringLiteral("unins000.dll"), initialPasswordFile());
        Messages::MessageHook hook;
        WindowSet windows;
        windows.Start();
        if (afterLogin) {
            logIn(windows);
            QCOMPARE(hook.texts(), QStringList());
            QVERIFY(!windows.Windows().first()->isVisible());
        } else {
            windows.frmClienti()->show();
        }
        QVERIFY(windows.frmClienti()->isVisible());
        QCOMPARE(runUntilEnd([&] { windows.frmClienti()->close(); }), 0);
        QVERIFY(!windows.frmClienti()->isVisible());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // As the program's main routine has it: windows that hide do not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    TestWindowSet test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_windowset.moc"
