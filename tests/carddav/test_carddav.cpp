// The register and a real CardDAV server (radicale on 127.0.0.1): finding
// the address book from the host alone, sending every card, sending only
// what changed, bringing back what a phone changed, and never overwriting
// what was changed on both sides.

#include "archive/Archivio.h"
#include "carddav/DavClient.h"
#include "carddav/Keyring.h"
#include "carddav/Sync.h"
#include "cli/Cli.h"
#include "exchange/CardVCard.h"
#include "exchange/ImportModel.h"
#include "exchange/RubricaSync.h"
#include "exchange/TfrmImporta.h"
#include "exchange/TfrmRubrica.h"
#include "exchange/VCard.h"
#include "core/ProgramFolder.h"
#include "platform/Messages.h"
#include "platform/ProgressWindow.h"
#include "support/Radicale.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

using CardDav::Failure;
using namespace Record;

const QString Si = QStringLiteral("S\u00ec");

// Cards as a register holds them: accents, commas, semicolons and
// backslashes in names, fields present or not, the payment card filled in.
QByteArray varied(int i) {
    // The names are UTF-8 byte strings with the accents as escapes, so varied() decodes them with
    // fromUtf8 before use. Commas, semicolons and backslashes have to be escaped in a vCard, and
    // that is where a round trip through the server would most easily go wrong.
    static const char* const names[] = {
        "Rossi Mario", "D'Angelo Niccol\u00f2", "Perr\u00e8, Nicol\u00f2; s.n.c.",
        "Bianchi \\ Verdi Anna", "Esposito Gennaro", "M\u00fcller G\u00fcnther",
        "Ferrari Srl", "Colombo Chiara Maria"};
    HandRecord r;
    // The index goes into the name too, so the eight names can repeat while the clients stay
    // distinct: varied(2) ends in "s.n.c. 2" and varied(10), built on the same name, ends in
    // "s.n.c. 10".
    r.text(Field::Cliente, QStringLiteral("%1 %2").arg(QString::fromUtf8(names[i % 8])).arg(i));
    // The conditions use different divisors so that neighbouring cards lack different fields.
    // varied(2), which several tests use as card 3, has a mobile number (2 % 2 = 0) and an e-mail
    // (2 % 4 = 2) but no home phone, address, birth date or note.
    if (i % 2 == 0)
        r.text(Field::TelCel, QStringLiteral("333 %1").arg(1000000 + i));
    if (i % 3 == 0)
        r.text(Field::TelCasa, QStringLiteral("06 %1").arg(500000 + i));
    if (i % 4 != 1)
        r.text(Field::Email, QStringLiteral("cliente%1@esempio.it").arg(i));
    if (i % 5 != 2) {
        // The comma inside the street is deliberate test matter, as in the names. Odd indexes live
        // in Forlì and even ones in Roma, whose postal code 00184 keeps its leading zeros only if
        // it is handled as text throughout.
        r.text(Field::IndirizzoRes, QStringLiteral("Via Garibaldi %1, int. 3").arg(i % 200));
        r.text(Field::ComuneRes, i % 2 ? QStringLiteral("Forl\u00ec") : QStringLiteral("Roma"));
        r.text(Field::ProvRes, i % 2 ? QStringLiteral("FC") : QStringLiteral("RM"));
        r.text(Field::CapRes, i % 2 ? QStringLiteral("47121") : QStringLiteral("00184"));
    }
    // Keeps the dates valid: the day runs from 1 to 28 and the year from 1950 to 1989. For i = 30
    // the day is 1 + 30 % 28 = 3 and the year ends in 50 + 30 % 40 = 80, giving 3/03/1980.
    if (i % 6 == 0)
        r.text(Field::DataNasc, QStringLiteral("%1/03/19%2").arg(1 + i % 28).arg(50 + i % 40));
    if (i % 7 == 0)
        r.text(Field::CodFisc, QStringLiteral("RSSMRA80A01H501U"));
    if (i % 9 == 0)
        r.text(Field::PartitaIva, QStringLiteral("01234567897"));
    if (i % 4 == 0)
        r.text(Field::Occupazione, QStringLiteral("Geometra"));
    if (i % 3 == 1)
        r.text(Field::Note, QStringLiteral("Preferisce la mattina; chiamare prima: \u00e8 cortese %1").arg(i));
    // Set without a condition, so that the first-send test can look for this number in any vCard
    // on the server and the import test can check that it survives an update coming from the
    // phone.
    r.text(Field::Carta, QStringLiteral("4111111111111111"));
    r.flag(i % 2 == 0);
    return r;
}

// Card numbers start at 1 and the index at 0, so card n holds varied(n - 1). The tests rely on
// that shift when they ask for a uid: varied(2) goes with number 3, varied(0) with number 1.
QByteArray archiveOf(int count) {
    QList<QByteArray> records;
    for (int i = 0; i < count; ++i)
        records << varied(i);
    return HandArchive(records);
}

// Overwrites card `n` (1-based) of the archive file with `record`.
void putCard(const ScratchFolder& folder, int n, const QByteArray& record) {
    QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
    // Exactly Size bytes are cut out at the card's offset, so `record` must be Size bytes long as
    // well; a shorter or longer one would shift the cards after it. The file is patched directly,
    // without going through TArchivio, so no TArchivio should have it open meanwhile.
    file.replace(CardOffset(n), Size, record);
    folder.write(QStringLiteral("Clienti.rbc"), file);
}

// The fields of a vCard as the import reads them.
std::array<QString, Import::FieldCount> fieldsOf(const QByteArray& vcard) {
    // Reads through the same VCard::Read and Import::FromVCards steps as an import, so comparisons
    // are between field values and not between raw vCard bytes. A vCard that yields no row gives
    // an array of empty strings, which a later check on a filled field such as Cliente will
    // reject.
    const Import::Source s = Import::FromVCards(VCard::Read(vcard));
    return s.rows.isEmpty() ? std::array<QString, Import::FieldCount>{} : s.rows.first().values.Unpacked();
}

} // namespace

// A fixture with two sides. The program's side is played by send(), receive() and
// importDefaults(), which share only the archive and Rubrica.sync on disk, as separate runs would;
// the phone's side is played by raw HTTP requests through server_. QtTest calls init() and
// cleanup() around each test function and each data row, so nothing carries over from one to the
// next.
class TestCardDav : public QObject {
    Q_OBJECT

    std::unique_ptr<Radicale> server_;
    // The scratch folder stands in for the program folder while a test runs. Both pointers are
    // filled in init() and emptied in cleanup(), so the helpers below may be used only from within
    // a test.
    std::unique_ptr<ScratchFolder> folder_;

    // An empty password means the server's own one. Only the wrong-password row passes something
    // else, which leaves server and user right and makes the password the single cause of the
    // failure.
    CardDav::Account account(const QString& password = {}) const {
        return {server_->Root(), server_->User(),
                password.isEmpty() ? server_->Password() : password};
    }

    // Loads the state from disk at each call instead of caching it, so a test sees what was really
    // saved. If loading fails, the reason goes to the test log and the caller gets an empty state,
    // as if nothing had ever been sent.
    CardDav::SyncState state() const {
        QString error;
        auto s = RubricaSync::LoadState(&error);
        if (!s)
            qWarning("%s", qPrintable(error));
        return s.value_or(CardDav::SyncState{});
    }

    // A send of the archive as it is, as the window makes it.
    CardDav::SendReport send(CardDav::Client& client, int* requests = nullptr) {
        // Archive and state are read afresh for each send, so edits made to the file between two
        // calls are picked up. The archive must have been written before, because the register is
        // used without a check.
        const auto reg = RubricaSync::ReadRegister(ArchivePath(), nullptr);
        CardDav::SyncState s = state();
        // The state is tied to one address book, so the book has to be set before the send
        // compares cards with what was sent earlier.
        s.SetBook(server_->Book().toString(), QStringLiteral("Clienti"));
        // Requests() keeps counting over the life of the client, and tests reuse one client for
        // several sends. The difference gives the requests of this send alone, the figure behind
        // checks such as "exactly three" or "none".
        const int before = client.Requests();
        // The empty argument is the progress callback, not needed here. The last one writes the
        // state to Rubrica.sync when Send calls it; send() itself saves nothing afterwards, so the
        // file is only as complete as those calls make it.
        const CardDav::SendReport report = CardDav::Send(
            client, server_->Book(), reg->cards, s, {},
            [](const CardDav::SyncState& st) { RubricaSync::SaveState(st, nullptr); });
        if (requests)
            *requests = client.Requests() - before;
        return report;
    }

    // Fetches and prepares but imports nothing: the archive and the saved state change only when
    // the result goes on to importDefaults(). A failed fetch is logged and returned as nullopt, so
    // callers check the result before using it.
    std::optional<RubricaSync::Received> receive(CardDav::Client& client) {
        const CardDav::SyncState s = state();
        const CardDav::ReceiveReport report = CardDav::Receive(client, server_->Book(), s);
        if (report.failure) {
            qWarning("%s", qPrintable(CardDav::FailureText(report.failure)));
            return std::nullopt;
        }
        return RubricaSync::Prepare(report, s, ArchivePath(), nullptr);
    }

    // The preview's default ticks imported.
    RubricaSync::Applied importDefaults(const RubricaSync::Received& received,
                                        std::vector<bool>* ticks = nullptr) {
        // Goes through the same ImportModel as the preview, so the ticks are those a user would
        // find there. Rows and ticks are handed to Apply in the same order, index by index.
        ImportModel model(received.source, Doubles::Index{});
        std::vector<bool> ticked;
        for (int i = 0; i < model.rowCount(); ++i)
            ticked.push_back(model.Ticked(i));
        // Overrides the defaults from the first row on, as far as `ticks` reaches. It must not
        // hold more entries than the model has rows; with fewer, the remaining rows keep their
        // default tick.
        if (ticks)
            for (std::size_t i = 0; i < ticks->size(); ++i)
                ticked[i] = (*ticks)[i];
        // Apply works on the freshly loaded state, which is then written back. Without the save
        // the next send or receive would start from the old state and meet the imported changes
        // again.
        CardDav::SyncState s = state();
        const RubricaSync::Applied applied =
            RubricaSync::Apply(received, model.Rows(), ticked, ArchivePath(), s);
        RubricaSync::SaveState(s, nullptr);
        return applied;
    }

    // What a phone does to the card sent under `uid`: PUT with If-Match.
    int phoneChanges(const QString& uid, const QByteArray& from, const QByteArray& to) {
        // Starts from the vCard as it was last sent, taken from the state file, so the card must
        // have been sent before. `from` has to match the sent text byte for byte: if it is not
        // found, replace() does nothing and the PUT carries an unchanged card.
        const CardDav::CardState known = state().cards.value(uid);
        QByteArray vcard = known.sent;
        vcard.replace(from, to);
        // If-Match makes the server accept the change only while the card still has the version
        // recorded at the last send; otherwise it answers 412. The status is returned so the
        // caller can check that the phone's change really went in.
        return server_
            ->Http("PUT", server_->Root().resolved(QUrl(known.href)), vcard,
                   {{"If-Match", known.etag.toLatin1()}, {"Content-Type", "text/vcard"}})
            .status;
    }

private slots:
    // Keeps the desktop's keyring out of the tests, so the result does not depend on the machine.
    // theWindow counts on this: it expects the "Nessun portachiavi" text and the password to be
    // remembered within the run only.
    void initTestCase() {
        Keyring::SetDisabled(true);
    }

    void init() {
        server_ = std::make_unique<Radicale>();
        // The name of the test decides how the server starts: functions beginning with
        // "certificate" get TLS, the others plain HTTP. Renaming a test, or giving a new one that
        // prefix, changes the server it runs against.
        const bool tls = QByteArray(QTest::currentTestFunction()).startsWith("certificate");
        // A machine without radicale skips the tests, while a server that is installed and does
        // not start is a failure. Both macros return from init() at once, leaving folder_ unset,
        // which cleanup() tolerates because resetting an empty pointer does nothing.
        if (!server_->Start(tls)) {
            if (!Radicale::Installed())
                QSKIP(qPrintable(server_->Why()));
            QFAIL(qPrintable(server_->Why()));
        }
        folder_ = std::make_unique<ScratchFolder>();
        SetProgramFolderOverride(folder_->path());
    }

    void cleanup() {
        // The override goes first, so that the program no longer points at the scratch folder when
        // that folder is released.
        SetProgramFolderOverride(QString());
        folder_.reset();
        server_.reset();
    }

    // From the host alone: the well-known address, the user's principal, its
    // address-book home and every address book there with its name.
    void discoveryFromTheHost() {
        server_->AddBook(QStringLiteral("famiglia"), QStringLiteral("Famiglia e amici"));
        // RemovePath strips the path from the root address, leaving scheme, host and port. The
        // client therefore cannot take the user's collection from the address it is given and has
        // to discover it.
        CardDav::Client client(
            {CardDav::ServerUrl(server_->Root().toString(QUrl::RemovePath)), server_->User(),
             server_->Password()});
        QList<CardDav::AddressBook> books;
        Failure failure;
        QVERIFY2(client.Discover(books, failure), qPrintable(CardDav::FailureText(failure)));
        // Collected in a map because the order of the books in the answer is not part of the
        // check. "Clienti" is there without being added by this test, which makes two with
        // "Famiglia e amici".
        QMap<QString, QString> found;
        for (const CardDav::AddressBook& b : books)
            found.insert(b.name, b.url.toString());
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.value(QStringLiteral("Clienti")), server_->Book().toString());
        QCOMPARE(found.value(QStringLiteral("Famiglia e amici")),
                 server_->Book(QStringLiteral("famiglia")).toString());
        // Starts as false, so the second check passes only if Probe has set it from the server's
        // answer.
        bool sync = false;
        QVERIFY(client.Probe(server_->Book(), sync, failure));
        QVERIFY(sync);
    }

    // Each failure says why, and a failed sync leaves the archive and the
    // state file as they were.
    void failuresSayWhy_data() {
        // The rows hold a keyword that the test turns into a broken setup, and the Failure kind as
        // an int, which is compared with int(failure.kind) for Discover, Send and Receive alike.
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("kind");
        QTest::newRow("wrong password") << "password" << int(Failure::Unauthorized);
        QTest::newRow("no server at the address") << "noserver" << int(Failure::NoServer);
        QTest::newRow("address book missing") << "missing" << int(Failure::NotFound);
        QTest::newRow("server stops answering") << "paused" << int(Failure::Timeout);
    }
    void failuresSayWhy() {
        QFETCH(QString, what);
        QFETCH(int, kind);
        folder_->write(QStringLiteral("Clienti.rbc"), archiveOf(10));
        {
            // One good send first, so that Rubrica.sync has real content to be compared after the
            // failure. Its client is confined to this block; the failing part uses a client of its
            // own.
            CardDav::Client client(account());
            QVERIFY(send(client).Complete());
        }
        // Gives the send something to do. With nothing changed a send makes no request at all, and
        // so could not run into the failure this test waits for.
        putCard(*folder_, 2, HandRecord().text(Field::Cliente, "Cambiato Qui").bytes);
        const QByteArray archive = folder_->read(QStringLiteral("Clienti.rbc"));
        const QByteArray stateBytes = folder_->read(QStringLiteral("Rubrica.sync"));

        CardDav::Account a = account(what == u"password" ? QStringLiteral("sbagliata") : QString());
        QUrl book = server_->Book();
        if (what == u"noserver") {
            // Finds a port where nobody listens: port 0 lets the system choose a free one, which
            // is read before the socket is closed again. Account and book address both move there,
            // so discovery as well as send and receive find no server.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 port = probe.serverPort();
            probe.close();
            a.server.setPort(port);
            book.setPort(port);
        }
        if (what == u"missing")
            book = server_->Book(QStringLiteral("nessuna"));
        CardDav::Client client(a);
        // A short limit, so that the row with the paused server ends soon instead of waiting out
        // the client's usual one. The pause comes after the good send above, which needs a server
        // that answers.
        client.SetTimeout(1500);
        if (what == u"paused")
            server_->Pause();

        QList<CardDav::AddressBook> books;
        Failure failure;
        // With a missing book, discovery itself would succeed, since server, user and password are
        // right. Only Send and Receive, which are given the address of the book, can notice that
        // it is not there.
        if (what != u"missing") {
            QVERIFY(!client.Discover(books, failure));
            QCOMPARE(int(failure.kind), kind);
        }
        const auto reg = RubricaSync::ReadRegister(ArchivePath(), nullptr);
        CardDav::SyncState s = state();
        s.SetBook(book.toString(), QStringLiteral("Clienti"));
        const CardDav::SendReport sent = CardDav::Send(client, book, reg->cards, s);
        QCOMPARE(int(sent.failure.kind), kind);
        const CardDav::ReceiveReport got = CardDav::Receive(client, book, state());
        QCOMPARE(int(got.failure.kind), kind);
        const QString text = CardDav::FailureText(got.failure);
        QVERIFY(!text.isEmpty());
        QVERIFY(!text.contains(server_->Password()));
        server_->Resume();

        QCOMPARE(folder_->read(QStringLiteral("Clienti.rbc")), archive);
        QCOMPARE(folder_->read(QStringLiteral("Rubrica.sync")), stateBytes);
    }

    // The first send: every card created, read back with a CardDAV REPORT,
    // each one the vCard "Esporta vCard" writes, and no payment card.
    void firstSendOfAThousandCards() {
        constexpr int Count = 1000;
        const QByteArray archive = archiveOf(Count);
        folder_->write(QStringLiteral("Clienti.rbc"), archive);
        CardDav::Client client(account());
        int requests = 0;
        const CardDav::SendReport report = send(client, &requests);
        QVERIFY2(report.Complete(), qPrintable(CardDav::FailureText(report.failure)));
        QCOMPARE(report.created, Count);
        // One request for each card and no more: the first send neither asks beforehand whether a
        // card exists nor fetches it again afterwards.
        QCOMPARE(requests, Count);
        QVERIFY(report.conflicts.isEmpty() && report.refused.isEmpty());

        const auto cards = server_->Cards();
        QCOMPARE(cards.size(), Count);
        QSet<int> seen;
        const auto reg = RubricaSync::ReadRegister(ArchivePath(), nullptr);
        // The server may list the cards in any order, so they are matched by uid. An unknown uid
        // gives number 0, which is no card, and `seen` catches two vCards claiming the same one;
        // with the count of 1000 checked above, each card is then there exactly once.
        for (const auto& [href, vcard] : cards) {
            const QList<VCard::Card> parsed = VCard::Read(vcard);
            QCOMPARE(parsed.size(), 1);
            const QString uid = CardDav::UidOf(vcard);
            const int n = reg->numbers.value(uid);
            QVERIFY2(n > 0 && !seen.contains(n), qPrintable(uid));
            seen.insert(n);
            const TScheda card = AsCard<TScheda>(CardAt(archive, n));
            // The server holds what the export writes, property for property.
            QCOMPARE(fieldsOf(vcard), fieldsOf(RubricaSync::CardOf(card, n).vcard));
            // A second comparison, against the archive and not the exporter. The check above would
            // also pass if the exporter lost a field, because both sides would lack it. Fields a
            // card does not have are compared too, as empty strings.
            const auto fields = fieldsOf(vcard);
            for (const Field f : {Field::Cliente, Field::TelCel, Field::TelCasa, Field::Email,
                                  Field::ComuneRes, Field::CapRes, Field::CodFisc,
                                  Field::PartitaIva})
                QCOMPARE(fields[std::size_t(f)], Text(CardAt(archive, n), f));
            QVERIFY(!vcard.contains("4111111111111111"));
        }
        // Nothing changed: nothing sent.
        const CardDav::SendReport again = send(client, &requests);
        QCOMPARE(requests, 0);
        QCOMPARE(again.unchanged, Count);
    }

    // An edit, an erase and a new card: exactly three requests.
    void editEraseAndNewCardAreThreeRequests() {
        folder_->write(QStringLiteral("Clienti.rbc"), archiveOf(40));
        CardDav::Client client(account());
        QVERIFY(send(client).Complete());
        // The uids are worked out from the original contents, before the edits. The checks below
        // find card 3 under this uid although its name has changed by then, so an edit must update
        // the contact on the server and not replace it with another one.
        const QString edited = RubricaSync::CardOf(AsCard<TScheda>(varied(2)), 3).uid;
        const QString erased = RubricaSync::CardOf(AsCard<TScheda>(varied(4)), 5).uid;

        putCard(*folder_, 3,
                HandRecord().text(Field::Cliente, "Esposito Gennaro 2").text(Field::TelCel, "347 7654321").bytes);
        TScheda gone;
        // Opened only after putCard has patched the file, and closed before the send, which reads
        // the archive from disk again.
        TArchivio archivio;
        archivio.Open(ArchivePath());
        archivio.Erase(5, gone);
        archivio.Append(AsCard<TScheda>(HandRecord().text(Field::Cliente, "Nuovo Cliente").bytes));
        archivio.Close();

        int requests = 0;
        const CardDav::SendReport report = send(client, &requests);
        QVERIFY(report.Complete());
        // One PUT for the edit, one for the new card and one DELETE; the 38 untouched cards cost
        // nothing. The server ends with 40 - 1 + 1 = 40 contacts.
        QCOMPARE(requests, 3);
        QCOMPARE(report.created, 1);
        QCOMPARE(report.updated, 1);
        QCOMPARE(report.deleted, 1);

        QMap<QString, QByteArray> byUid;
        for (const auto& [href, vcard] : server_->Cards())
            byUid.insert(CardDav::UidOf(vcard), vcard);
        QCOMPARE(byUid.size(), 40);
        QVERIFY(!byUid.contains(erased));
        QVERIFY(byUid.value(edited).contains("347 7654321"));
        // The new card has number 41, not 5: erasing leaves an empty place in the archive, and
        // Append adds after the 40 existing ones.
        QVERIFY(byUid.value(RubricaSync::CardOf(AsCard<TScheda>(
                                                    HandRecord().text(Field::Cliente, "Nuovo Cliente").bytes),
                                                41)
                                .uid)
                    .contains("Nuovo Cliente"));
        send(client, &requests);
        QCOMPARE(requests, 0);
    }

    // A contact made on the phone and one changed there come back in the
    // preview: the new one as a new card, the changed one below the card it
    // changes with what differs; nothing reaches the archive before the
    // import, and afterwards neither side has anything left to send.
    void phoneChangesComeBackInThePreview() {
        folder_->write(QStringLiteral("Clienti.rbc"), archiveOf(12));
        CardDav::Client client(account());
        QVERIFY(send(client).Complete());
        const QString uid3 = RubricaSync::CardOf(AsCard<TScheda>(varied(2)), 3).uid;
        const int put = phoneChanges(uid3, "EMAIL:cliente2@esempio.it", "EMAIL:nuova@telefono.it");
        QVERIFY2(put >= 200 && put < 300, qPrintable(QString::number(put)));
        // A contact as a phone would create it, with a uid the register has never sent. That is
        // what makes it a new card at the next receive and not a change to a known one.
        const QByteArray made = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:telefono-1\r\nFN:Verdi Lucia\r\n"
                                "N:Verdi;Lucia;;;\r\nTEL;TYPE=CELL:+39 320 1112233\r\nEND:VCARD\r\n";
        QCOMPARE(server_->Http("PUT", server_->Book().resolved(QUrl("telefono-1.vcf")), made,
                               {{"Content-Type", "text/vcard"}})
                     .status,
                 201);
        const QByteArray archive = folder_->read(QStringLiteral("Clienti.rbc"));

        const auto received = receive(client);
        QVERIFY(received);
        QCOMPARE(folder_->read(QStringLiteral("Clienti.rbc")), archive);
        const QList<Import::Row>& rows = received->source.rows;
        // Two changes make three rows, because a changed card is preceded by the archive's own
        // version for comparison. The new contact has a single row.
        QCOMPARE(rows.size(), 3);
        int fresh = -1, changed = -1;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].kind == Import::Row::Kind::New)
                fresh = i;
            if (rows[i].kind == Import::Row::Kind::Changed)
                changed = i;
        }
        // `changed` must be above 0, not merely found, because the row before it is read next. The
        // position of the new contact relative to the pair is left open, which is why both are
        // searched for.
        QVERIFY(fresh >= 0 && changed > 0);
        QCOMPARE(rows[fresh].values[std::size_t(Campo::Cliente)], QStringLiteral("Verdi Lucia"));
        QCOMPARE(rows[changed - 1].kind, Import::Row::Kind::Archive);
        QCOMPARE(rows[changed - 1].card, 3);
        QCOMPARE(rows[changed].card, 3);
        QCOMPARE(rows[changed].differs, std::vector<int>{int(Campo::Email)});
        QCOMPARE(rows[changed].values[std::size_t(Campo::Email)], QStringLiteral("nuova@telefono.it"));

        ImportModel model(received->source, Doubles::Index{});
        // The archive's row is there to be looked at, so it can be neither ticked nor imported,
        // and it stays out of the counts: three rows, but only two to import, one of them a
        // change.
        QVERIFY(model.Ticked(fresh) && model.Ticked(changed) && !model.Ticked(changed - 1));
        QVERIFY(!model.Importable(changed - 1));
        QVERIFY(model.TextsOf(changed).join(u' ').contains(QStringLiteral("E-mail")));
        QCOMPARE(model.Count().rows, 2);
        QCOMPARE(model.Count().changed, 1);

        const RubricaSync::Applied applied = importDefaults(*received);
        QVERIFY(!applied.failed);
        QCOMPARE(applied.added, 1);
        QCOMPARE(applied.changed, 1);
        const QByteArray after = folder_->read(QStringLiteral("Clienti.rbc"));
        // The 12 cards plus the phone's new one, which goes to the end as number 13. The changed
        // contact goes back into card 3, where it came from.
        QCOMPARE(Cards(after), 13);
        QCOMPARE(Text(CardAt(after, 3), Field::Email), QStringLiteral("nuova@telefono.it"));
        // What the vCard does not carry stays as the card had it.
        QCOMPARE(Text(CardAt(after, 3), Field::Carta), QStringLiteral("4111111111111111"));
        QCOMPARE(Text(CardAt(after, 3), Field::Cliente), Text(CardAt(archive, 3), Field::Cliente));
        QCOMPARE(Text(CardAt(after, 13), Field::Cliente), QStringLiteral("Verdi Lucia"));

        int requests = 0;
        QVERIFY(send(client, &requests).Complete());
        // The import must also record in the state what the server now holds for both cards.
        // Otherwise the send would push the phone's own changes back to it, and the receive below
        // would offer them a second time.
        QCOMPARE(requests, 0);
        const auto again = receive(client);
        QVERIFY(again && again->Empty());
    }

    // A contact deleted on the phone is a question: left unticked the card
    // stays (and the next send puts it back); ticked, it is erased.
    void deletedOnThePhoneIsAQuestion() {
        folder_->write(QStringLiteral("Clienti.rbc"), archiveOf(6));
        CardDav::Client client(account());
        QVERIFY(send(client).Complete());
        for (const int n : {3, 4}) {
            // Href and uid come from the state saved by the send. The request has no If-Match, so
            // the contact goes whatever its version.
            const auto known =
                state().cards.value(RubricaSync::CardOf(AsCard<TScheda>(varied(n - 1)), n).uid);
            QCOMPARE(server_->Http("DELETE", server_->Root().resolved(QUrl(known.href))).status, 200);
        }
        const auto received = receive(client);
        QVERIFY(received);
        QCOMPARE(received->source.rows.size(), 2);
        ImportModel model(received->source, Doubles::Index{});
        for (int i = 0; i < 2; ++i) {
            // Both rows start unticked, unlike new and changed ones, yet can be ticked: erasing a
            // card needs a deliberate choice.
            QCOMPARE(received->source.rows[i].kind, Import::Row::Kind::Deleted);
            QVERIFY(!model.Ticked(i));
            QVERIFY(model.Importable(i));
        }
        // Card 3 erased, card 4 kept.
        std::vector<bool> ticks{received->source.rows[0].card == 3,
                                received->source.rows[1].card == 3};
        const RubricaSync::Applied applied = importDefaults(*received, &ticks);
        QCOMPARE(applied.erased, 1);
        QCOMPARE(applied.kept, 1);
        const QByteArray after = folder_->read(QStringLiteral("Clienti.rbc"));
        // Still 6, since the erased card leaves its place empty and the numbers of the cards after
        // it do not move.
        QCOMPARE(Cards(after), 6);
        QVERIFY(Text(CardAt(after, 3), Field::Cliente).isEmpty());
        QVERIFY(!Text(CardAt(after, 4), Field::Cliente).isEmpty());
        const CardDav::SendReport report = send(client);
        // Card 4, kept here but gone from the server, is created again, and card 3 is missing on
        // both sides and needs nothing. The server goes from 6 to 4 and back up to 5.
        QCOMPARE(report.created, 1);
        QCOMPARE(server_->Cards().size(), 5);
    }

    // Changed on both sides: the send refuses to overwrite (412), the phone's
    // version stays on the server and comes back beside the card, the
    // preview's merge keeps both changes, and the next send carries the
    // card's own.
    void changedOnBothSidesLosesNothing() {
        folder_->write(QStringLiteral("Clienti.rbc"), archiveOf(5));
        CardDav::Client client(account());
        QVERIFY(send(client).Complete());
        const QString uid = RubricaSync::CardOf(AsCard<TScheda>(varied(0)), 1).uid;
        QVERIFY(phoneChanges(uid, "EMAIL:cliente0@esempio.it", "EMAIL:telefono@esempio.it") < 300);
        // Starts from the existing record and changes the mobile number only. The phone has
        // changed the e-mail, so the two sides touch different fields and both changes can be
        // kept.
        QByteArray mine = varied(0);
        mine = HandRecord{mine}.text(Field::TelCel, "348 0000001").bytes;
        putCard(*folder_, 1, mine);

        const CardDav::SendReport report = send(client);
        // A conflict does not count as a failure: the send runs to its end, reports itself
        // complete and lists the uid among the conflicts without counting the card as updated.
        QVERIFY(report.Complete());
        QCOMPARE(report.conflicts, QStringList{uid});
        QCOMPARE(report.updated, 0);
        // A lambda called on the spot to search the server's cards for this uid. If the card is
        // not there it gives an empty array, which the next check then refuses.
        const QByteArray onServer = server_->Cards().size() ? [&] {
            for (const auto& [href, vcard] : server_->Cards())
                if (CardDav::UidOf(vcard) == uid)
                    return vcard;
            return QByteArray();
        }() : QByteArray();
        QVERIFY(onServer.contains("telefono@esempio.it"));
        QVERIFY(!onServer.contains("348 0000001"));

        const auto received = receive(client);
        QVERIFY(received);
        QCOMPARE(received->source.rows.size(), 2);
        // Row 0 is the card for comparison and row 1 the merged one: the phone's new e-mail
        // together with the archive's new number, even though the vCard on the server does not
        // contain that number.
        const Import::Row& changed = received->source.rows[1];
        QCOMPARE(changed.kind, Import::Row::Kind::Changed);
        QCOMPARE(changed.values[std::size_t(Campo::Email)], QStringLiteral("telefono@esempio.it"));
        QCOMPARE(changed.values[std::size_t(Campo::TelCel)], QStringLiteral("348 0000001"));
        QVERIFY(importDefaults(*received).changed == 1);
        const QByteArray after = folder_->read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(Text(CardAt(after, 1), Field::Email), QStringLiteral("telefono@esempio.it"));
        QCOMPARE(Text(CardAt(after, 1), Field::TelCel), QStringLiteral("348 0000001"));

        const CardDav::SendReport next = send(client);
        // The merged card still differs from the server's copy by the mobile number, so one update
        // is due. It meets no conflict this time, because the import has taken note of the phone's
        // version.
        QCOMPARE(next.updated, 1);
        QVERIFY(next.conflicts.isEmpty());
        for (const auto& [href, vcard] : server_->Cards())
            if (CardDav::UidOf(vcard) == uid) {
                QVERIFY(vcard.contains("telefono@esempio.it"));
                QVERIFY(vcard.contains("348 0000001"));
            }
    }

    // A send stopped half-way goes on where it stopped; so does one whose
    // state file was not written at the end (a crash): the cards the server
    // has already are recognised, not sent again over and not lost.
    void aSendStoppedHalfWayResumes() {
        constexpr int Count = 60;
        folder_->write(QStringLiteral("Clienti.rbc"), archiveOf(Count));
        const QByteArray before = folder_->exists(QStringLiteral("Rubrica.sync"))
                                      ? folder_->read(QStringLiteral("Rubrica.sync"))
                                      : QByteArray();
        CardDav::Client client(account());
        // One request at a time, so that cancelling at the 25th leaves exactly 25 cards sent. With
        // several under way, some could still be finished after the cancel and the count would
        // vary.
        client.SetParallel(1);
        const auto reg = RubricaSync::ReadRegister(ArchivePath(), nullptr);
        CardDav::SyncState s = state();
        s.SetBook(server_->Book().toString(), QStringLiteral("Clienti"));
        const CardDav::SendReport stopped = CardDav::Send(
            client, server_->Book(), reg->cards, s,
            [&](int done, int) {
                if (done == 25)
                    client.Cancel();
            },
            [](const CardDav::SyncState& st) { RubricaSync::SaveState(st, nullptr); });
        QCOMPARE(int(stopped.failure.kind), int(Failure::Cancelled));
        QCOMPARE(stopped.created, 25);
        // The state is on disk although the send was cancelled, thanks to the save callback passed
        // to Send. The next client depends on it to know which cards are done.
        QCOMPARE(state().cards.size(), 25);

        // The rest, by a new client.
        CardDav::Client next(account());
        int requests = 0;
        const CardDav::SendReport rest = send(next, &requests);
        QCOMPARE(rest.created, Count - 25);
        // 60 - 25 = 35 requests: the cards already sent are recognised from the state file alone,
        // without asking the server about them.
        QCOMPARE(requests, Count - 25);

        // The state file lost (as after a crash before it was written): each
        // create meets the card there (412), fetches it and adopts it.
        QFile::remove(folder_->file(QStringLiteral("Rubrica.sync")));
        CardDav::Client third(account());
        const CardDav::SendReport again = send(third, &requests);
        QVERIFY(again.Complete());
        QVERIFY(again.conflicts.isEmpty());
        // Adopted cards count as created, so the report says 60 although the server had them
        // already and still holds 60. The send after this one makes no request, which shows that
        // adopting also recorded them in the state.
        QCOMPARE(again.created, Count);
        QCOMPARE(server_->Cards().size(), Count);
        send(third, &requests);
        QCOMPARE(requests, 0);
        Q_UNUSED(before);
    }

    // rubricora-cli sync: the same send and receive without a window, the
    // settings saved by the first run, the password from a file; receive
    // imports only with --yes.
    void commandLine() {
        server_->AddBook(QStringLiteral("famiglia"), QStringLiteral("Famiglia e amici"));
        folder_->write(QStringLiteral("Clienti.rbc"), archiveOf(8));
        // The file ends with a line break, as one written by an editor would. The login succeeds
        // only if that break is not taken as part of the password.
        folder_->write(QStringLiteral("password"), server_->Password().toUtf8() + "\n");
        folder_->write(QStringLiteral("sbagliata"), "sbagliata\n");
        // Runs the command line inside the test process, with memory buffers for the three
        // streams. Its input is empty, so a command cannot be waiting for an answer there. The
        // result is the exit status, the output and the error text, in that order.
        auto cli = [&](QStringList args) {
            QByteArray none;
            QBuffer in(&none), out, err;
            in.open(QIODevice::ReadOnly);
            out.open(QIODevice::WriteOnly);
            err.open(QIODevice::WriteOnly);
            const int status = Cli::Run(QStringList{QStringLiteral("rubricora-cli"),
                                                    QStringLiteral("sync")} + args,
                                        {in, out, err});
            return std::tuple{status, QString::fromUtf8(out.data()), QString::fromUtf8(err.data())};
        };
        const QString password = folder_->file(QStringLiteral("password"));
        // The address book is called "Clienti" and is given here in lower case, so this also
        // checks that names are matched without regard to case; "famiglia E amici" does the same
        // further down.
        const QStringList account{QStringLiteral("--server"), server_->Root().toString(),
                                  QStringLiteral("--user"), server_->User(),
                                  QStringLiteral("--rubrica"), QStringLiteral("clienti"),
                                  QStringLiteral("--password-file"), password};

        auto [status, out, err] = cli(QStringList{QStringLiteral("send")} + account);
        QVERIFY2(status == 0, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("8 schede aggiunte")), qPrintable(err));
        QVERIFY(!err.contains(server_->Password()));
        QCOMPARE(server_->Cards().size(), 8);
        QVERIFY(!folder_->read(QStringLiteral("Rubrica.sync")).contains(server_->Password().toUtf8()));

        // The saved settings: nothing to send.
        std::tie(status, out, err) = cli({QStringLiteral("send"), QStringLiteral("--dry-run")});
        QCOMPARE(status, 0);
        QVERIFY2(err.contains(QStringLiteral("0 schede nuove, 0 cambiate")), qPrintable(err));
        std::tie(status, out, err) =
            cli({QStringLiteral("send"), QStringLiteral("--password-file"), password});
        QCOMPARE(status, 0);
        QVERIFY2(err.contains(QStringLiteral("8 invariate")), qPrintable(err));

        const QString uid = RubricaSync::CardOf(AsCard<TScheda>(varied(2)), 3).uid;
        QVERIFY(phoneChanges(uid, "EMAIL:cliente2@esempio.it", "EMAIL:dalla@riga.it") < 300);
        const QByteArray archive = folder_->read(QStringLiteral("Clienti.rbc"));
        std::tie(status, out, err) =
            cli({QStringLiteral("receive"), QStringLiteral("--password-file"), password});
        // Without --yes the changes are only listed: status 1 says that something is waiting, the
        // list goes to the output with tabs between its columns, and the archive stays as it was.
        // The same change is found again by the next call, which imports it.
        QCOMPARE(status, 1);
        QVERIFY2(out.startsWith(QStringLiteral("cambiato n. 3\taggiornata\t")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("E-mail")));
        QCOMPARE(folder_->read(QStringLiteral("Clienti.rbc")), archive);
        std::tie(status, out, err) = cli(
            {QStringLiteral("receive"), QStringLiteral("--yes"), QStringLiteral("--password-file"), password});
        QVERIFY2(status == 0, qPrintable(err));
        QCOMPARE(Text(CardAt(folder_->read(QStringLiteral("Clienti.rbc")), 3), Field::Email),
                 QStringLiteral("dalla@riga.it"));

        // A wrong password: status 2, the cause, and the archive untouched.
        const QByteArray before = folder_->read(QStringLiteral("Clienti.rbc"));
        std::tie(status, out, err) = cli({QStringLiteral("receive"), QStringLiteral("--yes"),
                                          QStringLiteral("--password-file"),
                                          folder_->file(QStringLiteral("sbagliata"))});
        QCOMPARE(status, 2);
        QVERIFY2(err.contains(QStringLiteral("401")), qPrintable(err));
        QCOMPARE(folder_->read(QStringLiteral("Clienti.rbc")), before);

        // Another address book by its display name.
        std::tie(status, out, err) =
            cli({QStringLiteral("send"), QStringLiteral("--rubrica"), QStringLiteral("famiglia E amici"),
                 QStringLiteral("--password-file"), password});
        QVERIFY2(status == 0, qPrintable(err));
        QCOMPARE(server_->Cards(QStringLiteral("famiglia")).size(), 8);
        std::tie(status, out, err) = cli({QStringLiteral("send"), QStringLiteral("--rubrica"),
                                          QStringLiteral("nessuna"), QStringLiteral("--password-file"),
                                          password});
        // An unknown book is an error with status 2, like the wrong password, and the message
        // names the books that do exist.
        QCOMPARE(status, 2);
        QVERIFY2(err.contains(QStringLiteral("Famiglia e amici")), qPrintable(err));
    }

    // The window: the connection tried from the host alone, the address
    // book chosen from the list, a long send shown with its progress and
    // stopped with Annulla, then sent to the end; the phone's changes in the
    // import preview, imported; the password asked once per run where there
    // is no keyring, and never written to disk.
    void theWindow() {
        server_->AddBook(QStringLiteral("famiglia"), QStringLiteral("Famiglia e amici"));
        constexpr int Count = 80;
        folder_->write(QStringLiteral("Clienti.rbc"), archiveOf(Count));
        // Catches the program's messages, which the test then reads with last() and lastKind() in
        // place of a user reading them.
        Messages::MessageHook hook;
        // Pictures of the windows are saved only if this variable names a folder; without it the
        // test runs the same checks and writes none.
        const QString shots = qEnvironmentVariable("RUBRICORA_PICTURES");
        {
            TfrmRubrica window;
            window.show();
            control<QLineEdit>(&window, QStringLiteral("txtServer"))
                ->setText(server_->Root().toString(QUrl::RemovePath));
            QTest::keyClicks(control<QLineEdit>(&window, QStringLiteral("txtUtente")), server_->User());
            QTest::keyClicks(control<QLineEdit>(&window, QStringLiteral("txtPassword")),
                             server_->Password());
            QTest::mouseClick(control<QPushButton>(&window, QStringLiteral("btnProva")), Qt::LeftButton);
            auto* books = control<QComboBox>(&window, QStringLiteral("cmbRubrica"));
            QCOMPARE(books->count(), 2);
            books->setCurrentIndex(books->findText(QStringLiteral("Clienti")));
            QVERIFY(hook.shown.isEmpty());
            auto* stato = control<QLabel>(&window, QStringLiteral("lblStato"));
            QVERIFY2(stato->text().contains(QStringLiteral("2 rubriche")), qPrintable(stato->text()));
            QVERIFY(stato->text().contains(QStringLiteral("Nessun portachiavi")));
            if (!shots.isEmpty())
                window.grab().save(shots + QStringLiteral("/rubrica.png"));

            // Annulla on the progress window stops the send half-way.
            int seen = 0;
            // The hook counts its calls and presses Annulla at the 30th only. It refers to
            // variables of this block, so it is taken away as soon as the click on btnInvia has
            // returned, before the second send.
            ProgressWindow::SetHookForTests([&](ProgressWindow& progress) {
                auto* annulla =
                    progress.Window()->findChild<QPushButton*>(QStringLiteral("btnAnnulla"));
                if (++seen == 30 && annulla && annulla->isEnabled()) {
                    if (!shots.isEmpty())
                        progress.Window()->grab().save(shots + QStringLiteral("/invio.png"));
                    annulla->click();
                }
            });
            QTest::mouseClick(control<QPushButton>(&window, QStringLiteral("btnInvia")), Qt::LeftButton);
            ProgressWindow::SetHookForTests({});
            QVERIFY(seen >= 30);
            QCOMPARE(hook.lastKind(), Messages::Kind::Error);
            QVERIFY2(hook.last().contains(QStringLiteral("riprende")), qPrintable(hook.last()));
            const int sent = server_->Cards().size();
            // A range and not an exact figure, as the window's client is not limited to one
            // request at a time: what was under way when Annulla was pressed may still arrive.
            QVERIFY2(sent >= 30 && sent < Count, qPrintable(QString::number(sent)));
            hook.clear();
            QTest::mouseClick(control<QPushButton>(&window, QStringLiteral("btnInvia")), Qt::LeftButton);
            QCOMPARE(hook.lastKind(), Messages::Kind::Information);
            // The second send must add just what was missing. Had 33 cards arrived before the
            // stop, the message would have to say 47; any other number would mean cards forgotten
            // by the state or sent twice.
            QVERIFY2(hook.last().contains(QStringLiteral("%1 schede aggiunte").arg(Count - sent)),
                     qPrintable(hook.last()));
            QCOMPARE(server_->Cards().size(), Count);
        }
        QVERIFY(!folder_->read(QStringLiteral("Rubrica.sync")).contains(server_->Password().toUtf8()));

        const QString uid = RubricaSync::CardOf(AsCard<TScheda>(varied(2)), 3).uid;
        QVERIFY(phoneChanges(uid, "EMAIL:cliente2@esempio.it", "EMAIL:finestra@esempio.it") < 300);
        QCOMPARE(server_->Http("PUT", server_->Book().resolved(QUrl("nuovo.vcf")),
                               "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:nuovo\r\nFN:Neri Paola\r\n"
                               "TEL;TYPE=cell:339 4445566\r\nEND:VCARD\r\n",
                               {{"Content-Type", "text/vcard"}})
                     .status,
                 201);

        // A new window, in the same run: the settings saved, the password
        // remembered (there is no keyring), the changes in the preview.
        TfrmRubrica window;
        window.show();
        QCOMPARE(control<QLineEdit>(&window, QStringLiteral("txtUtente"))->text(), server_->User());
        QCOMPARE(control<QComboBox>(&window, QStringLiteral("cmbRubrica"))->currentText(),
                 QStringLiteral("Clienti"));
        QVERIFY(control<QLineEdit>(&window, QStringLiteral("txtPassword"))->text().isEmpty());
        const QByteArray before = folder_->read(QStringLiteral("Clienti.rbc"));
        bool previewed = false;
        // The preview, once it is up (the receive runs its requests first).
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            // Another modal window, or none, may be up while the requests run; the cast then gives
            // null and the timer simply tries again 20 ms later. `previewed` makes sure the
            // preview is handled once, and tells the test afterwards that it did appear.
            auto* preview = qobject_cast<TfrmImporta*>(QApplication::activeModalWidget());
            if (!preview || previewed)
                return;
            previewed = true;
            poll.stop();
            QCOMPARE(folder_->read(QStringLiteral("Clienti.rbc")), before);
            auto* conteggio = control<QLabel>(preview, QStringLiteral("lblConteggio"));
            QVERIFY2(conteggio->text().startsWith(QStringLiteral("Contatti ricevuti: 2 (cambiati 1, eliminati 0).")),
                     qPrintable(conteggio->text()));
            if (!shots.isEmpty())
                preview->grab().save(shots + QStringLiteral("/anteprima.png"));
            QTest::mouseClick(control<QPushButton>(preview, QStringLiteral("btnImporta")), Qt::LeftButton);
        });
        hook.clear();
        poll.start();
        QTest::mouseClick(control<QPushButton>(&window, QStringLiteral("btnRicevi")), Qt::LeftButton);
        poll.stop();
        QVERIFY(previewed);
        QVERIFY2(hook.last().contains(QStringLiteral("Schede nuove: 1, aggiornate: 1")), qPrintable(hook.last()));
        const QByteArray after = folder_->read(QStringLiteral("Clienti.rbc"));
        // 80 cards and the new contact, which becomes number 81; the changed e-mail is in card 3.
        QCOMPARE(Cards(after), Count + 1);
        QCOMPARE(Text(CardAt(after, 3), Field::Email), QStringLiteral("finestra@esempio.it"));
        QCOMPARE(Text(CardAt(after, Count + 1), Field::Cliente), QStringLiteral("Neri Paola"));
    }

    // In the window: the refused certificate shown with its fingerprint;
    // refused again, nothing is kept; accepted, it is kept for that server
    // and asked no more.
    void certificateInTheWindow() {
        Messages::MessageHook hook;
        // The answers in order: no to the first question, yes to the second. One is used up only
        // when the text shows the server's fingerprint; any other question, or a third one, is
        // answered no.
        QList<bool> answers{false, true};
        hook.onQuestion = [&](const QString& text) {
            return text.contains(server_->Fingerprint()) && !answers.isEmpty() && answers.takeFirst();
        };
        // Each attempt opens a window of its own, so only what was saved on disk can carry over to
        // the next. The return value is the number of address books listed, 0 if the connection
        // failed.
        auto tryConnection = [&] {
            TfrmRubrica window;
            window.show();
            control<QLineEdit>(&window, QStringLiteral("txtServer"))->setText(server_->Root().toString());
            control<QLineEdit>(&window, QStringLiteral("txtUtente"))->setText(server_->User());
            control<QLineEdit>(&window, QStringLiteral("txtPassword"))->setText(server_->Password());
            QTest::mouseClick(control<QPushButton>(&window, QStringLiteral("btnProva")), Qt::LeftButton);
            return control<QComboBox>(&window, QStringLiteral("cmbRubrica"))->count();
        };
        QCOMPARE(tryConnection(), 0);
        // Refusing gives two messages, the question first and then the error, and leaves no
        // certificate in the state.
        QCOMPARE(hook.shown.first().kind, Messages::Kind::Confirmation);
        QCOMPARE(hook.lastKind(), Messages::Kind::Error);
        QVERIFY(state().certificates.isEmpty());
        hook.clear();
        QCOMPARE(tryConnection(), 1);
        QCOMPARE(hook.shown.size(), 1); // the question, answered yes
        // Kept under a key made from the server's address, so the consent holds for this server
        // and not for others. The third attempt finds it there and shows no message at all.
        QCOMPARE(state().certificates.value(CardDav::ServerKey(server_->Root())), server_->Fingerprint());
        hook.clear();
        QCOMPARE(tryConnection(), 1);
        QVERIFY(hook.shown.isEmpty());
    }

    // An untrusted certificate is refused with its fingerprint; accepted, it
    // is let through for that server only.
    void certificate() {
        // No fingerprint has been accepted for this client. The refusal itself must carry the
        // server's fingerprint, since that is what the user is shown and what SetTrusted is given
        // next.
        CardDav::Client client(account());
        QList<CardDav::AddressBook> books;
        Failure failure;
        QVERIFY(!client.Discover(books, failure));
        QCOMPARE(int(failure.kind), int(Failure::Certificate));
        QCOMPARE(failure.fingerprint, server_->Fingerprint());
        QVERIFY(CardDav::FailureText(failure).contains(server_->Fingerprint()));

        CardDav::Client trusting(account());
        trusting.SetTrusted(failure.fingerprint);
        QVERIFY2(trusting.Discover(books, failure), qPrintable(CardDav::FailureText(failure)));
        QCOMPARE(books.size(), 1);

        // Another fingerprint accepted (another server's): refused.
        CardDav::Client elsewhere(account());
        // The fingerprint is altered by writing 00 over its first two characters. Having accepted
        // some other certificate must end in the same refusal as having accepted none.
        elsewhere.SetTrusted(QString(failure.fingerprint).replace(0, 2, QStringLiteral("00")));
        QVERIFY(!elsewhere.Discover(books, failure));
        QCOMPARE(int(failure.kind), int(Failure::Certificate));
    }
};

QTEST_MAIN(TestCardDav)
#include "test_carddav.moc"
