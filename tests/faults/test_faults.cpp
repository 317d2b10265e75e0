// Faults from outside the program, on the real windows: archives that cannot
// be used, damaged or odd-sized files, writes that fail half-way, and several
// copies of the program working on one archive at once. In every case nothing
// already stored may be lost, and every failure is reported the way the
// window reports it.

#include "BuildSettings.h"
#include "access/Crypt.h"
#include "access/TfrmCambiaPassword.h"
#include "access/TfrmPassword.h"
#include "app/WindowSet.h"
#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "card/TfrmClienti.h"
#include "output/ExpClientiModel.h"
#include "output/TfrmExpClienti.h"
#include "search/ListLine.h"
#include "search/TfrmRicontatta.h"
#include "search/TfrmTrovaClienti.h"
#include "platform/Messages.h"
#include "core/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include <csignal>
#include <memory>
#include <numeric>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Archive = QStringLiteral("Clienti.rbc");
const QString SavedNew = QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio.");
const QString SavedChanges =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");
const QString AccessFailure =
    QStringLiteral("Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\r"
                   "Accertarsi di possedere i privilegi di scrittura nella cartella di "
                   "installazione del programma.");

const QString UnsavedEdits = QStringLiteral(
    "La scheda corrente contiene modifiche non salvate. Salvarle prima di continuare?");
const QString PasswordFile = QStringLiteral("unins000.dll");
const QString Initial = QString::fromUtf8(BuildSettings::InitialPassword);
const QString WrongPassword = QStringLiteral("Attenzione: password errata.");
const QString OldWrong = QStringLiteral("Attenzione: vecchia password errata.");
const QString PasswordChanged = QStringLiteral("Modifica della password completata con successo.");
const QString ReadFailure =
    QStringLiteral("Attenzione: si \u00e8 verificato un errore durante la procedura di lettura "
                   "della password. Si consiglia di reinstallare il software.");
const QString ChangeFailure =
    QStringLiteral("Attenzione: si \u00e8 verificato un errore durante la procedura di modifica "
                   "della password. Si consiglia di reinstallare il software.");

const QString ExportFailed =
    QStringLiteral("Attenzione: il sistema non permette di esportare i dati.\n\r\n\r"
                   "Accertarsi che il file di Excel non sia gi\u00e0 aperto.");

// ---- Tagged cards (support/Record.h) ---------------------------------------

// The attachment labels of the card window, with their fields in the record.
const std::pair<Campo, Field> Attachments[] = {
    {Campo::File01, Field::File01}, {Campo::File02, Field::File02}, {Campo::File03, Field::File03},
    {Campo::Desc01, Field::Desc01}, {Campo::Desc02, Field::Desc02}, {Campo::Desc03, Field::Desc03}};

TScheda taggedCard(const QString& tag) { return AsCard<TScheda>(Tagged::Card(tag)); }

// ---- Driving the card window ----------------------------------------------

class CardDriver {
public:
    explicit CardDriver(TfrmClienti* w) : w_(w) {}

    QLineEdit* edit(int field) const {
        const QString name = QStringLiteral("txt") + QLatin1String(Record::Of(Field(field)).name);
        return InputEdit(w_, name);
    }
    void click(const char* name) const {
        QTest::mouseClick(w_->findChild<QToolButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    QString pos() const { return w_->findChild<QLabel*>(QStringLiteral("lblPosizione"))->text(); }

    // Puts a tagged card into the controls, as a user would have typed it.
    void fill(const QString& tag) const {
        for (int i = 0; i < TfrmClienti::InputCount; ++i)
            edit(i)->setText(Tagged::Value(tag, Field(i)));
        w_->findChild<QCheckBox*>(QStringLiteral("chkRicontatta"))->setChecked(Tagged::Flag(tag));
        for (const auto& [label, field] : Attachments)
            w_->SetAttachmentLabel(label, Tagged::Value(tag, field));
    }

    // The tag of the card the window shows when it is one whole tagged card.
    QString shownTag() const {
        TScheda s;
        w_->GatherScheda(s);
        return Tagged::TagOf(BytesOf(s));
    }
    // What the window shows that does not belong to the tag of its name field.
    QString mismatch() const {
        TScheda s;
        w_->GatherScheda(s);
        return Tagged::Mismatch(BytesOf(s));
    }

    // Every input field, the flag and the attachments, to see that a failed
    // action left the window as it was.
    QStringList snapshot() const {
        QStringList out;
        for (int i = 0; i < TfrmClienti::InputCount; ++i)
            out << edit(i)->text();
        out << QString::number(w_->Ricontatta());
        for (const auto& [label, field] : Attachments)
            out << w_->AttachmentLabel(label);
        out << pos();
        return out;
    }

private:
    TfrmClienti* w_;
};

// The ways of making the archive unusable, as rows of a table.
void unusableArchives() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only file") << "read-only file";
    QTest::newRow("read-only folder, no archive") << "read-only folder";
    QTest::newRow("archive name is a folder") << "folder";
    QTest::newRow("dangling link") << "dangling link";
    QTest::newRow("link to a link to itself") << "link loop";
    QTest::newRow("named pipe") << "fifo";
}

// Makes the archive of `folder` unusable in the way `fault` names; a
// read-only file keeps the `seeded` cards.
void breakArchive(const ScratchFolder& folder, const QString& fault, const QByteArray& seeded) {
    const QString path = folder.file(Archive);
    if (fault == QLatin1String("read-only file")) {
        folder.write(Archive, seeded);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    } else if (fault == QLatin1String("read-only folder")) {
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    } else if (fault == QLatin1String("folder")) {
        QVERIFY(QDir(folder.path()).mkdir(Archive));
    } else if (fault == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(folder.file(QStringLiteral("altrove/Clienti.rbc")), path));
    } else if (fault == QLatin1String("link loop")) {
        QVERIFY(QFile::link(folder.file(QStringLiteral("anello")), path));
        QVERIFY(QFile::link(path, folder.file(QStringLiteral("anello"))));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
}

// ---- The worker processes of the concurrency test -------------------------

// An archive of `count` tagged cards "s-1", "s-2" ... in `folder`; their tags.
QStringList seedTagged(const ScratchFolder& folder, int count) {
    QStringList seeds;
    for (int i = 1; i <= count; ++i)
        seeds << QStringLiteral("s-%1").arg(i);
    folder.write(Archive, Tagged::Archive(seeds));
    return seeds;
}

// Starts a copy of this executable as a worker in `mode` (see runWorker) on the
// archive of `folder`, for `millis`, in `environment`; `owner` keeps the
// process object.
QProcess* startWorker(QObject* owner, const char* mode, int id, const ScratchFolder& folder,
                      int millis, int seeded,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    auto* p = new QProcess(owner);
    p->setProcessEnvironment(environment);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--worker"), QLatin1String(mode), QString::number(id),
              QDir::toNativeSeparators(folder.path()), QString::number(millis),
              QString::number(seeded)});
    return p;
}
// The test starts copies of its own executable with "--worker"; each one runs
// the real card window on the shared archive for a bounded time and writes
// what it did, one line per action, on its standard output.

int runWorker(int argc, char** argv) {
    if (argc < 6)
        return 2;
    const QString notInForce = ShimNotInForce();
    if (!notInForce.isEmpty()) {
        std::fprintf(stderr, "the file system still offers %s\n", qPrintable(notInForce));
        return 3;
    }
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString id = QString::fromLocal8Bit(argv[3]);
    SetProgramFolderOverride(QString::fromLocal8Bit(argv[4]));
    const int millis = QString::fromLocal8Bit(argv[5]).toInt();

    QApplication app(argc, argv);
    TfrmClienti w;
    w.show();
    CardDriver card(&w);
    Messages::MessageHook hook;
    QTextStream out(stdout);
    QElapsedTimer clock;
    clock.start();
    if (mode == QLatin1String("save twice") || mode == QLatin1String("two new cards")) {
        // Two saves, of one new card or of two: what each Save said, and the
        // number the window showed after it. With a size limit (the fifth
        // argument, in bytes) set here the way a user's shell sets it, with
        // nothing done about the signal the system sends past it.
        if (millis > 0) {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(millis);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const bool twoCards = mode == QLatin1String("two new cards");
        card.fill(QStringLiteral("tre"));
        for (int i = 1; i <= 2; ++i) {
            hook.clear();
            if (twoCards && i == 2) {
                card.click("cmdNuovo");
                card.fill(QStringLiteral("quattro"));
            }
            card.click("cmdSalva");
            out << "SAVE " << i << ' ' << card.pos() << ' ' << hook.texts().join(u'|') << '\n';
            out.flush();
        }
        return 0;
    }
    int round = 0;
    while (clock.elapsed() < millis) {
        ++round;
        hook.clear();
        if (mode == QLatin1String("append")) {
            const QString tag = QStringLiteral("a%1-%2").arg(id).arg(round);
            card.click("cmdNuovo");
            card.fill(tag);
            card.click("cmdSalva");
            if (hook.texts() != QStringList{SavedNew})
                out << "ERR append " << tag << ' ' << hook.texts().join(u'|') << '\n';
            else
                out << "A " << tag << ' ' << card.pos() << '\n';
        } else if (mode == QLatin1String("overwrite")) {
            // Walk from card 1 to the card of this round, then change it.
            const int seeded = QString::fromLocal8Bit(argv[6]).toInt();
            const int target = 1 + (round + id.toInt()) % seeded;
            card.click("cmdPrimo");
            for (int i = 1; i < target; ++i)
                card.click("cmdAvanti");
            if (card.pos() != QString::number(target) || card.shownTag().isEmpty()) {
                out << "BAD " << card.pos() << " torn card shown before overwrite ("
                    << card.mismatch() << ")\n";
                continue;
            }
            const QString tag = QStringLiteral("o%1-%2").arg(id).arg(round);
            card.fill(tag);
            hook.picks = {0}; // a card another copy saved meanwhile: theirs stays
            card.click("cmdSalva");
            // Another copy saved the card since it was shown: the save is
            // refused with the question, answered by keeping that copy's
            // card, and nothing is written over it.
            const QString stale = QStringLiteral("La scheda n. %1 \u00e8 stata modificata o "
                                                 "eliminata da un'altra postazione dopo che "
                                                 "\u00e8 stata aperta.")
                                      .arg(target);
            if (hook.texts() == QStringList{stale})
                out << "K " << tag << ' ' << target << '\n';
            else if (hook.texts() != QStringList{SavedChanges} ||
                     card.pos() != QString::number(target))
                out << "ERR overwrite " << tag << ' ' << hook.texts().join(u'|') << '\n';
            else
                out << "O " << tag << ' ' << target << '\n';
        } else if (mode == QLatin1String("erase")) {
            // Erase the odd cards, one a round, from the last one down.
            const int seeded = QString::fromLocal8Bit(argv[6]).toInt();
            const int target = seeded - 2 * (round - 1) - (seeded % 2 == 0 ? 1 : 0);
            if (target < 1)
                break;
            // Shown as another card than the archive holds: the erase asks
            // first, and is told to erase the card as it is now.
            w.ShowScheda(taggedCard(QStringLiteral("x")), target);
            hook.picks << 1;
            w.EliminaScheda();
            if (hook.shown.size() != 2 || hook.shown[0].kind != Messages::Kind::Choice ||
                hook.lastKind() != Messages::Kind::Confirmation)
                out << "ERR erase " << target << ' ' << hook.texts().join(u'|') << '\n';
            else
                out << "E " << target << '\n';
        } else {
            // Scan: First, then Next until the position stops moving.
            card.click("cmdPrimo");
            int seen = 0;
            QString last;
            while (card.pos() != last && clock.elapsed() < millis) {
                if (!last.isEmpty() && card.pos().toInt() <= last.toInt())
                    out << "BAD " << card.pos() << " after " << last << " in a scan\n";
                last = card.pos();
                ++seen;
                if (card.shownTag().isEmpty())
                    out << "BAD " << last << " torn or erased card shown by a scan ("
                        << card.mismatch() << ")\n";
                card.click("cmdAvanti");
            }
            if (!hook.texts().isEmpty())
                out << "ERR scan " << hook.texts().join(u'|') << '\n';
            out << "S " << seen << '\n';
        }
        out.flush();
    }
    return 0;
}

// ---- Holding a file-size limit --------------------------------------------

// While one lives, files of this process cannot grow past `bytes`, and a write
// past it fails with EFBIG instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

    TfrmClienti* w = nullptr;
    CardDriver card{nullptr};

private slots:
    void init() {
        w = new TfrmClienti;
        w->show();
        card = CardDriver(w);
    }
    void cleanup() {
        delete w;
        w = nullptr;
    }

    // Each way of making the archive unusable, tried on every card-window
    // action that opens it: the error box, the window as it was (Duplicate
    // clears what it clears before opening), and the disk as it was.
    void unusableArchiveFailsEveryCardAction_data() { unusableArchives(); }
    void unusableArchiveFailsEveryCardAction() {
        QFETCH(QString, fault);
        ScratchFolder folder;
        PermissionsHold permissions;
        const QByteArray seeded = Tagged::Archive({"uno", "due"});
        const QString path = folder.file(Archive);
        breakArchive(folder, fault, seeded);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::System |
                                                                  QDir::NoDotAndDotDot);
        Messages::MessageHook hook;

        struct Action {
            const char* button;
            const char* position; // lblPosizione before the action
        };
        const Action actions[] = {
            {"cmdSalva", ""},     {"cmdSalva", "2"},    {"cmdPrimo", ""},
            {"cmdIndietro", "2"}, {"cmdIndietro", ""},  {"cmdAvanti", ""},
            {"cmdAvanti", "1"},   {"cmdUltimo", "1"},   {"cmdDuplica", "2"},
        };
        for (const Action& a : actions) {
            card.fill(QStringLiteral("mostrata"));
            if (*a.position)
                w->ShowScheda(taggedCard(QStringLiteral("mostrata")), QString(a.position).toInt());
            const QStringList shown = card.snapshot();
            hook.clear();
            card.click(a.button);
            const QString what = QStringLiteral("%1 at \"%2\"").arg(a.button, a.position);
            QVERIFY2(hook.texts() == QStringList{AccessFailure}, qPrintable(what));
            QCOMPARE(hook.lastKind(), Messages::Kind::Error);
            if (QLatin1String(a.button) == QLatin1String("cmdDuplica")) {
                QCOMPARE(card.pos(), QString());
                for (const auto& [label, field] : Attachments)
                    QCOMPARE(w->AttachmentLabel(label), QString());
                QCOMPARE(card.snapshot().mid(0, TfrmClienti::InputCount + 1),
                         shown.mid(0, TfrmClienti::InputCount + 1));
            } else {
                QVERIFY2(card.snapshot() == shown, qPrintable(what));
            }
        }

        // Nothing was created, replaced or changed.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System |
                                               QDir::NoDotAndDotDot),
                 before);
        if (fault == QLatin1String("read-only file"))
            QCOMPARE(folder.read(Archive), seeded);
        if (fault == QLatin1String("folder"))
            QVERIFY(QFileInfo(path).isDir());
        if (fault == QLatin1String("dangling link"))
            QVERIFY(QFileInfo(path).isSymLink() && !QFileInfo::exists(path));
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The same archives on the windows that scan it: the search says so in
    // its plain box and keeps its filter panel for another try; the
    // re-contact list and the export grid open empty, without a word.
    void unusableArchiveOnTheScanningWindows_data() { unusableArchives(); }
    void unusableArchiveOnTheScanningWindows() {
        QFETCH(QString, fault);
        ScratchFolder folder;
        PermissionsHold permissions;
        const QByteArray seeded = Tagged::Archive({"uno", "due"});
        breakArchive(folder, fault, seeded);
        if (QTest::currentTestFailed())
            return;
        Messages::MessageHook hook;

        TfrmTrovaClienti search(w);
        search.show();
        QTest::mouseClick(search.findChild<QPushButton*>(QStringLiteral("btnCerca")),
                          Qt::LeftButton);
        QCOMPARE(hook.texts(), QStringList{AccessFailure});
        QCOMPARE(hook.lastKind(), Messages::Kind::Plain);
        QVERIFY(search.findChild<QWidget*>(QStringLiteral("panAvvio"))->isVisible());
        QVERIFY(!search.findChild<QWidget*>(QStringLiteral("panContainer"))->isVisible());
        QCOMPARE(search.Lines(), QStringList());

        hook.clear();
        TfrmRicontatta ricontatta(w);
        ricontatta.show();
        QCOMPARE(hook.texts(), QStringList());
        QCOMPARE(ricontatta.Lines(), QStringList());

        TfrmExpClienti exporter(w);
        exporter.show();
        QCOMPARE(hook.texts(), QStringList());
        QCOMPARE(exporter.Grid().rowCount(), 10);
        for (int row = 0; row < 10; ++row)
            QCOMPARE(exporter.Grid().Text(row, 1), QString());

        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (fault == QLatin1String("read-only file"))
            QCOMPARE(folder.read(Archive), seeded);
    }

    // A card chosen in a list after the archive went away: the list window
    // closes without a word and the card window keeps what it showed.
    void chosenCardWhenTheArchiveWentAway() {
        ScratchFolder folder;
        PermissionsHold permissions;
        folder.write(Archive, Tagged::Archive({"uno", "due"}));
        Messages::MessageHook hook;
        card.fill(QStringLiteral("mostrata"));
        const QStringList shown = card.snapshot();
        TfrmTrovaClienti search(w);
        search.show();
        QTest::mouseClick(search.findChild<QPushButton*>(QStringLiteral("btnCerca")),
                          Qt::LeftButton);
        QCOMPARE(search.Lines().size(), 2);
        QVERIFY(QFile::setPermissions(folder.file(Archive), QFile::ReadOwner));

        auto* list = search.findChild<QListView*>(QStringLiteral("lstRecords"));
        const QPoint at = list->visualRect(list->model()->index(1, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // The card shown was typed in: its edits are let go when asked.
        hook.replies = {Messages::Answer::No};
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(hook.texts(), QStringList{UnsavedEdits});
        QVERIFY(!search.isVisible());
        QCOMPARE(card.snapshot(), shown);
    }

    // A folder the user may not write still holds a usable archive: the file's
    // own permission is what counts. The day's safety copy cannot be made
    // there: that is said, once, and the card is saved all the same.
    void readOnlyFolderWithAWritableArchiveStillWorks() {
        ScratchFolder folder;
        PermissionsHold permissions;
        folder.write(Archive, Tagged::Archive({"uno"}));
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        Messages::MessageHook hook;
        card.fill(QStringLiteral("due"));
        card.click("cmdSalva");
        card.click("cmdNuovo");
        card.fill(QStringLiteral("tre"));
        card.click("cmdSalva");
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(hook.texts().size(), 3);
        QCOMPARE(hook.shown[0].kind, Messages::Kind::Warning);
        QVERIFY2(hook.shown[0].text.contains(folder.file(QStringLiteral("Copie"))) &&
                     hook.shown[0].text.contains(QStringLiteral("permesso negato")),
                 qPrintable(hook.shown[0].text));
        QCOMPARE(hook.texts().mid(1), (QStringList{SavedNew, SavedNew}));
        QCOMPARE(card.pos(), QStringLiteral("3"));
        QCOMPARE(Tagged::TagsOf(folder.read(Archive)), (QStringList{"uno", "due", "tre"}));
    }

    // A file that is not a whole number of records: its whole records are the
    // cards, and the next card goes on the record boundary, over the tail.
    void strayBytesAfterTheLastCard_data() {
        QTest::addColumn<int>("tail");
        QTest::newRow("1 byte") << 1;
        QTest::newRow("100 bytes") << 100;
        QTest::newRow("3371 bytes") << 3371;
    }
    void strayBytesAfterTheLastCard() {
        QFETCH(int, tail);
        ScratchFolder folder;
        const QByteArray cards = Tagged::Archive({"uno", "due", "tre"});
        folder.write(Archive, cards + QByteArray(tail, '\xA5'));
        Messages::MessageHook hook;

        card.click("cmdUltimo");
        QCOMPARE(card.pos(), QStringLiteral("3"));
        QCOMPARE(card.shownTag(), QStringLiteral("tre"));
        card.click("cmdAvanti"); // the last card: nothing happens
        QCOMPARE(card.pos(), QStringLiteral("3"));
        QCOMPARE(hook.texts(), QStringList());

        card.click("cmdNuovo");
        card.fill(QStringLiteral("quattro"));
        card.click("cmdSalva");
        QCOMPARE(hook.texts(), QStringList{SavedNew});
        QCOMPARE(card.pos(), QStringLiteral("4"));
        const QByteArray after = folder.read(Archive);
        QCOMPARE(Tagged::TagsOf(after), (QStringList{"uno", "due", "tre", "quattro"}));
        QCOMPARE(after.left(cards.size()), cards);
    }

    // Damaged slots: a length byte above the slot's width and bytes after the
    // text that are not zero. The window shows what fits in each slot, the
    // next slot is not disturbed, and saving writes well-formed slots.
    void damagedSlotsShowAndSaveWithinTheirSlots() {
        ScratchFolder folder;
        HandRecord hand;
        hand.slot(Field::DataNasc, "01/02/1970").slot(Field::ProvNasc, "FC").slot(Field::Sesso, "M");
        // Cliente claims 255 of 50, and has bytes after its text.
        hand.content(Field::Cliente, "Rossi Mario" + QByteArray(39, 'x')).length(Field::Cliente, 0xFF);
        hand.content(Field::DataNasc, "01/02/1970" + QByteArray(20, '\x01')); // junk after the date
        hand.length(Field::ProvNasc, 3);                                      // claims 3 of 2
        hand.length(Field::Sesso, 'Z');                                       // claims 90 of 1
        hand.content(Field::CodFisc, "RSSMRA70B01D704A").length(Field::CodFisc, 200); // 200 of 16
        hand.flag(true);
        // The last slot claims 255 of 250.
        hand.content(Field::Desc03, QByteArray(250, 'd')).length(Field::Desc03, 0xFF);
        folder.write(Archive, hand.bytes);
        Messages::MessageHook hook;

        card.click("cmdPrimo");
        QCOMPARE(card.pos(), QStringLiteral("1"));
        QCOMPARE(w->FieldText(Campo::Cliente), QStringLiteral("Rossi Mario") + QString(39, u'x'));
        QCOMPARE(w->FieldText(Campo::DataNasc), QStringLiteral("01/02/1970"));
        QCOMPARE(w->FieldText(Campo::ProvNasc), QStringLiteral("FC"));
        QCOMPARE(w->FieldText(Campo::Sesso), QStringLiteral("M"));
        QCOMPARE(w->FieldText(Campo::CodFisc), QStringLiteral("RSSMRA70B01D704A"));
        QVERIFY(w->Ricontatta());
        QCOMPARE(w->AttachmentLabel(Campo::Desc03), QString(250, u'd'));

        card.click("cmdSalva");
        QCOMPARE(hook.texts(), QStringList{SavedChanges});
        const QByteArray after = folder.read(Archive);
        QCOMPARE(after.size(), Record::Size);
        for (Field f : Record::AllFields()) {
            const Record::Slot& slot = Record::Of(f);
            QVERIFY2(static_cast<unsigned char>(after[slot.offset]) <= slot.width, slot.name);
        }
        QCOMPARE(Record::Stored(after, Field::Cliente), "Rossi Mario" + QByteArray(39, 'x'));
        QCOMPARE(Record::Stored(after, Field::Desc03), QByteArray(250, 'd'));
    }

    // A write that stops part-way (here at a file-size limit): the save is
    // reported as the access failure, the new card stays new, and the next
    // save puts the card on the record boundary, over the half-written one.
    void writeThatFailsPartWay_data() {
        QTest::addColumn<int>("room");
        QTest::newRow("no byte fits") << 0;
        QTest::newRow("the length byte fits") << 1;
        QTest::newRow("half a card fits") << 1700;
        QTest::newRow("all but one byte fits") << 3371;
    }
    void writeThatFailsPartWay() {
        QFETCH(int, room);
        ScratchFolder folder;
        const QByteArray cards = Tagged::Archive({"uno", "due"});
        folder.write(Archive, cards);
        Messages::MessageHook hook;
        card.fill(QStringLiteral("tre"));
        const QStringList shown = card.snapshot();
        {
            FileSizeLimit limit(rlim_t(cards.size() + room));
            QVERIFY(limit.ok());
            card.click("cmdSalva");
        }
        QCOMPARE(hook.texts(), QStringList{AccessFailure});
        QCOMPARE(hook.lastKind(), Messages::Kind::Error);
        QCOMPARE(card.pos(), QString());
        QCOMPARE(card.snapshot(), shown);
        const QByteArray torn = folder.read(Archive);
        QCOMPARE(torn.left(cards.size()), cards); // what was stored stays stored
        QVERIFY(torn.size() <= cards.size() + room);

        // Navigation does not take the half card for a card (the card that
        // could not be saved is let go when asked).
        hook.clear();
        hook.replies = {Messages::Answer::No};
        card.click("cmdUltimo");
        QCOMPARE(hook.texts(), QStringList{UnsavedEdits});
        QCOMPARE(card.pos(), QStringLiteral("2"));
        QCOMPARE(card.shownTag(), QStringLiteral("due"));

        hook.clear();
        card.click("cmdNuovo");
        card.fill(QStringLiteral("tre"));
        card.click("cmdSalva");
        QCOMPARE(hook.texts(), QStringList{SavedNew});
        QCOMPARE(card.pos(), QStringLiteral("3"));
        const QByteArray after = folder.read(Archive);
        QCOMPARE(Tagged::TagsOf(after), (QStringList{"uno", "due", "tre"}));
        QCOMPARE(after.left(cards.size()), cards);
    }

    // A limit that leaves no room to grow does not stop changing a stored
    // card: an overwrite never makes the file longer.
    void overwriteUnderAFileSizeLimit() {
        ScratchFolder folder;
        const QByteArray cards = Tagged::Archive({"uno", "due"});
        folder.write(Archive, cards);
        Messages::MessageHook hook;
        card.click("cmdPrimo");
        card.fill(QStringLiteral("primo"));
        {
            FileSizeLimit limit(rlim_t(cards.size()));
            QVERIFY(limit.ok());
            card.click("cmdSalva");
        }
        QCOMPARE(hook.texts(), QStringList{SavedChanges});
        QCOMPARE(Tagged::TagsOf(folder.read(Archive)), (QStringList{"primo", "due"}));

    }

    // A save whose card reaches the file but not the disk (the flush fails):
    // the failure is reported, and the window keeps the card's number, so
    // that saving again overwrites the card instead of adding it twice. The
    // day's safety copy cannot reach the disk either: that is said once.
    void flushThatFailsKeepsTheCardsNumber() {
        ScratchFolder folder;
        folder.write(Archive, Tagged::Archive({"uno", "due"}));
        QProcess copy;
        copy.setProcessEnvironment(ShimEnvironment(QStringLiteral("no-sync")));
        copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--worker"), QStringLiteral("save twice"), QStringLiteral("1"),
                    folder.path(), QStringLiteral("0")});
        QVERIFY(copy.waitForFinished(60000));
        QCOMPARE(copy.exitCode(), 0);
        const QString failed = AccessFailure;
        const QString noCopy = SafetyCopies::FailureText(
            {folder.file(QStringLiteral("Copie/")), QStringLiteral("errore di lettura o scrittura sul disco")});
        QCOMPARE(QString::fromLocal8Bit(copy.readAllStandardOutput()),
                 QStringLiteral("SAVE 1 3 %1|%2\nSAVE 2 3 %2\n").arg(noCopy, failed));
        QCOMPARE(QDir(folder.file(QStringLiteral("Copie"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
        QCOMPARE(Tagged::TagsOf(folder.read(Archive)), (QStringList{"uno", "due", "tre"}));
    }

    // A size limit on the files of the process (as "ulimit -f" sets it): the
    // save that would pass it fails like any other failed write, reported,
    // instead of the system ending the program part-way through the card.
    void fileSizeLimitFailsTheSaveInsteadOfEndingTheProgram() {
        ScratchFolder folder;
        const QByteArray cards = Tagged::Archive({"uno", "due"});
        folder.write(Archive, cards);
        QProcess copy;
        copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--worker"), QStringLiteral("two new cards"), QStringLiteral("1"),
                    folder.path(), QString::number(cards.size() + Record::Size + 100)});
        QVERIFY(copy.waitForFinished(60000));
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(copy.readAllStandardOutput()),
                 QStringLiteral("SAVE 1 3 %1\nSAVE 2  %2\n").arg(SavedNew, AccessFailure));
        QCOMPARE(Tagged::TagsOf(folder.read(Archive)), (QStringList{"uno", "due", "tre", "+100"}));
    }

    // The password file damaged or out of reach, on the login and the
    // change-password windows: the program opens only with the right
    // password, says when the file is at fault, and never loses the file it
    // had when it cannot write the new one.
    void passwordFileFaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("onLogin");  // empty: the card window opens
        QTest::addColumn<QString>("onChange"); // after the initial password as old one
        QTest::newRow("missing") << "missing" << WrongPassword << OldWrong;
        QTest::newRow("unreadable") << "unreadable" << ReadFailure << ChangeFailure;
        QTest::newRow("a folder in its place") << "folder" << ReadFailure << ChangeFailure;
        QTest::newRow("a named pipe in its place") << "fifo" << ReadFailure << ChangeFailure;
        QTest::newRow("far too large (1.4 GB)") << "huge" << ReadFailure << ChangeFailure;
        // An archive whose card holds the lines of a password file: read as
        // one, but never replaced by the new password file.
        QTest::newRow("a link to the archive") << "archive link" << QString() << ChangeFailure;
        QTest::newRow("bytes of no INI file") << "garbage" << WrongPassword << OldWrong;
        QTest::newRow("no Valore key") << "no key" << WrongPassword << OldWrong;
        QTest::newRow("value not hexadecimal") << "non-hex" << ReadFailure << ChangeFailure;
        QTest::newRow("value of odd length") << "odd" << QString() << PasswordChanged;
        QTest::newRow("value in lower case") << "lower" << QString() << PasswordChanged;
        QTest::newRow("folder not writable") << "read-only folder" << QString() << ChangeFailure;
        QTest::newRow("file not writable") << "read-only file" << QString() << ChangeFailure;
        QTest::newRow("write stops at a size limit") << "size limit" << QString() << ChangeFailure;
    }
    void passwordFileFaults() {
        QFETCH(QString, fault);
        QFETCH(QString, onLogin);
        QFETCH(QString, onChange);
        ScratchFolder folder;
        PermissionsHold permissions;
        const QString path = folder.file(PasswordFile);
        const QByteArray value = TCrypt::Encripta(Initial.toUpper()).toLatin1();
        const QByteArray usual = "[Altro]\r\nChiave=1\r\n[Accesso]\r\nValore=" + value + "\r\n";
        if (fault == QLatin1String("folder"))
            QVERIFY(QDir(folder.path()).mkdir(PasswordFile));
        else if (fault == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (fault == QLatin1String("archive link")) {
            folder.write(Archive, Tagged::Card(QStringLiteral("uno")) +
                                      HandRecord()
                                          .text(Field::Cliente, QStringLiteral("due"))
                                          .slot(Field::Note, "\r\n[Accesso]\r\nValore=" + value + "\r\n")
                                          .bytes);
            QVERIFY(QFile::link(Archive, path));
        } else if (fault == QLatin1String("huge")) { // sparse: no disk space behind it
            folder.write(PasswordFile, usual);
            QVERIFY(QFile(path).resize(qint64(1400) << 20));
        }
        else if (fault == QLatin1String("garbage"))
            folder.write(PasswordFile, QByteArray("\x00\x01\xff\xfe=\x00Valore\x00\x7f", 14));
        else if (fault == QLatin1String("no key"))
            folder.write(PasswordFile, "[Accesso]\r\nValor=" + value + "\r\n");
        else if (fault == QLatin1String("non-hex"))
            folder.write(PasswordFile, "[Accesso]\r\nValore=" + value.left(6) + "G0" + value.mid(8));
        else if (fault == QLatin1String("odd"))
            folder.write(PasswordFile, "[Accesso]\r\nValore=" + value + "7\r\n");
        else if (fault == QLatin1String("lower"))
            folder.write(PasswordFile, "[Accesso]\r\nValore=" + value.toLower() + "\r\n");
        else if (fault != QLatin1String("missing"))
            folder.write(PasswordFile, usual);
        // What the file was: its bytes, or for the two that must not be read
        // here, what kind of file it is and its size.
        const bool unreadable = fault == QLatin1String("fifo") || fault == QLatin1String("huge");
        const auto state = [&] {
            const QFileInfo info(path);
            return unreadable ? QByteArray::number(info.isFile()) + ' ' +
                                    QByteArray::number(info.size())
                              : folder.read(PasswordFile);
        };
        const QByteArray before = state();
        if (fault == QLatin1String("unreadable"))
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        if (fault == QLatin1String("read-only file"))
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        if (fault == QLatin1String("read-only folder"))
            QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        const QStringList entries = QDir(folder.path()).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        Messages::MessageHook hook;
        w->hide();
        TfrmPassword login;
        TfrmCambiaPassword cambia(&login);
        login.SetClienti(w);
        login.SetCambiaPassword(&cambia);
        login.show();
        login.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(Initial);
        QTest::mouseClick(login.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        if (onLogin.isEmpty()) {
            QCOMPARE(hook.texts(), QStringList());
            QVERIFY(w->isVisible() && !login.isVisible());
        } else {
            QCOMPARE(hook.texts(), QStringList{onLogin});
            QCOMPARE(hook.lastKind(), onLogin == WrongPassword ? Messages::Kind::Warning
                                                               : Messages::Kind::Plain);
            QVERIFY(!w->isVisible() && login.isVisible());
        }

        hook.clear();
        cambia.show();
        cambia.findChild<QLineEdit*>(QStringLiteral("txtPasswordOld"))->setText(Initial);
        cambia.findChild<QLineEdit*>(QStringLiteral("txtPasswordNew"))->setText(u"Nuova"_qs);
        cambia.findChild<QLineEdit*>(QStringLiteral("txtConferma"))->setText(u"Nuova"_qs);
        {
            // Room for less than the new file: the write stops part-way.
            FileSizeLimit limit(fault == QLatin1String("size limit") ? 20 : RLIM_INFINITY);
            QVERIFY(limit.ok());
            QTest::mouseClick(cambia.findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
        }
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(hook.texts(), QStringList{onChange});
        QCOMPARE(hook.lastKind(), Messages::Kind::Plain);
        if (onChange == PasswordChanged) {
            QVERIFY(!cambia.isVisible());
            QVERIFY(folder.read(PasswordFile).contains("Valore=" + TCrypt::Encripta(u"NUOVA").toLatin1()));
        } else {
            QVERIFY(cambia.isVisible());
            QCOMPARE(state(), before);
            // Nothing was left behind: no half-written file beside the old one.
            QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot),
                     entries);
        }
    }

    // The card's PDF and the spreadsheet export when their file cannot be
    // replaced: the failure is shown, nothing is offered for opening, and the
    // earlier file stays as it was, with nothing left half-written beside it.
    // Both are written beside their name and renamed over it once whole, so a
    // folder that takes no new file fails them, and one cut short by a size
    // limit leaves the last good file.
    void outputsThatCannotBeReplaced_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("fault");
        const char* faults[] = {"read-only file",     "a folder in its place",
                                "read-only folder",   "read-only folder, no file",
                                "size limit",         "a named pipe in its place",
                                "a link to the archive", "a link to the password file"};
        for (const char* output : {"Cliente.pdf", "Clienti.xls"})
            for (const char* fault : faults)
                QTest::addRow("%s, %s", output, fault) << output << fault;
    }
    void outputsThatCannotBeReplaced() {
        QFETCH(QString, output);
        QFETCH(QString, fault);
        ScratchFolder folder;
        PermissionsHold permissions;
        const QByteArray archive = Tagged::Archive({"uno", "due"});
        const QByteArray password = "[Accesso]\r\nValore=00\r\n";
        folder.write(Archive, archive);
        folder.write(PasswordFile, password);
        const QString path = folder.file(output);
        const QByteArray old("vecchio");
        const bool link = fault.startsWith(u"a link"_qs);
        if (fault == QLatin1String("a folder in its place"))
            QVERIFY(QDir(folder.path()).mkdir(output));
        else if (fault == QLatin1String("a named pipe in its place"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (link)
            QVERIFY(QFile::link(fault.endsWith(u"archive"_qs) ? Archive : PasswordFile, path));
        else if (fault != QLatin1String("read-only folder, no file"))
            folder.write(output, old);
        if (fault == QLatin1String("read-only file"))
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        if (fault.startsWith(QLatin1String("read-only folder")))
            QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));

        Messages::MessageHook hook;
        hook.onQuestion = [](const QString& text) { return !text.contains(u"aprire"_qs); };
        QStringList opened;
        std::unique_ptr<TfrmExpClienti> exporter;
        if (output == QLatin1String("Clienti.xls")) {
            exporter = std::make_unique<TfrmExpClienti>(w);
            exporter->SetOpenFile([&](const QString& p) { opened << p; });
            exporter->show();
        } else {
            WireOutput(w);
        }
        const QStringList entries = QDir(folder.path()).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        hook.clear();
        {
            FileSizeLimit limit(fault == QLatin1String("size limit") ? 100 : RLIM_INFINITY);
            QVERIFY(limit.ok());
            if (exporter)
                QTest::mouseClick(exporter->findChild<QToolButton*>(QStringLiteral("cmdEsporta")),
                                  Qt::LeftButton);
            else
                card.click("cmdPDF");
        }
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        QCOMPARE(opened, QStringList());
        if (exporter) {
            QCOMPARE(hook.texts().size(), 2); // the question to export, then the failure
            QCOMPARE(hook.shown[1].kind, Messages::Kind::Plain);
            QCOMPARE(hook.shown[1].text, ExportFailed);
            QVERIFY(exporter->isVisible());
        } else {
            QCOMPARE(hook.texts().size(), 1);
            QCOMPARE(hook.lastKind(), Messages::Kind::Error);
            QVERIFY2(hook.last().startsWith(u"Impossibile scrivere il file \""_qs + path),
                     qPrintable(hook.last()));
        }
        if (fault == QLatin1String("a folder in its place"))
            QVERIFY(QFileInfo(path).isDir());
        else if (fault == QLatin1String("a named pipe in its place"))
            QCOMPARE(QFileInfo(path).isFile() || QFileInfo(path).isDir(), false);
        else if (link)
            QVERIFY(QFileInfo(path).isSymLink());
        else if (fault == QLatin1String("read-only folder, no file"))
            QVERIFY(!QFileInfo::exists(path));
        else
            QCOMPARE(folder.read(output), old);
        QCOMPARE(folder.read(Archive), archive);
        QCOMPARE(folder.read(PasswordFile), password);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot),
                 entries);
    }

    // An archive claiming terabytes (a sparse file: no disk space behind its
    // length): the export window's grid cannot hold that many cards, so its
    // loading fails as any other would, silently, and Export refuses the grid;
    // the card window still shows the last card.
    void hugeSparseArchive() {
        ScratchFolder folder;
        folder.write(Archive, Tagged::Archive({"uno"}));
        const qint64 size = qint64(1) << 40;
        QVERIFY(QFile(folder.file(Archive)).resize(size));
        Messages::MessageHook hook;
        {
            TfrmExpClienti exporter(w);
            exporter.show();
            QCOMPARE(hook.texts(), QStringList());
            QCOMPARE(exporter.Grid().rowCount(), 10);
            hook.answers = {true, true};
            QTest::mouseClick(exporter.findChild<QToolButton*>(QStringLiteral("cmdEsporta")),
                              Qt::LeftButton);
            QCOMPARE(hook.texts().size(), 2);
            QCOMPARE(hook.lastKind(), Messages::Kind::Error);
            QCOMPARE(hook.last(), AccessFailure);
            QVERIFY(!folder.exists(QStringLiteral("Clienti.xls")));
        }
        // The zeros after the one card are erased slots: Last steps over them
        // to the card, without reading the hole they are.
        hook.clear();
        card.click("cmdUltimo");
        QCOMPARE(hook.texts(), QStringList());
        QCOMPARE(card.pos(), QStringLiteral("1"));
        QCOMPARE(card.shownTag(), QStringLiteral("uno"));
        card.click("cmdAvanti");
        QCOMPARE(card.pos(), QStringLiteral("1"));
        QCOMPARE(QFileInfo(folder.file(Archive)).size(), size);
    }

    // A search that runs while another copy keeps adding cards: it lists
    // every card that was there when it started, each one whole, and stops
    // on its own at the end of what it finds.
    void fileGrowingWhileASearchScans() {
        ScratchFolder folder;
        constexpr int Seeded = 3000;
        const QStringList seeds = seedTagged(folder, Seeded);

        QProcess appender;
        appender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        appender.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--worker"), QStringLiteral("append"), QStringLiteral("9"),
                        QDir::toNativeSeparators(folder.path()), QStringLiteral("3000")});
        QVERIFY(appender.waitForReadyRead(60000)); // its first card is in

        Messages::MessageHook hook;
        TfrmTrovaClienti search(w);
        search.show();
        const qint64 before = QFileInfo(folder.file(Archive)).size() / Record::Size;
        QTest::mouseClick(search.findChild<QPushButton*>(QStringLiteral("btnCerca")),
                          Qt::LeftButton);
        const qint64 after = QFileInfo(folder.file(Archive)).size() / Record::Size;
        QVERIFY(appender.waitForFinished(60000));
        QCOMPARE(appender.exitCode(), 0);

        QCOMPARE(hook.texts(), QStringList());
        const QStringList lines = search.Lines();
        QVERIFY(lines.size() >= before && lines.size() <= after);
        QSet<QString> tags;
        for (const QString& line : lines) {
            const QString tag = line.section(u'/', 0, 0);
            QVERIFY2(line == ListLine::Text(taggedCard(tag), Campo::Note), qPrintable(line));
            QVERIFY2(!tags.contains(tag), qPrintable(tag));
            tags.insert(tag);
        }
        for (const QString& seed : seeds)
            QVERIFY(tags.contains(seed));
        qInfo("%d cards listed; %d before the search, %d after", int(lines.size()), int(before),
              int(after));
    }

    // One copy of the program erases cards while two others walk through the
    // archive: the walkers never show an erased card nor half of one, they
    // step over the erased ones, and afterwards every erased record is empty
    // and every other one whole.
    void erasingWhileOthersBrowse() {
        ScratchFolder folder;
        constexpr int Seeded = 120;
        const QStringList seeds = seedTagged(folder, Seeded);

        QObject processes;
        QList<QProcess*> copies;
        int id = 0;
        for (const char* mode : {"erase", "scan", "scan"})
            copies << startWorker(&processes, mode, ++id, folder, 4000, Seeded);
        QList<QStringList> outputs;
        for (QProcess* p : copies) {
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
            outputs << QString::fromLocal8Bit(p->readAllStandardOutput())
                           .split(u'\n', Qt::SkipEmptyParts);
        }
        QSet<int> erased;
        int scans = 0;
        for (const QStringList& lines : outputs)
            for (const QString& line : lines) {
                QVERIFY2(!line.startsWith(QLatin1String("ERR")) &&
                             !line.startsWith(QLatin1String("BAD")),
                         qPrintable(line));
                if (line.startsWith(QLatin1String("E ")))
                    erased.insert(line.mid(2).toInt());
                else if (line.startsWith(QLatin1String("S ")))
                    ++scans;
            }
        QCOMPARE(int(erased.size()), Seeded / 2);
        QVERIFY(scans > 0);
        const QByteArray file = folder.read(Archive);
        QCOMPARE(file.size(), Seeded * SchedaSize);
        for (int n = 1; n <= Seeded; ++n) {
            const QByteArray record = Record::CardAt(file, n);
            if (erased.contains(n))
                QVERIFY2(record == QByteArray(SchedaSize, '\0'), qPrintable(QString::number(n)));
            else
                QCOMPARE(Tagged::TagOf(record), seeds[n - 1]);
        }
    }

    // Several copies of the program on one archive at once: two append new
    // cards, two change stored cards, two walk through the archive. Afterwards
    // every appended card is there once, whole, at the number its copy showed;
    // every changed card is one writer's whole card; no copy ever showed a
    // card made of two writers' halves.
    void concurrentCopiesLoseNothing_data() {
        QTest::addColumn<QString>("refusals");
        QTest::newRow("all locks") << QString();
        QTest::newRow("a share without flock") << QStringLiteral("no-flock");
        QTest::newRow("a share without locks") << QStringLiteral("no-flock,no-range-locks");
    }
    void concurrentCopiesLoseNothing() {
        QFETCH(QString, refusals);
        ScratchFolder folder;
        constexpr int Seeded = 5;
        const QStringList seeds = seedTagged(folder, Seeded);

        QObject processes; // owns the copies' QProcess objects
        struct Worker {
            const char* mode;
            QProcess* process;
        };
        const char* modes[] = {"append", "append", "overwrite", "overwrite", "scan", "scan"};
        QList<Worker> workers;
        int id = 0;
        for (const char* mode : modes)
            workers << Worker{mode, startWorker(&processes, mode, ++id, folder, 2500, Seeded,
                                                ShimEnvironment(refusals))};

        // Let every copy finish before judging, so that none outlives the test.
        QList<QStringList> outputs;
        bool allFinished = true;
        for (const Worker& wk : workers) {
            allFinished = wk.process->waitForFinished(120000) && allFinished;
            if (wk.process->state() != QProcess::NotRunning) {
                wk.process->kill();
                wk.process->waitForFinished();
            }
            outputs << QString::fromLocal8Bit(wk.process->readAllStandardOutput())
                           .split(u'\n', Qt::SkipEmptyParts);
        }
        QVERIFY(allFinished);

        QMap<int, QString> appended; // card number -> tag
        QMap<int, QSet<QString>> overwrites;
        int scans = 0;
        for (int i = 0; i < workers.size(); ++i) {
            const Worker& wk = workers[i];
            QCOMPARE(wk.process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(wk.process->exitCode(), 0);
            QVERIFY2(!outputs[i].isEmpty(), wk.mode);
            for (const QString& line : outputs[i]) {
                const QStringList f = line.split(u' ');
                QVERIFY2(f[0] != QLatin1String("ERR") && f[0] != QLatin1String("BAD"),
                         qPrintable(line));
                if (f[0] == QLatin1String("A")) {
                    const int n = f[2].toInt();
                    QVERIFY2(!appended.contains(n), qPrintable(line));
                    appended[n] = f[1];
                } else if (f[0] == QLatin1String("O")) {
                    overwrites[f[2].toInt()].insert(f[1]);
                } else if (f[0] == QLatin1String("S")) {
                    ++scans;
                }
            }
        }
        QVERIFY(!appended.isEmpty());
        QVERIFY(!overwrites.isEmpty());
        QVERIFY(scans > 0);

        const QByteArray file = folder.read(Archive);
        QCOMPARE(file.size() % Record::Size, 0);
        const int count = Record::Cards(file);
        QCOMPARE(count, Seeded + int(appended.size()));
        QCOMPARE(appended.firstKey(), Seeded + 1);
        QCOMPARE(appended.lastKey(), count);
        for (auto it = appended.cbegin(); it != appended.cend(); ++it)
            QCOMPARE(Tagged::TagOf(Record::CardAt(file, it.key())), it.value());
        for (int n = 1; n <= Seeded; ++n) {
            const QString tag = Tagged::TagOf(Record::CardAt(file, n));
            QVERIFY2(!tag.isEmpty(), qPrintable(QString::number(n)));
            QVERIFY2(overwrites.value(n).contains(tag) ||
                         (overwrites.value(n).isEmpty() && tag == seeds[n - 1]),
                     qPrintable(tag));
        }
        qInfo("%d appended, %d changed, %d scans", int(appended.size()),
              int(std::accumulate(overwrites.cbegin(), overwrites.cend(), 0,
                                  [](int sum, const QSet<QString>& s) { return sum + int(s.size()); })),
              scans);
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--worker") == 0)
        return runWorker(argc, argv);
    QApplication app(argc, argv);
    TestFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults.moc"
