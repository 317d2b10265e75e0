#include "platform/Commands.h"
#include "platform/FormatSettings.h"
#include "platform/Messages.h"
#include "platform/ProgramFolder.h"
#include "platform/TextRules.h"
#include "platform/Window.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void trimRemovesOnlyCodesUpTo32_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("blanks") << "  Rossi  " << "Rossi";
        QTest::newRow("controls") << "\t\r\n\x01Rossi\x1f" << "Rossi";
        QTest::newRow("inner kept") << " Rossi  Mario " << "Rossi  Mario";
        QTest::newRow("nbsp kept") << "\u00a0Rossi\u00a0" << "\u00a0Rossi\u00a0";
        QTest::newRow("only blanks") << " \t " << "";
        QTest::newRow("empty") << "" << "";
    }
    void trimRemovesOnlyCodesUpTo32() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(TextRules::Trim(in), out);
    }

    void caseFoldingTouchesOnlyAsciiLetters() {
        QCOMPARE(TextRules::UpperAZ(QStringLiteral("rossi \u00e0\u00e8 z{")), QStringLiteral("ROSSI \u00e0\u00e8 Z{"));
        QCOMPARE(TextRules::LowerAZ(QStringLiteral("ROSSI \u00c0\u00c8 Z@[")), QStringLiteral("rossi \u00c0\u00c8 z@["));
    }

    void isStrANumber() {
        QVERIFY(IsStrANumber(u""));
        QVERIFY(IsStrANumber(u"01234567890"));
        QVERIFY(!IsStrANumber(u"0123 4"));
        QVERIFY(!IsStrANumber(u"12a"));
        QVERIFY(!IsStrANumber(u"\u0661")); // an Arabic-Indic digit is not 0-9
    }

    void programFolderOverrideEndsWithSeparator() {
        SetProgramFolderOverride(QStringLiteral("/tmp/some/where"));
        QCOMPARE(ProgramFolder(), QStringLiteral("/tmp/some/where/"));
        SetProgramFolderOverride(QString());
        QVERIFY(ProgramFolder().endsWith(u'/'));
        QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath() + u'/');
    }

    void formatSettings() {
        FormatSettings::Apply();
        QCOMPARE(FormatSettings::ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(FormatSettings::DecimalSeparator(), QChar(u','));
        QCOMPARE(FormatSettings::FormatShortDate(QDate(2026, 3, 7)), QStringLiteral("07/03/2026"));
        QVERIFY(FormatSettings::FormatLongTime(QTime(9, 5, 7)).contains(QStringLiteral("05")));
    }

    void hookRecordsBoxesAndAnswersQuestions() {
        Messages::MessageHook hook;
        hook.answers = {false};
        Messages::Warning(QStringLiteral("w"));
        Messages::Plain(QStringLiteral("p"));
        QVERIFY(!Messages::Confirm(QStringLiteral("q1")));
        QVERIFY(Messages::Confirm(QStringLiteral("q2"))); // no answer left: Yes
        QCOMPARE(hook.texts(), (QStringList{"w", "p", "q1", "q2"}));
        QCOMPARE(hook.shown[0].kind, Messages::Kind::Warning);
        QCOMPARE(hook.shown[1].kind, Messages::Kind::Plain);
        QCOMPARE(hook.lastKind(), Messages::Kind::Confirmation);
        {
            Messages::MessageHook inner;
            Messages::Error(QStringLiteral("e"));
            QCOMPARE(inner.texts(), QStringList{"e"});
        }
        Messages::Information(QStringLiteral("i"));
        QCOMPARE(hook.last(), QStringLiteral("i")); // the outer hook is back
    }

    // A fixed window that the window manager minimises all the same (some
    // draw a minimise box whatever the window asks for) is shown again.
    void minimisedFixedWindowComesBack() {
        QWidget w;
        Window::SetupFixed(&w, QStringLiteral(" Prova"), 300, 200);
        QCOMPARE(w.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
                 Qt::WindowCloseButtonHint);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!(w.windowState() & Qt::WindowMinimized));
        QVERIFY(w.isVisible());
    }

    // Every message box has a close box only, and a close box that answers as
    // Escape does: the question says No, the other boxes simply close.
    void messageBoxesCloseLikeEscape_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("warning") << int(Messages::Kind::Warning);
        QTest::newRow("error") << int(Messages::Kind::Error);
        QTest::newRow("information") << int(Messages::Kind::Information);
        QTest::newRow("plain") << int(Messages::Kind::Plain);
        QTest::newRow("question") << int(Messages::Kind::Confirmation);
    }
    void messageBoxesCloseLikeEscape() {
        QFETCH(int, kind);
        Qt::WindowFlags flags;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = true;
            flags = box->windowFlags();
            box->close();
        });
        bool answer = true;
        const QString text = QStringLiteral("Prova");
        switch (Messages::Kind(kind)) {
        case Messages::Kind::Warning: Messages::Warning(text); break;
        case Messages::Kind::Error: Messages::Error(text); break;
        case Messages::Kind::Information: Messages::Information(text); break;
        case Messages::Kind::Plain: Messages::Plain(text); break;
        case Messages::Kind::Confirmation: answer = Messages::Confirm(text); break;
        }
        QVERIFY(shown);
        QCOMPARE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
                 Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QCOMPARE(answer, Messages::Kind(kind) != Messages::Kind::Confirmation);
    }

    // Entries added after the window's own land where their row says, and a
    // menu the window did not name stays before its help menu.
    void commandsAddedLaterFindTheirPlace() {
        QWidget window;
        QMenuBar bar(&window);
        CommandTable table(&window, &bar,
                           {QStringLiteral("Scheda"), QStringLiteral("Archivio"),
                            QStringLiteral("Aiuto")});
        table.Add({.name = "cmdSalva", .menu = "Scheda", .entry = "Salva", .shortcut = "Ctrl+S"},
                  QIcon());
        table.Add({.name = "cmdEsci", .menu = "Scheda", .entry = "Esci"}, QIcon());
        table.Add({.name = "cmdGuida", .menu = "Aiuto", .entry = "Guida"}, QIcon());
        table.Add({.name = "actElimina", .menu = "Scheda", .entry = "Elimina scheda",
                   .after = "cmdSalva", .separator = true},
                  QIcon());
        table.Add({.name = "actDoppie", .menu = "Strumenti", .entry = "Schede doppie"}, QIcon());

        QStringList titles;
        for (QAction* a : bar.actions())
            titles << a->text();
        // Each title has a letter of its own for Alt (Archivio took the A).
        QCOMPARE(titles, (QStringList{"&Scheda", "&Archivio", "S&trumenti", "A&iuto"}));
        QStringList scheda;
        for (QAction* a : bar.findChild<QMenu*>(QStringLiteral("mnuScheda"))->actions())
            scheda << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(scheda, (QStringList{"Salva", "-", "Elimina scheda", "Esci"}));
        QCOMPARE(table.Action(QStringLiteral("cmdSalva")), table.Action(QStringLiteral("actSalva")));
        QCOMPARE(table.Action(QStringLiteral("actElimina"))->objectName(), QStringLiteral("actElimina"));
        QVERIFY(!table.Action(QStringLiteral("cmdNessuno")));
    }

    void aCommandsButtonIsItsAction() {
        QWidget window;
        QMenuBar bar(&window);
        CommandTable table(&window, &bar, {QStringLiteral("Scheda")});
        QAction* save = table.Add({.name = "cmdSalva", .caption = "Salva", .hint = "Salva la scheda.",
                                   .menu = "Scheda", .entry = "Salva scheda", .shortcut = "Ctrl+S"},
                                  QIcon());
        int runs = 0;
        QObject::connect(save, &QAction::triggered, [&runs] { ++runs; });
        QToolButton* b = table.Button(&window, save);
        QCOMPARE(b->objectName(), QStringLiteral("cmdSalva"));
        QCOMPARE(b->text(), QStringLiteral("Salva"));
        QCOMPARE(b->toolTip(), QStringLiteral("Salva la scheda."));
        b->click();
        QCOMPARE(runs, 1);

        QKeyEvent ctrlS(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
        QKeyEvent ctrlT(QEvent::ShortcutOverride, Qt::Key_T, Qt::ControlModifier);
        QKeyEvent keypad(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier | Qt::KeypadModifier);
        QVERIFY(table.Claims(&ctrlS));
        QVERIFY(table.Claims(&keypad));
        QVERIFY(!table.Claims(&ctrlT));
        save->setEnabled(false);
        QVERIFY(!b->isEnabled());
        QVERIFY(!table.Claims(&ctrlS)); // a disabled command leaves the key to the field
        b->click();
        QCOMPARE(runs, 1);
    }
};

QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
