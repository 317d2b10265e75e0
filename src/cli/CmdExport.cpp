// export: the whole archive for a spreadsheet program, to a file or to
// standard output.

#include "archive/Archivio.h"
#include "cli/Commands.h"
#include "exchange/CardUid.h"
#include "exchange/CardVCard.h"
#include "output/CsvWriter.h"
#include "output/ExcelWriter.h"
#include "output/ExpClientiModel.h"
#include "output/XlsxWriter.h"
#include "core/Failure.h"
#include "core/Parallel.h"
#include "core/ProgramFolder.h"
#include "core/SaveFile.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace Cli {
namespace {

const QString Format = QStringLiteral("format");
const QString Output = QStringLiteral("output");

constexpr qsizetype Chunk = qsizetype(1) << 18;
// The cards one thread of the CSV export reads and turns into text at a time.
constexpr int RunCards = 1024;

// Where the export goes: standard output, or a file written as every output
// of the program is (beside its name, put in its place only once complete,
// never over the program's data files or the archive worked on).
class Destination {
public:
    Destination(Context& context, const QString& file)
        : context_(context), file_(file), save_(file, ProgramDataFiles() << context.archivePath()) {
    }

    bool toStandardOutput() const { return file_.isEmpty() || file_ == u"-"; }

    bool open() { return toStandardOutput() || save_.Open() || failed(); }
    bool put(QByteArrayView bytes) {
        if (toStandardOutput())
            return context_.write(bytes);
        return save_.Write(bytes) || failed();
    }
    bool commit() { return toStandardOutput() || save_.Commit() || failed(); }
    // The file could not be written: said with the cause the system gave
    // (`error`, or the file's own when none is given).
    bool failed(int error = -1) {
        if (error < 0)
            error = save_.SystemError();
        context_.say(::Failure::WithCause(QStringLiteral("Impossibile scrivere il file %1.").arg(file_),
                                          error ? ::Failure::Cause(error) : QString()));
        return false;
    }

private:
    Context& context_;
    QString file_;
    SaveFile save_;
};

class Export : public Command {
public:
    const CommandDoc& doc() const override {
        static const CommandDoc doc{
            QStringLiteral("export"),
            QStringLiteral("export --format xls|xlsx|csv|vcf [-o FILE]"),
            QStringLiteral("esporta l'archivio (foglio di calcolo, CSV, vCard)"),
            QStringLiteral(
                "Esporta ogni scheda dell'archivio, nell'ordine dell'archivio, tranne quelle "
                "eliminate.\n\nxls: il file "
                "che la finestra \"Esporta archivio Clienti in Microsoft Excel\" scrive in "
                "Clienti.xls, byte per byte (senza le celle che nella finestra si possono "
                "modificare prima di esportare).\n\nxlsx: "
                "una cartella di lavoro di Office Open XML, come la scrive \"Esporta foglio "
                "di calcolo (.xlsx)...\": un foglio \"Clienti\" con l'intestazione in "
                "grassetto, fissata in alto e con il filtro automatico, una colonna per ogni "
                "campo della scheda (gli allegati compresi), ogni cella un testo come lo "
                "tiene la scheda (gli zeri iniziali, i segni + e le date restano come sono "
                "scritti, e nessuna cella \u00e8 una formula).\n\ncsv: per i fogli di calcolo impostati per "
                "l'Italia: UTF-8 con il segno d'ordine dei byte, \";\" fra le celle, ogni cella "
                "fra virgolette, perch\u00e9 un \";\" o un a capo dentro una cella non la "
                "spezzi (e, se comincia come una formula con = + - oppure @, dopo un apostrofo, "
                "perch\u00e9 non sia mai eseguita). Le virgolette da sole non fanno di una cella "
                "un testo: un foglio di calcolo legge ancora come numeri e date le celle che lo "
                "sembrano (un CAP perde lo zero iniziale), a meno che nella finestra di "
                "importazione del testo (in LibreOffice, \"Importa testo\") si scelga di "
                "formattare come testo i campi tra virgolette, o si imposti come testo ogni "
                "colonna. Per aprire l'archivio in un foglio di calcolo, xls o xlsx tengono "
                "ogni cella come testo senza altre scelte. Il CSV ha "
                "una colonna per ogni campo della "
                "scheda tranne gli allegati (la provincia separata dal comune, il CAP, il sesso "
                "e \"Da ricontattare\" compresi); un file cos\u00ec si importa di nuovo nelle "
                "stesse schede.\n\nvcf: una vCard 4.0 per scheda, una dopo l'altra, ognuna come "
                "la scrive \"Esporta vCard\", con un UID che resta lo stesso a ogni "
                "esportazione (dal numero della scheda e dall'identit\u00e0 dell'archivio, nel "
                "file accanto all'archivio con il nome dell'archivio e .id, creato alla prima "
                "esportazione): la rubrica per un telefono, un programma di posta o una rubrica "
                "CardDAV. Ogni campo senza una propriet\u00e0 vCard va in una propriet\u00e0 "
                "X-RUBRICORA-..., cos\u00ec il file si importa di nuovo nelle stesse schede; il "
                "numero e la scadenza della carta di credito non sono mai scritti."),
            {{{Format},
              QStringLiteral("FORMATO"),
              QStringLiteral("xls, xlsx, csv oppure vcf."),
              {QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("csv"),
               QStringLiteral("vcf")}},
             {{QStringLiteral("o"), Output},
              QStringLiteral("FILE"),
              QStringLiteral("Il file da scrivere (sostituito solo a esportazione riuscita); "
                             "senza questa opzione, o con -, l'uscita standard."),
              {},
              true}}};
        return doc;
    }

    int run(Context& context) const override {
        if (!context.arguments().isEmpty())
            return context.usage(
                QStringLiteral("Argomento inatteso: %1.").arg(context.arguments().first()));
        if (!context.isSet(Format))
            return context.usage(QStringLiteral("Indicare il formato con --format."));
        const QString format = context.value(Format);
        if (format != u"xls" && format != u"xlsx" && format != u"csv" && format != u"vcf")
            return context.usage(QStringLiteral("Formato sconosciuto: %1.").arg(format));
        const QString file = context.value(Output);
        if (context.isSet(Output) && file.isEmpty())
            return context.usage(QStringLiteral("Il nome del file \u00e8 vuoto."));
        // An export written over the archive would be the end of it.
        const QFileInfo target(file), archive(context.archivePath());
        if (target.exists() && archive.exists() &&
            target.canonicalFilePath() == archive.canonicalFilePath()) {
            context.say(QStringLiteral("Il file %1 \u00e8 l'archivio: l'esportazione non lo "
                                       "sostituisce.")
                            .arg(file));
            return Failure;
        }

        TArchivio archivio;
        if (!context.openForReading(archivio))
            return Failure;
        if (format == u"xls")
            return xls(context, archivio, file);
        if (format == u"xlsx")
            return xlsx(context, archivio, file);
        return format == u"csv" ? csv(context, archivio, file) : vcf(context, archivio, file);
    }

private:
    static int xls(Context& context, TArchivio& archivio, const QString& file) {
        // The window's own grid and writer: the same rows, the same bytes.
        ExpClientiModel grid;
        if (!grid.Load(archivio))
            return context.accessFailure(grid.LoadError());
        archivio.Close();
        Destination destination(context, file);
        if (destination.toStandardOutput()) {
            if (!ExcelWriter::Write(context.out(), grid)) {
                context.say(Context::OutputFailureText());
                return Failure;
            }
            return Success;
        }
        int error = 0;
        return ExcelWriter::Export(file, grid, nullptr, &error) ? Success
                                                                : (destination.failed(error), Failure);
    }

    // The workbook of "Esporta foglio di calcolo (.xlsx)...", the same bytes.
    static int xlsx(Context& context, TArchivio& archivio, const QString& file) {
        QString error;
        bool written;
        try {
            if (Destination(context, file).toStandardOutput())
                written = XlsxWriter::Write(archivio, context.out(), &error);
            else
                written = XlsxWriter::Export(archivio, file, ProgramDataFiles()
                                                                 << context.archivePath(),
                                             &error);
        } catch (const EArchivio& e) {
            return context.accessFailure(e.error());
        }
        archivio.Close();
        if (!written) {
            context.say(file.isEmpty() || file == u"-"
                            ? Context::OutputFailureText()
                            : QStringLiteral("Impossibile scrivere il file %1: %2.").arg(file, error));
            return Failure;
        }
        return Success;
    }

    // Every card that is not erased, in archive order, as `append` writes it
    // after `head`.
    static int eachCard(Context& context, TArchivio& archivio, const QString& file,
                        QByteArrayView head,
                        const std::function<void(QByteArray&, const TScheda&, int)>& append) {
        Destination destination(context, file);
        if (!destination.open())
            return Failure;
        QByteArray out;
        out.reserve(Chunk + 8192);
        out.append(head);
        try {
            TScheda scheda;
            // The cards counted at the start, as the spreadsheet export reads
            // them.
            const int count = archivio.Count();
            for (int n = 0; n < count; ++n) {
                archivio.Read(scheda);
                if (IsErased(scheda))
                    continue;
                append(out, scheda, n + 1);
                if (out.size() >= Chunk) {
                    if (!destination.put(out))
                        return Failure;
                    out.resize(0);
                }
            }
        } catch (const EArchivio& e) {
            return context.accessFailure(e.error());
        }
        archivio.Close();
        return destination.put(out) && destination.commit() ? Success : Failure;
    }

    static int csv(Context& context, TArchivio& archivio, const QString& file) {
        QByteArray head;
        CsvWriter::AppendHeader(head, false);
        return eachCardOnThreads(
            context, archivio, file, head,
            [](QByteArray& out, const TScheda& s, int) { CsvWriter::AppendRow(out, s); });
    }

    // Every card but the erased ones through `append`, in archive order, on
    // several threads at once: runs of cards are read straight from the file
    // and turned into text side by side while this thread writes the runs
    // done, in their order, so that the conversion keeps up with the disk.
    // `append` must be safe to call from several threads.
    static int eachCardOnThreads(Context& context, TArchivio& archivio, const QString& file,
                                 QByteArrayView head,
                                 void (*append)(QByteArray&, const TScheda&, int)) {
        Destination destination(context, file);
        if (!destination.open())
            return Failure;
        if (!destination.put(head))
            return Failure;
        std::optional<TArchivio::ReadPass> pass;
        try {
            // One lock for the whole export: no card changes under it, and
            // the threads read side by side without locks of their own.
            pass.emplace(archivio);
        } catch (const EArchivio& e) {
            return context.accessFailure(e.error());
        }
        // The cards counted at the start, as the spreadsheet export reads them.
        const int count = archivio.Count();
        const int runs = (count + RunCards - 1) / RunCards;
        // Runs are read and turned into text on several threads, a few
        // runs ahead of the one being written at the most: a few megabytes
        // of text, whatever the archive's size. Run r is made into place
        // r % places once the run that held the place before is written.
        const int threads = int(Parallel::Threads());
        std::vector<QByteArray> texts(std::size_t(Parallel::Places(runs, threads)));
        std::vector<std::vector<TScheda>> cards(std::size_t(threads) + 1); // a maker's own
        std::atomic<bool> unreadable{false};
        const bool written = Parallel::InOrder(
            runs, threads,
            [&](int place, long long run, int maker) {
                std::vector<TScheda>& read = cards[std::size_t(maker)];
                read.resize(RunCards);
                const int first = int(run) * RunCards;
                const int wanted = std::min(RunCards, count - first);
                const long long got = archivio.ReadRecords(
                    first, wanted, reinterpret_cast<unsigned char*>(read.data()));
                QByteArray& text = texts[std::size_t(place)];
                text.resize(0); // keeps its room
                text.reserve(qsizetype(wanted) * 700);
                for (int i = 0; i < std::max<long long>(got, 0); ++i)
                    if (!IsErased(read[std::size_t(i)]))
                        append(text, read[std::size_t(i)], first + i + 1);
                if (got < wanted)
                    unreadable = true;
            },
            [&](int place, long long) {
                return !unreadable && destination.put(texts[std::size_t(place)]);
            });
        pass.reset();
        archivio.Close();
        if (unreadable)
            return context.accessFailure();
        return written && destination.commit() ? Success : Failure;
    }

    // The cards one after another, each as "Esporta vCard" writes it, with
    // its UID: the file a phone, a mail program or a CardDAV address book
    // takes as an address book.
    static int vcf(Context& context, TArchivio& archivio, const QString& file) {
        const QUuid archive = CardUid::ArchiveIdentity(context.archivePath());
        return eachCard(context, archivio, file, {},
                        [&archive](QByteArray& out, const TScheda& s, int n) {
                            out.append(CardVCard::Write(s, CardUid::Of(archive, n)));
                        });
    }
};

} // namespace

const Command& ExportCommand() {
    static const Export command;
    return command;
}

} // namespace Cli
