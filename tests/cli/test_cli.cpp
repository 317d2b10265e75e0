/*
 * Drives the command line of a card archive and checks its standard output, its messages and its
 * exit status against text written out by hand, or against what the program's own windows show for
 * the same archive. Most cases build an archive record by record, hand the arguments to Cli::Run
 * inside this process and read the result from memory buffers; a smaller group starts the built
 * program, where a real pipe, a full device or a second process matters. The cases share a scratch
 * folder and a card window, made afresh before each test row and taken down after it. One
 * convention for the status runs through them: 0 for done, 1 for a negative or partial answer, 2
 * for wrong usage or for input or output that cannot be used.
 */
#include "BuildSettings.h"
#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "card/TfrmClienti.h"
#include "cli/Cli.h"
#include "exchange/CardUid.h"
#include "exchange/CardVCard.h"
#include "output/TfrmExpClienti.h"
#include "output/XlsxWriter.h"
#include "platform/Messages.h"
#include "search/TfrmRicontatta.h"
#include "search/TfrmTrovaClienti.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

using enum Field;

namespace {

// One run of the program in-process: what it printed and its exit status.
struct Ran {
    // The cases here expect 0, 1 or 2 from the command line, so the initial -1 cannot be mistaken
    // for a real result.
    int status = -1;
    QByteArray out;
    QByteArray err;
    QString errText() const { return QString::fromUtf8(err); }
    // Splitting text that ends in a line break leaves an empty last element, which is dropped:
    // "5\n" splits into "5" and "" and gives one line. Empty output splits into a single empty
    // string and so gives no lines. Just one element goes, so a blank line printed at the end
    // still counts, and output without its final line break gives the same list as output with it.
    // Cases that care about that byte compare out itself.
    QStringList lines() const {
        QStringList l = QString::fromUtf8(out).split(u'\n');
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
};

// Runs one command in the test process and collects what it produced. Without --archive a command
// works on Clienti.rbc in the scratch folder, which is why most calls name no archive. Being
// in-process, the run sees clocks and hooks a test has set, which a started program would not.
Ran run(const QStringList& arguments, const QByteArray& input = QByteArray()) {
    // QBuffer works through a pointer to a QByteArray it may change, so the const argument needs a
    // copy, and that copy must outlive the buffer and the run.
    QByteArray in = input;
    QBuffer inBuffer(&in);
    QBuffer outBuffer, errBuffer;
    // The devices are opened here, before the command gets them, since a QBuffer that is not open
    // refuses reads and writes. With no input given the buffer is empty, so a command that reads
    // standard input meets its end at once instead of waiting.
    inBuffer.open(QIODevice::ReadOnly);
    outBuffer.open(QIODevice::WriteOnly);
    errBuffer.open(QIODevice::WriteOnly);
    Ran r;
    // The program's name stands first, as in a real start, so the argument lists in the cases
    // begin with what a user types after it.
    r.status = Cli::Run(QStringList{QStringLiteral("rubricora-cli")} + arguments,
                        {inBuffer, outBuffer, errBuffer});
    // The texts are taken out of the buffers before these go out of scope; the QByteArray copies
    // share the data, so a large export is not duplicated.
    r.out = outBuffer.data();
    r.err = errBuffer.data();
    return r;
}

// The small archive most cases work on: names that fold, an accented
// capital, a name past the list's 26 columns, two lines equal but for case,
// the flag in its forms, and characters of the code page's upper half.
QByteArray sampleArchive() {
    // A card's number is its position counted from 1, and the cases below name these numbers
    // directly. Adding, removing or reordering a card here shifts the expected numbers, counts and
    // list orders in many of them.
    QList<QByteArray> cards;
    // Card 1 carries the phone number, the tax code and the flag. The quotes, the semicolon and
    // the euro sign in its note are what the exports have to escape or convert: in Windows-1252
    // the euro is the one byte 0x80, in UTF-8 it is three bytes.
    cards << HandRecord()
                 .text(Cliente, QStringLiteral("Rossi Mario"))
                 .text(ComuneRes, QStringLiteral("Roma"))
                 .text(Recapito, QStringLiteral("06 5551234"))
                 .text(CodFisc, QStringLiteral("RSSMRA80A01H501U"))
                 .text(Note, QStringLiteral("cliente \"storico\"; pag. in \u20ac"))
                 .text(Questioni, QStringLiteral("preventivo da rifare"))
                 .flag(true);
    // Card 2 has the surname in the middle of the name and in capitals, so finding it takes a
    // match inside the field that ignores case. It also holds the one VAT number of the archive,
    // and its flag is written as not set.
    cards << HandRecord()
                 .text(Cliente, QStringLiteral("DE ROSSI ANNA"))
                 .text(ComuneRes, QStringLiteral("Milano"))
                 .text(PartitaIva, QStringLiteral("00159560366"))
                 .text(Occupazione, QStringLiteral("Avvocato"))
                 .flag(false);
    // The accented capital at the start of card 3 separates the two kinds of search: --cliente
    // tells accented letters apart, --testo folds them. slot() takes bytes as they are, where
    // text() takes a string, so the flag field can get a value the flag() call would not write.
    cards << HandRecord()
                 .text(Cliente, QStringLiteral("\u00c8LENA Citt\u00e0"))
                 .text(ComuneRes, QStringLiteral("Forl\u00ec"))
                 .text(Zona, QStringLiteral("Nord-Est"))
                 .slot(Ricontatta, "Si"); // not the flag: "Sì" only
    // Card 4 holds the same two words as cards 1 and 5 but in the other order, with more words
    // after them.
    cards << HandRecord()
                 .text(Cliente, QStringLiteral("Mario Rossi e Figli Costruzioni S.p.A."))
                 .text(ComuneRes, QStringLiteral("Roma"))
                 .text(Prodotti, QStringLiteral("mutui, conti"));
    // Card 5 has the name of card 1 in lower case and no phone number, and the blanks in its place
    // decide which of the two comes first in the lists. It is flagged, so cards 1 and 5 make up
    // the re-contact list.
    cards << HandRecord().text(Cliente, QStringLiteral("rossi mario")).flag(true);
    // The records lie end to end with nothing before or between them, 3372 bytes each, so this
    // archive is 5 x 3372 = 16860 bytes long.
    return HandArchive(cards);
}

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row with QFETCH reading the columns. init() and
// cleanup() surround each row, so rows cannot depend on one another, and a failed QCOMPARE or
// QVERIFY leaves just the function it stands in.
class TestCli : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchFolder> folder;
    // Declared after the folder, so that it would also be destroyed before it if cleanup() had not
    // run. Both orders keep the window from outliving the folder with its archive.
    std::unique_ptr<TfrmClienti> frmClienti;

    // The full path, for runs that pass --archive, for started programs, which do not share this
    // process's settings, and for cases that open or change the file themselves.
    QString archive() const { return folder->file(QStringLiteral("Clienti.rbc")); }
    // Replaces the whole archive file, so a case can call it again to go on with a second state.
    // An empty byte array leaves a file of zero bytes, which the commands take as an archive of no
    // cards; that is a different case from an archive file that is not there.
    void writeArchive(const QByteArray& bytes) {
        folder->write(QStringLiteral("Clienti.rbc"), bytes);
    }

    // The search window's list after Cerca with the given filters typed in.
    QStringList windowSearch(const QList<std::pair<QString, QString>>& filters) {
        // Types the texts into the fields found by object name, clicks the search button and
        // returns the list as shown. The archive must already be written when this is called. The
        // window is a local, so repeated calls start with empty fields.
        TfrmTrovaClienti w(frmClienti.get());
        w.show();
        for (const auto& [field, text] : filters)
            control<QLineEdit>(&w, field)->setText(text);
        QTest::mouseClick(control<QPushButton>(&w, QStringLiteral("btnCerca")), Qt::LeftButton);
        return w.Lines();
    }

    // Clienti.xls as the export window writes it (Esporta, then no to
    // opening the file).
    QByteArray windowExport() {
        // The hook has to be in place before the click, because the export asks its questions
        // while the click is being handled and a real dialog would wait for a user.
        Messages::MessageHook hook;
        // Taken in order: the first question is answered yes, the second, about opening the file,
        // no. With a yes there the test would hand the spreadsheet to an outside program.
        hook.answers = {true, false};
        TfrmExpClienti w;
        w.show();
        QTest::mouseClick(control<QToolButton>(&w, QStringLiteral("cmdEsporta")), Qt::LeftButton);
        // The window writes into the scratch folder under a fixed name, so a second call in the
        // same test overwrites the file and this reads the newer one.
        return folder->read(QStringLiteral("Clienti.xls"));
    }

private slots:
    // The folder comes first because the card window is to find the test's surroundings already
    // there when it is built.
    void init() {
        folder = std::make_unique<ScratchFolder>();
        frmClienti = std::make_unique<TfrmClienti>();
    }
    // The reverse order of init(): the window goes while the folder it works in still exists, and
    // only then is the folder given up.
    void cleanup() {
        frmClienti.reset();
        folder.reset();
    }

    // ---- Cards -------------------------------------------------------------------

    void countAndShow() {
        // Four bytes after the fifth record are far fewer than the 3372 of a card, so the count
        // stays at 5.
        writeArchive(sampleArchive() + "tail"); // stray bytes are no card
        QCOMPARE(run({QStringLiteral("count")}).out, QByteArray("5\n"));

        const Ran text = run({QStringLiteral("show"), QStringLiteral("3")});
        QCOMPARE(text.status, 0);
        const QStringList lines = text.lines();
        // One heading line and then one line per field, 36 of them, with empty fields included. An
        // empty field therefore still takes its line, and the positions checked below hold for any
        // card whose texts contain no line break.
        QCOMPARE(lines.size(), 1 + 36);
        QCOMPARE(lines.at(0), QStringLiteral("Scheda n. 3"));
        QCOMPARE(lines.at(1),
                 QStringLiteral("Cognome e nome o ragione sociale: \u00c8LENA Citt\u00e0"));
        QCOMPARE(lines.at(9), QStringLiteral("Comune di residenza: Forl\u00ec"));
        // The two provinces, both "Prov." in the card window, are told apart.
        QVERIFY2(lines.at(4).startsWith(QStringLiteral("Prov. di nascita: ")),
                 qPrintable(lines.at(4)));
        QVERIFY2(lines.at(8).startsWith(QStringLiteral("Prov. di residenza: ")),
                 qPrintable(lines.at(8)));
        // These are looked up anywhere in the output, since their position is not what matters: a
        // filled field, a flag text shown just as stored although it does not count as set, and an
        // empty field that keeps its label and the blank after it.
        QVERIFY(lines.contains(QStringLiteral("Zona di appartenenza: Nord-Est")));
        QVERIFY(lines.contains(QStringLiteral("Da ricontattare: Si")));
        QVERIFY(lines.contains(QStringLiteral("Carta di credito n. ")));
        QCOMPARE(lines.last(), QStringLiteral("Descrizione 3\u00b0 file allegato: "));

        // The same archive, now named through the global option, which stands before the command,
        // while the format follows the command's own argument.
        const Ran json =
            run({QStringLiteral("--archive"), archive(), QStringLiteral("show"),
                 QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(json.status, 0);
        QJsonParseError error;
        const QJsonObject card = QJsonDocument::fromJson(json.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The number under "numero" plus the 36 fields, so empty fields have their keys too.
        QCOMPARE(card.size(), 1 + 36);
        QCOMPARE(card.value("numero").toInt(), 1);
        // Parsing the output and comparing the text checks the escaping of the quotes and the
        // conversion of the euro sign in one go, without fixing how the JSON is laid out.
        QCOMPARE(card.value("Note").toString(),
                 QStringLiteral("cliente \"storico\"; pag. in \u20ac"));
        QCOMPARE(card.value("Ricontatta").toString(), QStringLiteral("S\u00ec"));
        QCOMPARE(card.value("Desc03").toString(), QString());
    }

    // Cards that are not there, numbers that are none, archives that are
    // not there or cannot be used: a message on standard error, nothing on
    // standard output, and no archive made where there was none.
    void showRefusals_data() {
        // The status tells two failures apart: a well-formed number with no card behind it gives
        // 1, while a number that cannot be one, or an archive that is not there, gives 2. So 6 on
        // an archive of five cards ends with 1, but 0 and "2a" end with 2.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("archiveThere");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("past the end") << QStringList{"show", "6"} << true << 1
                                      << "La scheda n. 6 non esiste: l'archivio contiene 5 schede.";
        QTest::newRow("zero") << QStringList{"show", "0"} << true << 2
                              << "Numero di scheda non valido: 0.";
        QTest::newRow("not a number")
            << QStringList{"show", "2a"} << true << 2 << "Numero di scheda non valido: 2a.";
        QTest::newRow("no number")
            << QStringList{"show"} << true << 2 << "Indicare il numero di una scheda.";
        QTest::newRow("missing archive") << QStringList{"count"} << false << 2 << "non esiste.";
        // Search with no filter is a valid command, as the search cases show, so the 2 here comes
        // from the archive and not from the arguments.
        QTest::newRow("missing archive, search")
            << QStringList{"search"} << false << 2 << "non esiste.";
    }
    // Where the row says so, the archive is left out on purpose. The last comparison then catches
    // a command that creates an empty file while trying to read.
    void showRefusals() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, archiveThere);
        QFETCH(int, status);
        QFETCH(QString, message);
        if (archiveThere)
            writeArchive(sampleArchive());
        const Ran r = run(arguments);
        QCOMPARE(r.status, status);
        QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
        // Messages belong on standard error alone, so that a script reading standard output gets
        // no text it could take for data.
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(folder->exists(QStringLiteral("Clienti.rbc")), archiveThere);
    }

    void unusableArchive() {
        PermissionsHold permissions;
        // A folder where the archive should be: the access failure text, on
        // one line.
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("Clienti.rbc")));
        // The three commands are run against the same folder to show that the access failure is
        // reported in one way, whichever command meets it, and with status 2.
        for (const char* command : {"count", "verify", "search"}) {
            const Ran r = run({QLatin1String(command)});
            QCOMPARE(r.status, 2);
            QVERIFY2(r.errText().startsWith(QStringLiteral(
                         "rubricora-cli: Attenzione: il sistema non permette di accedere "
                         "all'archivio. Accertarsi di possedere i privilegi di scrittura")),
                     qPrintable(r.errText()));
            // One line break in the whole message means one line, so the cause appended by the
            // system must not bring a line break of its own.
            QCOMPARE(r.errText().count(u'\n'), 1);
            // The cause the system gave follows, after a colon.
            QVERIFY2(r.errText().endsWith(
                         QStringLiteral(": al posto del file c'\u00e8 una cartella\n")),
                     qPrintable(r.errText()));
        }
        // The folder has to go, since the archive is written next under the same name. rmdir
        // removes it just because it is empty.
        QDir(folder->path()).rmdir(QStringLiteral("Clienti.rbc"));

        // A write-protected archive is read all the same, and left as it was.
        const QByteArray bytes = sampleArchive();
        // Write, then take the write permission away: in the other order the test could not write
        // the file itself.
        writeArchive(bytes);
        QFile::setPermissions(archive(), QFile::ReadOwner);
        QCOMPARE(run({QStringLiteral("count")}).out, QByteArray("5\n"));
        QCOMPARE(run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv")})
                     .status,
                 0);
        // Comparing the contents shows that reading and exporting needed no write to the archive,
        // not even a change that would leave its size alone.
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), bytes);
    }

    // ---- Search ------------------------------------------------------------------

    // The same filters in the search window and in the command give the
    // same lines in the same order.
    void searchGivesTheWindowsLines_data() {
        // Each row holds its filters as option=text pairs, which the test turns into both command
        // arguments and typed field texts. The expected lines are not written down anywhere: the
        // window is the reference, so a change in its matching rules has to be followed by the
        // command.
        QTest::addColumn<QStringList>("filters"); // option=text, for both
        QTest::newRow("no filter") << QStringList{};
        QTest::newRow("name, folded") << QStringList{"cliente=rossi"};
        // The blank after the word is typed into both sides, which shows that the two treat outer
        // blanks in the same way.
        QTest::newRow("name with a blank after it") << QStringList{"cliente=rossi "};
        QTest::newRow("two words in the wrong order") << QStringList{"cliente=mario rossi"};
        QTest::newRow("an accented capital finds only itself") << QStringList{"cliente=\u00e8lena"};
        QTest::newRow("the accented capital") << QStringList{"cliente=\u00c8LENA"};
        QTest::newRow("two filters") << QStringList{"cliente=ross", "comune=ROMA"};
        QTest::newRow("a filter of blanks does not count") << QStringList{"zona=   "};
        // The Greek letter has no place in Windows-1252, the code page of the stored text, whereas
        // the euro sign in the next row has one. The pair checks that both sides deal alike with
        // text that cannot be stored.
        QTest::newRow("beyond the code page") << QStringList{"note=\u03a9"};
        QTest::newRow("euro sign") << QStringList{"note=\u20ac"};
        // These digits stand in the middle of card 2's number, 001-5956-0366, so the row exercises
        // a match that starts neither at the front nor at the end of the field.
        QTest::newRow("VAT digits") << QStringList{"partita-iva=5956"};
        QTest::newRow("tax code") << QStringList{"codice-fiscale=h501"};
        QTest::newRow("occupation and products") << QStringList{"occupazione=avv"};
        QTest::newRow("products") << QStringList{"prodotti=mutui"};
    }
    void searchGivesTheWindowsLines() {
        // The names on the left are the command's options without their dashes, those on the right
        // the object names in the search window. A new filter needs its pair here, since an option
        // not in this table would reach the command but not the window, and the two lists would
        // differ.
        QFETCH(QStringList, filters);
        // The CLI's options and the window's fields, in the window's order.
        const QList<std::pair<QString, QString>> names = {
            {"cliente", "txtCliente"},        {"comune", "txtComuneRes"},
            {"partita-iva", "txtPartitaIva"}, {"codice-fiscale", "txtCodFisc"},
            {"documento", "txtDocumento"},    {"occupazione", "txtOccupazione"},
            {"prodotti", "txtProdotti"},      {"zona", "txtZona"},
            {"questioni", "txtQuestioni"},    {"note", "txtNote"},
        };
        writeArchive(sampleArchive());
        QStringList arguments{QStringLiteral("search")};
        QList<std::pair<QString, QString>> typed;
        for (const QString& f : filters) {
            // The text is everything after the first equals sign, so it may contain further ones,
            // and its blanks survive: "zona=   " gives the option "zona" and a text of three
            // blanks.
            const QString option = f.section(u'=', 0, 0), text = f.section(u'=', 1);
            arguments << QStringLiteral("--") + option << text;
            for (const auto& [o, field] : names)
                if (o == option)
                    typed.append({field, text});
        }
        // The window is asked first and its answer kept as the expectation; both sides read the
        // same file, which neither changes.
        const QStringList window = windowSearch(typed);
        const Ran r = run(arguments);
        QCOMPARE(r.lines(), window);
        // An empty result is an answer and not an error, so it gives 1, much as grep does.
        QCOMPARE(r.status, window.isEmpty() ? 1 : 0);
    }

    // Cards 1 and 5 are the flagged ones; card 3, whose flag field holds "Si" without the accent,
    // has to stay out, hence the size of 2. The fixed size also keeps the comparison from passing
    // with two empty lists.
    void ricontattareGivesTheRecontactList() {
        writeArchive(sampleArchive());
        TfrmRicontatta w(frmClienti.get());
        w.show();
        const QStringList window = w.Lines();
        QCOMPARE(window.size(), 2);
        // Compared as whole lists, so the order and the wording of the lines count as well as
        // which cards are in them.
        QCOMPARE(run({QStringLiteral("search"), QStringLiteral("--ricontattare")}).lines(), window);
        // With a filter too, still the re-contact list's lines.
        const Ran r = run({QStringLiteral("search"), QStringLiteral("--ricontattare"),
                           QStringLiteral("--cliente"), QStringLiteral("rossi m")});
        QCOMPARE(r.lines(), window);
        // The open question belongs to card 1, so this line also shows that card 5, which has no
        // phone number, is listed before it. The text at the end is what the re-contact list adds
        // to the line.
        QVERIFY(r.lines().at(1).endsWith(QStringLiteral("  preventivo da rifare")));
        // The name matches card 2, which is not flagged: filter and flag must both hold, so
        // nothing is found and the status is 1.
        const Ran none = run({QStringLiteral("search"), QStringLiteral("--ricontattare"),
                              QStringLiteral("--cliente"), QStringLiteral("anna")});
        QCOMPARE(none.status, 1);
        QCOMPARE(none.out, QByteArray());
    }

    // --testo as the quick search: every word in any order, accents, case
    // and apostrophes folded; --numeri puts each card's number before its
    // line, which stays as it is.
    void searchTesto() {
        // The plain filter runs first to give reference lines. It looks for one word inside the
        // name, so it finds cards 1, 2, 4 and 5, a wider set than the three cards the two words
        // select.
        writeArchive(sampleArchive());
        const Ran plain = run({QStringLiteral("search"), QStringLiteral("--cliente"),
                               QStringLiteral("rossi")});
        const Ran testo = run({QStringLiteral("search"), QStringLiteral("--testo"),
                               QStringLiteral("MARIO rossi")});
        QCOMPARE(testo.status, 0);
        // Cards 4, 5 and 1 hold both words; card 2 only one of them.
        QCOMPARE(testo.lines().size(), 3);
        // The numbered run repeats the search of the run before it, so its lines can be predicted
        // from that output: number, tab, the same line.
        const Ran numbered = run({QStringLiteral("search"), QStringLiteral("--testo"),
                                  QStringLiteral("MARIO rossi"), QStringLiteral("--numeri")});
        QStringList expected;
        // This is the list's order, by name without regard to case, and not the order in the
        // archive: card 4 begins with the first name, then come the two equal names, the one
        // without a phone first.
        const QList<int> numbers = {4, 5, 1};
        for (int i = 0; i < 3; ++i)
            expected << QString::number(numbers[i]) + u'\t' + testo.lines()[i];
        QCOMPARE(numbered.lines(), expected);
        // The same lines as the filter's, for the cards both find.
        for (const QString& line : testo.lines())
            QVERIFY(plain.lines().contains(line));
        // Accented capitals, in another field, with another filter.
        QCOMPARE(run({QStringLiteral("search"), QStringLiteral("--testo"),
                      QStringLiteral("elena FORL\u00cc")})
                     .lines()
                     .size(),
                 1);
        // Card 1 holds both words, one in the tax code and one in the town, but lies in another
        // town than the filter asks for; card 2 passes the filter and lacks the words. The text
        // search and the filters must hold together, so nothing is found.
        QCOMPARE(run({QStringLiteral("search"), QStringLiteral("--testo"),
                      QStringLiteral("h501 roma"), QStringLiteral("--comune"),
                      QStringLiteral("milano")})
                     .status,
                 1);
    }

    // csv and json give the found cards with their numbers, in list order.
    void searchFormats() {
        writeArchive(sampleArchive());
        const Ran csv =
            run({QStringLiteral("search"), QStringLiteral("--cliente"), QStringLiteral("rossi"),
                 QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(csv.status, 0);
        // The output begins with the UTF-8 byte order mark, and the number column, which the plain
        // export does not have, comes before the name.
        QVERIFY(csv.out.startsWith("\xEF\xBB\xBF\"N.\";\"Cognome e nome Cliente\";"));
        // The rows end in CR LF, so splitting at the line feed leaves a carriage return at the end
        // of each and an empty element after the last. Prefixes are compared below for that
        // reason.
        const QList<QByteArray> rows = csv.out.split('\n');
        QCOMPARE(rows.size(), 1 + 4 + 1); // header, the four cards, nothing after the last end
        QVERIFY(rows.at(1).startsWith("\"2\";\"DE ROSSI ANNA\";"));
        QVERIFY(rows.at(2).startsWith("\"4\";\"Mario Rossi e Figli Costruzioni S.p.A.\";"));
        // Equal names: the card without a phone comes first, its line
        // having blanks where the other's has digits.
        QVERIFY(rows.at(3).startsWith("\"5\";\"rossi mario\";"));
        QVERIFY(rows.at(4).startsWith("\"1\";\"Rossi Mario\";"));

        // The filter is typed in lower case with its accent; card 3 is the one card of that town.
        const Ran json =
            run({QStringLiteral("search"), QStringLiteral("--comune"), QStringLiteral("forl\u00ec"),
                 QStringLiteral("--format"), QStringLiteral("json")});
        // The JSON output is an array even for a single card, so a reader need not handle two
        // shapes.
        const QJsonArray cards = QJsonDocument::fromJson(json.out).array();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.at(0).toObject().value("numero").toInt(), 3);
        QCOMPARE(cards.at(0).toObject().value("Cliente").toString(),
                 QStringLiteral("\u00c8LENA Citt\u00e0"));

        const Ran none =
            run({QStringLiteral("search"), QStringLiteral("--zona"), QStringLiteral("sud"),
                 QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(none.status, 1);
        // With nothing found the output is still a valid, empty JSON array. Output that cannot be
        // parsed would give a size of 0 as well, which is why the next line asks whether an array
        // was really there.
        QCOMPARE(QJsonDocument::fromJson(none.out).array().size(), 0);
        QVERIFY(QJsonDocument::fromJson(none.out).isArray());
    }

    // ---- Export ------------------------------------------------------------------

    // The spreadsheet export is the window's file, byte for byte, on
    // standard output and through -o.
    void exportXlsIsTheWindowsFile() {
        // The same archive is exported three ways: by the window to its own file, by the command
        // to standard output and by the command to a named file. The reference is read into memory
        // before the command runs.
        writeArchive(sampleArchive());
        const QByteArray window = windowExport();
        // The file named .xls is an HTML table. This check also makes sure the window wrote
        // something, since two empty results would compare equal.
        QVERIFY(window.startsWith("<html"));

        const Ran out =
            run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xls")});
        QCOMPARE(out.status, 0);
        QCOMPARE(out.out, window);
        const QString file = folder->file(QStringLiteral("copia.xls"));
        const Ran written = run({QStringLiteral("export"), QStringLiteral("--format"),
                                 QStringLiteral("xls"), QStringLiteral("-o"), file});
        QCOMPARE(written.status, 0);
        // With -o the data goes to the file alone, and standard output stays empty.
        QCOMPARE(written.out, QByteArray());
        QCOMPARE(folder->read(QStringLiteral("copia.xls")), window);

        // An empty archive: the window's ten empty rows.
        writeArchive(QByteArray());
        // The second export goes to the same Clienti.xls, so the earlier file is replaced and the
        // reference for the full archive is no longer on disk.
        const QByteArray empty = windowExport();
        QCOMPARE(
            run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xls")}).out,
            empty);
    }

    // The workbook is the one "Esporta foglio di calcolo (.xlsx)..." writes:
    // the same sheet, on standard output and through -o.
    void exportXlsxIsTheMenusWorkbook() {
        writeArchive(sampleArchive());
        // The reference workbook comes from a direct call of the writer on an opened archive. It
        // is closed again before the command runs, so the command meets the archive as it would
        // with no window open.
        TArchivio archivio;
        archivio.Open(archive());
        const QString own = folder->file(QStringLiteral("menu.xlsx"));
        QVERIFY(XlsxWriter::Export(archivio, own, {}, nullptr));
        archivio.Close();
        // Takes the worksheet's XML out of a workbook, which is a zip file, with Python's zipfile
        // module. The sheets are compared and not the workbooks themselves, so a difference in the
        // container or in other parts does not fail the test.
        auto sheetOf = [&](const QString& file) {
            QProcess p;
            p.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys, zipfile\n"
                                    "sys.stdout.write(zipfile.ZipFile(sys.argv[1])"
                                    ".read('xl/worksheets/sheet1.xml').decode())"),
                     file});
            p.waitForFinished(60000);
            return p.readAllStandardOutput();
        };
        const QByteArray sheet = sheetOf(own);
        // If Python were not found or the file could not be read, the helper would return nothing,
        // and three empty sheets would compare equal; this line makes that a failure.
        QVERIFY(sheet.contains("<sheetData>"));

        const Ran out =
            run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xlsx")});
        QCOMPARE(out.status, 0);
        // What came out on standard output is stored under a name of its own, because Python needs
        // a file to open. This also shows that binary data passes through the output stream
        // unchanged.
        const QString piped = folder->file(QStringLiteral("uscita.xlsx"));
        folder->write(QStringLiteral("uscita.xlsx"), out.out);
        QCOMPARE(sheetOf(piped), sheet);
        const QString file = folder->file(QStringLiteral("copia.xlsx"));
        const Ran written = run({QStringLiteral("export"), QStringLiteral("--format"),
                                 QStringLiteral("xlsx"), QStringLiteral("-o"), file});
        QCOMPARE(written.status, 0);
        QCOMPARE(written.out, QByteArray());
        QCOMPARE(sheetOf(file), sheet);
    }

    // The expected file is put together by hand, down to the byte order mark and the line ends, so
    // a change in column order, quoting or encoding shows up here. The attached file in the first
    // card has no column: its path must not appear in the expected row.
    void exportCsvBytes() {
        HandRecord first;
        first.text(Cliente, QStringLiteral("Nicol\u00f2 \"Nico\" Perr\u00e8"))
            .text(ComuneNasc, QStringLiteral("Forl\u00ec"))
            .text(ProvNasc, QStringLiteral("FC"))
            .text(CapRes, QStringLiteral("00100"))
            .text(Note, QStringLiteral("a; b \u20ac"))
            .text(File01, QStringLiteral("/home/a.pdf"))
            .flag(true);
        // Blanks around a field are no part of its value.
        HandRecord second;
        // Raw bytes again, to store blanks and a tab that the expected row does not have.
        second.slot(Cliente, "  Bianchi\t").slot(Sesso, "F");
        writeArchive(HandArchive({first, second}));

        // The byte order mark tells a spreadsheet that the file is UTF-8. It comes once, before
        // the header, and not before each row.
        QByteArray expected = "\xEF\xBB\xBF";
        // The position in this list is the column index used by the rows below, counted from 0:
        // the postal code is column 9, the note 28 and the flag 29.
        const char* headers[] = {"Cognome e nome Cliente",
                                 "Data di nascita",
                                 "Comune di nascita",
                                 "Provincia di nascita",
                                 "Sesso",
                                 "Recapito preferenziale",
                                 "Indirizzo di residenza",
                                 "Comune di residenza",
                                 "Provincia di residenza",
                                 "CAP",
                                 "Modalit\xC3\xA0 di pagamento",
                                 "Tel. casa",
                                 "Tel. ufficio",
                                 "Tel. cellulare",
                                 "Fax",
                                 "E-mail",
                                 "Codice fiscale",
                                 "Carta di credito n.",
                                 "Scadenza",
                                 "Partita IVA",
                                 "IBAN",
                                 "Estremi documento",
                                 "Occupazione",
                                 "Stato civile",
                                 "Titoli e qualifiche",
                                 "Prodotti e servizi di interesse",
                                 "Zona di appartenenza",
                                 "Questioni in sospeso",
                                 "Note",
                                 "Da ricontattare"};
        QByteArrayList cells;
        // Headers are quoted like the values, although none of them contains a semicolon.
        for (const char* h : headers)
            cells << "\"" + QByteArray(h) + "\"";
        expected += cells.join(';') + "\r\n";
        // Builds a row of 30 quoted cells that are empty except where a value is given. For {0,
        // "Bianchi"} and {4, "F"} it gives "Bianchi" first, three empty pairs of quotes, "F", and
        // 25 more empty pairs. Values are placed as they are, so quotes inside them must come
        // already doubled.
        auto row = [](QList<std::pair<int, QByteArray>> set) {
            QByteArrayList r(30, "\"\"");
            for (const auto& [i, v] : set)
                r[i] = "\"" + v + "\"";
            return r.join(';') + "\r\n";
        };
        // The name's own quotes are doubled inside the quoted cell, while the semicolon in the
        // note needs nothing more than the quotes around it. The flag is written out with its
        // accent, two bytes in UTF-8 for the one byte stored.
        expected += row({{0, "Nicol\xC3\xB2 \"\"Nico\"\" Perr\xC3\xA8"},
                         {2, "Forl\xC3\xAC"},
                         {3, "FC"},
                         {9, "00100"},
                         {28, "a; b \xE2\x82\xAC"},
                         {29, "S\xC3\xAC"}});
        expected += row({{0, "Bianchi"}, {4, "F"}});

        // The long form of the output option is used in the second run, so both spellings of it
        // are covered across the export cases.
        const Ran r =
            run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, expected);
        const Ran written =
            run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                 QStringLiteral("--output"), folder->file(QStringLiteral("clienti.csv"))});
        QCOMPARE(written.status, 0);
        QCOMPARE(folder->read(QStringLiteral("clienti.csv")), expected);
    }

    // An archive of many runs of cards, turned into text on several threads
    // at once: every card but the erased ones, once each, in archive order,
    // the same on standard output and in a file; a record cut short at the
    // end is no card.
    void exportCsvOfManyCardsInArchiveOrder() {
        QList<QByteArray> records;
        QByteArrayList names;
        // Multiples of 7 are erased, and so are the 1024 records from 1025 to 2048, which leaves
        // 3408 cards. The scattered gaps check that cards do not shift against each other, and the
        // long gap that a stretch without a single card adds no row and does not upset the order
        // around it.
        for (int n = 1; n <= 5000; ++n) {
            if (n % 7 == 0 || (n > 1024 && n <= 2048)) { // erased, and a whole run of them
                // A record with no field set stands for an erased card, so it keeps its place in
                // the archive but must not produce a row.
                records << HandRecord().bytes;
                continue;
            }
            const QByteArray name = "Cliente " + QByteArray::number(n);
            names << name;
            records << HandRecord().text(Cliente, QString::fromLatin1(name)).bytes;
        }
        // A thousand bytes are less than the 3372 of one record, so the tail is the start of a
        // card that was never finished.
        writeArchive(HandArchive(records) + QByteArray(1000, 'x'));
        const Ran r =
            run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(r.status, 0);
        // The parts before and after the data are taken off first, so that row i belongs to
        // names[i].
        QByteArrayList rows = r.out.split('\n');
        QCOMPARE(rows.takeLast(), QByteArray()); // the last row's line end
        rows.removeFirst();                       // the header
        QCOMPARE(rows.size(), names.size());
        // Just the first cell is compared, up to the first semicolon; the names contain none, so
        // the cut is exact. Comparing by index finds a lost card, a doubled one and two that
        // changed places.
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i].left(rows[i].indexOf(';')), "\"" + names[i] + "\"");
        QCOMPARE(run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                      QStringLiteral("-o"), folder->file(QStringLiteral("clienti.csv"))})
                     .status,
                 0);
        QCOMPARE(folder->read(QStringLiteral("clienti.csv")), r.out);
    }

    // The CSV export opened in LibreOffice (";" and UTF-8, as an Italian
    // spreadsheet reads it) and saved again: a value that begins as a
    // formula stays the card's text, never run, and imports back as it was.
    void exportCsvFormulasStayTextInLibreOffice() {
        // A missing LibreOffice fails the test instead of skipping it, so the check cannot drop
        // out unnoticed on a machine that is set up incompletely.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QFAIL("soffice not found: make deps installs libreoffice-calc-nogui");
        // The first characters =, @, + and - are the ones a spreadsheet may take as the start of a
        // formula, and the phone number shows that quite ordinary values begin that way. The last
        // value has an apostrophe that belongs to it: the import must keep it while removing
        // whatever the export put in to protect the others.
        const QList<std::pair<Field, QString>> values = {
            {Cliente, QStringLiteral("Rossi Mario")},
            {Note, QStringLiteral("=1+1")},
            {Occupazione, QStringLiteral("=HYPERLINK(\"http://esempio.it\";\"clic\")")},
            {Zona, QStringLiteral("@SUM(A1)")},
            {TelCel, QStringLiteral("+39 333 1234567")},
            {Prodotti, QStringLiteral("-2+3")},
            {Questioni, QStringLiteral("= a capo")},
            {Titoli, QStringLiteral("'+1 livello")}, // an apostrophe of its own stays
        };
        HandRecord card;
        for (const auto& [field, text] : values)
            card.text(field, text);
        writeArchive(HandArchive({card}));
        const QString csv = folder->file(QStringLiteral("clienti.csv"));
        // The path is kept in a variable because LibreOffice is given the same file next.
        QCOMPARE(run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                      QStringLiteral("-o"), csv})
                     .status,
                 0);

        // The converted file has the same name as the source, so it needs another folder;
        // otherwise it would overwrite the file it is read from.
        QDir().mkpath(folder->file(QStringLiteral("lo")));
        QProcess lo;
        // Both streams are joined so that whatever LibreOffice said can be shown if no file comes
        // out.
        lo.setProcessChannelMode(QProcess::MergedChannels);
        // A profile of its own inside the scratch folder keeps the run apart from a user's
        // settings and from a LibreOffice already open, to which a second start would otherwise
        // hand over its work. In both filters 59 is the semicolon, 34 the double quote and 76
        // UTF-8, and the 1 means that reading begins at the first line.
        lo.start(soffice,
                 {QStringLiteral("-env:UserInstallation=file://") + folder->path() +
                      QStringLiteral("profilo"),
                  QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:59,34,76,1"),
                  QStringLiteral("--convert-to"),
                  QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1"),
                  QStringLiteral("--outdir"), folder->file(QStringLiteral("lo")), csv});
        // Three minutes, because the first start with a new profile has to create it.
        QVERIFY(lo.waitForFinished(180000));
        const QByteArray said = lo.readAll();
        // The file's presence is tested and not the exit code; the text collected above is what
        // explains a failure.
        QVERIFY2(QFile::exists(folder->file(QStringLiteral("lo/clienti.csv"))), said.constData());

        const QString other = folder->file(QStringLiteral("Nuovo.rbc"));
        // The import goes into an archive that does not exist yet, so it is created and the card
        // gets number 1.
        const Ran imported = run({QStringLiteral("--archive"), other, QStringLiteral("import"),
                                  folder->file(QStringLiteral("lo/clienti.csv"))});
        QCOMPARE(imported.status, 0);
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray back = f.readAll();
        QCOMPARE(Record::Cards(back), 1);
        // The values come back exactly as typed into the card: neither the result of a formula nor
        // an added character is left in them.
        for (const auto& [field, text] : values)
            QCOMPARE(Record::Text(Record::CardAt(back, 1), field), text);
    }

    // Every card as "Esporta vCard" writes it, one after another, each with
    // the UID of its number in this archive, the same at every export; the
    // file imports back into the same cards, every field but the payment card.
    void exportVCards() {
        // A record of zero bytes is the erased form the erase command leaves behind, placed last
        // so that it would show as a sixth entry if it were exported.
        writeArchive(sampleArchive() + QByteArray(Record::Size, '\0')); // an erased slot last
        const Ran r =
            run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("vcf")});
        QCOMPARE(r.status, 0);
        QByteArray expected;
        const QByteArray file = folder->read(QStringLiteral("Clienti.rbc"));
        const QString archivePath = folder->file(QStringLiteral("Clienti.rbc"));
        // By now the first export has left the identity file beside the archive; the UIDs depend
        // on it, so it must exist before it is read for the expectation. Asking for the identity
        // first could create it and hide an export that had not.
        QVERIFY(QFile::exists(CardUid::IdentityFile(archivePath)));
        // Combined with a card's number this gives the UID. The number is a position, which is why
        // erasing leaves a slot in place and does not move the cards after it.
        const QUuid identity = CardUid::ArchiveIdentity(archivePath);
        for (int n = 1; n <= 5; ++n)
            expected += CardVCard::Write(AsCard<TScheda>(Record::CardAt(file, n)),
                                         CardUid::Of(identity, n));
        // The counts after this comparison add that five cards came out and that each begins a UID
        // line of its own, which equality with the expected text alone would not say if the writer
        // gave less on both sides.
        QCOMPARE(r.out, expected);
        QCOMPARE(r.out.count("BEGIN:VCARD\r\n"), 5);
        QCOMPARE(r.out.count("\r\nUID:urn:uuid:"), 5);
        // A second export in the same archive must give the same bytes, so nothing that changes
        // between runs, such as a time of writing, may go into them.
        QCOMPARE(run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("vcf")})
                     .out,
                 r.out);

        const QString other = folder->file(QStringLiteral("Rubrica.rbc"));
        // The dash makes the import read standard input, which here is the exported text itself.
        // Doubles are let in so that the comparison by card number below cannot be disturbed by a
        // card left out.
        const Ran imported = run({QStringLiteral("--archive"), other, QStringLiteral("import"),
                                  QStringLiteral("-"), QStringLiteral("--include-doubles")},
                                 r.out);
        QCOMPARE(imported.status, 0);
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray back = f.readAll();
        QCOMPARE(Record::Cards(back), 5);
        // Card n of the new archive is compared with card n of the old one, so the order has to
        // survive as well. The flag is compared by its meaning: card 3 holds "Si", which does not
        // count as set, and need not come back with the same text.
        for (int n = 1; n <= 5; ++n)
            for (int f = 0; f < 30; ++f) {
                const QString was = Record::Text(Record::CardAt(file, n), Field(f));
                const QString is = Record::Text(Record::CardAt(back, n), Field(f));
                if (Field(f) == Ricontatta) // as the window reads it: ticked for "Sì" only
                    QCOMPARE(is == QStringLiteral("S\u00ec"), was == QStringLiteral("S\u00ec"));
                else if (Field(f) != Carta && Field(f) != ScadeCarta)
                    QCOMPARE(is, was);
            }
    }

    // A file that cannot be written is reported and leaves an earlier file
    // as it was.
    void exportToAFileThatCannotBeWritten() {
        PermissionsHold permissions;
        writeArchive(sampleArchive());
        // A folder without write permission stops both ways of saving, writing the file directly
        // and putting a new one in its place under the same name.
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("chiusa")));
        const QString earlier = folder->file(QStringLiteral("chiusa/clienti.csv"));
        {
            // The block closes the file, and so flushes its contents, before the folder is locked
            // and the exports begin.
            QFile f(earlier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("prima");
        }
        // Reading and entering stay allowed, so the path can still be followed and it is the
        // writing that fails.
        QFile::setPermissions(folder->file(QStringLiteral("chiusa")),
                              QFile::ReadOwner | QFile::ExeOwner);
        // The three formats are run one after another, since text, HTML table and workbook all
        // have to report the failure in the same words.
        for (const char* format : {"csv", "xls", "xlsx"}) {
            const Ran r = run({QStringLiteral("export"), QStringLiteral("--format"),
                               QLatin1String(format), QStringLiteral("-o"), earlier});
            QCOMPARE(r.status, 2);
            QVERIFY2(r.errText().contains(QStringLiteral("Impossibile scrivere il file")),
                     qPrintable(r.errText()));
        }
        // Write permission comes back because deleting an entry needs it on the folder that holds
        // the entry.
        QFile::setPermissions(folder->file(QStringLiteral("chiusa")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The earlier contents are intact, so a failed export has not emptied or shortened the
        // file before giving up.
        QCOMPARE(folder->read(QStringLiteral("chiusa/clienti.csv")), QByteArray("prima"));

        // Never over the archive, by any name.
        const QByteArray bytes = sampleArchive();
        // A link with an innocent name and ending: a comparison of the path texts would not notice
        // that it leads to the archive.
        QVERIFY(QFile::link(archive(), folder->file(QStringLiteral("collegamento.csv"))));
        // Three ways to the same file: its plain path, the link, and a detour through a subfolder.
        // The last is joined without a separator and so counts on path() ending in a slash. The
        // command must compare the files behind the names and refuse before opening the target,
        // since opening for writing would already empty the archive.
        for (const QString& name : {archive(), folder->file(QStringLiteral("collegamento.csv")),
                                    folder->path() + QStringLiteral("chiusa/../Clienti.rbc")}) {
            for (const char* format : {"csv", "xls", "xlsx"}) {
                const Ran r = run({QStringLiteral("export"), QStringLiteral("--format"),
                                   QLatin1String(format), QStringLiteral("-o"), name});
                QCOMPARE(r.status, 2);
                QVERIFY2(r.errText().contains(QStringLiteral("l'archivio")),
                         qPrintable(r.errText()));
            }
        }
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), bytes);
    }

    // ---- Checks ------------------------------------------------------------------

    void checkVerdicts_data() {
        // The expected lines have up to three columns, parted by tabs: the value as it was typed,
        // the verdict, and a remark where there is one. A value without a remark has no tab after
        // its verdict, as the IBAN rows show.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines");
        // The value is repeated in its own case and with its own blanks, so output lines can be
        // matched with the input, although the check works on a normalised form.
        QTest::newRow("valid tax code, typed in lower case")
            << QStringList{"check", "cf", "rssmra80a01h501u"} << QByteArray() << 0
            << QStringList{"rssmra80a01h501u\tVALIDO\tNato il 01/01/1980 a ROMA (RM), sesso M"};
        QTest::newRow("right check letter, no year: what is wrong")
            << QStringList{"check", "cf", "RSSMRA8:A01H501U"} << QByteArray() << 1
            << QStringList{"RSSMRA8:A01H501U\tERRATO\tL'anno indicato (8:) non \u00e8 di due "
                           "cifre."};
        // The same normalisation as the windows and the import: blanks
        // between groups, "IT" before a VAT number, the word IBAN.
        QTest::newRow("values written as people write them")
            << QStringList{"check", "cf", "RSS MRA 80A01 H501U"} << QByteArray() << 0
            << QStringList{"RSS MRA 80A01 H501U\tVALIDO\tNato il 01/01/1980 a ROMA (RM), "
                           "sesso M"};
        // Blanks and the country prefix are set aside before the check digit is computed, so two
        // spellings of one number get the same verdict and the same remark.
        QTest::newRow("VAT number with its country")
            << QStringList{"check", "piva", "IT00159560366", "IT 001 5956 0366"} << QByteArray()
            << 0 << QStringList{"IT00159560366\tVALIDO\tModena", "IT 001 5956 0366\tVALIDO\tModena"};
        // The last of these is a valid IBAN of 31 characters, above the 27 the card's field takes.
        // It is reported as valid with status 0, and the limit is a remark, because the question
        // asked was about the value and not about the archive.
        QTest::newRow("IBANs in groups, foreign, too long for a card")
            << QStringList{"check", "iban", "IBAN IT60 X054 2811 1010 0000 0123 456",
                           "DE89 3704 0044 0532 0130 00", "MT84MALT011000012345MTLCAST001S"}
            << QByteArray() << 0
            << QStringList{"IBAN IT60 X054 2811 1010 0000 0123 456\tVALIDO",
                           "DE89 3704 0044 0532 0130 00\tVALIDO",
                           "MT84MALT011000012345MTLCAST001S\tVALIDO\tL'IBAN \u00e8 di 31 "
                           "caratteri: il campo IBAN della scheda ne contiene al massimo 27."};
        QTest::newRow("card numbers in groups")
            << QStringList{"check", "carta", "5167 - 2110 - 6840 - 3881", "4111 1111 1111 1111 110"}
            << QByteArray() << 0
            << QStringList{"5167 - 2110 - 6840 - 3881\tVALIDO\tMasterCard",
                           "4111 1111 1111 1111 110\tVALIDO\tVisa"};
        QTest::newRow("a company's tax code is its VAT number")
            << QStringList{"check", "cf", "00159560366"} << QByteArray() << 0
            << QStringList{"00159560366\tVALIDO\tModena"};
        // One wrong value among several is enough for status 1, yet the values before and after it
        // still get their lines.
        QTest::newRow("one wrong of two")
            << QStringList{"check", "cf", "RSSMRA80A01H501U", "RSSMRA80A01H501V"} << QByteArray()
            << 1
            << QStringList{"RSSMRA80A01H501U\tVALIDO\tNato il 01/01/1980 a ROMA (RM), sesso M",
                           "RSSMRA80A01H501V\tERRATO\tLa lettera di controllo dovrebbe essere U."};
        // The length is judged before the check letter, so a short value gets the message about
        // the 16 characters.
        QTest::newRow("wrong length")
            << QStringList{"check", "cf", "RSSMRA80"} << QByteArray() << 1
            << QStringList{"RSSMRA80\tERRATO\tAttenzione: il codice fiscale deve essere composto "
                           "da 16 caratteri alfanumerici."};
        // The input mixes CR LF and LF line ends and has an empty line and one of two blanks; four
        // line ends thus give two verdicts, and no carriage return shows in the output.
        QTest::newRow("VAT numbers from standard input, blank lines skipped")
            << QStringList{"check", "piva"} << QByteArray("00159560366\r\n\n  \n00159560367\n") << 1
            << QStringList{"00159560366\tVALIDO\tModena",
                           "00159560367\tERRATO\tLa cifra di controllo non corrisponde alle altre."};
        // Input need not end in a line break: what remains at the end of the stream is still a
        // value.
        QTest::newRow("last line without its end")
            << QStringList{"check", "iban"} << QByteArray("IT60X0542811101000000123456") << 0
            << QStringList{"IT60X0542811101000000123456\tVALIDO"};
        QTest::newRow("cards, brands")
            << QStringList{"check", "carta", "4111111111111111", "3200000000000002",
                           "2000000000000006"}
            << QByteArray() << 1
            << QStringList{"4111111111111111\tVALIDO\tVisa", "3200000000000002\tVALIDO",
                           "2000000000000006\tERRATO"};
        // Input without a single value gives 2 and not 0, so a script whose list came out empty by
        // mistake does not read it as all valid.
        QTest::newRow("nothing to check")
            << QStringList{"check", "iban"} << QByteArray("\n\n") << 2 << QStringList{};
        QTest::newRow("unknown check")
            << QStringList{"check", "isbn", "x"} << QByteArray() << 2 << QStringList{};
    }
    // The rows either bring their values as arguments or leave them out and supply standard input,
    // which the command reads in that case.
    void checkVerdicts() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        const Ran r = run(arguments, input);
        QCOMPARE(r.lines(), lines);
        QCOMPARE(r.status, status);
        // A wrong value is a result and goes to standard output alone; standard error is used
        // exactly where the status is 2. The comparison asks for both directions at once.
        QCOMPARE(r.err.isEmpty(), status != 2);
        // Checking values has nothing to do with an archive, so none may appear.
        QVERIFY(!folder->exists(QStringLiteral("Clienti.rbc")));
    }

    // A line of standard input longer than any value (a file that is no
    // list of values) is one wrong value judged on its start; the rest of it
    // is passed over, never held whole, and the next line is judged as ever.
    void checkALineLongerThanAnyValue() {
        // The first line is 1,048,576 letters long, the second a valid number. The command has to
        // find the line break after the long run to judge the second line by itself; reading on
        // from the middle of the first would give extra verdicts.
        const Ran r = run({QStringLiteral("check"), QStringLiteral("piva")},
                          QByteArray(1 << 20, 'A') + "\n00159560366\n");
        QCOMPARE(r.status, 1);
        const QStringList lines = r.lines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("AAAA")));
        QVERIFY(lines[0].contains(QStringLiteral("\tERRATO\t")));
        // The wrong value is echoed, so its line must stay far shorter than the input: under 8192
        // characters with the verdict included.
        QVERIFY2(lines[0].size() < 8192, qPrintable(QString::number(lines[0].size())));
        QCOMPARE(lines[1], QStringLiteral("00159560366\tVALIDO\tModena"));
    }

    // A list of thousands of lines, turned into text on several threads and
    // written in order: the window's lines, each once and in its order, each
    // after its card's number with --numeri, control characters as "?"
    // wherever they stand; a write that fails part-way ends the command with
    // its message.
    void searchWritesLongListsWhole() {
        const int count = 9000;
        QList<QByteArray> cards;
        for (int i = 0; i < count; ++i) {
            // 7919 and 9000 have no common factor, so i * 7919 % 9000 takes each number from 0 to
            // 8999 once. The names are therefore distinct but out of order in the archive: i = 1
            // gives 7919 and i = 2 gives 6838, which leaves the sorting real work to do.
            QByteArray name = "Cliente " + QByteArray::number((i * 7919) % count);
            // Every thirteenth name gets an escape character at a place that moves with i, so it
            // turns up in the digits as well as in the word, and the replacement is tried at
            // changing positions.
            if (i % 13 == 0)
                name.insert(i % name.size(), '\x1b');
            if (i % 17 == 0)
                name.append("\xe8\x8d");
            // The note ends in the card's number, since cards count from 1 and i from 0. It is the
            // last thing on the line in the list, which lets the expectation further down find the
            // number without looking into the archive.
            cards << HandRecord().slot(Cliente, name).slot(Note, "n. " + QByteArray::number(i + 1)).bytes;
        }
        writeArchive(HandArchive(cards));
        const QStringList window = windowSearch({});
        QCOMPARE(window.size(), count);
        QStringList expected, numbered;
        // Turns the window's lines into what the command has to print: the window keeps control
        // characters, the command puts a question mark for each. The length of a line does not
        // change, so the columns stay aligned.
        for (const QString& line : window) {
            QString text = line;
            for (QChar& c : text)
                if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
                    c = u'?';
            expected << text;
            // The part after the last blank is the number from the note; it goes in front with a
            // tab, as --numeri does it.
            numbered << line.section(u' ', -1) + u'\t' + text;
        }
        const Ran plain = run({QStringLiteral("search")});
        QCOMPARE(plain.status, 0);
        QCOMPARE(plain.lines(), expected);
        QCOMPARE(run({QStringLiteral("search"), QStringLiteral("--numeri")}).lines(), numbered);

        // This part needs the started program, because /dev/full stands in for standard output:
        // opening it works and writing to it fails as on a full disk. The list is long enough that
        // data is written well before the command ends.
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(RUBRICORA_CLI),
                QStringList{QStringLiteral("--archive"), archive(), QStringLiteral("search")});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("Impossibile scrivere"));
    }

    // Bytes another program put into a card (an escape sequence that retitles
    // the terminal or clears it, a bell, a line break, a C1 control) reach a
    // terminal as "?", in every text the program prints; JSON keeps them
    // exactly, escaped.
    void controlCharactersNeverReachTheTerminal() {
        // 0x8D: one of the bytes Windows-1252 leaves to the C1 controls.
        const QByteArray name("Rossi \x1b]0;titolo\x07Mario\x1b[2J\x8d"
                              "1m");
        // The name above is written as two literals because a hex escape takes in all the hex
        // digits that follow it: with the 1 directly after \x8d the compiler would read \x8d1. The
        // values are stored with slot(), as raw bytes, the way another program could have left
        // them.
        QList<QByteArray> cards;
        cards << HandRecord()
                     .slot(Cliente, name)
                     .slot(CodFisc, QByteArray("RSSMRA80\x1b[8m"))
                     .slot(Note, QByteArray("riga uno\r\nBcc: x@y.it\x7f\x9d"));
        writeArchive(HandArchive(cards));

        // What a terminal would take as a command: C0 but the line ends and
        // the columns' tabs the program writes, DEL, and C1 in UTF-8.
        auto commandFree = [](const QByteArray& bytes) {
            // C1 controls are U+0080 to U+009F, which UTF-8 writes as C2 followed by 80 to 9F. So
            // C2 8D is refused, while C2 A0, a no-break space, and C3 A8, an accented letter,
            // pass. The casts matter because char may be signed, and a byte above 7F would then
            // compare as negative.
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(bytes[i]);
                if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)
                    return false;
                if (c == 0xc2 && i + 1 < bytes.size() &&
                    static_cast<unsigned char>(bytes[i + 1]) < 0xa0)
                    return false;
            }
            return true;
        };

        const Ran show = run({QStringLiteral("show"), QStringLiteral("1")});
        QCOMPARE(show.status, 0);
        QVERIFY(commandFree(show.out));
        // Still 37 lines although the note contains a line break: a break that came through would
        // add a line and could pass off stored text as a field of its own.
        QCOMPARE(show.lines().size(), 1 + 36);
        QCOMPARE(show.lines().at(1),
                 QStringLiteral("Cognome e nome o ragione sociale: Rossi ?]0;titolo?Mario?[2J?1m"));
        // Each byte is replaced separately, so CR LF becomes two question marks and the line keeps
        // its length.
        QVERIFY(show.lines().contains(QStringLiteral("Note: riga uno??Bcc: x@y.it??")));

        const Ran lines = run({QStringLiteral("search")});
        QCOMPARE(lines.status, 0);
        QVERIFY(commandFree(lines.out));
        QCOMPARE(lines.lines().size(), 1);
        // Either spelling of the name is accepted, since capitals or not is no concern of this
        // case.
        QVERIFY2(lines.lines().at(0).startsWith(QStringLiteral("ROSSI ?]0;TITOLO?MARIO")) ||
                     lines.lines().at(0).startsWith(QStringLiteral("Rossi ?]0;titolo?Mario")),
                 qPrintable(lines.lines().at(0)));

        // The tax code is no valid one, so verify quotes it in its report; that makes this a way
        // for stored bytes to reach the output other than listing the card.
        const Ran verify = run({QStringLiteral("verify")});
        QCOMPARE(verify.status, 1);
        QVERIFY(commandFree(verify.out) && commandFree(verify.err));
        QVERIFY2(verify.out.contains("RSSMRA80?[8m"), verify.out.constData());

        // Without --yes the command refuses and names the card in its message, so standard error
        // needs the same replacement as standard output.
        const Ran refused = run({QStringLiteral("erase"), QStringLiteral("1")});
        QCOMPARE(refused.status, 1);
        QVERIFY(commandFree(refused.err));
        QVERIFY2(refused.errText().contains(QStringLiteral("(Rossi ?]0;titolo?Mario?[2J?1m)")),
                 qPrintable(refused.errText()));

        const Ran json = run({QStringLiteral("show"), QStringLiteral("1"),
                              QStringLiteral("--format"), QStringLiteral("json")});
        const QJsonObject card = QJsonDocument::fromJson(json.out).object();
        // After parsing, the original characters are back, with byte 8D as U+008D. A program
        // reading JSON gets the data as stored, and the escaping keeps the raw bytes off the
        // stream.
        QCOMPARE(card.value(QStringLiteral("Cliente")).toString(),
                 QStringLiteral("Rossi \x1b]0;titolo\x07Mario\x1b[2J\u008d1m"));
    }

    // ---- Verify ------------------------------------------------------------------

    void verifyReportsFindings() {
        QList<QByteArray> cards;
        // Cards 1 and 4 are the sound ones and are used again at the end. Card 1 takes part in a
        // pair all the same, because card 7 has its tax code in lower case.
        cards << HandRecord()
                     .text(Cliente, QStringLiteral("Sana"))
                     .text(CodFisc, QStringLiteral("RSSMRA80A01H501U"));
        // Three codes, each wrong just in its check digits or letter, so the report has to give
        // one line per field for one card.
        cards << HandRecord()
                     .text(Cliente, QStringLiteral("Codici"))
                     .text(CodFisc, QStringLiteral("RSSMRA80A01H501V"))
                     .text(PartitaIva, QStringLiteral("00159560367"))
                     .text(Iban, QStringLiteral("IT60X0542811101000000123457"));
        // The field's length is set to 200 while the field is 50 wide. Reading it by that length
        // would run into the fields after it, so the record counts as damaged.
        cards << HandRecord().text(Cliente, QStringLiteral("Danneggiata")).length(Zona, 200);
        // A company uses its VAT number as tax code. The same digits in two fields of one card are
        // neither an error nor a double.
        cards << HandRecord()
                     .text(Cliente, QStringLiteral("Societ\u00e0"))
                     .text(CodFisc, QStringLiteral("00159560366"))
                     .text(PartitaIva, QStringLiteral("00159560366"));
        cards << QByteArray(Record::Size, '\0'); // erased
        // No name but a note: the card counts among the erased ones and is reported as well, since
        // its data is still there.
        cards << HandRecord().text(Note, QStringLiteral("rimasta"));
        // Cards 7 and 8 are the same person by name and date of birth, once case, the doubled
        // blank and the leading zeros of the date are set aside.
        cards << HandRecord()
                     .text(Cliente, QStringLiteral("rossi  MARIO"))
                     .text(DataNasc, QStringLiteral("1/1/1980"))
                     .text(CodFisc, QStringLiteral("rssmra80a01h501u"));
        cards << HandRecord()
                     .text(Cliente, QStringLiteral("Rossi Mario"))
                     .text(DataNasc, QStringLiteral("01/01/1980"))
                     .text(Email, QStringLiteral("m.rossi@esempio.it"));
        cards << HandRecord()
                     .text(Cliente, QStringLiteral("Altro"))
                     .text(Email, QStringLiteral(" M.Rossi@Esempio.it"));
        // The size in the report follows from 9 x 3372 = 30348 bytes plus the 5 of the tail, 30353
        // in all. Erased records count among the 9, because they occupy a place.
        writeArchive(HandArchive(cards) + "12345");
        const Ran r = run({QStringLiteral("verify")});
        QCOMPARE(r.status, 1);
        // The whole report is compared, including its order: size and tail, then the cards by
        // number, then doubles by tax code, by e-mail and by name with date, and last the totals.
        // The 9 findings are the tail, three codes on card 2, the length on card 3, the leftover
        // on card 6 and three groups of doubles; the line on erased cards is information and is
        // not counted.
        QCOMPARE(
            r.lines(),
            (QStringList{
                QStringLiteral("Archivio: ") + archive(),
                QStringLiteral("Dimensione: 30353 byte, 9 schede"),
                QStringLiteral("Coda: 5 byte dopo l'ultima scheda intera, che non formano "
                               "una scheda."),
                QStringLiteral("Scheda n. 2 (Codici): codice fiscale ERRATO: "
                               "RSSMRA80A01H501V."),
                QStringLiteral("Scheda n. 2 (Codici): numero di partita IVA ERRATO: 00159560367."),
                QStringLiteral("Scheda n. 2 (Codici): IBAN ERRATO: "
                               "IT60X0542811101000000123457."),
                QStringLiteral("Scheda n. 3: il campo Zona dichiara 200 byte, oltre i 50 "
                               "della sua larghezza."),
                QStringLiteral("Scheda n. 6: senza nome, ma con altri dati, che nessuna "
                               "finestra mostra."),
                QStringLiteral("Schede doppie per codice fiscale RSSMRA80A01H501U: n. 1 "
                               "(Sana), n. 7 (rossi  MARIO)."),
                QStringLiteral("Schede doppie per e-mail m.rossi@esempio.it: n. 8 (Rossi "
                               "Mario), n. 9 (Altro)."),
                QStringLiteral("Schede doppie per nome e data di nascita: n. 7 (rossi  "
                               "MARIO), n. 8 (Rossi Mario)."),
                QStringLiteral("Schede eliminate: 2 (n. 5, 6)."),
                QStringLiteral("Esito: 9 rilievi."),
            }));

        // The two sound cards from before, now without the others they were paired with, so the
        // status is 0.
        writeArchive(HandArchive({cards.at(0), cards.at(3)}));
        const Ran clean = run({QStringLiteral("verify")});
        QCOMPARE(clean.status, 0);
        QCOMPARE(clean.lines().last(), QStringLiteral("Esito: nessun rilievo."));
        writeArchive(QByteArray());
        // The first line, which holds the path, is left out. An archive of zero bytes has neither
        // a tail nor erased cards, and the lines for those are dropped instead of showing zeros.
        QCOMPARE(run({QStringLiteral("verify")}).lines().mid(1),
                 (QStringList{QStringLiteral("Dimensione: 0 byte, 0 schede"),
                              QStringLiteral("Esito: nessun rilievo.")}));
    }

    // ---- Import ------------------------------------------------------------------

    // The CSV export imports back into the same cards.
    void csvRoundTripThroughImport() {
        // Every field filled: the short and checked ones with what they take,
        // the others with quotes, a semicolon and characters of the upper half.
        const QMap<Field, QString> fitting = {
            {ProvNasc, "FC"},
            {ProvRes, "FC"},
            {Sesso, "F"},
            {CapRes, "00100"},
            {CodFisc, "RSSMRA85T10A562S"},
            {PartitaIva, "01234560405"},
            {Iban, "IT60X0542811101000000123456"},
            {Email, "nico@esempio.it"},
        };
        // Fields not in the table get a text made from their index, such as v0 or v28, so two
        // columns that changed places would be noticed as well as a text that was cut or badly
        // quoted.
        HandRecord full;
        for (int f = 0; f <= int(Note); ++f)
            full.text(Field(f),
                      fitting.value(Field(f), QStringLiteral("v%1 \"x\"; \u00e8 \u20ac").arg(f)));
        // The flag is set by its own call, after the loop has filled the text fields up to the
        // note.
        full.flag(true);
        // Two cards in front of the five samples make seven. No two of them share a tax code, and
        // the two equal names have no date of birth, so the import leaves none out although
        // doubles are not asked for.
        const QByteArray original =
            HandArchive(
                {full, HandRecord().text(Cliente, QStringLiteral("Solo nome")).flag(false)}) +
            sampleArchive();
        writeArchive(original);
        const Ran csv =
            run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(csv.status, 0);

        const QString other = folder->file(QStringLiteral("Nuovo.rbc"));
        const Ran imported =
            run({QStringLiteral("--archive"), other, QStringLiteral("import"), QStringLiteral("-")},
                csv.out);
        QCOMPARE(imported.status, 0);
        // A header the import did not recognise would be named in this message, so its absence
        // shows that the export's column titles are understood one by one.
        QVERIFY2(!imported.errText().contains(QStringLiteral("Colonne non importate")),
                 qPrintable(imported.errText()));
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray back = f.readAll();
        // Equal counts come first, because the loops below read card n in both archives and must
        // not run past the end of the shorter one.
        QCOMPARE(Record::Cards(back), Record::Cards(original));
        // Outer blanks are no part of a value, so both sides are trimmed before the comparison.
        // Failures point to the card and the field by position.
        for (int n = 1; n <= Record::Cards(original); ++n)
            for (int field = 0; field <= int(Note); ++field)
                QCOMPARE(Record::Text(Record::CardAt(back, n), Field(field)).trimmed(),
                         Record::Text(Record::CardAt(original, n), Field(field)).trimmed());
        // The flag: set exactly where the program had set it. (A flag the
        // program never writes, "Si", reads as a yes once in a file.)
        for (int n = 1; n <= Record::Cards(original); ++n) {
            // The stored bytes are looked at, not the converted text: EC is the accented letter in
            // Windows-1252. Card 5 here, the third sample, holds the text without the accent and
            // is passed over.
            const QByteArray flag = Record::Stored(Record::CardAt(original, n), Ricontatta);
            if (flag == "Si")
                continue;
            QCOMPARE(Record::Stored(Record::CardAt(back, n), Ricontatta) == "S\xEC",
                     flag == "S\xEC");
        }
    }

    // The preview's rows and verdicts; --dry-run writes nothing (not even the
    // day's copy); doubles stay out unless asked for.
    void importPreviewAndDoubles() {
        // The day is fixed because it goes into the name of the safety copy looked for below.
        FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
        writeArchive(sampleArchive());
        // Rows are numbered by their line in the file with the header as 1, so the first data row
        // is "riga 2". The column with the colours has no field in a card, and surname and first
        // name are two columns that the import joins into one name.
        const QByteArray file = "\xEF\xBB\xBF"
                                "Cognome;Nome;Codice fiscale;Colore\r\n"
                                "Verdi;Luca;;blu\r\n"
                                "Rossi;Mario;RSSMRA80A01H501U;\r\n"
                                "Neri;Ada;ABC;\r\n"
                                "Neri;Ada;ABC;\r\n";
        folder->write(QStringLiteral("clienti.csv"), file);
        // The columns are row, verdict, name and remarks, and the last may be empty behind its
        // tab. An empty tax code matches nothing, so the first row is added; ABC is no valid code
        // but still serves to find a double, which is why the last row is left out against the one
        // before it.
        const QStringList preview{
            QStringLiteral("riga 2\taggiunta\tVerdi Luca\t"),
            QStringLiteral("riga 3\ttralasciata\tRossi Mario\tDoppia: stesso codice fiscale della "
                           "scheda n. 1 (Rossi Mario)"),
            QStringLiteral("riga 4\taggiunta\tNeri Ada\tCodice fiscale: valore non valido"),
            QStringLiteral("riga 5\ttralasciata\tNeri Ada\tDoppia: stesso codice fiscale della "
                           "riga 4; Codice fiscale: valore non valido"),
        };
        const QString csv = folder->file(QStringLiteral("clienti.csv"));
        const Ran dry = run({QStringLiteral("import"), csv, QStringLiteral("--dry-run")});
        // The preview already gives the status a real import would: 1 because rows are left out.
        QCOMPARE(dry.status, 1);
        QCOMPARE(dry.lines(), preview);
        QVERIFY(dry.errText().contains(QStringLiteral("Colonne non importate: Colore.")));
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), sampleArchive());
        QVERIFY(!folder->exists(QStringLiteral("Copie")));

        // With doubles allowed the four rows follow the five cards, as numbers 6 to 9. The invalid
        // tax codes are no reason for another status than 0.
        const Ran all = run({QStringLiteral("import"), csv, QStringLiteral("--include-doubles")});
        QCOMPARE(all.status, 0);
        QVERIFY2(
            all.errText().contains(QStringLiteral("4 schede importate, 0 tralasciate. Le nuove "
                                                  "schede vanno dalla n. 6 alla n. 9.")),
            qPrintable(all.errText()));
        QCOMPARE(run({QStringLiteral("count")}).out, QByteArray("9\n"));
        // The copy holds the archive from before the import, so it has to be taken before the
        // first card is appended.
        QCOMPARE(folder->read(QStringLiteral("Copie/Clienti-2026-03-09.rbc")), sampleArchive());

        // Files that are none.
        QCOMPARE(run({QStringLiteral("import"), folder->file(QStringLiteral("manca.csv"))}).status,
                 2);
        // A folder can be named but not read as a file, and it gets the same status as a path that
        // leads nowhere.
        QCOMPARE(run({QStringLiteral("import"), folder->path()}).status, 2);
        // A header without rows is a readable file with nothing to import, hence 1 and not 2.
        const Ran empty = run({QStringLiteral("import"), QStringLiteral("-")}, "Cognome;Nome\r\n");
        QCOMPARE(empty.status, 1);
        QVERIFY(empty.errText().contains(QStringLiteral("nessun Cliente")));
    }

    // A sparse archive of a terabyte (a few cards, the rest a hole the file
    // system keeps): count, verify and search answer, reading only where the
    // cards lie, and verify's list of erased cards stops after its first
    // 1,000 numbers with how many there are.
    void aSparseTerabyteArchiveIsAnswered() {
        // The number of whole records in 2^40 bytes, 326,071,063 at 3372 bytes each. The
        // arithmetic is done in 64 bits, since the byte positions are far beyond what an int
        // holds.
        const qint64 records = (qint64(1) << 40) / Record::Size;
        {
            // The block closes the file before the commands open it, so what was written to it has
            // left the QFile's buffer.
            QFile f(archive());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (!f.resize(records * Record::Size))
                QSKIP("this file system keeps no sparse file of a terabyte");
            // One card at the start, one in the middle and one in the last slot, so a reader that
            // stops at the first hole or skips the end finds fewer than three. A hole reads as
            // zero bytes, the same as an erased card.
            for (const qint64 n : {qint64(1), records / 2, records}) {
                f.seek((n - 1) * Record::Size);
                f.write(HandRecord().text(Cliente, QStringLiteral("Scheda %1").arg(n)).bytes);
            }
        }
        const Ran count = run({QStringLiteral("count")});
        QCOMPARE(count.status, 0);
        QCOMPARE(count.out, QByteArray("3\n"));
        const Ran search = run({QStringLiteral("search"), QStringLiteral("--cliente"),
                                QStringLiteral("Scheda")});
        QCOMPARE(search.status, 0);
        QCOMPARE(search.lines().size(), 3);
        const Ran verify = run({QStringLiteral("verify")});
        // The 1,000 numbers with their commas come to about 5,000 characters, so 20,000 bytes
        // leave ample room for a listing that stops and none for one that goes on over the
        // millions of erased slots.
        QVERIFY2(verify.out.size() < 20000, verify.out.left(400).constData());
        const QString report = QString::fromUtf8(verify.out);
        // The first free number is 2, as slot 1 holds a card. The total is the number of slots
        // less the three cards.
        QVERIFY2(report.contains(QStringLiteral("Schede eliminate: %1 (n. 2, 3, 4, ")
                                     .arg(records - 3)),
                 qPrintable(report.left(400)));
        // The thousand numbers run from 2 to 1001, and the rest is given as a count: the erased
        // slots less the 1,000 already named.
        QVERIFY2(report.contains(QStringLiteral(", 1001 e altre %1).").arg(records - 3 - 1000)),
                 qPrintable(report.right(400)));
        QFile::remove(archive());
    }

    // Standard input read to its end, however a pipe delivers it: a
    // producer that pauses between pieces gets every row in.
    void importReadsAPipeToItsEnd() {
        // An empty archive makes the size at the end depend on the import alone.
        writeArchive(QByteArray());
        constexpr int Rows = 4000, Pieces = 4;
        QByteArray file = "Cognome e nome;Note\r\n";
        for (int i = 0; i < Rows; ++i)
            file += "pipa " + QByteArray::number(i) + ";riga " + QByteArray::number(i) + "\r\n";
        QProcess program;
        program.start(QStringLiteral(RUBRICORA_CLI),
                      {QStringLiteral("--archive"), archive(), QStringLiteral("import"),
                       QStringLiteral("-")});
        QVERIFY(program.waitForStarted());
        // Rounding up keeps the loop to four pieces; with a plain division a remainder would make
        // a fifth. The cuts fall wherever they come, so a row may be split between two pieces.
        const qsizetype piece = file.size() / Pieces + 1;
        for (qsizetype at = 0; at < file.size(); at += piece) {
            program.write(file.mid(at, piece));
            // The piece is pushed into the pipe before the pause begins; left in QProcess's
            // buffer, the pieces could arrive together and there would be no gap for the reader to
            // get over.
            program.waitForBytesWritten();
            QTest::qWait(150);
        }
        // Closing the channel is what ends the input: the program reads until then, and without it
        // the wait below would run into its time limit.
        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(60000));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(err.contains(QStringLiteral("%1 schede importate, 0 tralasciate.").arg(Rows)),
                 qPrintable(err));
        // Exactly 4000 x 3372 = 13,488,000 bytes, so no card is lost, doubled or written in part.
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")).size(), qsizetype(Rows) * Record::Size);
        QCOMPARE(program.readAllStandardOutput().count("\taggiunta\t"), Rows);
    }

    // On a full disk the import stops where the disk did: only the rows that
    // went into the archive, flushed, are said to be added, the others "non
    // aggiunta", and the summary names the cause and how many went in.
    void importOnAFullDiskSaysWhatWentIn() {
        if (!RunningAsRoot())
            QSKIP("mounting a small file system needs root");
        QTemporaryDir disk;
        const QByteArray at = QFile::encodeName(disk.path());
        // A file system in memory with room for 1 MB gives a real "disk full" without filling
        // anything else. If it cannot be mounted the case is skipped, since it would otherwise
        // write to the ordinary disk and never fail.
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("no tmpfs can be mounted here");
        // Declared after the temporary folder, so the unmounting comes before the folder is
        // removed, and it happens on the early return of a failed check too. The detaching form
        // succeeds even if a file on the mount is still open.
        auto unmount = qScopeGuard([&] { ::umount2(at.constData(), MNT_DETACH); });
        constexpr int Rows = 1000; // 3.3 MB of cards on a disk of 1 MB
        QByteArray file = "Cognome e nome\r\n";
        for (int i = 0; i < Rows; ++i)
            file += "pieno " + QByteArray::number(i) + "\r\n";
        folder->write(QStringLiteral("pieno.csv"), file);
        const QString small = disk.path() + QStringLiteral("/Clienti.rbc");
        const Ran full = run({QStringLiteral("--archive"), small, QStringLiteral("import"),
                              folder->file(QStringLiteral("pieno.csv"))});
        QCOMPARE(full.status, 2);
        QFile archived(small);
        QVERIFY(archived.open(QIODevice::ReadOnly));
        const QByteArray bytes = archived.readAll();
        // At most 310 cards of 3372 bytes fit into 1,048,576, so the number lies above 0 and well
        // under 1000. The exact figure is taken from the file, since the file system needs some of
        // the room for itself.
        const int in = Record::Cards(bytes);
        QVERIFY(in > 0 && in < Rows);
        const QStringList lines = full.lines();
        // Rows that did not go in are listed as well, so the output has a line for each of the
        // 1000 and can be compared by index.
        QCOMPARE(lines.size(), Rows);
        // The second column holds the verdict. The change from one to the other must fall exactly
        // where the archive ends: a row called added that is not on the disk would be a loss
        // nobody was told about.
        for (int i = 0; i < Rows; ++i)
            QCOMPARE(lines[i].section(u'\t', 1, 1),
                     i < in ? QStringLiteral("aggiunta") : QStringLiteral("non aggiunta"));
        // The cards that went in are the first rows in their order; cards count from 1 and the
        // rows' names from 0.
        for (int n = 1; n <= in; ++n)
            QCOMPARE(Record::Text(Record::CardAt(bytes, n), Field::Cliente),
                     QStringLiteral("pieno %1").arg(n - 1));
        QVERIFY2(full.errText().contains(QStringLiteral("Importazione interrotta (spazio su disco "
                                                        "esaurito): %1 schede importate, %2 "
                                                        "tralasciate.")
                                             .arg(in)
                                             .arg(Rows - in)),
                 qPrintable(full.errText()));
    }

    // The program importing while the card window appends new cards, both
    // on one archive: every card of both is there once, whole.
    void importWhileTheWindowAppends() {
        // One card is there from the start, which gives the 1 in the totals below.
        writeArchive(HandArchive({HandRecord().text(Cliente, QStringLiteral("primo"))}));
        QByteArray file = "Cognome e nome;Note\r\n";
        constexpr int Rows = 3000;
        for (int i = 0; i < Rows; ++i)
            file +=
                "importato " + QByteArray::number(i) + ";riga " + QByteArray::number(i) + "\r\n";
        folder->write(QStringLiteral("molti.csv"), file);

        QProcess program;
        // A process of its own is needed here: the point is two programs writing to one file, and
        // a run inside this process could not go on while the window is being used.
        program.start(QStringLiteral(RUBRICORA_CLI),
                      {QStringLiteral("--archive"), archive(), QStringLiteral("import"),
                       folder->file(QStringLiteral("molti.csv"))});
        QVERIFY(program.waitForStarted());
        Messages::MessageHook hook;
        TfrmClienti& w = *frmClienti;
        w.show();
        int saved = 0;
        // Adds one card as a user would, with New, a name and Save. The counter goes up as the
        // name is made, so names are distinct and saved is also the number of cards the window has
        // added.
        auto save = [&] {
            QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("cmdNuovo")),
                              Qt::LeftButton);
            InputEdit(&w, QStringLiteral("txtCliente"))
                ->setText(QStringLiteral("finestra %1").arg(saved++));
            QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("cmdSalva")),
                              Qt::LeftButton);
        };
        // The window saves for as long as the import runs, and at least 20 times even if that ends
        // early. The short wait gives the process object the chance to notice the end, as state()
        // would otherwise stay unchanged, and it spaces out the saves.
        while (program.state() != QProcess::NotRunning || saved < 20) {
            save();
            program.waitForFinished(5);
        }
        QCOMPARE(program.exitCode(), 0);

        const QByteArray bytes = folder->read(QStringLiteral("Clienti.rbc"));
        // A remainder would mean a record written in part; two appends at the same position would
        // show as a total that is too small.
        QCOMPARE(bytes.size() % Record::Size, 0);
        QCOMPARE(Record::Cards(bytes), 1 + Rows + saved);
        QSet<QString> names;
        for (int n = 1; n <= Record::Cards(bytes); ++n)
            names.insert(Record::Text(Record::CardAt(bytes, n), Cliente));
        // As many different names as cards: together with the count this rules out a card that
        // stands there twice in place of another.
        QCOMPARE(names.size(), 1 + Rows + saved);
        for (int i = 0; i < Rows; ++i)
            QVERIFY(names.contains(QStringLiteral("importato %1").arg(i)));
        for (int i = 0; i < saved; ++i)
            QVERIFY(names.contains(QStringLiteral("finestra %1").arg(i)));
    }

    // ---- Erase and safety copies ---------------------------------------------------

    // Without --yes nothing goes; with it the record is emptied in place
    // (every other card keeps its number), the day's copy taken first keeps
    // the card, and every command steps over the erased slot.
    void eraseAsTheCardWindowDoes() {
        FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
        // The bytes from before are kept for three comparisons: the refused run, the cards not
        // erased, and the safety copy.
        const QByteArray before = sampleArchive();
        writeArchive(before);
        // The refusal names the card, so that the user can see what the number stands for before
        // repeating the command with --yes.
        const Ran refused = run({QStringLiteral("erase"), QStringLiteral("2")});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.errText().contains(QStringLiteral("(DE ROSSI ANNA)")) &&
                     refused.errText().contains(QStringLiteral("--yes")),
                 qPrintable(refused.errText()));
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), before);
        QVERIFY(!folder->exists(QStringLiteral("Copie")));

        // The message goes to standard error, as it is no data, and gives the name as it was read
        // before the record was emptied.
        const Ran erased =
            run({QStringLiteral("erase"), QStringLiteral("2"), QStringLiteral("--yes")});
        QCOMPARE(erased.status, 0);
        QCOMPARE(erased.errText(),
                 QStringLiteral("rubricora-cli: Scheda n. 2 (DE ROSSI ANNA) eliminata.\n"));
        const QByteArray after = folder->read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(after.size(), before.size());
        // The whole record becomes zero bytes and not just its name, so nothing of the card is
        // left in the archive; the file keeps its length, and cards 3 to 5 stay where they were.
        QCOMPARE(Record::CardAt(after, 2), QByteArray(Record::Size, '\0'));
        for (int n : {1, 3, 4, 5})
            QCOMPARE(Record::CardAt(after, n), Record::CardAt(before, n));
        QCOMPARE(folder->read(QStringLiteral("Copie/Clienti-2026-03-09.rbc")), before);

        QCOMPARE(run({QStringLiteral("count")}).out, QByteArray("4\n"));
        const Ran show = run({QStringLiteral("show"), QStringLiteral("2")});
        QCOMPARE(show.status, 1);
        QVERIFY(show.errText().contains(QStringLiteral("La scheda n. 2 \u00e8 stata eliminata.")));
        // Erasing an erased card and a card past the end are both refused with 1, and the
        // comparison after them shows that neither attempt wrote anything.
        QCOMPARE(
            run({QStringLiteral("erase"), QStringLiteral("2"), QStringLiteral("--yes")}).status, 1);
        QCOMPARE(
            run({QStringLiteral("erase"), QStringLiteral("9"), QStringLiteral("--yes")}).status, 1);
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), after);

        // The lists and the exports leave it out, as the windows do.
        QCOMPARE(run({QStringLiteral("search")}).lines(), windowSearch({}));
        QCOMPARE(run({QStringLiteral("search")}).lines().size(), 4);
        const QByteArray csv =
            run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv")}).out;
        // The header and four cards. Counting line ends is enough here, because no sample field
        // contains a line break.
        QCOMPARE(csv.count("\r\n"), 1 + 4);
        QVERIFY(!csv.contains("ANNA"));
        // The window's export is made after the erase, so the two are compared on the same state
        // of the archive.
        const QByteArray window = windowExport();
        QCOMPARE(
            run({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xls")}).out,
            window);
    }

    // The card erased is the one the command read and named: when another
    // copy of the program edits, erases or restores it between the reading
    // and the erase (here while the day's copy is taken, which comes between
    // them), nothing is erased and the command says so with status 1.
    void eraseLeavesACardChangedMeanwhile_data() {
        QTest::addColumn<QByteArray>("other");
        // The name stays the same and just the note is new, so comparing names would not be enough
        // to notice the change.
        QTest::addRow("edited") << HandRecord()
                                       .text(Cliente, QStringLiteral("DE ROSSI ANNA"))
                                       .text(Field::Note, QStringLiteral("nuova nota"))
                                       .bytes;
        // Someone else got there first: the slot is already empty, and reporting a success would
        // claim an erase that this command did not make.
        QTest::addRow("erased") << QByteArray(Record::Size, '\0');
        QTest::addRow("restored") << HandRecord().text(Cliente, QStringLiteral("FERRI LUCA")).bytes;
    }
    // The change by another copy of the program is played in at a fixed moment: the clock the
    // safety copies ask for the time is replaced by a function that writes the changed archive as
    // it is called. This works because the command runs in this process.
    void eraseLeavesACardChangedMeanwhile() {
        QFETCH(QByteArray, other);
        const QByteArray before = sampleArchive();
        writeArchive(before);
        QByteArray changed = before;
        // The replacement has the length of a record, so the archive keeps its size and just slot
        // 2, which begins at byte 3372, is different.
        changed.replace(Record::CardOffset(2), Record::Size, other);
        bool done = false;
        // The clock may be asked more than once, and the flag done keeps the change to the first
        // time; a later call writing again could undo something the command had done in between
        // and hide it.
        SafetyCopies::SetClock([&] {
            if (!done)
                writeArchive(changed);
            done = true;
            return QDateTime(QDate(2026, 3, 9), QTime(9, 0));
        });
        const Ran erased =
            run({QStringLiteral("erase"), QStringLiteral("2"), QStringLiteral("--yes")});
        // The function refers to local variables, so it must be taken out before this method
        // returns. It is done before the first check, since a failed check returns at once.
        SafetyCopies::SetClock({});
        // If the clock had not been asked, the archive would not have changed and the checks below
        // would mean nothing.
        QVERIFY(done);
        QCOMPARE(erased.status, 1);
        QCOMPARE(erased.errText(),
                 QStringLiteral("rubricora-cli: La scheda n. 2 \u00e8 stata modificata o eliminata "
                                "da un'altra postazione dopo che \u00e8 stata letta: non \u00e8 "
                                "stata eliminata.\n"));
        // The archive is as the other program left it, in all its bytes: the new contents of slot
        // 2 have not been erased or set back.
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), changed);
    }

    // Follows one archive through its copies over two days. The clock is set by hand because the
    // names of the copies come from it, and each step uses the files left by the one before, so
    // the order cannot be changed.
    void copiesListMakeRestore() {
        FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(23, 30, 15)));
        const QByteArray first = HandArchive({HandRecord().text(Cliente, QStringLiteral("Rossi"))});
        writeArchive(first);
        // No copies is a normal state and so status 0, with the remark on standard error and
        // nothing in the list.
        const Ran none = run({QStringLiteral("copies"), QStringLiteral("list")});
        QCOMPARE(none.status, 0);
        QCOMPARE(none.out, QByteArray());
        QVERIFY(none.errText().contains(QStringLiteral("Nessuna copia di sicurezza")));

        // The first copy of a day carries just the date. When that name is taken, the time is
        // added, which is how the second copy of the day comes to end in -234500.
        const QString daily = folder->file(QStringLiteral("Copie/Clienti-2026-03-09.rbc"));
        const Ran made = run({QStringLiteral("copies"), QStringLiteral("make")});
        QCOMPARE(made.status, 0);
        QCOMPARE(made.lines(), QStringList{daily});
        QCOMPARE(folder->read(QStringLiteral("Copie/Clienti-2026-03-09.rbc")), first);

        // A second card is added so that the two copies differ in number of cards and in size, and
        // can be told apart when one is restored.
        const QByteArray second = first + HandRecord().text(Cliente, QStringLiteral("Verdi")).bytes;
        writeArchive(second);
        clock.set(QDateTime(QDate(2026, 3, 9), QTime(23, 45, 0)));
        const QString later = folder->file(QStringLiteral("Copie/Clienti-2026-03-09-234500.rbc"));
        QCOMPARE(run({QStringLiteral("copies"), QStringLiteral("make")}).lines(),
                 QStringList{later});
        // The newest comes first. The columns are the name used with restore, the number of cards,
        // the bytes and the path: 2 cards are 6744 bytes, 1 card is 3372.
        QCOMPARE(run({QStringLiteral("copies"), QStringLiteral("list")}).lines(),
                 (QStringList{QStringLiteral("2026-03-09-234500\t2\t6744\t") + later,
                              QStringLiteral("2026-03-09\t1\t3372\t") + daily}));

        // Restore: refused without --yes, and while another copy of the
        // program uses the archive; then done, the archive kept first.
        QCOMPARE(
            run({QStringLiteral("copies"), QStringLiteral("restore"), QStringLiteral("2026-03-09")})
                .status,
            1);
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), second);
        // The day before has no copy, so there is nothing to restore although --yes is given.
        QCOMPARE(run({QStringLiteral("copies"), QStringLiteral("restore"),
                      QStringLiteral("2026-03-08"), QStringLiteral("--yes")})
                     .status,
                 1);
        {
            // A second archive object with a reading in progress plays the other program. The
            // block ends both before the restore that is to succeed, which would otherwise be
            // refused in the same way.
            TArchivio other;
            other.Open(archive());
            TArchivio::ReadPass reading(other);
            const Ran busy = run({QStringLiteral("copies"), QStringLiteral("restore"),
                                  QStringLiteral("2026-03-09"), QStringLiteral("--yes")});
            QCOMPARE(busy.status, 1);
            QVERIFY2(busy.errText().contains(QStringLiteral("rifiutato")),
                     qPrintable(busy.errText()));
        }
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), second);
        // It is the next day, so the archive kept by the restore gets a name that cannot be
        // confused with the two existing copies. It has its time in the name although it is the
        // first of that day.
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(8, 0, 0)));
        const Ran restored = run({QStringLiteral("copies"), QStringLiteral("restore"),
                                  QStringLiteral("2026-03-09"), QStringLiteral("--yes")});
        QCOMPARE(restored.status, 0);
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), first);
        // The state replaced by the restore is itself a copy now, so a wrong restore can be taken
        // back.
        QCOMPARE(folder->read(QStringLiteral("Copie/Clienti-2026-03-10-080000.rbc")), second);

        // A file named like a copy that is no whole archive: refused, said.
        folder->write(QStringLiteral("Copie/Clienti-2026-03-08.rbc"), "not an archive");
        // The text has 14 characters, the number given to NotWholeText, and 14 bytes are not a
        // whole number of records. The check has to come before the archive is replaced, as the
        // last comparison shows.
        const Ran cut = run({QStringLiteral("copies"), QStringLiteral("restore"),
                             QStringLiteral("2026-03-08"), QStringLiteral("--yes")});
        QCOMPARE(cut.status, 1);
        QVERIFY2(cut.errText().contains(SafetyCopies::NotWholeText(14)), qPrintable(cut.errText()));
        QCOMPARE(folder->read(QStringLiteral("Clienti.rbc")), first);
    }

    // The password file given as the archive, by its name or through a
    // link, is refused before any command reads or writes it: cards written
    // over it would lock every user out of the windows.
    void thePasswordFileIsNoArchive_data() {
        // The rows take one command that reads, two that change the archive and one that copies
        // it, so the refusal cannot depend on what a command means to do.
        QTest::addColumn<QStringList>("command");
        QTest::newRow("count") << QStringList{"count"};
        QTest::newRow("import") << QStringList{"import", "clienti.csv"};
        QTest::newRow("erase") << QStringList{"erase", "1", "--yes"};
        QTest::newRow("copies make") << QStringList{"copies", "make"};
    }
    // The refusal comes with status 2 by either name, and the unchanged contents together with the
    // absent copies folder show that the command stopped before touching the file.
    void thePasswordFileIsNoArchive() {
        QFETCH(QStringList, command);
        writeArchive(sampleArchive());
        const QByteArray passwords = "[Accesso]\r\nValore=xyz\r\n";
        folder->write(QStringLiteral("unins000.dll"), passwords);
        folder->write(QStringLiteral("clienti.csv"), "Nome\nRossi\n");
        QVERIFY(QFile::link(folder->file(QStringLiteral("unins000.dll")),
                            folder->file(QStringLiteral("archivio.rbc"))));
        // The table is filled before the folder exists, so the import row holds a bare file name
        // that gets its path here. value(1) gives an empty string for a command of one word, where
        // indexing would run past the end.
        if (command.value(1) == u"clienti.csv")
            command[1] = folder->file(command[1]);
        for (const QString& name : {folder->file(QStringLiteral("unins000.dll")),
                                    folder->file(QStringLiteral("archivio.rbc"))}) {
            const Ran r = run(QStringList{QStringLiteral("--archive"), name} + command);
            QCOMPARE(r.status, 2);
            QVERIFY2(r.errText().contains(QStringLiteral("file delle password")),
                     qPrintable(r.errText()));
            QCOMPARE(folder->read(QStringLiteral("unins000.dll")), passwords);
        }
        QVERIFY(!folder->exists(QStringLiteral("Copie")));
    }

    // ---- Usage -------------------------------------------------------------------

    void usageErrors_data() {
        // The messages are matched in part, as far as the row is about them. Mistakes in global
        // options, in a command's options and in plain arguments are all there, because they are
        // found at different points of reading the command line.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList{} << "Manca il comando.";
        QTest::newRow("unknown command") << QStringList{"conta"} << "Comando sconosciuto: conta.";
        QTest::newRow("unknown option") << QStringList{"count", "--tutte"} << "tutte";
        QTest::newRow("unknown global option") << QStringList{"--tutte", "count"} << "tutte";
        QTest::newRow("missing value") << QStringList{"search", "--cliente"} << "--cliente";
        QTest::newRow("unknown format")
            << QStringList{"export", "--format", "ods"} << "Formato sconosciuto: ods.";
        QTest::newRow("no format") << QStringList{"export"} << "--format";
        QTest::newRow("argument too many")
            << QStringList{"count", "tutte"} << "Il comando non vuole argomenti.";
        QTest::newRow("empty archive path")
            << QStringList{"--archive", "", "count"} << "Il percorso dell'archivio \u00e8 vuoto.";
    }
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The archive is there and usable, so the status 2 below cannot come from it.
        writeArchive(sampleArchive());
        const Ran r = run(arguments);
        QCOMPARE(r.status, 2);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
        // Whatever the mistake, the message also points the user to the help.
        QVERIFY2(r.errText().contains(QStringLiteral("--help")), qPrintable(r.errText()));
    }

    // The help names every command and option; each command's help shows its
    // usage; the manual page and the completion script come from the same
    // documentation.
    void helpAndManualCoverEveryCommand() {
        const Ran help = run({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QCOMPARE(run({QStringLiteral("--version")}).out,
                 QByteArray("rubricora-cli ") + BuildSettings::Version + '\n');
        // The page and the script are compared with the documentation held by the commands, not
        // with stored files, so a new command or option is covered by the loop below without a
        // change here.
        const QString manual = QString::fromUtf8(Cli::ManPage());
        const QString completion = QString::fromUtf8(Cli::BashCompletion());
        QVERIFY(manual.startsWith(QStringLiteral(".TH RUBRICORA\\-CLI 1")));
        QVERIFY(manual.contains(QStringLiteral("password")));
        for (const Cli::Command* c : Cli::Commands()) {
            const Cli::CommandDoc& doc = c->doc();
            // The blanks around the name make this match the command's own line in the list and
            // not the same word inside a sentence.
            QVERIFY(QString::fromUtf8(help.out).contains(QStringLiteral("  ") + doc.name + u' '));
            // Help can be asked for after the command or before it, and both must give the
            // command's own usage.
            for (const QStringList& asked : {QStringList{doc.name, QStringLiteral("--help")},
                                             QStringList{QStringLiteral("--help"), doc.name}}) {
                const Ran own = run(asked);
                QCOMPARE(own.status, 0);
                QVERIFY(QString::fromUtf8(own.out).startsWith(
                    QStringLiteral("Uso: rubricora-cli [--archive PERCORSO] ") + doc.synopsis +
                    u'\n'));
            }
            // In the manual's source a hyphen is written as \- so that it prints as a plain minus
            // sign that can be copied. replace() changes the string it is called on, hence the
            // copy of the synopsis.
            QVERIFY2(manual.contains(QStringLiteral(".SS \"") +
                                     QString(doc.synopsis).replace(u'-', QStringLiteral("\\-"))),
                     qPrintable(doc.name));
            // The name with a closing bracket is the label of the command's branch in the script,
            // so this shows that the script treats the command and does not just list its name.
            QVERIFY(completion.contains(QStringLiteral("        ") + doc.name + u')'));
            for (const Cli::OptionDoc& o : doc.options)
                for (const QString& n : o.names) {
                    // Options are documented without dashes: a name of one letter gets one, a
                    // longer name two, so "o" becomes -o and "output" becomes --output.
                    const QString word =
                        (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
                    QVERIFY2(manual.contains(QString(word).replace(u'-', QStringLiteral("\\-"))),
                             qPrintable(word));
                    QVERIFY2(completion.contains(word), qPrintable(word));
                    QVERIFY(QString::fromUtf8(run({doc.name, QStringLiteral("--help")}).out)
                                .contains(word));
                }
        }
    }

    // The program itself: data and messages on their own streams, the
    // parser's messages in Italian, values on standard input, and the manual
    // page and completion beside it.
    void theProgram() {
        writeArchive(sampleArchive());
        // Starts the built program, gives it the input and waits for its end. The input channel is
        // closed in every case, since a command that reads standard input would otherwise wait for
        // more.
        auto program = [](const QStringList& arguments, const QByteArray& input = QByteArray()) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(RUBRICORA_CLI), arguments);
            p->write(input);
            p->closeWriteChannel();
            p->waitForFinished();
            return p;
        };
        auto count = program({QStringLiteral("--archive"), archive(), QStringLiteral("count")});
        QCOMPARE(count->exitCode(), 0);
        QCOMPARE(count->readAllStandardOutput(), QByteArray("5\n"));
        QCOMPARE(count->readAllStandardError(), QByteArray());

        // The mistake is found before any archive is opened, so none is named here.
        auto unknown = program({QStringLiteral("count"), QStringLiteral("--tutte")});
        QCOMPARE(unknown->exitCode(), 2);
        QCOMPARE(unknown->readAllStandardOutput(), QByteArray());
        // Just the first line is compared; what follows it is the pointer to the help.
        QCOMPARE(QString::fromUtf8(unknown->readAllStandardError()).section(u'\n', 0, 0),
                 QStringLiteral("rubricora-cli: Opzione sconosciuta 'tutte'."));

        auto check = program({QStringLiteral("check"), QStringLiteral("cf")},
                             "RSSMRA80A01H501U\nRSSMRA80A01H501V\n");
        QCOMPARE(check->exitCode(), 1);
        QCOMPARE(check->readAllStandardOutput(),
                 QByteArray("RSSMRA80A01H501U\tVALIDO\tNato il 01/01/1980 a ROMA (RM), sesso M\n"
                            "RSSMRA80A01H501V\tERRATO\tLa lettera di controllo dovrebbe essere "
                            "U.\n"));

        const QString beside = QStringLiteral(RUBRICORA_PROGRAM_DIR) + u'/';
        // The installed page and script are files written when the program was built. Comparing
        // them with what the functions give now catches files left over from an earlier state of
        // the documentation.
        QFile manual(beside + QStringLiteral("rubricora-cli.1"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        QCOMPARE(manual.readAll(), Cli::ManPage());
        QFile completion(beside + QStringLiteral("rubricora-cli.bash"));
        QVERIFY(completion.open(QIODevice::ReadOnly));
        QCOMPARE(completion.readAll(), Cli::BashCompletion());
    }

    // Standard output that takes nothing: a full disk, or a reader gone
    // away (a pipe into `head` closed before the data came). Every command
    // says so and ends with status 2, however little it had to write, and a
    // broken pipe never ends the program by its signal.
    void outputThatTakesNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("brokenPipe");
        // Between them these cover tiny outputs and larger ones, text and exports, and the help
        // and version, which do not go through a command. With a few bytes such as "5\n" the
        // failure may show just when a buffer is flushed, so a command must check that as well.
        const QList<QStringList> commands = {
            {"count"},
            {"show", "1"},
            {"search", "--format", "json"},
            {"export", "--format", "csv"},
            {"export", "--format", "vcf"},
            {"export", "--format", "xls"},
            {"check", "cf", "RSSMRA80A01H501U"},
            {"--help"},
            {"--version"},
        };
        for (const QStringList& c : commands) {
            QTest::newRow(qPrintable(c.join(u' ') + QStringLiteral(" > full disk"))) << c << false;
            QTest::newRow(qPrintable(c.join(u' ') + QStringLiteral(" | closed pipe"))) << c << true;
        }
    }
    void outputThatTakesNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, brokenPipe);
        writeArchive(sampleArchive());
        QProcess p;
        if (brokenPipe) {
            // A pipe whose reading end is closed before the program starts,
            // with the signal's default action, as a shell leaves it.
            p.setChildProcessModifier([] {
                // The pipe's writing end takes the place of the program's standard output and its
                // reading end is closed, so nobody can read: a write then raises SIGPIPE, or fails
                // with EPIPE if the program ignores the signal. If the pipe cannot be made, the
                // status 99 differs from the 2 expected and the row fails.
                int ends[2];
                if (::pipe(ends) != 0)
                    ::_exit(99);
                ::close(ends[0]);
                ::dup2(ends[1], STDOUT_FILENO);
                ::close(ends[1]);
                ::signal(SIGPIPE, SIG_DFL);
            });
        } else {
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
        }
        // The archive option stands first for all rows, also where the help or the version is
        // asked for and no archive is needed.
        p.start(QStringLiteral(RUBRICORA_CLI), QStringList{"--archive", archive()} + arguments);
        QVERIFY(p.waitForFinished());
        // Ended by the signal, the program would count as crashed here, and the exit code checked
        // next would have no meaning.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(p.readAllStandardError().contains("Impossibile scrivere"),
                 qPrintable(arguments.join(u' ')));
    }

    // The completion script in bash: what it offers after the words typed.
    void bashCompletion_data() {
        QTest::addColumn<QStringList>("words"); // the last one is being typed
        QTest::addColumn<QStringList>("offered");
        // An empty last word means that the cursor stands after a blank, so everything that fits
        // the place is offered, in the order the script gives.
        QTest::newRow("commands") << QStringList{""}
                                  << QStringList{"count", "show",   "search", "export", "import",
                                                 "check", "verify", "copies", "erase", "sync"};
        QTest::newRow("a command begun") << QStringList{"se"} << QStringList{"search"};
        // The option and its value must be stepped over to see that the third word is the command.
        QTest::newRow("after the archive")
            << QStringList{"--archive", "/tmp/x", "ch"} << QStringList{"check"};
        QTest::newRow("global options") << QStringList{"--ver"} << QStringList{"--version"};
        QTest::newRow("a command's options")
            << QStringList{"search", "--ri"} << QStringList{"--ricontattare"};
        QTest::newRow("a format") << QStringList{"export", "--format", ""}
                                  << QStringList{"xls", "xlsx", "csv", "vcf"};
        QTest::newRow("what to check") << QStringList{"check", "p"} << QStringList{"piva"};
        // After the kind of check the values are the user's own, so the script offers nothing.
        QTest::newRow("no words after the check")
            << QStringList{"check", "cf", ""} << QStringList{};
        QTest::newRow("what to do with the copies")
            << QStringList{"copies", ""} << QStringList{"list", "make", "restore"};
        QTest::newRow("erase asks for --yes")
            << QStringList{"erase", "3", "--y"} << QStringList{"--yes"};
        QTest::newRow("what to do with the address book")
            << QStringList{"sync", ""} << QStringList{"send", "receive"};
        QTest::newRow("the password from a file")
            << QStringList{"sync", "send", "--pass"} << QStringList{"--password-file"};
    }
    // Calls the completion function as bash would: the words go into COMP_WORDS, the index of the
    // one being typed into COMP_CWORD, and the offers are read from COMPREPLY, one per line.
    void bashCompletion() {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        const QString script = folder->file(QStringLiteral("completion.bash"));
        folder->write(QStringLiteral("completion.bash"), Cli::BashCompletion());
        QStringList quoted{QStringLiteral("rubricora-cli")};
        // The single quotes keep an empty word as an element of the array; without them the shell
        // would drop it and the index would point past the end.
        for (const QString& w : words)
            quoted << u'\'' + w + u'\'';
        const QString command =
            QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; _rubricora_cli; "
                           "printf '%s\\n' \"${COMPREPLY[@]}\"")
                .arg(script, quoted.join(u' '))
                .arg(words.size());
        QProcess bash;
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
        QVERIFY(bash.waitForFinished());
        // The script must run without a complaint from bash, which would otherwise appear in the
        // middle of what the user is typing.
        QCOMPARE(bash.readAllStandardError(), QByteArray());
        QStringList got = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n');
        // With no offers printf still prints one empty line, and the split leaves an empty element
        // after the last line; both are removed so that an empty result compares equal to an empty
        // list.
        got.removeAll(QString());
        QCOMPARE(got, offered);
    }
};

// Supplies main() with an application object, which the windows used by the cases cannot do
// without. The moc file is included after it because a class with Q_OBJECT that is defined in a
// source file needs its generated code in the same file.
QTEST_MAIN(TestCli)
#include "test_cli.moc"
