/*
 * Tests of what opens from the card window: attachments, guide, information window, mail and
 * exported files. Most tests press real controls by object name and then look at what reached the
 * desktop's open command, the card's labels, the message hook or the files in a scratch folder.
 * The open command is replaced through TMisc::SetCommandForTests, which is state shared by the
 * whole process, so it is set before the action and unset when the test ends. Windows that open
 * modally block the click that opens them, so whenModal has to be called before that click.
 * Commands run on their own, so their effects are waited for rather than read straight after the
 * click.
 */
#include "app/WindowSet.h"
#include "archive/Archivio.h"
#include "attach/Link.h"
#include "attach/Misc.h"
#include "attach/TfrmAllegaCartella.h"
#include "attach/TfrmGuida.h"
#include "attach/TfrmInfo.h"
#include "card/TfrmClienti.h"
#include "platform/Dialogs.h"
#include "platform/Look.h"
#include "platform/Messages.h"

#include "support/TestSupport.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <unistd.h>

// Stands in for the desktop's open command: a script that writes the number of
// arguments it got and each argument, NUL-terminated, into a file (whole, by
// a rename). The command runs on its own, so what it did is waited for.
class RecordingCommand {
public:
    // The paths are put between single quotes in the script, so the scratch folder's path must
    // hold no apostrophe. The record is first written under another name and then renamed, so once
    // record() exists it is complete and ran() needs to check nothing but its presence.
    RecordingCommand() {
        const QByteArray script = "#!/bin/sh\n"
                                  "printf '%s\\0' \"$#\" \"$@\" > '" +
                                  record().toUtf8() + ".part'\n"
                                  "mv '" + record().toUtf8() + ".part' '" +
                                  record().toUtf8() + "'\n";
        folder_.write(QStringLiteral("open-command"), script);
        // The script is started by its path, so it needs the execute permission besides read and
        // write.
        QFile::setPermissions(folder_.file(QStringLiteral("open-command")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TMisc::SetCommandForTests(folder_.file(QStringLiteral("open-command")));
    }
    // Unsets the command while folder_ still exists, since members are destroyed after this body.
    // Without it a later test would go on using a script whose folder object is gone.
    ~RecordingCommand() { TMisc::SetCommandForTests(QString()); }

    QString record() const { return folder_.file(QStringLiteral("record")); }
    QString marker() const { return folder_.file(QStringLiteral("marker")); }
    // Whether the command has run, waiting for it a while.
    bool ran() const {
        // Returns as soon as the record appears, and processes events meanwhile, so windows and
        // timers go on during the wait. The 10 seconds are reached just when the command does not
        // run.
        return QTest::qWaitFor([&] { return QFile::exists(record()); }, 10000);
    }
    // That it has not run: it would have written its record by now.
    bool idle() const {
        // An absence cannot be waited for, so this spends the full 300 ms at each call. A positive
        // check should use ran(), which ends early.
        QTest::qWait(300);
        return !QFile::exists(record());
    }
    // Needed between two runs with one RecordingCommand: ran() looks for the file alone, so a
    // record left by the first run would pass for the second.
    void reset() const { QFile::remove(record()); }

    // The arguments of the last run; empty when the command did not run.
    QStringList arguments() const {
        ran();
        // A run with the arguments a and b leaves "2", "a", "b", each with its NUL, which splits
        // into "2", "a", "b" and an empty piece after the last NUL. One empty argument leaves "1"
        // and two NULs, and comes out as a list holding one empty string, which differs from an
        // empty list.
        QList<QByteArray> parts = folder_.read(QStringLiteral("record")).split('\0');
        if (parts.isEmpty())
            return {};
        parts.removeLast(); // after the last terminator
        QStringList args;
        for (const QByteArray& p : parts.mid(1))
            args << QString::fromUtf8(p);
        // The list can be empty here: an empty record splits into one empty piece, which was just
        // removed. value(0) then gives an empty array, read as 0, which agrees with no arguments,
        // so no warning is printed.
        if (parts.value(0).toInt() != args.size())
            qWarning("argument count %s, got %lld", parts.value(0).constData(),
                     qlonglong(args.size()));
        return args;
    }

private:
    // Holds the script, the record and the marker. It is separate from a CardWindow's folder, so
    // the program's own files do not mix with them.
    ScratchFolder folder_;
};

namespace {

// File and description alternate by slot, so for a slot counted from 1 the path is at 2 * (slot -
// 1) and its description right after: slot 3 has its path at 4 and its description at 5.
// setLabels, labels and the expected lists in the tests all rely on this order.
constexpr Campo Labels[6] = {Campo::File01, Campo::Desc01, Campo::File02,
                             Campo::Desc02, Campo::File03, Campo::Desc03};

// Runs `inside` on the modal window that the next action opens, once it is up.
void whenModal(std::function<void(QWidget*)> inside) {
    // A timer of zero fires at the next turn of an event loop, which is the one the modal window
    // starts inside the click that opens it. That is why whenModal comes first and the click
    // second. The function is copied into the timer, but the locals it refers to must live until
    // the click returns.
    QTimer::singleShot(0, [inside] {
        // With one modal window over another this is the one on top, so a nested whenModal gets
        // the inner window.
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        // A failed QVERIFY or QCOMPARE inside returns from that function alone, not from the test.
        // Control then comes back here and the window is closed if still visible; otherwise the
        // click that opened it would not return and the run would hang.
        inside(modal);
        if (modal->isVisible())
            modal->close();
    });
}

// T is the type the control is looked up as. QVERIFY leaves this helper alone when the control is
// missing: the test is marked as failed, but its next lines still run.
template <typename T = QWidget> void click(QObject* root, const QString& name) {
    T* target = control<T>(root, name);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

// Line edits are tried before labels, so if both had the name the edit would win. A missing
// control gives a null string, which compares equal to an empty one; the warning is what tells the
// two apart.
QString text(QObject* root, const QString& name) {
    if (auto* edit = root->findChild<QLineEdit*>(name))
        return edit->text();
    if (auto* label = root->findChild<QLabel*>(name))
        return label->text();
    qWarning("no text control named %s", qPrintable(name));
    return QString();
}

// A missing control counts as disabled here, so a check that something is off also depends on its
// name being right.
bool enabled(QObject* root, const QString& name) {
    auto* w = control<QWidget>(root, name);
    return w && w->isEnabled();
}

// The card window of a full window set, shown, with its buttons wired.
struct CardWindow {
    CardWindow() {
        // The window belongs to the window set, so card is a plain pointer that is not deleted
        // here and is valid as long as windows is.
        card = windows.frmClienti();
        card->show();
    }
    // Takes the six texts in the order of Labels. value() gives an empty string past the end, so a
    // short list clears the rest: {"", "", path} sets the path of slot 2 and leaves the other five
    // labels empty.
    void setLabels(const QStringList& texts) {
        for (int i = 0; i < 6; ++i)
            card->SetAttachmentLabel(Labels[i], texts.value(i));
    }
    QStringList labels() const {
        QStringList texts;
        for (Campo c : Labels)
            texts << card->AttachmentLabel(c);
        return texts;
    }
    // Declared before windows so that it exists when the windows are made and outlasts them. The
    // tests find here what the program writes, such as Cliente.pdf and Clienti.rbc.
    ScratchFolder folder;
    WindowSet windows;
    TfrmClienti* card = nullptr;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test: it fills the table for the slot of the same name, which then runs once for each
// row.
class TestAttach : public QObject {
    Q_OBJECT
private slots:
    void openPassesTargetAsOneArgument_data();
    void openPassesTargetAsOneArgument();
    void openIgnoresFailingCommand();

    void emailButtonOpensMailTarget_data();
    void emailButtonOpensMailTarget();

    void windowSetHoldsTheWindowsInOrder();

    void attachmentsOpenTrimmedFromLabels();
    void attachmentsOpenAfreshEachTime();
    void apriFollowsTrimmedPath();
    void browseReplacesPathOnly();
    void browseStartsAtTheSlotsFile_data();
    void browseStartsAtTheSlotsFile();
    void clearKeepsDescriptionAndApplyTrims();
    void cancelChangesNothing();
    void escapeAndCloseBoxCancel_data();
    void escapeAndCloseBoxCancel();
    void apriOpensTrimmedPath();
    void windowAnswersWhileTheCommandRuns();
    void openFileSaysWhenNoProgramOpensIt_data();
    void openFileSaysWhenNoProgramOpensIt();
    void openFileWaitsWithoutFreezing();
    void guideAndExportSayItToo();
    void longTextsAreCutWhenSaved();

    void guideTopics();
    void guideWindowShowsTopic();
    void guideLinkOpensPdf();
    void linkColoursFollowTheMouse();
    void linksOpenFromTheKeyboard();
    void infoContactTarget();
    void infoShowsTheVersion();
};

void TestAttach::openPassesTargetAsOneArgument_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("argument");
    auto row = [](const char* name, const QString& target, const QString& argument) {
        QTest::newRow(name) << target << argument;
    };
    // Left null on purpose, since the test tells "same as the target" by isNull(). An empty but
    // non-null string would instead mean that an empty argument is expected.
    const QString same; // the argument is the target itself
    row("blanks", QStringLiteral("/home/anna/Documenti/carta d identità.pdf"), same);
    row("apostrophe", QStringLiteral("/srv/clienti/l'Aquila/contratto di D'Angelo.odt"), same);
    row("double quotes", QStringLiteral("/tmp/il \"vecchio\" preventivo.txt"), same);
    row("ampersand", QStringLiteral("/tmp/Rossi & figli.pdf"), same);
    // In this row and the next three the target holds a touch command in a different shell
    // construct. If a shell read the target as code, the marker file would appear, and the test
    // checks that it does not.
    row("semicolon", QStringLiteral("/tmp/a; touch MARKER"), same);
    row("command substitution", QStringLiteral("/tmp/$(touch MARKER).pdf"), same);
    row("backquotes", QStringLiteral("/tmp/`touch MARKER`.pdf"), same);
    row("pipe and redirection", QStringLiteral("/tmp/a | touch MARKER > b"), same);
    // The ampersand and the blanks of a mail link have to arrive in the same single argument, as
    // they do for a file path.
    row("mail with blanks",
        QStringLiteral("mailto:a@b.it?subject=Software Rubricora&body=Salve, x:"), same);
    row("bare mailto", QStringLiteral("mailto:"), same);
    // An empty target is still passed on, as one empty argument rather than none.
    row("empty", QString(), same);
    // A target starting with a dash would look like an option to the command. With "./" in front
    // it is a path to the same file: "--help" becomes "./--help".
    row("leading dash", QStringLiteral("-rf file.pdf"), QStringLiteral("./-rf file.pdf"));
    row("leading double dash", QStringLiteral("--help"), QStringLiteral("./--help"));
}

void TestAttach::openPassesTargetAsOneArgument() {
    QFETCH(QString, target);
    QFETCH(QString, argument);
    RecordingCommand command;
    // The marker's path is known only once the command object exists, so it replaces the word
    // MARKER here and not in the table. This must come before the next line, which may copy the
    // target as the expected argument.
    target.replace(QStringLiteral("MARKER"), command.marker());
    argument = argument.isNull() ? target : argument;

    TMisc::Open(target);

    QVERIFY(command.ran());
    // Comparing the whole list checks the number of arguments as well as the text, so a target
    // split at its blanks fails.
    QCOMPARE(command.arguments(), QStringList{argument});
    QVERIFY2(!QFile::exists(command.marker()), "part of the target was run as a command");
}

// The test passes by reaching its end: what is checked is that both calls come back, with nothing
// to compare afterwards.
void TestAttach::openIgnoresFailingCommand() {
    ScratchFolder folder;
    // A command that does not exist, and one that fails: Open returns quietly.
    TMisc::SetCommandForTests(folder.file(QStringLiteral("no-such-command")));
    TMisc::Open(QStringLiteral("/tmp/x.pdf"));
    folder.write(QStringLiteral("fail"), "#!/bin/sh\necho rotto >&2\nexit 3\n");
    QFile::setPermissions(folder.file(QStringLiteral("fail")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TMisc::SetCommandForTests(folder.file(QStringLiteral("fail")));
    TMisc::Open(QStringLiteral("/tmp/x.pdf"));
    TMisc::SetCommandForTests(QString());
}

void TestAttach::emailButtonOpensMailTarget_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("target");
    QTest::newRow("address") << "anna.rossi@esempio.it"
                             << "mailto:anna.rossi@esempio.it";
    // Blanks and tabs around the address are dropped before the target is built. A tab inside the
    // address is kept and escaped instead, as the last row shows.
    QTest::newRow("blanks around") << "  anna@esempio.it \t"
                                   << "mailto:anna@esempio.it";
    // Trimming leaves nothing, so the result is a bare "mailto:" and the command is still called.
    QTest::newRow("only blanks") << "    "
                                 << "mailto:";
    QTest::newRow("empty") << ""
                           << "mailto:";
    // Blanks and the ampersand stay as typed. In the rows that follow, "?", "#", "%" and control
    // characters are the ones escaped, as %3F, %23, %25 and so on; once the "?" is escaped, an "&"
    // after it is just part of the address.
    QTest::newRow("not encoded") << "anna rossi&figli@x.it"
                                 << "mailto:anna rossi&figli@x.it";
    // A stored address cannot add an attachment or a hidden copy to the message.
    QTest::newRow("header fields") << "x@y.it?attach=/etc/passwd&bcc=z@w.it#a%b"
                                   << "mailto:x@y.it%3Fattach=/etc/passwd&bcc=z@w.it%23a%25b";
    // Nor a header line of its own: every control character is escaped.
    QTest::newRow("line feed") << "a@b.it\nBcc: x@evil.it"
                               << "mailto:a@b.it%0ABcc: x@evil.it";
    // The literal is split after \x01 because a hexadecimal escape takes as many hex digits as
    // follow, and the letter c is one: joined, the two would make the single character 0x1c. The
    // escaped text has two upper-case hex digits for each control character, so 0x1f gives %1F and
    // 0x7f gives %7F.
    QTest::newRow("other controls") << QStringLiteral("a\r\tb\x01" "c\x1f\x7f@d.it")
                                    << "mailto:a%0D%09b%01c%1F%7F@d.it";
}

void TestAttach::emailButtonOpensMailTarget() {
    QFETCH(QString, field);
    QFETCH(QString, target);
    RecordingCommand command;
    CardWindow w;
    // The text is put in the field and the card is not saved, so the button must work from what
    // the field shows at that moment.
    control<QLineEdit>(w.card, QStringLiteral("txtEmail"))->setText(field);
    click(w.card, QStringLiteral("btnEmail"));
    QCOMPARE(command.arguments(), QStringList{target});
}

void TestAttach::windowSetHoldsTheWindowsInOrder() {
    WindowSet windows;
    QStringList names;
    for (QWidget* w : windows.Windows())
        names << w->objectName();
    // Only the relative order of these four is checked, so other windows may stand between them. A
    // missing name fails too: indexOf gives -1, and no earlier position is smaller than that.
    const QStringList order = {"frmAllegaCartella", "frmClienti", "frmGuida", "frmInfo"};
    for (int i = 1; i < order.size(); ++i)
        QVERIFY2(names.indexOf(order[i - 1]) >= 0 &&
                     names.indexOf(order[i - 1]) < names.indexOf(order[i]),
                 qPrintable(names.join(' ')));
    // The start-up instances are never shown.
    for (QWidget* w : windows.Windows())
        QVERIFY(!w->isVisible());
}

void TestAttach::attachmentsOpenTrimmedFromLabels() {
    CardWindow w;
    // Slot 1 has blanks around both texts, slot 2 a description without a file, slot 3 a path
    // after a tab and no description. The window must show them trimmed and keep a description
    // that has no path.
    w.setLabels({"  /doc/carta identità.pdf ", " Carta d'identità  ", "", "solo descrizione",
                 "\t/doc/ordini.ods", ""});
    // Shows that the checks inside ran at all. They sit in a function called by a timer, so
    // without this flag a window that did not open could leave them undone.
    bool seen = false;
    whenModal([&](QWidget* m) {
        seen = true;
        QCOMPARE(m->objectName(), QStringLiteral("frmAllegaCartella"));
        QCOMPARE(m->windowTitle(), QStringLiteral(" Allega file"));
        QCOMPARE(m->size(), QSize(634, 534));
        QCOMPARE(text(m, "txtFile01"), QStringLiteral("/doc/carta identità.pdf"));
        QCOMPARE(text(m, "txtDesc01"), QStringLiteral("Carta d'identità"));
        QCOMPARE(text(m, "txtFile02"), QString());
        QCOMPARE(text(m, "txtDesc02"), QStringLiteral("solo descrizione"));
        QCOMPARE(text(m, "txtFile03"), QStringLiteral("/doc/ordini.ods"));
        // A stored path enables its Apri at once; an empty slot's stays off.
        QVERIFY(enabled(m, "btnApri01"));
        QVERIFY(!enabled(m, "btnApri02"));
        QVERIFY(enabled(m, "btnApri03"));
        for (const char* name : {"txtFile01", "txtFile02", "txtFile03"})
            QVERIFY(control<QLineEdit>(m, name)->isReadOnly());
    });
    click(w.card, QStringLiteral("cmdFile"));
    QVERIFY(seen);
}

void TestAttach::attachmentsOpenAfreshEachTime() {
    CardWindow w;
    w.setLabels({"", "prima"});
    // Type into the first opening and cancel; the second shows the labels again.
    whenModal([](QWidget* m) {
        // The keys are added after the text already there, making "prima e seconda". The second
        // opening must show "prima", which proves that the text came from the card's label again
        // and not from the window left before.
        QTest::keyClicks(control<QLineEdit>(m, "txtDesc01"), " e seconda");
        click(m, "btnAnnulla");
    });
    click(w.card, QStringLiteral("cmdFile"));
    QStringList second;
    whenModal([&](QWidget* m) { second << text(m, "txtDesc01"); });
    click(w.card, QStringLiteral("cmdFile"));
    QCOMPARE(second, QStringList{"prima"});
    // Each opening was destroyed when it closed.
    QCOMPARE(w.card->findChildren<TfrmAllegaCartella*>().size(), 0);
}

void TestAttach::apriFollowsTrimmedPath() {
    TfrmAllegaCartella window;
    auto* path = control<QLineEdit>(&window, "txtFile02");
    QVERIFY(!enabled(&window, "btnApri02"));
    // These path fields are read-only for the user, so the tests change them with setText. The
    // button has to follow a change made by the program, not just one made by typing.
    path->setText("   ");
    QVERIFY(!enabled(&window, "btnApri02"));
    // One character between blanks is enough to enable the button, while three blanks were not:
    // the trimmed text decides.
    path->setText(" x ");
    QVERIFY(enabled(&window, "btnApri02"));
    click<QToolButton>(&window, "imgCancella02");
    QCOMPARE(path->text(), QString());
    QVERIFY(!enabled(&window, "btnApri02"));
    // The other slots are untouched.
    QVERIFY(!enabled(&window, "btnApri01"));
    QVERIFY(!enabled(&window, "btnApri03"));
}

void TestAttach::browseReplacesPathOnly() {
    CardWindow w;
    w.setLabels({"/vecchio.pdf", "descrizione"});
    Dialogs::OpenFileHook dialog;
    // The null string stands for a dialog that was cancelled, so the second press of Sfoglia must
    // leave the path from the first one in place.
    dialog.answers = {"/home/anna/nuovo file.pdf", QString()};
    whenModal([&](QWidget* m) {
        click(m, "btnSfoglia01");
        QCOMPARE(dialog.lastTitle, QStringLiteral("Selezionare il file da allegare:"));
        QCOMPARE(dialog.lastFilter, QStringLiteral("Tutti i file (*.*)"));
        QCOMPARE(text(m, "txtFile01"), QStringLiteral("/home/anna/nuovo file.pdf"));
        // Cancelling the dialog keeps what is there.
        click(m, "btnSfoglia01");
        QCOMPARE(text(m, "txtFile01"), QStringLiteral("/home/anna/nuovo file.pdf"));
        QCOMPARE(text(m, "txtDesc01"), QStringLiteral("descrizione"));
        // Browsing in slot 3 fills slot 3 only.
        dialog.answers = {"/terzo.odt"};
        click(m, "btnSfoglia03");
        QCOMPARE(text(m, "txtFile03"), QStringLiteral("/terzo.odt"));
        QVERIFY(enabled(m, "btnApri03"));
        QCOMPARE(text(m, "txtFile02"), QString());
        click(m, "btnApplica");
    });
    click(w.card, QStringLiteral("cmdFile"));
    // Two presses in slot 1, of which one was cancelled, and one in slot 3. The cancelled one
    // counts, as the dialog was shown.
    QCOMPARE(dialog.calls, 3);
    QCOMPARE(w.labels(),
             (QStringList{"/home/anna/nuovo file.pdf", "descrizione", "", "", "/terzo.odt", ""}));
}

// Sfoglia opens at the slot's file, in its folder; with the slot empty or its
// folder gone, in the user's home folder, never among the program's files.
void TestAttach::browseStartsAtTheSlotsFile_data() {
    QTest::addColumn<QString>("path");  // the slot's path; "@" stands for a scratch folder
    QTest::addColumn<QString>("start"); // empty: the home folder
    // The blanks around the path check that it is trimmed before the file is looked for.
    QTest::newRow("existing file") << " @/contratto.pdf " << "@/contratto.pdf";
    // The file is missing but its folder exists, so the dialog starts in the folder itself.
    QTest::newRow("file gone, folder there") << "@/sparito.pdf" << "@";
    QTest::newRow("folder gone") << "@/altrove/sparito.pdf" << "";
    QTest::newRow("empty slot") << "" << "";
    // A relative path leads to the home folder, even though a file of this name is written in the
    // scratch folder.
    QTest::newRow("relative path") << "contratto.pdf" << "";
}
void TestAttach::browseStartsAtTheSlotsFile() {
    QFETCH(QString, path);
    QFETCH(QString, start);
    ScratchFolder files;
    files.write(QStringLiteral("contratto.pdf"), "%PDF");
    // absolutePath() drops a final slash, so "@/contratto.pdf" becomes a path with a single slash,
    // and "@" alone is the folder without one, as the comparison with lastStart needs.
    const QString folder = QDir(files.path()).absolutePath();
    path.replace(u'@', folder);
    start = start.isEmpty() ? QDir::homePath() : start.replace(u'@', folder);
    CardWindow w;
    // The third text is the path of slot 2, the slot whose Sfoglia button is pressed below.
    w.setLabels({"", "", path});
    Dialogs::OpenFileHook dialog;
    whenModal([&](QWidget* m) { click(m, "btnSfoglia02"); });
    click(w.card, QStringLiteral("cmdFile"));
    QCOMPARE(dialog.calls, 1);
    QCOMPARE(dialog.lastStart, start);
}

void TestAttach::clearKeepsDescriptionAndApplyTrims() {
    CardWindow w;
    w.setLabels({"/a.pdf", "documento", "/b.pdf", "ordine"});
    whenModal([](QWidget* m) {
        click<QToolButton>(m, "imgCancella01");
        auto* desc = control<QLineEdit>(m, "txtDesc03");
        // Typed into slot 3, which has no path: a description may be stored alone. Applica strips
        // the outer blanks and keeps the inner ones, so "  nota con spazi  " becomes "nota con
        // spazi".
        QTest::keyClicks(desc, "  nota con spazi  ");
        click(m, "btnApplica");
    });
    click(w.card, QStringLiteral("cmdFile"));
    QCOMPARE(w.labels(), (QStringList{"", "documento", "/b.pdf", "ordine", "", "nota con spazi"}));
}

void TestAttach::cancelChangesNothing() {
    CardWindow w;
    const QStringList before = {"/a.pdf", "documento", "", "", "/c.pdf", ""};
    w.setLabels(before);
    Dialogs::OpenFileHook dialog;
    dialog.answers = {"/altro.pdf"};
    // Changes the window in three ways, by choosing a file, by clearing a path and by typing, so
    // that a change written to the card before Applica would show in the labels.
    whenModal([](QWidget* m) {
        click(m, "btnSfoglia02");
        click<QToolButton>(m, "imgCancella01");
        QTest::keyClicks(control<QLineEdit>(m, "txtDesc02"), "nuova");
        click(m, "btnAnnulla");
        // Checked inside, because afterwards whenModal closes a window that is still visible and
        // the failure of Annulla would not be seen.
        QVERIFY(!m->isVisible());
    });
    click(w.card, QStringLiteral("cmdFile"));
    QCOMPARE(w.labels(), before);
}

// Escape, wherever the focus is, and the close box leave the attachments
// window as Annulla does, and the guide and information windows as Chiudi
// does: the card's attachments stay as they were and nothing is opened.
void TestAttach::escapeAndCloseBoxCancel_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focus"); // where Escape is typed; empty: the close box
    // The empty entry stands for the close box. The two others put the focus on a text field and
    // on a button, since a control with the focus could take Escape for itself. newRow copies its
    // name, so the temporary text behind qPrintable may end with the statement.
    for (const char* focus : {"txtDesc02", "btnApplica", ""})
        QTest::newRow(qPrintable(QStringLiteral("attachments, %1").arg(focus)))
            << "cmdFile" << "frmAllegaCartella" << focus;
    for (const char* focus : {"txtGuida", "btnChiudi", ""})
        QTest::newRow(qPrintable(QStringLiteral("guide, %1").arg(focus)))
            << "cmdGuida" << "frmGuida" << focus;
    for (const char* focus : {"btnChiudi", ""})
        QTest::newRow(qPrintable(QStringLiteral("information, %1").arg(focus)))
            << "cmdInfo" << "frmInfo" << focus;
}
void TestAttach::escapeAndCloseBoxCancel() {
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(QString, focus);
    RecordingCommand command;
    CardWindow w;
    const QStringList before = {"/a.pdf", "documento", "", "", "/c.pdf", ""};
    w.setLabels(before);
    bool closed = false;
    whenModal([&](QWidget* m) {
        QCOMPARE(m->objectName(), window);
        // Only the attachments window has this field; for the other two findChild gives null and
        // nothing is typed. The typed text is a pending change that leaving the window must drop.
        if (auto* desc = m->findChild<QLineEdit*>(QStringLiteral("txtDesc02")))
            QTest::keyClicks(desc, "nuova");
        if (focus.isEmpty()) {
            // close() follows the same path as the close box and returns true if the window
            // accepted it.
            QVERIFY(m->close());
        } else {
            auto* target = control<QWidget>(m, focus);
            QVERIFY(target);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        }
        // Read before whenModal gets the window back, since it would close a window that Escape
        // had left open and so hide the failure.
        closed = !m->isVisible();
    });
    click<QToolButton>(w.card, button);
    QVERIFY(closed);
    QCOMPARE(w.labels(), before);
    // Waits a while for a command that must not come: neither Escape, which reaches a focused
    // button first, nor the close box may open anything.
    QVERIFY(command.idle());
}

void TestAttach::apriOpensTrimmedPath() {
    RecordingCommand command;
    CardWindow w;
    // The outer blanks go and the inner blank, apostrophe, quotes and ampersand stay, so one path
    // covers both the trimming and the passing as a single argument.
    w.setLabels({"", "", "  /doc/l'ordine di \"Rossi\" & C.pdf  "});
    whenModal([&](QWidget* m) {
        click(m, "btnApri02");
        QVERIFY(m->isVisible()); // opening a file leaves the window open
    });
    click(w.card, QStringLiteral("cmdFile"));
    QCOMPARE(command.arguments(), QStringList{"/doc/l'ordine di \"Rossi\" & C.pdf"});
}

namespace {
// The processes whose parent is this one and that have ended without being
// waited for.
QStringList zombieChildren() {
    QStringList zombies;
    const QString me = QString::number(::getpid());
    // Needs the Linux /proc. Folders there that are not processes drop out by themselves: either
    // their stat cannot be opened or its first fields do not match. A process that ends between
    // the listing and the opening is skipped the same way.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so after its ")".
        const QByteArray line = stat.readAll();
        // The text is cut two characters after the last ")", past the blank that follows it. For
        // "812 (a (b) c) Z 77 1" that leaves "Z 77 1", so f[0] is the state Z and f[1] the parent
        // 77. Searching for the last ")" matters because the name may hold brackets too.
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 1 && f[0] == "Z" && f[1] == me.toLatin1())
            zombies << pid;
    }
    return zombies;
}
} // namespace

// A desktop whose open command keeps its viewer in the foreground until the
// viewer closes: the window goes on at once (another button works while the
// command still runs), and the command is not this program's child, so it
// leaves no zombie behind when it ends.
void TestAttach::windowAnswersWhileTheCommandRuns() {
    ScratchFolder folder;
    // The names are joined directly to this text in the script, so it relies on path() ending with
    // a slash; the test then looks for the same files through folder.exists.
    const QByteArray f = folder.path().toUtf8();
    // The script leaves its process number, renamed into place so that no half-written number is
    // read, then waits for the file "release" and finally writes "done". The wait is limited to 80
    // turns of 0.1 seconds, about 8 seconds, so the script ends by itself even if the test stops
    // early.
    folder.write(QStringLiteral("viewer"),
                 "#!/bin/sh\n"
                 "echo $$ > '" + f + "pid.part' && mv '" + f + "pid.part' '" + f + "pid'\n"
                 "i=0\n"
                 "while [ ! -e '" + f + "release' ] && [ $i -lt 80 ]; do sleep 0.1; i=$((i+1)); done\n"
                 ": > '" + f + "done'\n");
    QFile::setPermissions(folder.file(QStringLiteral("viewer")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TMisc::SetCommandForTests(folder.file(QStringLiteral("viewer")));
    CardWindow w;
    Messages::MessageHook messages;
    control<QLineEdit>(w.card, QStringLiteral("txtEmail"))->setText(QStringLiteral("a@b.it"));
    click(w.card, QStringLiteral("btnEmail"));
    // Pressed while the command is still running. The message shows that the card window handled
    // another button after the first click returned.
    click(w.card, QStringLiteral("cmdPrimo")); // the archive is empty, and says so
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("L'archivio non contiene nessuna scheda.")});

    QVERIFY(QTest::qWaitFor([&] { return folder.exists(QStringLiteral("pid")); }, 10000));
    // "release" has not been written yet, so "done" could exist only if the script's own limit of
    // about 8 seconds had run out while a click was waiting for it.
    QVERIFY2(!folder.exists(QStringLiteral("done")), "the window waited for the command");
    const QByteArray pid = folder.read(QStringLiteral("pid")).trimmed();
    QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/stat"));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    const QByteArray line = stat.readAll();
    // After the name, field 0 is the state and field 1 the parent's process number. It must differ
    // from ours while the command is alive, as a child would need to be waited for by this
    // program.
    QVERIFY2(line.mid(line.lastIndexOf(')') + 2).split(' ').value(1) !=
                 QByteArray::number(::getpid()),
             "the command is a child of the program");

    // Lets the script end now, so that the search for zombies below looks at a command that has
    // finished.
    folder.write(QStringLiteral("release"), "");
    QVERIFY(QTest::qWaitFor([&] { return folder.exists(QStringLiteral("done")); }, 10000));
    TMisc::SetCommandForTests(QString());
    QCOMPARE(zombieChildren(), QStringList());
}

namespace {

// An open command for the tests: a script with `body`, that first leaves a
// mark that it ran.
QString openScript(const ScratchFolder& folder, const QByteArray& body) {
    const QByteArray f = folder.path().toUtf8();
    // The mark comes before the body, so that it is there even if the body exits at once. Tests
    // that expect no notice wait for it to know that the command was really started.
    folder.write(QStringLiteral("apri"), "#!/bin/sh\n: > '" + f + "ran'\n" + body + "\n");
    QFile::setPermissions(folder.file(QStringLiteral("apri")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder.file(QStringLiteral("apri"));
}

// Clicks PDF on the card window, answering Sì to open the file.
void exportThePdf(CardWindow& w) {
    // Fills in a customer's name before the export. The question whether to open the file is the
    // first message the hook records, which the counts in the tests below include.
    control<QLineEdit>(w.card, QStringLiteral("txtCliente"))->setText(QStringLiteral("Rossi"));
    click(w.card, QStringLiteral("cmdPDF"));
}

} // namespace

// After Sì to open the card's PDF, an open command that finds no program for
// it (xdg-open's 3), whose program fails (4), or that cannot be started at
// all, is told to the user with the place of the file; one that opened it,
// or that says nothing of the kind, is not.
void TestAttach::openFileSaysWhenNoProgramOpensIt_data() {
    QTest::addColumn<QByteArray>("script"); // the command's body; empty: no such command
    QTest::addColumn<bool>("told");
    QTest::newRow("opened") << QByteArray("exit 0") << false;
    QTest::newRow("no such file") << QByteArray("exit 2") << false;
    QTest::newRow("no program for it") << QByteArray("exit 3") << true;
    QTest::newRow("its program failed") << QByteArray("exit 4") << true;
    QTest::newRow("no such command") << QByteArray() << true;
    // "#!" is not used as a body but as a sign to the test. It makes a script that exists and is
    // executable but names an interpreter that does not exist, so starting it fails in a different
    // way from a missing file.
    QTest::newRow("an interpreter that is not there") << QByteArray("#!") << true;
}

void TestAttach::openFileSaysWhenNoProgramOpensIt() {
    QFETCH(QByteArray, script);
    QFETCH(bool, told);
    CardWindow w;
    // The script sits in the card window's own folder, together with the PDF that the program
    // writes there.
    const ScratchFolder& commands = w.folder;
    if (script.isEmpty()) {
        TMisc::SetCommandForTests(commands.file(QStringLiteral("nessuno")));
    } else if (script == "#!") {
        commands.write(QStringLiteral("apri"), "#!/non/esiste/sh\nexit 0\n");
        QFile::setPermissions(commands.file(QStringLiteral("apri")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TMisc::SetCommandForTests(commands.file(QStringLiteral("apri")));
    } else {
        TMisc::SetCommandForTests(openScript(commands, script));
    }
    Messages::MessageHook messages;
    exportThePdf(w);
    const QString pdf = w.folder.file(QStringLiteral("Cliente.pdf"));
    QVERIFY(QFile::exists(pdf));
    const QString notice = QStringLiteral("Nessun programma del desktop apre questo file: il file "
                                          "\u00e8 in ") + pdf + u'.';
    // Fixes the wording of the notice here. Other tests compare with NoProgramText itself, so they
    // would follow a changed text without failing.
    QCOMPARE(TMisc::NoProgramText(pdf), notice);
    if (told) {
        // The question makes one message and the notice the second. The notice comes some time
        // after the click, once the command has ended, so it is waited for.
        QVERIFY(QTest::qWaitFor([&] { return messages.shown.size() == 2; }, 10000));
        QCOMPARE(messages.last(), notice);
        QCOMPARE(messages.lastKind(), Messages::Kind::Warning);
    } else {
        // First makes sure that the command ran, then gives a notice 300 ms to appear. Counting
        // straight after the click would pass even if a notice were on its way.
        QVERIFY(QTest::qWaitFor([&] { return commands.exists(QStringLiteral("ran")); }, 10000));
        QTest::qWait(300);
        QCOMPARE(messages.shown.size(), 1); // the question alone
    }
    TMisc::SetCommandForTests(QString());
    QCOMPARE(zombieChildren(), QStringList());
}

// A viewer that keeps the open command in the foreground: the window goes on
// while it runs, and what the command says comes when it ends. The command
// and its watcher are not this program's children.
void TestAttach::openFileWaitsWithoutFreezing() {
    CardWindow w;
    const ScratchFolder& commands = w.folder;
    const QByteArray f = commands.path().toUtf8();
    // The script works as the viewer above but allows 100 turns, about 10 seconds, and ends with
    // 3, the code for which the user must be told.
    TMisc::SetCommandForTests(openScript(
        commands, "echo $$ > '" + f + "pid.part' && mv '" + f + "pid.part' '" + f + "pid'\n"
                  "i=0\n"
                  "while [ ! -e '" + f + "release' ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
                  "exit 3"));
    Messages::MessageHook messages;
    exportThePdf(w);
    QVERIFY(QTest::qWaitFor([&] { return commands.exists(QStringLiteral("pid")); }, 10000));
    // The command is still running, so its result is unknown and the question is the one message
    // so far.
    QCOMPARE(messages.shown.size(), 1);
    click(w.card, QStringLiteral("cmdPrimo")); // the window goes on: the archive is empty
    // Index 1 is the second message: 0 is the question, and the notice will be the third once the
    // command ends.
    QCOMPARE(messages.texts().value(1), QStringLiteral("L'archivio non contiene nessuna scheda."));

    const QByteArray pid = commands.read(QStringLiteral("pid")).trimmed();
    QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/stat"));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    const QByteArray line = stat.readAll();
    QVERIFY2(line.mid(line.lastIndexOf(')') + 2).split(' ').value(1) !=
                 QByteArray::number(::getpid()),
             "the command is a child of the program");
    // Done while the command still runs, to find a process that started it, has already ended and
    // was not waited for. The same check at the end covers the command itself.
    QCOMPARE(zombieChildren(), QStringList());

    commands.write(QStringLiteral("release"), "");
    QVERIFY(QTest::qWaitFor([&] { return messages.shown.size() == 3; }, 10000));
    QCOMPARE(messages.last(), TMisc::NoProgramText(w.folder.file(QStringLiteral("Cliente.pdf"))));
    TMisc::SetCommandForTests(QString());
    QCOMPARE(zombieChildren(), QStringList());
}

// The guide's PDF link and the spreadsheet window's "open it?" say it too.
void TestAttach::guideAndExportSayItToo() {
    CardWindow w;
    TMisc::SetCommandForTests(openScript(w.folder, "exit 3"));
    Messages::MessageHook messages;
    {
        // The window lives in this inner block, and the notice is waited for before the block
        // ends, so the message arrives while the window that asked for it still exists.
        TfrmGuida window;
        window.ShowTopic(TfrmGuida::Topic::CardWindow);
        window.show();
        click(&window, "lnkWeb");
        QVERIFY(QTest::qWaitFor([&] { return messages.shown.size() == 1; }, 10000));
        QCOMPARE(messages.last(), TMisc::NoProgramText(w.folder.file(QStringLiteral("Guida.pdf"))));
    }
    // Starts the count again for the second half. There the two questions and the notice make 3.
    messages.clear();
    whenModal([&](QWidget* exportWindow) {
        click(exportWindow, QStringLiteral("cmdEsporta")); // Sì, Sì
        // Waited for inside the modal function, so the export window is still open when the notice
        // comes; whenModal closes it afterwards.
        QVERIFY(QTest::qWaitFor([&] { return messages.shown.size() == 3; }, 10000));
    });
    click(w.card, QStringLiteral("cmdEsporta"));
    QCOMPARE(messages.last(), TMisc::NoProgramText(w.folder.file(QStringLiteral("Clienti.xls"))));
    TMisc::SetCommandForTests(QString());
}

void TestAttach::longTextsAreCutWhenSaved() {
    CardWindow w;
    Messages::MessageHook messages;
    // A slash and 299 letters make 300 characters, and the description has 400. Both exceed the
    // 250 that the saved card keeps, so the stored path is the slash and 249 letters.
    const QString path = "/" + QString(299, QLatin1Char('p'));
    const QString description = QString(400, QLatin1Char('d'));
    control<QLineEdit>(w.card, "txtCliente")->setText("Rossi Mario");
    whenModal([&](QWidget* m) {
        control<QLineEdit>(m, "txtFile01")->setText(path);
        QTest::keyClicks(control<QLineEdit>(m, "txtDesc01"), description);
        QCOMPARE(text(m, "txtDesc01"), description); // the window sets no limit
        click(m, "btnApplica");
    });
    click(w.card, QStringLiteral("cmdFile"));
    // The label still has the full 400 characters after Applica, so the cut belongs to the saving
    // and not to the window or the label.
    QCOMPARE(w.card->AttachmentLabel(Campo::Desc01), description);
    click(w.card, QStringLiteral("cmdSalva"));

    const QByteArray file = w.folder.read(QStringLiteral("Clienti.rbc"));
    QCOMPARE(Record::Cards(file), 1);
    // Cards are counted from 1 here, so the single card just saved is number 1.
    QCOMPARE(Record::Text(Record::CardAt(file, 1), Field::File01), path.left(250));
    QCOMPARE(Record::Text(Record::CardAt(file, 1), Field::Desc01), description.left(250));
}

void TestAttach::guideTopics() {
    using T = TfrmGuida::Topic;
    QCOMPARE(TfrmGuida::Title(T::CardWindow), QStringLiteral("Uno sguardo a Rubricora."));
    QCOMPARE(TfrmGuida::Title(T::Export),
             QStringLiteral("Esportazione archivio Clienti in Microsoft Excel."));
    // Adding or removing a paragraph changes these counts, and a paragraph moved in the first
    // topic can also upset the index 11 used further down.
    for (auto [topic, count] : {std::pair{T::CardWindow, 13}, std::pair{T::Export, 3}}) {
        const QStringList paragraphs = TfrmGuida::Paragraphs(topic);
        QCOMPARE(paragraphs.size(), count);
        for (const QString& p : paragraphs) {
            QVERIFY(p.size() > 40);
            // The paragraphs are joined with an empty line between them. A line break inside one
            // would make the splitting below ambiguous, so none may hold any.
            QVERIFY(!p.contains('\n') && !p.contains('\r'));
        }
        const QString text = TfrmGuida::Text(topic);
        QCOMPARE(text.split("\r\n\r\n"), paragraphs);
    }
    // The first access names the installation's initial password.
    QVERIFY(TfrmGuida::Paragraphs(T::CardWindow)[11].contains(
        QStringLiteral("\"%1\"").arg(BuildSettings::InitialPassword)));
}

void TestAttach::guideWindowShowsTopic() {
    // Made without ShowTopic, so it shows the texts the window is built with, before a topic
    // replaces them.
    TfrmGuida designed;
    QCOMPARE(text(&designed, "lblTitolo"), QStringLiteral("Argomento della guida."));
    QCOMPARE(designed.windowTitle(), QStringLiteral(" Guida all'utilizzo del software"));
    QCOMPARE(designed.size(), QSize(670, 572));

    CardWindow w;
    QString title, shown;
    whenModal([&](QWidget* m) {
        title = text(m, "lblTitolo");
        shown = control<QPlainTextEdit>(m, "txtGuida")->toPlainText();
        QVERIFY(control<QPlainTextEdit>(m, "txtGuida")->isReadOnly());
        click(m, "btnChiudi");
        QVERIFY(!m->isVisible());
    });
    click(w.card, QStringLiteral("cmdGuida"));
    QCOMPARE(title, TfrmGuida::Title(TfrmGuida::Topic::CardWindow));
    // The text field gives its line ends back as a plain \n, not as the \r\n of Text(). The
    // pattern therefore splits at an empty line and takes in the blanks around it.
    QCOMPARE(shown.split(QRegularExpression("\\s*\n\\s*\n\\s*")),
             TfrmGuida::Paragraphs(TfrmGuida::Topic::CardWindow));

    // The export window's guide button opens the export topic over that window.
    title.clear();
    whenModal([&](QWidget* exportWindow) {
        QCOMPARE(exportWindow->objectName(), QStringLiteral("frmExpClienti"));
        // Set up from inside the first modal function, just before the click that opens the guide.
        // The inner window is closed first, then that click returns and the export window is
        // closed by the outer whenModal.
        whenModal([&](QWidget* m) {
            title = text(m, "lblTitolo");
            QCOMPARE(m->parentWidget(), exportWindow);
        });
        click(exportWindow, "cmdGuida");
    });
    click(w.card, QStringLiteral("cmdEsporta"));
    QCOMPARE(title, TfrmGuida::Title(TfrmGuida::Topic::Export));
}

void TestAttach::guideLinkOpensPdf() {
    RecordingCommand command;
    // Made after the command, which has a scratch folder of its own; the expected path of
    // Guida.pdf is in this later one.
    ScratchFolder folder; // no Guida.pdf there: opening it is still only asked of the desktop
    for (const char* name : {"lnkWeb", "imgPDF"}) {
        command.reset();
        TfrmGuida window;
        window.ShowTopic(TfrmGuida::Topic::Export);
        click(&window, name);
        QCOMPARE(command.arguments(), QStringList{folder.file("Guida.pdf")});
    }
}

void TestAttach::linkColoursFollowTheMouse() {
    RecordingCommand command;
    TfrmInfo window;
    auto* link = control<QLabel>(&window, "lnkWeb");
    auto* picture = control<QLabel>(&window, "imgEmail");
    // Reads the link's colour even when the picture is pressed: the two act as one link, so
    // pressing the picture must colour the text as well.
    auto colour = [&] { return link->palette().color(QPalette::WindowText); };
    const QColor blue = Look::Of(Look::Colour::LinkBlue);
    const QColor orange = Look::Of(Look::Colour::LinkPressed);
    QCOMPARE(colour(), blue);
    for (QLabel* target : {link, picture}) {
        QTest::mousePress(target, Qt::LeftButton, {}, target->rect().center());
        QCOMPARE(colour(), orange);
        // Pressing just changes the colour; the opening belongs to the release. Checking here,
        // between the two, tells them apart.
        QVERIFY(command.idle());
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
        QCOMPARE(colour(), blue);
        QVERIFY(command.ran());
        command.reset();
    }
    // Released away from the link: the colour comes back, nothing opens.
    QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
    // The point is outside the label on both axes. The label still gets the release, since it took
    // the press, and must see from the position that the click was abandoned.
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(colour(), blue);
    QVERIFY(command.idle());
}

// The links of the guide and information windows are reached with Tab and
// followed with Enter or Space, as a click follows them.
void TestAttach::linksOpenFromTheKeyboard() {
    RecordingCommand command;
    ScratchFolder folder;
    // Both windows are made anew for each key, so that the focus starts from its first place each
    // time and not from where the last key left it.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
        TfrmInfo info;
        TfrmGuida guide;
        guide.ShowTopic(TfrmGuida::Topic::Export);
        for (QWidget* window : {static_cast<QWidget*>(&info), static_cast<QWidget*>(&guide)}) {
            command.reset();
            window->show();
            // Keys follow the focus, and a widget has it only in the active window, so the window
            // must be active before the first Tab.
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            // At most five Tabs are sent, so a link that cannot be reached ends in a failed
            // comparison and not in an endless loop. The focused widget is asked for again at each
            // step, as every Tab moves it.
            auto* link = control<QLabel>(window, "lnkWeb");
            for (int i = 0; i < 5 && QApplication::focusWidget() != link; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), link);
            QTest::keyClick(link, Qt::Key(key));
            QVERIFY2(command.ran(), qPrintable(window->objectName()));
            // Hidden before the next window is shown and activated, so the two do not compete for
            // the focus.
            window->hide();
        }
    }
}

void TestAttach::infoContactTarget() {
    const QString address = QString::fromUtf8(BuildSettings::VendorEmail);
    // The blanks and the comma of the text are not encoded. It can stay so because the whole
    // target goes to the command as one argument, which the last comparison of this test checks.
    QCOMPARE(TfrmInfo::ContactTarget(),
             "mailto:" + address +
                 "?subject=Software Rubricora&body=Salve, desidererei avere le seguenti "
                 "informazioni sul software in oggetto:");
    RecordingCommand command;
    CardWindow w;
    whenModal([&](QWidget* m) {
        QCOMPARE(m->objectName(), QStringLiteral("frmInfo"));
        QCOMPARE(m->windowTitle(), QStringLiteral(" Informazioni su Rubricora"));
        QCOMPARE(m->size(), QSize(473, 579));
        QCOMPARE(text(m, "lnkWeb"), address);
        click(m, "lnkWeb");
        click(m, "btnChiudi");
    });
    click(w.card, QStringLiteral("cmdInfo"));
    // Checked after the window has closed: the command runs apart from it, and arguments() waits
    // for its record.
    QCOMPARE(command.arguments(), QStringList{TfrmInfo::ContactTarget()});
}

// The information window names the version of the CMake project, which is
// the program's one version.
void TestAttach::infoShowsTheVersion() {
    // The macro comes from the build and must be a string literal, as QStringLiteral takes nothing
    // else. The pattern asks for three numbers separated by dots, with nothing before or after,
    // and so also refuses an empty version.
    const QString version = QStringLiteral(RUBRICORA_PROJECT_VERSION);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch());
    QCOMPARE(QString::fromUtf8(BuildSettings::Version), version);
    CardWindow w;
    QString shown;
    whenModal([&](QWidget* m) { shown = text(m, "lblVersione"); });
    click(w.card, QStringLiteral("cmdInfo"));
    // Compares the whole label, so the version must follow the word and one blank with nothing
    // added.
    QCOMPARE(shown, QStringLiteral("Versione ") + version);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because a class with Q_OBJECT that is declared in a .cpp has its generated code compiled in that
// same file.
QTEST_MAIN(TestAttach)
#include "test_attach.moc"
