// import: customers brought in from a CSV or vCard file, as the import
// preview brings them in, without its window.

#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "cli/Commands.h"
#include "cli/Formats.h"
#include "core/Failure.h"
#include "core/Plural.h"
#include "exchange/Import.h"
#include "exchange/ImportRows.h"

#include <QFileInfo>

#include <optional>

namespace Cli {
namespace {

// Turns a CSV or vCard source, a named file or standard input, into cards appended to the archive.
// run() reads the source, indexes the archive's cards for doubles and lets ImportRows judge the
// rows; it then either prints those verdicts, for a dry run, or appends the ticked rows and prints
// what became of each. The source is read and accepted before the archive is looked at, and source
// and index are then moved into the preview, which owns them from there on. Row lines go out
// through context.write(), remarks and totals through context.say().
const QString DryRun = QStringLiteral("dry-run");
const QString IncludeDoubles = QStringLiteral("include-doubles");

class Importa : public Command {
public:
    const CommandDoc& doc() const override {
        static const CommandDoc doc{
            QStringLiteral("import"),
            QStringLiteral("import FILE [--dry-run] [--include-doubles]"),
            QStringLiteral("importa Clienti da un file CSV o vCard"),
            QStringLiteral(
                "Importa i Clienti di FILE (- per l'entrata standard) come \"Importa clienti...\" "
                "senza la sua finestra: un file CSV come lo salvano i fogli di calcolo (UTF-8 o "
                "Windows-1252, separati da virgola, punto e virgola o tabulatore, con la riga "
                "delle intestazioni) oppure un file vCard (3.0 o 4.0) come lo esportano "
                "telefoni e programmi di posta. Ogni riga \u00e8 controllata come nell'anteprima: "
                "valori tagliati alla larghezza del campo, caratteri che l'archivio non "
                "conserva, codici fiscali, partite IVA e IBAN errati sono segnalati e la riga "
                "\u00e8 importata; le righe senza nome, e le doppie (lo stesso codice fiscale, la "
                "stessa partita IVA, lo stesso indirizzo e-mail, o lo stesso nome con la stessa "
                "data di nascita o lo stesso cellulare di una scheda o di una riga precedente) "
                "sono tralasciate. Le schede sono aggiunte in fondo "
                "all'archivio in una volta, sotto il blocco esclusivo, dopo la copia di "
                "sicurezza del giorno.\n\nScrive una riga per riga del file: da dove viene (riga "
                "o contatto), aggiunta o tralasciata, il nome, e che cosa \u00e8 segnalato; poi, "
                "sull'uscita degli errori, quante schede sono state importate e quante "
                "tralasciate, e le colonne del file che nessun campo prende. Lo stato d'uscita "
                "\u00e8 0 se ogni riga \u00e8 stata importata, 1 se qualcuna \u00e8 stata "
                "tralasciata, 2 se il file o l'archivio non si possono usare."),
            {{{DryRun},
              QString(),
              QStringLiteral(
                  "Scrive l'anteprima e non importa nulla: l'archivio resta com'\u00e8.")},
             {{IncludeDoubles},
              QString(),
              QStringLiteral("Importa anche le righe doppie (non quelle senza nome).")}},
            {},
            true};
        return doc;
    }

    // Success means that every row went in, or would go in on a dry run. Findings means that the
    // source held no rows or that some were left out, and Failure that the source, the archive or
    // the output could not be used.
    int run(Context& context) const override {
        const QStringList args = context.arguments();
        if (args.size() != 1)
            return context.usage(QStringLiteral("Indicare il file da importare."));
        std::optional<Import::Source> source = read(context, args.first());
        // read() has already said why it gave nothing, so only the status is left to return.
        if (!source)
            return Failure;
        if (!source->unknownColumns.isEmpty())
            context.say(QStringLiteral("Colonne non importate: %1.")
                            .arg(source->unknownColumns.join(QStringLiteral(", "))));
        if (source->rows.isEmpty()) {
            context.say(QStringLiteral("Il file non contiene nessun Cliente da importare."));
            return Findings;
        }

        // The archive's cards, for the doubles.
        std::optional<Doubles::Index> archive = ArchiveDoubles(context);
        // No value here means an archive that could not be read, already reported by
        // ArchiveDoubles(). An archive that does not exist yet gives an empty index instead, and
        // the import goes on.
        if (!archive)
            return Failure;

        // The preview's own rows, ticked as it ticks them.
        ImportRows preview(std::move(*source), std::move(*archive));
        // Only verdicts of a double are overridden. A row that is double and also has no name can
        // get its tick here, which is why previewLines() tests noName besides the tick.
        if (context.isSet(IncludeDoubles))
            for (int r = 0; r < preview.Count(); ++r)
                if (preview.VerdictOf(r).Double())
                    preview.SetTicked(r, true);
        const int rows = preview.Count();
        const Import::Cards cards = preview.TickedPieces();
        // Fixed before anything is written, so it counts the rows the preview holds back, not
        // those lost to an interrupted import. With 10 rows and 7 ticked it is 3, and the status
        // is Findings even when all 7 go in.
        const int left = rows - int(cards.count);
        if (context.isSet(DryRun)) {
            // With every ticked row counted as added, each of them reads "aggiunta", the others
            // "tralasciata".
            if (!context.write(previewLines(preview, int(cards.count), false)))
                return Failure;
            const qint64 in = qint64(cards.count);
            // The first arg() call fills %1 and %2 together. The two after it each take the lowest
            // marker still open, %3 and then %4, so their order must follow the sentence.
            context.say(QStringLiteral("Prova, nulla \u00e8 stato scritto: si %1 %2, %3 %4.")
                            .arg(Italian::Agree(in, "importerebbe", "importerebbero"),
                                 Italian::Count(in, "scheda", "schede"))
                            .arg(left)
                            .arg(Italian::Agree(left, "sarebbe tralasciata",
                                                "sarebbero tralasciate")));
            return left == 0 ? Success : Findings;
        }
        // With nothing ticked, Append() is not called at all. Every line then reads "tralasciata",
        // and the total is given as 0 of all the rows.
        if (cards.count == 0) {
            if (!context.write(previewLines(preview, 0, true)))
                return Failure;
            context.say(Import::ResultText(0, rows));
            return Findings;
        }
        // The lines come once the cards are in the archive, flushed: a row is
        // said to be added only when it is.
        const Import::Outcome outcome = Import::Append(context.archivePath(), cards);
        // A failed safety copy is reported on its own and does not settle the status;
        // outcome.failed does that below.
        if (outcome.copyFailure)
            context.say(Context::oneLine(SafetyCopies::FailureText(*outcome.copyFailure)));
        // The result is kept rather than acted on at once: the cards may already be in the
        // archive, so the totals and card numbers must still be said when the output cannot be
        // written. It is tested at the end.
        const bool written = context.write(previewLines(preview, outcome.written, true));
        // Counted from what was written, not from `left`. With 10 rows, 7 ticked and 4 written
        // before an interruption, this says 6 left out where `left` is 3.
        const QString result = Import::ResultText(outcome.written, rows - outcome.written);
        if (outcome.failed) {
            context.accessFailure(outcome.error);
            // The leading :: reaches the global Failure namespace, since a plain Failure inside
            // Cli is the exit status. Cards written before the interruption are named by their
            // range: first 101 with 4 written gives 101 to 104. With none written the range would
            // run backwards, so it is omitted.
            context.say(QStringLiteral("Importazione interrotta (%1): ")
                            .arg(::Failure::Cause(outcome.error)) +
                        result +
                        (outcome.written > 0
                             ? QStringLiteral(" Le schede importate vanno dalla n. %1 alla n. %2.")
                                   .arg(outcome.first)
                                   .arg(outcome.first + outcome.written - 1)
                             : QString()));
            return Failure;
        }
        context.say(result + (outcome.written > 0
                                  ? QStringLiteral(" Le nuove schede vanno dalla n. %1 alla n. %2.")
                                        .arg(outcome.first)
                                        .arg(outcome.first + outcome.written - 1)
                                  : QString()));
        if (!written)
            return Failure;
        return left == 0 ? Success : Findings;
    }

private:
    // Gives a source ready for use, or nothing after telling the user why. A lone "-" stands for
    // standard input; anything else is taken as a file name.
    static std::optional<Import::Source> read(Context& context, const QString& file) {
        if (file != u"-") {
            QString error, cause;
            std::optional<Import::Source> source = Import::ReadFile(file, &error, &cause);
            if (!source)
                context.say(::Failure::WithCause(error, cause));
            return source;
        }
        // To the end of the input, however it comes (a pipe delivers in
        // pieces, a producer pauses), the size limit on the whole.
        QByteArray bytes;
        QIODevice& in = context.in();
        std::vector<char> chunk(1 << 16);
        // Reading goes on at exactly the limit, because only one more byte tells an input that
        // just fits from one that is too large. The buffer can pass the limit by at most one chunk
        // of 65536 bytes.
        while (bytes.size() <= Import::MaxFileBytes) {
            const qint64 n = in.read(chunk.data(), qint64(chunk.size()));
            if (n < 0) {
                context.say(QStringLiteral("Attenzione: l'entrata standard non si pu\u00f2 "
                                           "leggere."));
                return std::nullopt;
            }
            // Zero bytes alone do not end the input: a pipe may be empty for the moment. The loop
            // ends at the end of the input, or when the wait, which has no timeout, reports that
            // nothing more will come.
            if (n == 0 && (in.atEnd() || !in.waitForReadyRead(-1)))
                break;
            bytes.append(chunk.data(), qsizetype(n));
        }
        // The loop can end for size as well as for end of input, and this tells the two apart. The
        // shift turns bytes into whole units of 1048576.
        if (bytes.size() > Import::MaxFileBytes) {
            context.say(QStringLiteral("Attenzione: l'entrata standard \u00e8 troppo grande per "
                                       "essere importata (pi\u00f9 di %1 MB).")
                            .arg(Import::MaxFileBytes >> 20));
            return std::nullopt;
        }
        Import::Source source = Import::Read(bytes);
        // Read() returns a source even when a limit was passed and marks it in `over`. Such a
        // source is refused whole, before any row of it is judged.
        if (source.over != Import::Source::Over::None) {
            context.say(source.OverText(QStringLiteral("l'entrata standard")));
            return std::nullopt;
        }
        return source;
    }

    // One line a row: where it comes from, whether it went in, its name and
    // what the preview says of it. Of the rows ticked, the first `added` went
    // in; those after them (an import cut short) did not, and say so.
    static QByteArray previewLines(const ImportRows& preview, int added, bool done) {
        QByteArray out;
        const Import::Source& source = preview.Source();
        int taken = 0;
        for (int r = 0; r < preview.Count(); ++r) {
            const bool ticked = preview.Ticked(r) && !preview.VerdictOf(r).noName;
            // The && keeps `taken` from moving on rows that are not ticked. With rows 0, 2 and 3
            // ticked and added at 2, rows 0 and 2 went in and row 3 did not. This holds because
            // cards are appended in row order.
            const bool in = ticked && taken++ < added;
            // The columns are separated by tabs, so simplified() also matters for the layout: it
            // turns tabs and line breaks inside a name into single spaces. "non aggiunta" needs
            // `done`, as in a dry run no row has failed to go in.
            const QStringList columns = {
                Printable(source.Where(r)),
                in          ? QStringLiteral("aggiunta")
                : ticked && done ? QStringLiteral("non aggiunta")
                                 : QStringLiteral("tralasciata"),
                Printable(source.rows[r].values[std::size_t(Campo::Cliente)].simplified()),
                Printable(preview.VerdictOf(r).Texts(source, r).join(QStringLiteral("; ")))};
            out.append((columns.join(u'\t') + u'\n').toUtf8());
        }
        return out;
    }
};

} // namespace

// Tells an absent archive, an index without entries, from an unreadable one, no value with the
// error already reported. The archive object is local, so it is gone before run() calls Append()
// on the same path.
std::optional<Doubles::Index> ArchiveDoubles(Context& context) {
    if (!QFileInfo::exists(context.archivePath()))
        return Doubles::Index(std::initializer_list<Doubles::Kind>{});
    TArchivio archivio;
    if (!context.openForReading(archivio))
        return std::nullopt;
    // Reading the cards can throw even after a successful opening. The exception is turned into a
    // report and an empty result here, so callers need only test the optional.
    try {
        return Import::ArchiveIndex(archivio);
    } catch (const EArchivio& e) {
        context.accessFailure(e.error());
        return std::nullopt;
    }
}

const Command& ImportCommand() {
    static const Importa command;
    return command;
}

} // namespace Cli
