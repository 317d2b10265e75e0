// sync: the register sent to a CardDAV address book, and what changed there
// brought back, as the window "Rubrica condivisa (CardDAV)" does.

#include "archive/Archivio.h"
#include "carddav/DavClient.h"
#include "carddav/Keyring.h"
#include "carddav/Sync.h"
#include "cli/Commands.h"
#include "cli/Formats.h"
#include "exchange/Import.h"
#include "exchange/ImportRows.h"
#include "exchange/RubricaSync.h"

#include <QFile>
#include <QFileInfo>

namespace Cli {
namespace {

// The option table in doc() and the lookups below share these names, so a renamed option changes
// in one place. The usage and help texts spell them out by hand and must follow.
const QString Server = QStringLiteral("server");
const QString User = QStringLiteral("user");
const QString Book = QStringLiteral("rubrica");
const QString PasswordFile = QStringLiteral("password-file");
const QString DryRun = QStringLiteral("dry-run");
const QString Yes = QStringLiteral("yes");

// A password file larger than this is no password file.
constexpr qint64 MaxPasswordFile = 4096;

// One run is a straight line: the saved state gives the defaults, the options override them, then
// password, client and address book are settled and one of plan(), send() or receive() does the
// work. The SyncState loaded at the start is passed through all of these and changed in memory; it
// reaches the disk only where a path saves it. Helpers that fail have already told the user, so
// their callers just return.
class Sync : public Command {
public:
    // The text is built at the first call and kept, so the reference stays valid. The two action
    // words at its end are compared again as literals in run(): change both together.
    const CommandDoc& doc() const override {
        static const CommandDoc doc{
            QStringLiteral("sync"),
            QStringLiteral("sync send|receive [--server URL] [--user NOME] [--rubrica URL|NOME] "
                           "[--password-file FILE] [--dry-run] [--yes]"),
            QStringLiteral("la rubrica condivisa su un server CardDAV"),
            QStringLiteral(
                "Fa quello che fa la finestra \"Rubrica condivisa (CardDAV)\", senza la "
                "finestra. Senza opzioni usa il server, l'utente e la rubrica salvati dalla "
                "finestra nel file Rubrica.sync della cartella del programma; la password "
                "viene dal portachiavi del desktop, o da --password-file. La password non "
                "\u00e8 mai scritta in Rubrica.sync n\u00e9 mostrata.\n\nsend: la rubrica "
                "riceve ogni scheda dell'archivio come la scrive \"Esporta vCard\" (senza la "
                "carta di pagamento), sotto il suo UID: una scheda nuova \u00e8 aggiunta, una "
                "cambiata dall'ultimo invio \u00e8 aggiornata, una eliminata \u00e8 tolta, e per "
                "le altre non si manda nulla. Una scheda cambiata anche sul server dopo "
                "l'ultimo invio non \u00e8 sovrascritta: la riporta sync receive. Un invio "
                "interrotto riprende da dove si era fermato.\n\nreceive: legge che cosa \u00e8 "
                "cambiato nella rubrica dall'ultima volta e scrive una riga per contatto, "
                "come l'anteprima dell'importazione: nuovo, cambiato (con i campi che "
                "cambiano) o eliminato. Importa solo con --yes, e allora come l'anteprima "
                "spunta le righe: i contatti nuovi che non sono doppi e i cambiati; una "
                "scheda eliminata sul telefono resta nell'archivio (eliminarla \u00e8 una "
                "domanda della finestra) e il prossimo invio la rimette nella rubrica.\n\n"
                "Un certificato del server che il sistema non riconosce \u00e8 rifiutato, con la "
                "sua impronta: si accetta dalla finestra, per quel server soltanto. Lo stato "
                "d'uscita \u00e8 0 se tutto \u00e8 stato inviato o ricevuto; 1 se qualche scheda "
                "\u00e8 cambiata anche sul server, o il server ne ha rifiutata qualcuna, o (senza "
                "--yes) ci sono modifiche da importare; 2 se il server, la rubrica, "
                "l'archivio o Rubrica.sync non si possono usare. Un invio o una ricezione "
                "falliti non toccano l'archivio."),
            {{{Server},
              QStringLiteral("URL"),
              QStringLiteral("Il server (http o https): basta l'indirizzo, la rubrica si trova "
                             "da s\u00e9.")},
             {{User}, QStringLiteral("NOME"), QStringLiteral("Il nome utente sul server.")},
             {{Book},
              QStringLiteral("URL|NOME"),
              QStringLiteral("La rubrica: il suo indirizzo, o il nome con cui il server la "
                             "mostra.")},
             {{PasswordFile},
              QStringLiteral("FILE"),
              QStringLiteral("Legge la password dalla prima riga di FILE (da tenere leggibile "
                             "solo dall'utente)."),
              {},
              true},
             {{DryRun},
              QString(),
              QStringLiteral("Dice che cosa farebbe: send non manda nulla; receive non importa "
                             "nulla.")},
             {{Yes}, QString(), QStringLiteral("receive: importa le modifiche ricevute.")}},
            {QStringLiteral("send"), QStringLiteral("receive")}};
        return doc;
    }

    int run(Context& context) const override {
        const QStringList args = context.arguments();
        // value(0) gives an empty string when there is no argument, so this line needs no check of
        // its own; the size test below then refuses the call.
        const QString action = args.value(0);
        if (args.size() != 1 || (action != u"send" && action != u"receive"))
            return context.usage(QStringLiteral("Indicare send oppure receive."));

        QString error;
        // Loaded before the options are looked at, because server, user, book and accepted
        // certificates may all come from it. Without a readable state not even a fully specified
        // command goes on.
        std::optional<CardDav::SyncState> state = RubricaSync::LoadState(&error);
        if (!state) {
            context.say(error);
            return Failure;
        }
        // Each option replaces its own saved value alone: --user with no --server means another
        // user on the saved server. The state keeps the old pair for now, since the tests below
        // compare against it.
        const QString server = context.isSet(Server) ? context.value(Server) : state->server;
        const QString user = context.isSet(User) ? context.value(User) : state->user;
        const QUrl url = CardDav::ServerUrl(server);
        if (server.isEmpty() || user.isEmpty())
            return context.usage(QStringLiteral(
                "Indicare il server e l'utente (--server, --user), o salvarli dalla finestra "
                "Rubrica condivisa (CardDAV)."));
        if (!url.isValid())
            return context.usage(
                QStringLiteral("Indirizzo del server non valido: %1").arg(Printable(server)));

        // A send planned without a request: no password, no server.
        const bool dry = context.isSet(DryRun);
        // The shortcut holds only while the saved book is surely the one meant: same server, same
        // user, no --rubrica. Otherwise the dry run goes on below, where finding the book may need
        // the password and a request.
        if (action == u"send" && dry && !context.isSet(Book) && !state->book.isEmpty() &&
            server == state->server && user == state->user)
            return plan(context, *state);

        QString password;
        if (!readPassword(context, url, user, password))
            return Failure;
        CardDav::Client client({url, user, password});
        // The certificates accepted for this server must be in place before findBook(), which may
        // already make the first request. A server with no entry gets an empty default.
        client.SetTrusted(state->certificates.value(CardDav::ServerKey(url)));

        CardDav::AddressBook book;
        // Whether the account is the saved one is worked out here, before the state is overwritten
        // below; afterwards the comparison would always be true and a book saved for another
        // account would be taken.
        if (!findBook(context, client, url, *state, server == state->server && user == state->user,
                      book))
            return Failure;
        if (server != state->server || user != state->user) {
            state->server = server;
            state->user = user;
        }
        // This changes the state in memory only. A dry send goes on to plan(), which saves
        // nothing, so trying another server or book that way does not replace the saved choice.
        state->SetBook(book.url.toString(), book.name);
        if (!RubricaSync::ForArchive(*state, context.archivePath(), &error)) {
            context.say(error);
            return Failure;
        }

        // Only send is split by the dry flag here. A dry receive still has to ask the server what
        // changed, so receive() looks at --dry-run itself, after the preview.
        return action == u"send" ? (dry ? plan(context, *state) : send(context, client, *state))
                                 : receive(context, client, *state);
    }

private:
    static bool readPassword(Context& context, const QUrl& url, const QString& user,
                             QString& password) {
        // A password file given explicitly settles the matter: if it cannot be read the command
        // fails, and the keyring is not tried in its place.
        if (context.isSet(PasswordFile)) {
            QFile f(context.value(PasswordFile));
            // The tests run left to right, so the file is opened only once it is known to be a
            // regular file of at most 4096 bytes. A directory or a pipe is refused. An empty file
            // passes and gives an empty password.
            if (!QFileInfo(f).isFile() || QFileInfo(f).size() > MaxPasswordFile ||
                !f.open(QIODevice::ReadOnly)) {
                context.say(QStringLiteral("Il file della password non si pu\u00f2 leggere: %1")
                                .arg(Printable(context.value(PasswordFile))));
                return false;
            }
            // Only the first line counts, read as UTF-8. The line ending goes, whether LF or CR
            // LF, but spaces stay, since they may belong to the password: "ab c " followed by CR
            // LF gives "ab c ".
            password = QString::fromUtf8(f.readLine()).remove(u'\n').remove(u'\r');
            return true;
        }
        // The entry is looked up by server key and user together. Every result other than Done
        // ends in the same message, whatever the cause.
        if (Keyring::Read(CardDav::ServerKey(url), user, password) == Keyring::Result::Done)
            return true;
        context.say(QStringLiteral("Nessuna password per %1 su %2: salvarla nel portachiavi "
                                   "dalla finestra Rubrica condivisa (CardDAV), o indicarla con "
                                   "--password-file.")
                        .arg(Printable(user), Printable(CardDav::ServerKey(url))));
        return false;
    }

    // The address book: --rubrica (an address, or a name the server shows),
    // else the one saved, else the only one the server has.
    static bool findBook(Context& context, CardDav::Client& client, const QUrl& server,
                         const CardDav::SyncState& state, bool sameAccount,
                         CardDav::AddressBook& book) {
        const QString wanted = context.value(Book);
        // The test is on the option being set, not on its text: an empty --rubrica skips the saved
        // book and goes to discovery, where it counts as no name. The saved book is taken without
        // asking the server, so one that has gone shows up only at the first request.
        if (!context.isSet(Book) && sameAccount && !state.book.isEmpty()) {
            book = {QUrl(state.book), state.bookName};
            return true;
        }
        // Anything with a scheme or a leading slash is an address and is taken as it stands,
        // without discovery; the rest is a name to look for.
        if (wanted.contains(QStringLiteral("://")) || wanted.startsWith(u'/')) {
            book = {server.resolved(QUrl(wanted)), QString()};
            // The final slash matters twice: a relative address resolved against a path without it
            // would replace the last segment, and the name below is the next to last section. So
            // /dav/casa becomes /dav/casa/, whose sections are empty, dav, casa, empty, and the
            // name is casa.
            if (!book.url.path().endsWith(u'/'))
                book.url.setPath(book.url.path() + u'/');
            book.name = book.url.path().section(u'/', -2, -2);
            return true;
        }
        QList<CardDav::AddressBook> books;
        CardDav::Failure failure;
        if (!client.Discover(books, failure)) {
            fail(context, failure);
            return false;
        }
        // The names are gathered in the same pass as the search, so the list is complete by the
        // time the message below needs it.
        QStringList names;
        for (const CardDav::AddressBook& b : books) {
            names << b.name;
            // With no name, a book is chosen only if it is the only one. A name matches whole,
            // ignoring case, and the first match wins if two books share it.
            if ((wanted.isEmpty() && books.size() == 1) ||
                (!wanted.isEmpty() && b.name.compare(wanted, Qt::CaseInsensitive) == 0)) {
                book = b;
                return true;
            }
        }
        context.say((wanted.isEmpty() ? QStringLiteral("Il server ha pi\u00f9 rubriche: "
                                                       "sceglierne una con --rubrica.")
                                      : QStringLiteral("Rubrica non trovata: %1.")
                                            .arg(Printable(wanted))) +
                    QStringLiteral(" Rubriche del server: %1.")
                        .arg(Printable(names.join(QStringLiteral(", ")))));
        return false;
    }

    // It only reports; the exit status is left to the caller.
    static void fail(Context& context, const CardDav::Failure& failure) {
        context.say(Printable(CardDav::FailureText(failure)));
    }

    // It tells the user about a failure itself, so callers need only turn false into a status.
    static bool save(Context& context, const CardDav::SyncState& state) {
        QString error;
        if (RubricaSync::SaveState(state, &error))
            return true;
        context.say(error);
        return false;
    }

    static std::optional<RubricaSync::Register> readRegister(Context& context) {
        QString error;
        std::optional<RubricaSync::Register> reg =
            RubricaSync::ReadRegister(context.archivePath(), &error);
        if (!reg)
            context.accessFailure();
        return reg;
    }

    // It works from the archive and the state alone: there is no client to make a request with,
    // and the state is const, so a trial leaves nothing behind.
    static int plan(Context& context, const CardDav::SyncState& state) {
        const std::optional<RubricaSync::Register> reg = readRegister(context);
        if (!reg)
            return Failure;
        const CardDav::Plan p = CardDav::PlanOf(reg->cards, state);
        context.say(QStringLiteral("Prova, nulla \u00e8 stato inviato: si invierebbero %1 schede "
                                   "nuove, %2 cambiate, si toglierebbero %3 schede eliminate; %4 "
                                   "restano come sono.")
                        .arg(p.create)
                        .arg(p.update)
                        .arg(p.erase)
                        .arg(p.unchanged));
        return Success;
    }

    static int send(Context& context, CardDav::Client& client, CardDav::SyncState& state) {
        const std::optional<RubricaSync::Register> reg = readRegister(context);
        if (!reg)
            return Failure;
        bool saved = true;
        // The callback stores the state while the sending is still under way, so a process that
        // dies midway leaves its progress on disk. A failed write here does not stop the sending;
        // the save after it is the one that counts.
        const CardDav::SendReport report = CardDav::Send(
            client, QUrl(state.book), reg->cards, state, {},
            [&](const CardDav::SyncState& s) { saved = RubricaSync::SaveState(s, nullptr); });
        // Saved before report.failure is looked at: a send that broke off must still record the
        // cards that went through, or the next one could not resume from there.
        if (!save(context, state))
            return Failure;
        Q_UNUSED(saved);
        context.say(QStringLiteral("Rubrica %1: %2 schede aggiunte, %3 aggiornate, %4 tolte, %5 "
                                   "invariate.")
                        .arg(Printable(state.bookName))
                        .arg(report.created)
                        .arg(report.updated)
                        .arg(report.deleted)
                        .arg(report.unchanged));
        // An interruption outranks conflicts and refusals: the counts above are still printed, but
        // the command ends with Failure and the messages below are not reached.
        if (report.failure) {
            fail(context, report.failure);
            context.say(QStringLiteral("Invio interrotto: il prossimo riprende da qui."));
            return Failure;
        }
        if (!report.conflicts.isEmpty())
            context.say(QStringLiteral("%1 schede cambiate anche sul server non sono state "
                                       "sovrascritte: sync receive le riporta.")
                            .arg(report.conflicts.size()));
        for (const QString& refused : report.refused)
            context.say(QStringLiteral("Rifiutata dal server: %1").arg(Printable(refused)));
        // Conflicts and refusals are findings, not failures: the sending reached its end, but some
        // cards on the server differ from the archive.
        return report.conflicts.isEmpty() && report.refused.isEmpty() ? Success : Findings;
    }

    static int receive(Context& context, CardDav::Client& client, CardDav::SyncState& state) {
        // Receive may change the state, but a failure returns without saving it, so the next
        // attempt starts from the state on disk.
        const CardDav::ReceiveReport report = CardDav::Receive(client, QUrl(state.book), state);
        if (report.failure) {
            fail(context, report.failure);
            return Failure;
        }
        QString error;
        std::optional<RubricaSync::Received> received =
            RubricaSync::Prepare(report, state, context.archivePath(), &error);
        if (!received) {
            context.accessFailure();
            return Failure;
        }
        std::optional<Doubles::Index> archive = ArchiveDoubles(context);
        if (!archive)
            return Failure;
        // The index of the archive's cards is moved into the preview, which uses it to recognise
        // doubles; the local one must not be used after this.
        ImportRows preview(received->source, std::move(*archive));
        // The preview goes out before anything is imported. If it cannot be written the command
        // stops here, with archive and saved state as they were.
        if (!context.write(previewLines(preview)))
            return Failure;
        const ImportRows::Counts c = preview.Tally();
        // This comes before the test of --yes on purpose: with no change to confirm, the state is
        // brought up to date and saved without that option, and the status is Success, not
        // Findings.
        if (received->Empty()) {
            // Nothing to ask: what needs no question goes into the state.
            RubricaSync::Apply(*received, {}, {}, context.archivePath(), state);
            context.say(QStringLiteral("Nessuna modifica nella rubrica %1.")
                            .arg(Printable(state.bookName)));
            return save(context, state) ? Success : Failure;
        }
        // With both options given, --dry-run wins over --yes. The state is not saved on this path,
        // so the same changes are offered again next time.
        if (!context.isSet(Yes) || context.isSet(DryRun)) {
            context.say(QStringLiteral("Contatti ricevuti: %1 (cambiati %2, eliminati %3); "
                                       "nulla \u00e8 stato importato: per importarli ripetere il "
                                       "comando con --yes.")
                            .arg(c.rows)
                            .arg(c.changed)
                            .arg(c.deleted));
            return Findings;
        }
        // One entry per row, at the same index as in preview.Rows(), because Apply gets the two
        // side by side. Nothing here alters the ticks, so they are the preview's own defaults.
        std::vector<bool> ticked;
        for (int r = 0; r < preview.Count(); ++r)
            ticked.push_back(preview.Ticked(r));
        const RubricaSync::Applied applied = RubricaSync::Apply(
            *received, preview.Rows(), ticked, context.archivePath(), state);
        // A safety copy that failed is reported but does not set the exit status; applied.failed
        // does that.
        if (applied.copyFailure)
            context.say(Context::oneLine(SafetyCopies::FailureText(*applied.copyFailure)));
        // Saved before applied.failed is tested, so that an import that stopped partway still
        // records what Apply put into the state.
        const bool saved = save(context, state);
        if (applied.failed) {
            context.accessFailure();
            context.say(QStringLiteral("Importazione interrotta: ") + applied.Text());
            return Failure;
        }
        context.say(applied.Text());
        // The import can succeed and the state still fail to save. The summary is printed all the
        // same, but the status is Failure.
        return saved ? Success : Failure;
    }

    // One line a row: what it is, whether it goes in, the name and what the
    // preview says of it.
    static QByteArray previewLines(const ImportRows& preview) {
        QByteArray out;
        const QList<Import::Row>& rows = preview.Rows();
        for (int r = 0; r < preview.Count(); ++r) {
            const Import::Row& row = rows[r];
            QString what, fate;
            switch (row.kind) {
            case Import::Row::Kind::Archive:
                // Rows of this kind get no line, so the output can have fewer lines than
                // preview.Count(). The continue belongs to the loop, not to the switch.
                continue;
            case Import::Row::Kind::New:
                what = QStringLiteral("nuovo");
                fate = preview.Ticked(r) ? QStringLiteral("aggiunta") : QStringLiteral("tralasciata");
                break;
            case Import::Row::Kind::Changed:
                what = QStringLiteral("cambiato n. %1").arg(row.card);
                fate = preview.Ticked(r) ? QStringLiteral("aggiornata")
                                         : QStringLiteral("lasciata com'\u00e8");
                break;
            case Import::Row::Kind::Deleted:
                what = QStringLiteral("eliminato n. %1").arg(row.card);
                fate = preview.Ticked(r) ? QStringLiteral("eliminata")
                                         : QStringLiteral("lasciata nell'archivio");
                break;
            }
            // Four columns split by tabs, for example "cambiato n. 12", "aggiornata", the name,
            // the remarks. simplified() turns tabs and line breaks inside a name into single
            // spaces, so a name cannot add a column or a line.
            const QStringList columns = {
                what, fate, Printable(row.values[std::size_t(Campo::Cliente)].simplified()),
                Printable(preview.TextsOf(r).join(QStringLiteral("; ")))};
            out.append((columns.join(u'\t') + u'\n').toUtf8());
        }
        return out;
    }
};

} // namespace

// The single instance is made at the first call and lives until the program ends, so the table of
// commands can keep its address.
const Command& SyncCommand() {
    static const Sync command;
    return command;
}

} // namespace Cli
