// The card window's menu entries that work on the archive and trade with
// other programs, as the program wires them: where they stand, and what each
// one does when chosen.

#include "app/WindowSet.h"
#include "archive/Archivio.h"
#include "attach/Misc.h"
#include "card/TfrmClienti.h"
#include "exchange/CardUid.h"
#include "exchange/CardVCard.h"
#include "exchange/ImportModel.h"
#include "exchange/TfrmCopie.h"
#include "exchange/TfrmDoppioni.h"
#include "exchange/TfrmImporta.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/ProgressWindow.h"
#include "support/Record.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTimer>

#include <sys/stat.h>

namespace {

// The entries of a menu of the card window, as shown (no mnemonics).
QStringList entriesOf(TfrmClienti* card, const QString& title) {
    // Titles are compared with their mnemonic marks taken out, so "&Scheda" matches "Scheda". An
    // entry of the bar that opens no menu is passed over even if its text matches.
    for (QAction* a : card->menuBar()->actions()) {
        if (QString(a->text()).remove(u'&') != title || !a->menu())
            continue;
        QStringList out;
        // A separator is listed as "---", so a comparison of the list also pins where the groups
        // of the menu begin and end.
        for (QAction* e : a->menu()->actions())
            out << (e->isSeparator() ? QStringLiteral("---") : QString(e->text()).remove(u'&'));
        return out;
    }
    // With no menu of that title the list is empty. A caller's indexOf then gives -1 and its
    // QVERIFY fails there, before any slice of the list is compared.
    return {};
}

// Runs `act` on the modal window of type W once it is up.
template <typename W, typename Act> void whenShown(Act act) {
    // Call this before the trigger that opens the window. The trigger does not return while a
    // modal window is up, so the zero timer is queued first and fires inside that window's own
    // event loop. `act` is copied into the timer because whenShown has returned by then. What
    // `act` itself holds by reference must live until the trigger returns, and `act` has to close
    // the window, or the trigger never does.
    QTimer::singleShot(0, [act] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        // The cast gives null both when no modal window is up and when one of another type is, so
        // either case fails the test instead of running `act` on the wrong window.
        if (!w) {
            QFAIL("no modal window of the kind expected");
            return;
        }
        act(w);
    });
}

} // namespace

// Qt Test runs init and cleanup around each test, and around each data row of a test, so none sees
// the files or fields another left. The tests share one pattern: put files in the scratch folder,
// queue the answers for file dialogs and questions, trigger a menu action, then compare the
// messages and the files. The answers must be queued first, because an action runs to its end
// inside trigger().
class TestCardMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchFolder> folder;
    // Declared after the folder, so that it is also destroyed before it should cleanup not have
    // run.
    std::unique_ptr<WindowSet> windows;
    // Borrowed from the window set and valid only between init and cleanup; init fetches it anew
    // for each test.
    TfrmClienti* card = nullptr;

private slots:
    void init() {
        // The folder is made before the windows and, in cleanup, removed after them, so the
        // windows have it for their whole life.
        folder = std::make_unique<ScratchFolder>();
        windows = std::make_unique<WindowSet>();
        card = windows->frmClienti();
        card->show();
    }
    void cleanup() {
        // The order is the reverse of init: the windows go while their folder is still there.
        windows.reset();
        folder.reset();
    }

    void entriesStandInTheirMenus() {
        const QStringList scheda = entriesOf(card, QStringLiteral("Scheda"));
        const qsizetype pdf = scheda.indexOf(QStringLiteral("PDF"));
        QVERIFY(pdf >= 0);
        // Four entries from "PDF" on are compared, separator included. This pins their neighbours
        // and their order, while entries before or after the slice may change freely.
        QCOMPARE(scheda.mid(pdf, 4),
                 (QStringList{"PDF", "Esporta vCard", "---", "Elimina scheda"}));
        const QStringList archivio = entriesOf(card, QStringLiteral("Archivio"));
        const qsizetype excel = archivio.indexOf(QStringLiteral("Esporta in Excel"));
        QVERIFY(excel >= 0);
        QCOMPARE(archivio.mid(excel, 7),
                 (QStringList{"Esporta in Excel", "Esporta foglio di calcolo (.xlsx)...",
                              "Importa clienti...", "Schede doppie",
                              "Rubrica condivisa (CardDAV)...", "---",
                              "Copie di sicurezza..."}));
    }

    // Esporta vCard writes the card as the window shows it under the name
    // chosen in the save dialog, offered as the customer's name.
    void esportaVCardWritesTheCardShown() {
        Messages::MessageHook hook;
        Dialogs::OpenFileHook files;
        card->SetFieldText(Campo::Cliente, QStringLiteral("Rossi/Bianchi"));
        card->SetFieldText(Campo::TelCel, QStringLiteral("333 1234567"));
        // The name is given without an extension, yet the file is read back below as contatto.vcf:
        // the export has to add the extension itself.
        files.answers << folder->file(QStringLiteral("contatto"));
        card->Command(QStringLiteral("actEsportaVCard"))->trigger();
        QVERIFY(files.lastSave);
        // A slash cannot stand in a file name, so "Rossi/Bianchi" must be offered as
        // "Rossi_Bianchi.vcf"; left as it was, it would point into a folder called Rossi.
        QVERIFY(files.lastStart.endsWith(QStringLiteral("/Rossi_Bianchi.vcf")));
        TScheda shown{};
        // The expected bytes come from the same gathering and the same writer the program has, so
        // this checks the way from the window to the file, not the vCard format itself.
        card->GatherScheda(shown);
        QCOMPARE(folder->read(QStringLiteral("contatto.vcf")), CardVCard::Write(shown));
        QCOMPARE(hook.lastKind(), Messages::Kind::Information);

        // Without a name there is nothing to send: no dialog, no file.
        hook.clear();
        card->SetFieldText(Campo::Cliente, QString());
        card->Command(QStringLiteral("actEsportaVCard"))->trigger();
        // The count still stands at 1 from the first export, because hook.clear() clears the
        // messages and not the file hook. A second dialog would make it 2.
        QCOMPARE(files.calls, 1);
        QCOMPARE(hook.lastKind(), Messages::Kind::Warning);

        // A place that cannot be written is said, and nothing is left there.
        hook.clear();
        card->SetFieldText(Campo::Cliente, QStringLiteral("Rossi"));
        // The folder "manca" is never made, so the file cannot be created there.
        files.answers << folder->file(QStringLiteral("manca/contatto.vcf"));
        card->Command(QStringLiteral("actEsportaVCard"))->trigger();
        QCOMPARE(hook.lastKind(), Messages::Kind::Error);
        QVERIFY(hook.last().contains(QStringLiteral("manca")));

        // A card of the archive carries the UID of its number, the same at
        // every export; the new card above had none.
        QVERIFY(!folder->read(QStringLiteral("contatto.vcf")).contains("UID:"));
        // The same contents are shown again, now as card number 2. Only the number differs from
        // the first export, so the UID is the only thing that may be new in the file.
        card->ShowScheda(shown, 2);
        for (const char* name : {"uno", "due"}) {
            files.answers << folder->file(QLatin1String(name));
            card->Command(QStringLiteral("actEsportaVCard"))->trigger();
        }
        // The UID is worked out from the archive's identity and the card number, which is why two
        // exports of card 2 must give equal files.
        const QString uid = CardUid::Of(CardUid::ArchiveIdentity(ArchivePath()), 2);
        QCOMPARE(folder->read(QStringLiteral("uno.vcf")), CardVCard::Write(shown, uid));
        QCOMPARE(folder->read(QStringLiteral("due.vcf")), folder->read(QStringLiteral("uno.vcf")));
    }

    // Esporta foglio di calcolo: the save dialog offers Clienti.xlsx in the
    // documents folder; the workbook is written there, and "Sì" hands it to
    // the desktop's open command. A place that cannot be written is said.
    void esportaXlsxWritesTheWorkbookAndOffersToOpenIt() {
        // HOME is pointed at the scratch folder so that the documents folder is found there and
        // not in the real home.
        const QByteArray home = qgetenv("HOME");
        const QString scratchHome = folder->file(QStringLiteral("casa"));
        QVERIFY(QDir().mkpath(scratchHome + QStringLiteral("/Documents")));
        qputenv("HOME", QFile::encodeName(scratchHome));
        folder->write(QStringLiteral("Clienti.rbc"),
                      HandArchive({HandRecord().text(Field::Cliente, QStringLiteral("Rossi"))}));
        folder->write(QStringLiteral("apri"), "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.arg\"\n");
        // The script must carry the execute permission for its owner, or it could not be started
        // as a command.
        QFile::setPermissions(folder->file(QStringLiteral("apri")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TMisc::SetCommandForTests(folder->file(QStringLiteral("apri")));
        Messages::MessageHook hook;
        Dialogs::OpenFileHook files;
        // The name holds a space on purpose. Were the path split there on its way to the command,
        // the script would receive only the part up to "clienti" and the comparison below would
        // fail.
        const QString chosen = scratchHome + QStringLiteral("/Documents/clienti marzo");
        files.answers << chosen;
        card->Command(QStringLiteral("actEsportaXlsx"))->trigger();
        // HOME is put back right after the action and before the checks, because a failing check
        // leaves the function at once and would leave the later tests with the scratch home.
        qputenv("HOME", home);
        QVERIFY(files.lastSave);
        QCOMPARE(files.lastStart, scratchHome + QStringLiteral("/Documents/Clienti.xlsx"));
        // An .xlsx workbook is a ZIP package, and a ZIP file with contents starts with the letters
        // PK.
        QVERIFY(folder->read(QStringLiteral("casa/Documents/clienti marzo.xlsx")).startsWith("PK"));
        // The whole list is compared, so this question must be the only message. No answer was
        // queued for it, and the check of apri.arg below relies on it being taken as "Sì".
        QCOMPARE(hook.texts(),
                 QStringList{QStringLiteral("Le schede in archivio sono state esportate nel file ") +
                             chosen + QStringLiteral(".xlsx.\r\n\r\nSi vuole aprire il file?")});
        // The command runs as a process of its own, so its file can appear after trigger() has
        // returned; the wait gives it up to 10 seconds.
        QVERIFY(QTest::qWaitFor([&] { return folder->exists(QStringLiteral("apri.arg")); }, 10000));
        QCOMPARE(QString::fromUtf8(folder->read(QStringLiteral("apri.arg"))),
                 chosen + QStringLiteral(".xlsx"));
        TMisc::SetCommandForTests(QString());

        hook.clear();
        files.answers << folder->file(QStringLiteral("manca/Clienti.xlsx"));
        card->Command(QStringLiteral("actEsportaXlsx"))->trigger();
        // A single message, and an error: after a failed write there must be no question about
        // opening the file.
        QCOMPARE(hook.shown.size(), 1);
        QCOMPARE(hook.lastKind(), Messages::Kind::Error);
        QVERIFY(hook.last().startsWith(
            QStringLiteral("Attenzione: il sistema non permette di scrivere il file ") +
            folder->file(QStringLiteral("manca/Clienti.xlsx"))));
    }

    // The workbook export shows how far it has come; Annulla while the
    // cards are read writes nothing and leaves the earlier file, silently.
    void esportaXlsxShowsItsProgressAndStops() {
        QList<QByteArray> cards;
        for (int i = 0; i < 3000; ++i)
            cards << HandRecord().text(Field::Cliente, QStringLiteral("Cliente %1").arg(i));
        folder->write(QStringLiteral("Clienti.rbc"), HandArchive(cards));
        // The destination already exists with known contents: the first run must replace them, and
        // the stopped run further down must leave them alone.
        folder->write(QStringLiteral("Clienti.xlsx"), "prima");
        Messages::MessageHook hook;
        hook.answers = {false}; // not opened
        Dialogs::OpenFileHook files;
        QStringList steps;
        QString caption;
        bool stop = false;
        // The hook gets the progress window while the export is running, the only time its
        // caption, its step and its button can be looked at. It serves both runs; `stop`, held by
        // reference, tells them apart.
        ProgressWindow::SetHookForTests([&](ProgressWindow& progress) {
            caption = progress.Window()->windowTitle();
            const QString step =
                progress.Window()->findChild<QLabel*>(QStringLiteral("lblPassaggio"))->text();
            // A step is noted only when it differs from the last one noted, so however often the
            // hook is called within a step, the step counts once and the list shows their order.
            if (steps.isEmpty() || steps.last() != step)
                steps << step;
            auto* annulla = progress.Window()->findChild<QPushButton*>(QStringLiteral("btnAnnulla"));
            // The button is pressed only while it is enabled, and only in the second run.
            if (stop && annulla->isEnabled())
                annulla->click();
        });
        files.answers << folder->file(QStringLiteral("Clienti.xlsx"));
        card->Command(QStringLiteral("actEsportaXlsx"))->trigger();
        QCOMPARE(caption, QStringLiteral(" Esporta foglio di calcolo"));
        QCOMPARE(steps, (QStringList{"Esportazione delle schede nel foglio di calcolo...",
                                     "Compressione del foglio di calcolo...",
                                     "Salvataggio del file sul disco..."}));
        QVERIFY(folder->read(QStringLiteral("Clienti.xlsx")).startsWith("PK"));
        // One message in all, the question about opening the file, which took the queued No.
        QCOMPARE(hook.shown.size(), 1);

        // "prima" is written again because the first run has just put a workbook in its place.
        folder->write(QStringLiteral("Clienti.xlsx"), "prima");
        hook.clear();
        stop = true;
        files.answers << folder->file(QStringLiteral("Clienti.xlsx"));
        card->Command(QStringLiteral("actEsportaXlsx"))->trigger();
        // The hook refers to local variables of this test, so it is taken away while they still
        // exist and before the checks below, any of which may leave the function.
        ProgressWindow::SetHookForTests({});
        QCOMPARE(folder->read(QStringLiteral("Clienti.xlsx")), QByteArray("prima"));
        // The user asked for the stop, so neither an error nor the question about opening the file
        // may follow it.
        QCOMPARE(hook.shown.size(), 0);
        // The progress window must be gone as well, or it would go on blocking the card window.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The import and vCard dialogs open in the documents folder, or in the
    // home folder where there is none: never at a folder that is not there
    // (the dialog would offer its name as the file to open).
    void fileDialogsStartInAFolderThatExists() {
        const QByteArray home = qgetenv("HOME");
        const QByteArray xdgConfig = qgetenv("XDG_CONFIG_HOME");
        const QString scratchHome = folder->file(QStringLiteral("casa"));
        QVERIFY(QDir().mkpath(scratchHome));
        qputenv("HOME", QFile::encodeName(scratchHome));
        // On a Linux desktop the user's own settings in the configuration folder can name another
        // documents folder. A scratch configuration folder without such settings leaves the usual
        // Documents below HOME.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratchHome + QStringLiteral("/.config")));
        Messages::MessageHook hook;
        Dialogs::OpenFileHook files;
        card->SetFieldText(Campo::Cliente, QStringLiteral("Rossi"));
        // The order matters: the first pass needs Documents to be missing, and the second makes it
        // and finds it there.
        for (const bool documents : {false, true}) {
            const QString expected = documents ? scratchHome + QStringLiteral("/Documents")
                                               : scratchHome;
            if (documents)
                QVERIFY(QDir().mkpath(expected));
            card->Command(QStringLiteral("actImporta"))->trigger();
            // The import dialog starts at the folder alone, while the save dialog below starts at
            // the folder plus the offered file name, so the two expectations differ by
            // "/Rossi.vcf".
            QCOMPARE(files.lastStart, expected);
            card->Command(QStringLiteral("actEsportaVCard"))->trigger();
            QCOMPARE(files.lastStart, expected + QStringLiteral("/Rossi.vcf"));
        }
        qputenv("HOME", home);
        // A variable that was not set at the start is removed again, since setting it to an empty
        // value would not be the same state.
        if (xdgConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdgConfig);
    }

    // Importa clienti: a file that cannot be imported is said and nothing
    // opens; a readable one opens the preview, and Annulla writes nothing.
    void importaClientiOpensThePreview() {
        Messages::MessageHook hook;
        Dialogs::OpenFileHook files;
        // A named pipe exists and can be listed like a file, but an ordinary open for reading
        // waits until somebody writes to it. Nobody does here, so an import that simply opened it
        // would hang the test; it must be refused with a message.
        QCOMPARE(
            ::mkfifo(QFile::encodeName(folder->file(QStringLiteral("tubo.csv"))).constData(), 0600),
            0);
        // The answers are used in order: the first trigger gets the pipe, the second the file
        // without clients.
        files.answers << folder->file(QStringLiteral("tubo.csv"))
                      << folder->file(QStringLiteral("vuoto.csv"));
        // A heading line and nothing below it: readable, but with no row to import.
        folder->write(QStringLiteral("vuoto.csv"), "Nome;Note\n");
        QAction* importa = card->Command(QStringLiteral("actImporta"));
        importa->trigger();
        QCOMPARE(hook.lastKind(), Messages::Kind::Error);
        QVERIFY(hook.last().contains(QStringLiteral("tubo.csv")));
        importa->trigger();
        QCOMPARE(hook.last(), QStringLiteral("Il file non contiene nessun Cliente da importare."));

        folder->write(QStringLiteral("clienti.csv"), "Nome;Telefono\nRossi;06 1\n");
        files.answers << folder->file(QStringLiteral("clienti.csv"));
        // It starts at -1, a count no model gives, so a preview that never opened cannot pass for
        // one with rows.
        int rows = -1;
        whenShown<TfrmImporta>([&rows](TfrmImporta* w) {
            rows = w->Model().rowCount();
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnAnnulla")),
                              Qt::LeftButton);
        });
        importa->trigger();
        // The heading line is not counted: the file's two lines give one row.
        QCOMPARE(rows, 1);
        // This test never writes Clienti.rbc, so anything found in it would have come from the
        // import.
        QVERIFY(folder->read(QStringLiteral("Clienti.rbc")).isEmpty());
    }

    void schedeDoppieOpensTheList() {
        // The two names differ only in their capitals and must still count as the same customer,
        // giving one group of two cards.
        folder->write(QStringLiteral("Clienti.rbc"),
                      HandArchive({HandRecord().text(Field::Cliente, "Rossi"),
                                   HandRecord().text(Field::Cliente, "ROSSI")}));
        int groups = -1;
        whenShown<TfrmDoppioni>([&groups](TfrmDoppioni* w) {
            // The count is taken before the window is closed; closing it lets the trigger below
            // return.
            groups = w->GroupCount();
            w->close();
        });
        card->Command(QStringLiteral("actDoppie"))->trigger();
        QCOMPARE(groups, 1);
    }

    void eliminaSchedaErasesTheCardShown() {
        // One record alone is a whole archive here, and its card has number 1, the number passed
        // to ShowScheda below.
        folder->write(QStringLiteral("Clienti.rbc"), HandRecord().text(Field::Cliente, "Rossi"));
        card->ShowScheda(AsCard<TScheda>(HandRecord().text(Field::Cliente, "Rossi")), 1);
        Messages::MessageHook hook;
        // The one question, whether to erase for good, is answered Sì.
        hook.answers << true;
        card->Command(QStringLiteral("actElimina"))->trigger();
        // Erasing fills the record with zeros in place and does not shorten the file, so the cards
        // after an erased one would keep their numbers.
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), QByteArray(Record::Size, '\0'));
        // The window must stop pointing at the erased card: it shows no position any more.
        QCOMPARE(card->Posizione(), QString());
    }

    // The questions before what cannot be taken back, which the program adds
    // to the card window's work, answer No to Enter; the two questions that
    // only offer to open the file just written keep Sì.
    void questionsBeforeAnUndoableStepDefaultToNo_data() {
        // `action` picks the branch of the test, and `question` is only the start of the text
        // expected, so that parts which vary, such as the date of a copy, can follow it. The
        // default travels as an int, which Qt Test can fetch and compare without the enum being
        // registered.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("byDefault");
        const int no = int(Messages::Default::No), yes = int(Messages::Default::Yes);
        QTest::newRow("Elimina scheda")
            << "erase" << QStringLiteral("Eliminare definitivamente la scheda di Rossi Mario?")
            << no;
        QTest::newRow("Salva, un doppione")
            << "double" << QStringLiteral("Esiste gi\u00e0 la scheda n. 1 (Rossi Mario)") << no;
        QTest::newRow("Ripristina una copia")
            << "restore" << QStringLiteral("Sostituire l'archivio con la copia del ") << no;
        QTest::newRow("Annulla l'anteprima cambiata")
            << "import" << QStringLiteral("Le modifiche fatte nell'anteprima andranno perse")
            << no;
        QTest::newRow("PDF, aprire il file")
            << "pdf" << QStringLiteral("L'esportazione della scheda in PDF \u00e8 terminata")
            << yes;
    }
    void questionsBeforeAnUndoableStepDefaultToNo() {
        QFETCH(QString, action);
        QFETCH(QString, question);
        QFETCH(int, byDefault);
        const QByteArray rossi = HandRecord()
                                     .text(Field::Cliente, "Rossi Mario")
                                     .text(Field::CodFisc, "RSSMRA80A01H501U")
                                     .flag(false)
                                     .bytes;
        // The same bytes are kept in `rossi` for the last check: whichever action ran, the archive
        // has to equal them.
        folder->write(QStringLiteral("Clienti.rbc"), rossi);
        QDir().mkpath(folder->file(QStringLiteral("Copie")));
        folder->write(QStringLiteral("Copie/Clienti-2026-01-10.rbc"), rossi);
        folder->write(QStringLiteral("clienti.csv"), "Nome;Telefono\nVerdi;06 1\n");
        Messages::MessageHook hook;
        // The first question gets No and the second Sì. The import needs both: No keeps the
        // preview open, Sì closes it.
        hook.answers << false << true;
        Dialogs::OpenFileHook files;
        files.answers << folder->file(QStringLiteral("clienti.csv"));
        if (action == u"erase") {
            card->ShowScheda(AsCard<TScheda>(rossi), 1);
            card->Command(QStringLiteral("actElimina"))->trigger();
        } else if (action == u"double") {
            // The name differs from the archived "Rossi Mario" and the tax code is the same, so it
            // is the code that makes this card a double of card 1.
            card->SetFieldText(Campo::Cliente, QStringLiteral("Rossi M."));
            card->SetFieldText(Campo::CodFisc, QStringLiteral("RSSMRA80A01H501U"));
            card->Command(QStringLiteral("cmdSalva"))->trigger();
        } else if (action == u"restore") {
            whenShown<TfrmCopie>([](TfrmCopie* w) {
                auto* list = w->findChild<QTreeWidget*>(QStringLiteral("lstCopie"));
                // A copy has to be the current line before the restore button is pressed, as that
                // line says which copy is meant; the folder was given one, so it is the first.
                list->setCurrentItem(list->topLevelItem(0));
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnRipristina")),
                                  Qt::LeftButton);
                // After the No the window is closed here, or trigger() would not return.
                w->close();
            });
            card->Command(QStringLiteral("actCopie"))->trigger();
        } else if (action == u"import") {
            whenShown<TfrmImporta>([](TfrmImporta* w) {
                ImportModel& m = w->Model();
                // Taking the tick off the only row is the change that makes Annulla ask before it
                // throws the preview away.
                QVERIFY(m.setData(m.index(0, ImportModel::TickColumn), Qt::Unchecked,
                                  Qt::CheckStateRole));
                auto* annulla = w->findChild<QPushButton*>(QStringLiteral("btnAnnulla"));
                QTest::mouseClick(annulla, Qt::LeftButton); // No: the preview stays
                QVERIFY(w->isVisible());
                QTest::mouseClick(annulla, Qt::LeftButton); // Sì
            });
            card->Command(QStringLiteral("actImporta"))->trigger();
        } else if (action == u"pdf") {
            card->SetFieldText(Campo::Cliente, QStringLiteral("Rossi Mario"));
            card->Command(QStringLiteral("cmdPDF"))->trigger();
        }
        // Other messages may come before or after, so the question is looked for by its kind and
        // by how its text begins. If it was never asked, the failure lists the texts that were
        // shown.
        const auto asked = std::find_if(hook.shown.cbegin(), hook.shown.cend(), [&](const auto& s) {
            return s.kind == Messages::Kind::Confirmation && s.text.startsWith(question);
        });
        QVERIFY2(asked != hook.shown.cend(), qPrintable(hook.texts().join(u'|')));
        // This checks the button Enter would press, which is separate from the answer the hook
        // gave.
        QCOMPARE(int(asked->byDefault), byDefault);
        // Nothing was done on the No.
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), rossi);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the code moc
// makes for it is included below, after the class is complete.
QTEST_MAIN(TestCardMenus)
#include "test_cardmenus.moc"
