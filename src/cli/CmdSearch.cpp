// search: the search window's search, and the re-contact list, from a
// terminal.

#include "archive/Archivio.h"
#include "archive/FieldTable.h"
#include "core/CodePage.h"
#include "core/Parallel.h"
#include "cli/Commands.h"
#include "cli/Formats.h"
#include "output/CsvWriter.h"
#include "search/Ricerca.h"

#include <algorithm>
#include <array>
#include <functional>

namespace Cli {
namespace {

// Selects cards from the archive and prints them in the order of the window's list, as lines, CSV
// or JSON. run() turns the options into field filters, a word search and a re-contact test, which
// the lambda `listed` applies while Ricerca::Elenca() reads the archive; for CSV and JSON it also
// formats each accepted card on the spot. The finished list then drives the output: lines are
// converted by several threads, while rows are looked up by card number. options() and run() both
// walk the Filters table, so an entry added there is documented and applied alike.
struct Filter {
    const char* option;
    const char* alias; // or nullptr
    Campo campo; // named as the search window's caption names it
};

// The ten filters in the order of the search window.
constexpr std::array<Filter, 10> Filters = {{
    {"cliente", nullptr, Campo::Cliente},
    {"comune", nullptr, Campo::ComuneRes},
    {"partita-iva", "piva", Campo::PartitaIva},
    {"codice-fiscale", "cf", Campo::CodFisc},
    {"documento", nullptr, Campo::Documento},
    {"occupazione", nullptr, Campo::Occupazione},
    {"prodotti", nullptr, Campo::Prodotti},
    {"zona", nullptr, Campo::Zona},
    {"questioni", nullptr, Campo::Questioni},
    {"note", nullptr, Campo::Note},
}};

const QString Testo = QStringLiteral("testo");
const QString Numeri = QStringLiteral("numeri");
const QString Ricontattare = QStringLiteral("ricontattare");
const QString Format = QStringLiteral("format");

// What is written goes out in pieces of about this size.
constexpr qsizetype Chunk = qsizetype(1) << 18;

// The search window's caption of a field, without its colon.
QString caption(Campo campo) {
    QString text = QString::fromUtf8(Nomi(campo).search);
    // Removes one colon at most; a caption without one is kept whole.
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}

std::vector<OptionDoc> options() {
    std::vector<OptionDoc> out;
    for (const Filter& f : Filters) {
        // The table's main name comes first and the alias, if there is one, second. run() asks the
        // context only for the main name.
        QStringList names{QLatin1String(f.option)};
        if (f.alias)
            names << QLatin1String(f.alias);
        out.push_back({names, QStringLiteral("TESTO"),
                       QStringLiteral("Le schede il cui campo \"%1\" contiene TESTO.")
                           .arg(caption(f.campo))});
    }
    out.push_back({{Testo},
                   QStringLiteral("TESTO"),
                   QStringLiteral("Le schede che contengono ogni parola di TESTO, in qualunque "
                                  "ordine, nel nome, nei telefoni, nell'e-mail, nel codice "
                                  "fiscale, nella partita IVA, nel comune di residenza o nelle "
                                  "note, come la Ricerca rapida: maiuscole e minuscole (anche "
                                  "accentate), accenti e apostrofi non contano.")});
    out.push_back({{Numeri},
                   QString(),
                   QStringLiteral("Con --format lines, il numero della scheda e un tabulatore "
                                  "prima di ogni riga, per passarlo a show o erase.")});
    out.push_back({{Ricontattare},
                   QString(),
                   QStringLiteral("Soltanto le schede da ricontattare, come nell'elenco dei "
                                  "Clienti da ricontattare (le righe finiscono allora con le "
                                  "questioni in sospeso).")});
    out.push_back({{Format},
                   QStringLiteral("FORMATO"),
                   QStringLiteral("lines (predefinito), le righe dell'elenco della finestra; "
                                  "csv, il numero e i campi di ogni scheda trovata; json, un "
                                  "elenco di schede come le scrive show."),
                   {QStringLiteral("lines"), QStringLiteral("csv"), QStringLiteral("json")}});
    return out;
}

class Search : public Command {
public:
    const CommandDoc& doc() const override {
        static const CommandDoc doc{
            QStringLiteral("search"),
            QStringLiteral("search [--cliente TESTO] [--comune TESTO] ... [--testo TESTO] "
                           "[--ricontattare] [--numeri] [--format lines|csv|json]"),
            QStringLiteral("trova le schede come la finestra di ricerca"),
            QStringLiteral(
                "Trova le schede come la finestra \"Trova Clienti in archivio\": ogni filtro "
                "dato deve comparire, come un pezzo unico, nel suo campo della scheda; le "
                "lettere A-Z valgono come a-z, nessun altro carattere \u00e8 piegato (una lettera "
                "accentata maiuscola non trova la minuscola), e il testo vale come \u00e8 scritto, "
                "spazi compresi. Un filtro di soli spazi non conta; senza filtri, ogni scheda "
                "\u00e8 "
                "trovata. --testo cerca invece come la Ricerca rapida (ogni parola, in "
                "qualunque ordine, in molti campi), insieme agli altri filtri dati.\n\nLe schede trovate sono scritte nell'ordine dell'elenco della "
                "finestra (per riga, le lettere a-z come A-Z). Con --format lines ogni scheda "
                "\u00e8 "
                "la sua riga dell'elenco, uguale carattere per carattere a quella della "
                "finestra. Se nessuna scheda \u00e8 trovata, lo stato d'uscita \u00e8 1."),
            options()};
        return doc;
    }

    int run(Context& context) const override {
        if (!context.arguments().isEmpty())
            return context.usage(
                QStringLiteral("Argomento inatteso: %1.").arg(context.arguments().first()));
        const QString name =
            context.isSet(Format) ? context.value(Format) : QStringLiteral("lines");
        enum { Lines, Csv, Json } format;
        // The name is settled before the archive is opened, so an unknown format ends as a usage
        // error without any card being read.
        if (name == u"lines")
            format = Lines;
        else if (name == u"csv")
            format = Csv;
        else if (name == u"json")
            format = Json;
        else
            return context.usage(QStringLiteral("Formato sconosciuto: %1.").arg(name));
        Ricerca::Filtri filtri;
        // Only options actually given become filters. Each is tied to its field by the table, so
        // several of them narrow the result together.
        for (const Filter& f : Filters)
            if (context.isSet(QLatin1String(f.option)))
                filtri.Add(f.campo, context.value(QLatin1String(f.option)));
        const bool ricontattare = context.isSet(Ricontattare);
        const bool numeri = context.isSet(Numeri);
        // Without --testo this is built from an empty string, and `listed` skips its test when
        // Empty() says there are no words to look for.
        const Ricerca::Rapida rapida(context.isSet(Testo) ? context.value(Testo) : QString());

        TArchivio archivio;
        if (!context.openForReading(archivio))
            return Failure;

        // The rows of csv and json are written while the cards are read, in
        // file order, and put in the list's order afterwards.
        std::vector<int> positions;
        std::vector<QByteArray> rows;
        // Besides answering whether a card belongs in the list, this stores its CSV or JSON row.
        // positions and rows grow together, so an index into one fits the other. It takes no lock
        // and relies on being called one card at a time in ascending number, since positions must
        // stay sorted for the binary search below.
        auto listed = [&](const TScheda& scheda, int number) {
            // A card must pass every condition in use. With --cliente and --ricontattare together,
            // a card with a matching name that is not due for contact is refused.
            if ((ricontattare && !Ricerca::DaRicontattare(scheda)) || !filtri.Matches(scheda) ||
                (!rapida.Empty() && !rapida.Matches(scheda)))
                return false;
            if (format != Lines) {
                positions.push_back(number);
                QByteArray row;
                if (format == Csv)
                    CsvWriter::AppendRow(row, scheda, number);
                else
                    AppendCardJson(row, scheda, number);
                rows.push_back(std::move(row));
            }
            return true;
        };

        // The lines as the windows keep them.
        Ricerca::Elenco elenco;
        // The last argument but one chooses the field that ends each line: the pending matters for
        // the re-contact list, the notes otherwise.
        if (!Ricerca::Elenca(archivio, listed, ricontattare ? Campo::Questioni : Campo::Note,
                             elenco))
            return context.accessFailure();
        // List and rows are complete in memory by now, so the archive is not kept open while a
        // slow reader takes the output.
        archivio.Close();

        QByteArray out;
        // The size is tested only after a row has been appended, so the buffer can pass Chunk by
        // one row. The extra 4096 bytes take that overrun without a reallocation when the row fits
        // in them.
        out.reserve(Chunk + 4096);
        if (format == Csv)
            CsvWriter::AppendHeader(out, true);
        else if (format == Json)
            out.append('[');
        // Lines leave here with `out` still empty, so nothing prepared above is lost. A failed
        // write outranks an empty list in the status.
        if (format == Lines)
            return writeLines(context, elenco, numeri) ? (elenco.empty() ? Findings : Success)
                                                       : Failure;
        bool first = true;
        for (qsizetype i = 0; i < elenco.size(); ++i) {
            // Finds the stored row by card number. With positions 2, 5 and 9, a list entry for
            // card 5 gives index 1, hence rows[1].
            const auto at =
                std::lower_bound(positions.begin(), positions.end(), elenco.position(i));
            if (at == positions.end() || *at != elenco.position(i))
                continue; // every listed card has its row; never read past them
            const QByteArray& row = rows[std::size_t(at - positions.begin())];
            // The separator goes before a row, not after it, so no comma is left hanging after the
            // last one. Two cards give "[", A, ",", B and "]", each card starting on a new line.
            if (format == Json)
                out.append(first ? "\n" : ",\n");
            out.append(row);
            first = false;
            if (out.size() >= Chunk) {
                if (!context.write(out))
                    return Failure;
                out.resize(0); // keeps its room for the next piece
            }
        }
        // An empty list closes on the same line as its opening bracket, giving "[]".
        if (format == Json)
            out.append(elenco.empty() ? "]\n" : "\n]\n");
        // Writes what is left below the size of a piece. With no cards found this is still the CSV
        // header or the empty JSON list.
        if (!context.write(out))
            return Failure;
        return elenco.empty() ? Findings : Success;
    }

private:
    // The lines as text for a terminal, in list order, each after its card's
    // number and a tab with `numeri`. The sorted lines lie scattered over the
    // list's memory, so that turning them into UTF-8 one after the other
    // waits on the memory at every line: stretches of the list are turned on
    // several threads at once while this thread writes those done, in order.
    static bool writeLines(Context& context, const Ricerca::Elenco& elenco, bool numeri) {
        constexpr qsizetype Stretch = 4096; // lines a thread turns at a time
        // Rounds up so that a partial stretch counts: 4096 lines make one stretch, 4097 make two,
        // and an empty list makes none.
        const qsizetype stretches = (elenco.size() + Stretch - 1) / Stretch;
        // Works in two passes: the first adds up an upper bound for the text, the second writes
        // through a bare pointer. It touches only its own `out` and reads the shared list, so
        // different stretches can be turned at the same time.
        auto turn = [&elenco, numeri](QByteArray& out, qsizetype s) {
            const qsizetype from = s * Stretch, to = std::min(elenco.size(), from + Stretch);
            // Each line is allowed three UTF-8 bytes per character, plus 12 for ten digits, a tab
            // and a line feed. The bound must never be too small, because PrintableUtf8Into() is
            // given no end of the buffer to check against.
            qsizetype room = 0;
            for (qsizetype i = from; i < to; ++i)
                room += elenco.line(i).size() * 3 + 12;
            out.resize(room);
            char* at = out.data();
            for (qsizetype i = from; i < to; ++i) {
                // Asks the processor to fetch the text of the line four places ahead, so that it
                // is likely in the cache when its turn comes. The test keeps the look-ahead within
                // the stretch.
                if (i + 4 < to)
                    __builtin_prefetch(elenco.line(i + 4).data());
                if (numeri) {
                    char digits[12];
                    int n = 0;
                    // Digits come out lowest first and are then written backwards: 307 is stored
                    // as 7, 0, 3. The n == 0 test makes the loop run once for zero, which would
                    // otherwise print nothing.
                    for (unsigned v = unsigned(elenco.position(i)); n == 0 || v > 0; v /= 10)
                        digits[n++] = char('0' + v % 10);
                    while (n > 0)
                        *at++ = digits[--n];
                    *at++ = '\t';
                }
                at = CodePage::PrintableUtf8Into(at, elenco.line(i));
                *at++ = '\n';
            }
            // Cuts the generous bound down to the bytes really written, or the unused tail would
            // be sent out as well.
            out.resize(at - out.constData());
        };
        // Stretch s is turned into place s % places once the stretch that
        // held the place before is written.
        const int threads = int(Parallel::Threads());
        // One buffer per place, not per stretch, so the converted text held at a time does not
        // grow with the whole list.
        std::vector<QByteArray> texts(std::size_t(Parallel::Places(stretches, threads)));
        // The first function may run on several threads, each with a place of its own; the second
        // is called in stretch order. run() turns a false result, such as a failed write, into
        // Failure.
        return Parallel::InOrder(
            stretches, threads,
            [&](int place, qsizetype s, int) { turn(texts[std::size_t(place)], s); },
            [&](int place, qsizetype) { return context.write(texts[std::size_t(place)]); });
    }
};

} // namespace

const Command& SearchCommand() {
    static const Search command;
    return command;
}

} // namespace Cli
