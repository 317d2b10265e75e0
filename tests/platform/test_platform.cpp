/*
 * Tests the program's platform layer and some core helpers with real Qt widgets and events: text
 * rules, the program folder, message boxes, input fields, the command table, the progress window
 * and mapped memory. Qt Test runs the private slots in the order they are declared, and a slot
 * ending in _data supplies the rows for the one it is named after. Modal boxes hold up their
 * caller in an event loop of their own, so those tests start a timer first; its callback reads and
 * answers the box, and the checks follow once the call returns. The folder choice, the progress
 * hook and Italian belong to the whole process: the first two are put back, while Italian stays on
 * for the slots that follow.
 */
#include "platform/Commands.h"
#include "platform/Dialogs.h"
#include "core/FormatSettings.h"
#include "platform/Highlight.h"
#include "platform/InputField.h"
#include "platform/Language.h"
#include "core/Memory.h"
#include "platform/Messages.h"
#include "core/ProgramFolder.h"
#include "platform/ProgressWindow.h"
#include "core/TextRules.h"
#include "platform/Window.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <QKeyEvent>

#include <algorithm>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

// There are no fields and no init or cleanup, so whatever a test leaves set in the process is
// still there for the next one. Keep this in mind when adding or moving a slot.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    // The rows stand at the edges of the rule: code 31 (\x1f) and the blank, 32, are taken off the
    // ends, while blanks between words stay, two in a row included.
    void trimRemovesOnlyCodesUpTo32_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("blanks") << "  Rossi  " << "Rossi";
        QTest::newRow("controls") << "\t\r\n\x01Rossi\x1f" << "Rossi";
        QTest::newRow("inner kept") << " Rossi  Mario " << "Rossi  Mario";
        // The no-break space has code 160, above 32, so it stays. QString::trimmed would remove
        // it, and so cannot stand in for Trim.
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
        // The brace follows z directly in the code table, and @ and [ stand just before A and just
        // after Z, so a range one code too wide shows here. The accented letters would change
        // under QString::toUpper or toLower.
        QCOMPARE(TextRules::UpperAZ(QStringLiteral("rossi \u00e0\u00e8 z{")), QStringLiteral("ROSSI \u00e0\u00e8 Z{"));
        QCOMPARE(TextRules::LowerAZ(QStringLiteral("ROSSI \u00c0\u00c8 Z@[")), QStringLiteral("rossi \u00c0\u00c8 z@["));
    }

    void isStrANumber() {
        // An empty text counts as a number, since no character in it is wrong. A caller that needs
        // at least one digit must check for that itself.
        QVERIFY(IsStrANumber(u""));
        QVERIFY(IsStrANumber(u"01234567890"));
        QVERIFY(!IsStrANumber(u"0123 4"));
        QVERIFY(!IsStrANumber(u"12a"));
        QVERIFY(!IsStrANumber(u"\u0661")); // an Arabic-Indic digit is not 0-9
    }

    // The override is given without a final slash and comes back with one, so callers can append a
    // file name directly. An empty override takes it off again, and the executable's folder is
    // back.
    void programFolderOverrideEndsWithSeparator() {
        SetProgramFolderOverride(QStringLiteral("/tmp/some/where"));
        QCOMPARE(ProgramFolder(), QStringLiteral("/tmp/some/where/"));
        SetProgramFolderOverride(QString());
        QVERIFY(ProgramFolder().endsWith(u'/'));
        QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath() + u'/');
    }

    // A build runs from its own folder; a folder named by --cartella comes
    // before RUBRICORA_CARTELLA, which comes before the executable's, and a
    // test's override before them all. A named folder must be there: it is
    // never made (a shared folder not mounted is not replaced by an empty
    // one), and a relative name is taken from the current folder.
    void programFolderPrecedence() {
        QTemporaryDir scratch;
        const QString named = scratch.filePath(QStringLiteral("cartella"));
        const QString variable = scratch.filePath(QStringLiteral("variabile"));
        const QString own = QCoreApplication::applicationDirPath() + u'/';
        QString error;
        // With no folder named, the preparation succeeds and the executable's own folder is used.
        // This has to run before the variable and the choice are set below.
        QVERIFY(PrepareProgramFolder(&error)); // a build: nothing to make
        QCOMPARE(ProgramFolder(), own);
        QCOMPARE(GuidePath(), own + QStringLiteral("Guida.pdf"));
        QCOMPARE(InstalledFolder(), QString());

        // The environment holds bytes, so the path is put into the encoding used for file names.
        qputenv(FolderVariable, QFile::encodeName(variable));
        QCOMPARE(ProgramFolder(), variable + u'/');
        // ProgramFolder gives the named folder even though it is not there; it is the preparation
        // that reports it. The message and the exists check together show that it refuses the
        // folder and does not make it.
        QVERIFY(!PrepareProgramFolder(&error));
        QCOMPARE(error, QStringLiteral("La cartella del programma %1 non esiste.").arg(variable));
        QVERIFY(!QFileInfo::exists(variable));

        // The variable is still set at this point, so getting "cartella" back shows that the
        // choice goes before it.
        SetProgramFolderChoice(named);
        QCOMPARE(ProgramFolder(), named + u'/');
        // The test makes the folder itself, because the preparation would only report it as not
        // there.
        QVERIFY(QDir().mkpath(named));
        QVERIFY(PrepareProgramFolder(&error));
        // value(0) gives an empty string for an empty list, so a list without files fails the
        // comparison instead of stopping the program.
        QCOMPARE(ProgramDataFiles().value(0), named + QStringLiteral("/Clienti.rbc"));

        // Both the choice and the variable are still set here, so the override is tried against
        // the two of them.
        SetProgramFolderOverride(scratch.path());
        QCOMPARE(ProgramFolder(), scratch.path() + u'/');
        SetProgramFolderOverride(QString());

        const QString current = QDir::currentPath();
        // The current folder is changed only while the choice is made and is put back before the
        // result is read. The relative name must therefore become absolute when it is set, not
        // when it is used.
        QDir::setCurrent(scratch.path());
        SetProgramFolderChoice(QStringLiteral("cartella"));
        QDir::setCurrent(current);
        QCOMPARE(ProgramFolder(), named + u'/');

        // The choice and the variable are both taken away, and the last check confirms that the
        // tests after this one start again from the executable's folder.
        SetProgramFolderChoice(QString());
        qunsetenv(FolderVariable);
        QCOMPARE(ProgramFolder(), own);
    }

    void formatSettings() {
        FormatSettings::Apply();
        // The mm here is the month, as 7 March giving 07/03 shows. In Qt's own formats mm means
        // minutes, so this string cannot be passed to QDate::toString as it is.
        QCOMPARE(FormatSettings::ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(FormatSettings::DecimalSeparator(), QChar(u','));
        QCOMPARE(FormatSettings::FormatShortDate(QDate(2026, 3, 7)), QStringLiteral("07/03/2026"));
        // Only the minutes can give "05" in 9:05:07, so the check holds whatever separators the
        // time format uses.
        QVERIFY(FormatSettings::FormatLongTime(QTime(9, 5, 7)).contains(QStringLiteral("05")));
    }

    void hookRecordsBoxesAndAnswersQuestions() {
        Messages::MessageHook hook;
        // One answer for two questions: the first takes the false, and the second finds the list
        // empty and gets Yes. A test that expects a No has to supply one for each question.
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
            // Hooks nest: while the inner one lives it receives the boxes, and when its block ends
            // the outer one must receive them again. They therefore have to be destroyed in the
            // reverse of the order they were made.
            Messages::MessageHook inner;
            Messages::Error(QStringLiteral("e"));
            QCOMPARE(inner.texts(), QStringList{"e"});
        }
        Messages::Information(QStringLiteral("i"));
        QCOMPARE(hook.last(), QStringLiteral("i")); // the outer hook is back
    }

    // Qt's own dialogs in Italian: what Qt's translation has, and what it
    // lacks and the program supplies (the print dialog's "Pages").
    void qtDialogsSpeakItalian() {
        // It has to come before the dialogs are built, as they take their texts while being set
        // up. Nothing here removes it afterwards, so the later slots run with it in place.
        Language::InstallItalian();
        QPrinter printer;
        QPrintDialog dialog(&printer);
        // The object names are those Qt gives the controls of its own dialog. If a Qt does not
        // have them, the QVERIFY on the pointer fails, which tells a renamed control from a wrong
        // translation.
        auto* pages = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
        QVERIFY(pages);
        QCOMPARE(pages->text(), QStringLiteral("Pagine"));
        auto* ranges = dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
        QVERIFY(ranges);
        QVERIFY2(ranges->toolTip().startsWith(QStringLiteral("Indicare le pagine")),
                 qPrintable(ranges->toolTip()));
        auto* duplexOff = dialog.findChild<QRadioButton*>(QStringLiteral("noDuplex"));
        QVERIFY(duplexOff);
        QCOMPARE(duplexOff->text(), QStringLiteral("Disattivata"));
        auto* all = dialog.findChild<QRadioButton*>(QStringLiteral("printAll"));
        QVERIFY(all);
        QCOMPARE(all->text(), QStringLiteral("Stampa tutto")); // Qt's own translation
        // The same source text in two places, each with its own Italian.
        QCOMPARE(QCoreApplication::translate("QPrintPropertiesDialog", "Off"), QStringLiteral("No"));
        QAbstractFileIconProvider icons;
        QCOMPARE(icons.type(QFileInfo(QDir::tempPath())), QStringLiteral("Cartella"));
        QCOMPARE(QLocale().language(), QLocale::Italian);
        // A file dialog made anywhere, Qt's own dialogs' included, writes
        // sizes and dates the Italian way.
        QFileDialog files;
        // This dialog is made directly, not through the Dialogs functions, so finding the
        // program's proxy model on it shows that dialogs made elsewhere get it too. The cast gives
        // null for no proxy or for another kind.
        files.show();
        QVERIFY(qobject_cast<Dialogs::ItalianFileDetails*>(files.proxyModel()));
    }

    // The file dialog: Qt's own, opened at the file it is given, selected in
    // its folder, with its size and date written the Italian way.
    void fileDialogOpensAtItsStartInItalian() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preventivo.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
        file.close();
        // The time is set in a second opening, once the contents are written and closed, because a
        // write coming later would stamp the file with the present time.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.setFileTime(QDateTime(QDate(2024, 3, 7), QTime(9, 5)),
                                 QFileDevice::FileModificationTime));
        file.close();

        QString folder, selected, size, date;
        // Starts as true, so the check below fails if the timer never found a dialog to look at.
        bool native = true;
        QTimer poll;
        int tries = 0;
        // The dialog lists its folder in the background, so the row for the file may not be there
        // at the first look. The timer therefore comes back every 50 ms and reads everything
        // again, until the date is found.
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            folder = dialog->directory().absolutePath();
            selected = dialog->selectedFiles().value(0);
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            // This is Qt's name for the detailed list. Its columns are name, size, type and date,
            // which is why the size is read from column 1 and the date from column 3.
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            const QAbstractItemModel* model = view ? view->model() : nullptr;
            for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row) {
                const QModelIndex name = model->index(row, 0, view->rootIndex());
                if (name.data().toString() == QLatin1String("preventivo.txt")) {
                    size = name.siblingAtColumn(1).data().toString();
                    date = name.siblingAtColumn(3).data().toString();
                }
            }
            // Ends the dialog in either case, as GetOpenFileName below does not return while it is
            // open. Ticks without a dialog are not counted; with one, it gives up at the 101st,
            // after about five seconds, and the comparisons then fail on the empty texts.
            if (!date.isEmpty() || ++tries > 100)
                dialog->reject();
        });
        poll.start(50);
        QCOMPARE(Dialogs::GetOpenFileName(nullptr, QStringLiteral("Scegli"),
                                          QStringLiteral("Tutti i file (*.*)"), path),
                 QString()); // cancelled
        QCOMPARE(folder, QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(selected, path);
        QVERIFY(!native);
        // The 2048 bytes written are 2 x 1024, shown with two decimals after an Italian comma.
        QCOMPARE(size, QStringLiteral("2,00 KiB"));
        QCOMPARE(date, QStringLiteral("07/03/24 09:05"));
    }

    // The real three-button box: its buttons in Italian, Enter answers Sì and
    // Esc answers Annulla.
    void askShowsSiNoAnnulla() {
        const std::pair<int, Messages::Answer> keys[] = {{Qt::Key_Return, Messages::Answer::Yes},
                                                         {Qt::Key_Escape, Messages::Answer::Cancel}};
        for (const auto& [key, answer] : keys) {
            QStringList buttons;
            // A timer of 0 ms fires only when an event loop runs, and the next one to run is the
            // box's own. It must be started before Ask, which returns only after the box has been
            // answered.
            QTimer::singleShot(0, [&buttons, key = key] {
                QWidget* box = QApplication::activeModalWidget();
                QVERIFY(box);
                for (const QAbstractButton* b : box->findChildren<QAbstractButton*>())
                    buttons << b->text();
                QTest::keyClick(box, Qt::Key(key));
            });
            QCOMPARE(Messages::Ask(QStringLiteral("Salvare?")), answer);
            // The order of the buttons depends on the platform's style, so they are sorted and
            // only the set of captions is compared.
            buttons.sort();
            QCOMPARE(buttons, (QStringList{"Annulla", "No", QStringLiteral("Sì")}));
        }
    }

    // The real Yes/No box: Enter gives the answer the question names as its
    // default, and that button has the focus ring; Esc closes the box as No.
    void confirmEnterGivesItsDefault_data() {
        // The enum and the key go through the table as int, a type the table already knows, and
        // the default is cast back where Confirm is called.
        QTest::addColumn<int>("byDefault");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("defaultButton");
        QTest::newRow("Sì, Enter") << int(Messages::Default::Yes) << int(Qt::Key_Return) << true
                                  << QStringLiteral("Sì");
        QTest::newRow("No, Enter") << int(Messages::Default::No) << int(Qt::Key_Return) << false
                                  << QStringLiteral("No");
        // Qt has two codes for Enter, Key_Return on the main keys and Key_Enter on the keypad, and
        // the box must treat them alike.
        QTest::newRow("No, Enter on the keypad")
            << int(Messages::Default::No) << int(Qt::Key_Enter) << false << QStringLiteral("No");
        QTest::newRow("No, Esc") << int(Messages::Default::No) << int(Qt::Key_Escape) << false
                                << QStringLiteral("No");
    }
    void confirmEnterGivesItsDefault() {
        QFETCH(int, byDefault);
        QFETCH(int, key);
        QFETCH(bool, answer);
        QFETCH(QString, defaultButton);
        QString shownDefault;
        QTimer::singleShot(0, [&shownDefault, key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The caption is read before the key is pressed, while the box is still open. With no
            // default button it stays empty, and the comparison at the end fails.
            if (box->defaultButton())
                shownDefault = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(Messages::Confirm(QStringLiteral("Eliminare?"), nullptr,
                                   Messages::Default(byDefault)),
                 answer);
        QCOMPARE(shownDefault, defaultButton);
    }

    // A fixed window that the window manager minimises all the same (some
    // draw a minimise box whatever the window asks for) is shown again.
    void minimisedFixedWindowComesBack() {
        QWidget w;
        Window::SetupFixed(&w, QStringLiteral(" Prova"), 300, 200);
        // WindowMinMaxButtonsHint covers both the minimise and the maximise bit, so the masked
        // value equals the close hint only when neither of them is set.
        QCOMPARE(w.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
                 Qt::WindowCloseButtonHint);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Setting the state from here stands in for the window manager's minimising.
        w.setWindowState(Qt::WindowMinimized);
        // The window may be restored only in a later turn of the event loop, so the condition is
        // tried again for a while instead of once.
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
        QTest::newRow("yes, no or cancel") << int(Messages::Kind::YesNoCancel);
        QTest::newRow("choice") << int(Messages::Kind::Choice);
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
            // QMessageBox ignores a close when it knows no button to take for Escape. Each kind of
            // box needs such a button, or this close would have no effect and the call below would
            // go on waiting.
            box->close();
        });
        // Stays true for the four kinds that only tell something. The three that ask must turn it
        // to false, which is what the last comparison expects.
        bool answer = true;
        const QString text = QStringLiteral("Prova");
        switch (Messages::Kind(kind)) {
        case Messages::Kind::Warning: Messages::Warning(text); break;
        case Messages::Kind::Error: Messages::Error(text); break;
        case Messages::Kind::Information: Messages::Information(text); break;
        case Messages::Kind::Plain: Messages::Plain(text); break;
        case Messages::Kind::Confirmation: answer = Messages::Confirm(text); break;
        case Messages::Kind::YesNoCancel:
            answer = Messages::Ask(text) != Messages::Answer::Cancel;
            break;
        case Messages::Kind::Choice:
            // A choice answers with the index of the button, from 0, and with -1 for Annulla, so 0
            // or more means that one of the offered answers was taken.
            answer = Messages::Choose(text, {QStringLiteral("Uno"), QStringLiteral("Due")}) >= 0;
            break;
        }
        QVERIFY(shown);
        QCOMPARE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
                 Qt::WindowCloseButtonHint);
        // Without this flag Qt may add the usual title bar buttons by itself, whatever hints are
        // set.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QCOMPARE(answer, Messages::Kind(kind) != Messages::Kind::Confirmation &&
                             Messages::Kind(kind) != Messages::Kind::YesNoCancel &&
                             Messages::Kind(kind) != Messages::Kind::Choice);
    }

    // A question with answers of its own: its buttons in order and Annulla
    // last; Enter and Esc answer Annulla, a click the button clicked.
    void aChoiceAnswersByItsButtons_data() {
        // The answer is the position in the list given to Choose, counted from 0; Annulla is not
        // in that list and gives -1. The captions in "press" are only the beginnings of the
        // buttons' texts.
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter") << "Enter" << -1;
        QTest::newRow("Esc") << "Esc" << -1;
        QTest::newRow("first") << "Tieni" << 0;
        QTest::newRow("second") << "Salva" << 1;
    }
    void aChoiceAnswersByItsButtons() {
        QFETCH(QString, press);
        QFETCH(int, answer);
        QStringList labels;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // All the captions are collected before anything is pressed, since the press ends the
            // box.
            for (QAbstractButton* b : box->buttons())
                labels << b->text();
            if (press == u"Enter")
                QTest::keyClick(box, Qt::Key_Return);
            else if (press == u"Esc")
                QTest::keyClick(box, Qt::Key_Escape);
            else
                for (QAbstractButton* b : box->buttons())
                    if (b->text().startsWith(press))
                        b->click();
        });
        QCOMPARE(Messages::Choose(QStringLiteral("Prova"),
                                  {QStringLiteral("Tieni l'altra versione"),
                                   QStringLiteral("Salva la mia versione")}),
                 answer);
        QVERIFY(labels.contains(u"Annulla"_qs));
        QVERIFY(labels.contains(u"Tieni l'altra versione"_qs));
    }

    // Whichever way text comes into a field, it keeps out what the field
    // refuses: typed, pasted with the keys or the context menu, dropped.
    void fieldsKeepOutWhatTheyRefuse_data() {
        QTest::addColumn<int>("accept");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString ways[] = {"typed", "Ctrl+V", "menu", "drop"};
        // Four ways by three rules make twelve rows, all of which must end alike for the same
        // rule. A new way into the field needs a name here and a branch in the test below.
        for (const QString& way : ways) {
            QTest::addRow("digits %s", qPrintable(way))
                << int(InputField::Digits) << way << "4111 1111-11a1" << "4111111111";
            // The text has 12 characters and exactly 10 once the blank and the tab are out. If the
            // limit of 10 were applied first, only "IT60 X054" and the tab would come in, leaving
            // 8.
            QTest::addRow("no blanks %s", qPrintable(way))
                << int(InputField::NoBlanks) << way << "IT60 X054\t28" << "IT60X05428";
            // Nothing is refused here, so only the limit acts: of the 11 characters the first 10
            // stay, "Via Roma, " with its final blank.
            QTest::addRow("anything %s", qPrintable(way))
                << int(InputField::Anything) << way << "Via Roma, 1" << "Via Roma, 1";
        }
    }
    void fieldsKeepOutWhatTheyRefuse() {
        QFETCH(int, accept);
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QWidget window;
        auto* edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("txtProva"));
        edit->setMaxLength(10);
        new InputField(edit, {.accept = InputField::Accept(accept)});
        window.show();
        // The keyboard focus goes only to a widget in the active window, so the window is made
        // active and waited for before setFocus.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QApplication::clipboard()->setText(text);
        if (way == QLatin1String("typed")) {
            QTest::keyClicks(edit, text);
        } else if (way == QLatin1String("Ctrl+V")) {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (way == QLatin1String("menu")) {
            bool pasted = false;
            // The callback runs from the event loop once the menu is open. QTRY_VERIFY below keeps
            // that loop turning until it has run, and so also keeps "pasted" alive for as long as
            // the callback refers to it.
            QTimer::singleShot(0, [&pasted] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                // The menu's Paste, in whichever language: the entry of its keys.
                const QString keys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
                // A menu entry's text holds its keys after a tab, as in "Paste", tab, "Ctrl+V".
                // The part after the tab is compared, so the word before it does not matter.
                for (QAction* entry : menu->actions())
                    if (entry->text().section(u'\t', 1) == keys)
                        entry->trigger();
                menu->close();
                pasted = true;
            });
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(edit, &menu);
            QTRY_VERIFY(pasted);
        } else {
            QMimeData data;
            data.setText(text);
            // Qt sends a drag's entry before its drop, and the two events are sent here in the
            // same order, with the same data.
            QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
        }
        // What the field takes in stops at its limit, after what it refuses is out.
        QCOMPARE(edit->text(), shown.left(10));
    }

    // A field that trims what is typed takes a pasted text without the blanks
    // that would end up at its ends, so they take no room within its limit.
    void aPasteIsTrimmedWhereTheFieldTrims_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        // The limit is 5 and the pasted text has 9 characters, 5 without its blanks. Cut before
        // trimming, it would leave two blanks and "rss", and then only "RSS".
        QTest::newRow("into an empty field") << "" << 0 << "  rssmr  " << "RSSMR";
        QTest::newRow("at the end") << "AB" << 2 << " c " << "AB C";
        QTest::newRow("at the start") << "AB" << 0 << " c " << "C AB";
        // Both blanks end up between letters, so both are kept: A, blank, c, blank, B are just the
        // 5 characters allowed. In the rows above, the blank that would fall at the text's end or
        // start is dropped.
        QTest::newRow("inside") << "AB" << 1 << " c " << "A C B";
    }
    void aPasteIsTrimmedWhereTheFieldTrims() {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QLineEdit edit;
        edit.setObjectName(QStringLiteral("txtProva"));
        edit.setMaxLength(5);
        new InputField(&edit, {.onKeyUp = InputField::Trim | InputField::Upper});
        edit.setText(before);
        // It comes after setText, which moves the caret to the end.
        edit.setCursorPosition(caret);
        QApplication::clipboard()->setText(pasted);
        // One keyClick is a press and a release: the press pastes, and the release sets off the
        // rules for key up, which make the letters capitals.
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.text(), after);
    }

    void aFieldTidiesItsTextAndKeepsTheCaret() {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("txtProva"));
        auto* combo = new QComboBox(&window);
        combo->setObjectName(QStringLiteral("txtProvincia"));
        combo->setEditable(true);
        combo->addItems({QStringLiteral("AG"), QStringLiteral("RM")});
        // The two fields tidy at different moments, the line edit at each key released and the
        // combo only when it is left. The checks below depend on that difference.
        auto* field = new InputField(edit, {.onKeyUp = InputField::Trim | InputField::Upper});
        auto* province = new InputField(combo, {.onExit = InputField::Trim | InputField::Upper});
        QCOMPARE(InputField::Of(edit), field);
        QCOMPARE(InputField::Of(combo), province);
        // A widget that has no InputField gives null, so callers of Of must be ready for it.
        QVERIFY(!InputField::Of(&window));
        int entered = 0;
        field->setEnterAction([&entered] { ++entered; });
        province->setEnterFocus(edit);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        edit->setFocus();
        QVERIFY(field->highlight()->isVisible());
        // The frame is named after its field, with "eff" in place of the "txt" prefix.
        QCOMPARE(field->highlight()->objectName(), QStringLiteral("effProva"));
        edit->setText(QStringLiteral("  rossi mario"));
        edit->setCursorPosition(7); // after "  rossi"
        // Shift changes no text, but its release is a key up like any other and sets off the
        // tidying. Two blanks go from before the caret, so it moves from 7 to 5 and still stands
        // after "ROSSI".
        QTest::keyClick(edit, Qt::Key_Shift);
        QCOMPARE(edit->text(), QStringLiteral("ROSSI MARIO"));
        QCOMPARE(edit->cursorPosition(), 5);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(entered, 1);

        // The frame follows its field; leaving the combo tidies it, the wheel
        // leaves its value alone.
        edit->move(40, 50);
        // The frame reaches 4 pixels beyond the field on each side. Moving the field must move it
        // too, with no call from the window.
        QCOMPARE(field->highlight()->geometry(), edit->geometry().adjusted(-4, -4, 4, 4));
        combo->setFocus();
        QVERIFY(!field->highlight()->isVisible());
        combo->setEditText(QStringLiteral(" rm "));
        // A step of -120 is one notch downwards, which in a plain combo would pick the next entry.
        // The combo has the focus here, so the wheel must be ignored even then, and the text keeps
        // its blanks because the field has not been left.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        QCOMPARE(combo->currentText(), QStringLiteral(" rm "));
        // Enter moves the focus to the line edit, and that leaves the combo: its rules for the
        // exit then turn " rm " into "RM".
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(combo->currentText(), QStringLiteral("RM"));
    }

    // Entries added after the window's own land where their row says, and a
    // menu the window did not name stays before its help menu.
    void commandsAddedLaterFindTheirPlace() {
        QWidget window;
        QMenuBar bar(&window);
        // The titles fix the order of the menus from the start, and the last of them, Aiuto, is
        // the one that menus added later go in front of.
        CommandTable table(&window, &bar,
                           {QStringLiteral("Scheda"), QStringLiteral("Archivio"),
                            QStringLiteral("Aiuto")});
        table.Add({.name = "cmdSalva", .menu = "Scheda", .entry = "Salva", .shortcut = "Ctrl+S"},
                  QIcon());
        table.Add({.name = "cmdEsci", .menu = "Scheda", .entry = "Esci"}, QIcon());
        table.Add({.name = "cmdGuida", .menu = "Aiuto", .entry = "Guida"}, QIcon());
        // It is added after Esci but names cmdSalva as the entry to follow, so it must land
        // between the two, with its separator just above it.
        table.Add({.name = "actElimina", .menu = "Scheda", .entry = "Elimina scheda",
                   .after = "cmdSalva", .separator = true},
                  QIcon());
        // Strumenti is not among the titles given to the table, so this entry makes a new menu.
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
        // The same command is found under its cmd and its act name. An unknown name gives null, as
        // the last check shows.
        QCOMPARE(table.Action(QStringLiteral("cmdSalva")), table.Action(QStringLiteral("actSalva")));
        QCOMPARE(table.Action(QStringLiteral("actElimina"))->objectName(), QStringLiteral("actElimina"));
        QVERIFY(!table.Action(QStringLiteral("cmdNessuno")));
    }

    void aCommandsButtonIsItsAction() {
        QWidget window;
        QMenuBar bar(&window);
        CommandTable table(&window, &bar, {QStringLiteral("Scheda")});
        // Two texts for one command: the caption goes on the button and the entry in the menu. Add
        // returns the action, which the button and the menu entry share.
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

        // Qt sends ShortcutOverride to the widget with the focus before it tries the shortcuts,
        // and a widget that accepts it keeps the key for itself. Claims tells whether a key
        // belongs to a command, so these events are built by hand and passed to it directly.
        QKeyEvent ctrlS(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
        QKeyEvent ctrlT(QEvent::ShortcutOverride, Qt::Key_T, Qt::ControlModifier);
        QKeyEvent keypad(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier | Qt::KeypadModifier);
        QVERIFY(table.Claims(&ctrlS));
        // The keypad flag is not part of the shortcut as written, so it must not count in the
        // comparison.
        QVERIFY(table.Claims(&keypad));
        QVERIFY(!table.Claims(&ctrlT));
        // Disabling the action is enough: the button follows it, and the click further down leaves
        // the count at 1.
        save->setEnabled(false);
        QVERIFY(!b->isEnabled());
        QVERIFY(!table.Claims(&ctrlS)); // a disabled command leaves the key to the field
        b->click();
        QCOMPARE(runs, 1);
    }

    // The progress window: up once work has gone on for a moment (at once
    // here), modal, its bar following the step; Annulla, the close box and
    // Escape stop only a step that can stop, and then every Advance says so.
    void progressWindowFollowsAndStops() {
        QWidget owner;
        owner.show();
        int advanced = 0;
        // With a hook in place the window is up at the first Advance, without the usual delay. The
        // hook is called at each Advance, which is what the count at the end relies on.
        ProgressWindow::SetHookForTests([&](ProgressWindow&) { ++advanced; });
        {
            ProgressWindow progress(&owner, QStringLiteral(" Prova"));
            // The window does not exist until it is needed, so Window() is null at first and
            // callers must allow for that.
            QVERIFY(!progress.Window());
            progress.Begin(QStringLiteral("Primo passo..."), 200, false);
            QVERIFY(progress.Advance(50));
            QDialog* w = progress.Window();
            QVERIFY(w && w->isVisible());
            QCOMPARE(w->windowTitle(), QStringLiteral(" Prova"));
            QCOMPARE(w->windowModality(), Qt::ApplicationModal);
            QCOMPARE(QApplication::activeModalWidget(), w);
            auto* bar = w->findChild<QProgressBar*>(QStringLiteral("prgAvanzamento"));
            auto* annulla = w->findChild<QPushButton*>(QStringLiteral("btnAnnulla"));
            auto* step = w->findChild<QLabel*>(QStringLiteral("lblPassaggio"));
            QCOMPARE(step->text(), QStringLiteral("Primo passo..."));
            // 50 of 200 is a quarter. Comparing value and maximum with each other leaves the bar
            // free to use a scale of its own.
            QCOMPARE(bar->value() * 4, bar->maximum());
            QVERIFY(!annulla->isEnabled());
            // This step was begun with false, so it cannot be stopped: Escape and the close must
            // leave the window open and Stopped() false.
            QTest::keyClick(w, Qt::Key_Escape);
            w->close();
            QVERIFY(w->isVisible());
            QVERIFY(!progress.Stopped());
            QVERIFY(progress.Advance(200));
            QCOMPARE(bar->value(), bar->maximum());

            progress.Begin(QStringLiteral("Secondo passo..."), 10, true);
            QVERIFY(progress.Advance(3));
            QCOMPARE(step->text(), QStringLiteral("Secondo passo..."));
            QVERIFY(annulla->isEnabled());
            QTest::mouseClick(annulla, Qt::LeftButton);
            QVERIFY(progress.Stopped());
            QVERIFY(!annulla->isEnabled());
            QCOMPARE(step->text(), QStringLiteral("Annullamento in corso..."));
            // The false from Advance is how the working code learns that it must leave off; the
            // window itself interrupts nothing.
            QVERIFY(!progress.Advance(4));
            // What is done after the stop, to put things back, cannot stop.
            progress.Begin(QStringLiteral("Ripristino..."), 10, false);
            // A new step that cannot stop gets true again although the user has stopped the work,
            // so the code putting things back can use the same loop without being cut short.
            QVERIFY(progress.Advance(10));
        }
        QVERIFY(!QApplication::activeModalWidget());
        // The five calls of Advance above, with 50, 200, 3, 4 and 10. The one that answered false
        // counts as well.
        QCOMPARE(advanced, 5);
        // The hook refers to a local variable of this test, so it has to be removed before the
        // function ends.
        ProgressWindow::SetHookForTests({});

        // Escape and the close box stop like Annulla.
        for (bool escape : {true, false}) {
            // A new progress for each way of stopping, so that the stop from the first round
            // cannot answer for the second.
            ProgressWindow progress(&owner, QStringLiteral(" Prova"));
            ProgressWindow::SetHookForTests([](ProgressWindow&) {});
            progress.Begin(QStringLiteral("Passo..."), 10, true);
            QVERIFY(progress.Advance(1));
            if (escape)
                QTest::keyClick(progress.Window(), Qt::Key_Escape);
            else
                progress.Window()->close();
            QVERIFY(!progress.Advance(2));
            ProgressWindow::SetHookForTests({});
        }

        // Quick work shows nothing.
        ProgressWindow quick(&owner, QStringLiteral(" Prova"));
        // No hook is set here, so the usual delay applies: the work is over before it has passed,
        // and the window is never made.
        quick.Begin(QStringLiteral("Passo..."), 10, true);
        QVERIFY(quick.Advance(10));
        QVERIFY(!quick.Window());
    }

    void progressEstimates_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // A negative number of seconds means that no estimate can be made yet.
        QTest::newRow("not known") << -1.0 << "Calcolo del tempo necessario...";
        QTest::newRow("under a second") << 0.3 << "Ancora un secondo circa.";
        QTest::newRow("seconds, rounded up") << 11.2 << "Ancora 12 secondi circa.";
        // Seconds are rounded up, minutes to the nearest: 75 seconds are 1.25 minutes and give
        // one, while 150 are 2.5 and give 3.
        QTest::newRow("a minute") << 75.0 << "Ancora un minuto circa.";
        QTest::newRow("minutes") << 150.0 << "Ancora 3 minuti circa.";
    }
    void progressEstimates() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(ProgressWindow::EstimateText(seconds), text);
    }

    // With RUBRICORA_SHOTS set to a folder, saves there a picture of the
    // progress window.
    void progressPicture() {
        const QString shots = qEnvironmentVariable("RUBRICORA_SHOTS");
        // An empty variable counts as not set, and the test is then reported as skipped, not as
        // passed.
        if (shots.isEmpty())
            QSKIP("RUBRICORA_SHOTS not set");
        // The hook brings the window up at the first Advance; without it Window() could still be
        // null when the picture is taken.
        ProgressWindow::SetHookForTests([](ProgressWindow&) {});
        ProgressWindow progress(nullptr, QStringLiteral(" Importa clienti"));
        progress.Begin(QStringLiteral("Scrittura delle schede nell'archivio..."), 100, true);
        progress.Advance(40);
        QTest::qWait(50);
        QVERIFY(progress.Window()->grab().save(shots + QStringLiteral("/progress.png")));
        ProgressWindow::SetHookForTests({});
    }

    // A piece mapped on its own: zeros at first, whole pages, its first
    // bytes kept in place when cut, handed on by a move; none at all is
    // nothing.
    void pagesKeepWhatIsWrittenWhenCut() {
        Memory::Pages none;
        QVERIFY(!none.data());
        Memory::Pages piece(std::size_t(1) << 20);
        QCOMPARE(piece.size(), std::size_t(1) << 20);
        QVERIFY(std::all_of(piece.data(), piece.data() + piece.size(), [](char c) { return c == 0; }));
        // 251 does not divide the page size, so the pattern begins differently on each page: byte
        // 4096 holds 80, not 0. A page kept in the wrong place would therefore be noticed.
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece.data()[i] = char(i % 251);
        // The address is kept to show that neither the cut nor the move copies the bytes
        // elsewhere, so pointers into the kept part stay good.
        char* const at = piece.data();
        piece.Shrink(5000);
        QCOMPARE(piece.data(), at);
        // The size is rounded up to whole pages: 5000 becomes 8192 where pages are 4096 bytes. The
        // upper bound leaves room for systems that work in units of up to 64 KiB.
        QCOMPARE(piece.size() % 4096, std::size_t(0));
        QVERIFY(piece.size() >= 5000 && piece.size() < 5000 + 65536);
        for (std::size_t i = 0; i < 5000; ++i)
            QCOMPARE(piece.data()[i], char(i % 251));
        Memory::Pages moved = std::move(piece);
        // The source must be left empty by the move, or both objects would release the same pages.
        QVERIFY(!piece.data());
        QCOMPARE(moved.data(), at);
        // Cutting to nothing releases the piece and leaves it like one made without a size, with
        // data() null.
        moved.Shrink(0);
        QVERIFY(!moved.data());
        Memory::GiveBack();
    }
};

// Supplies main, with the application object the widgets need, and runs every slot. The moc file
// is included after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
