// show: one card, every field after its caption, or as JSON.

#include "archive/Archivio.h"
#include "cli/Commands.h"
#include "cli/Formats.h"

namespace Cli {
namespace {

// Prints one card, chosen by its number, as captioned text or as a JSON object. run() settles the
// number and the format first, and only then has context.showCard() fill a CardModel, so an
// unknown format is turned away before the card is loaded. The output is built whole in memory and
// written in one call.
const QString Format = QStringLiteral("format");

class Show : public Command {
public:
    const CommandDoc& doc() const override {
        static const CommandDoc doc{
            QStringLiteral("show"),
            QStringLiteral("show N [--format text|json]"),
            QStringLiteral("mostra la scheda n. N"),
            QStringLiteral(
                "Scrive la scheda n. N (il numero che la finestra delle schede mostra in alto): "
                "in testo, un campo per riga dopo l'etichetta che il campo ha nelle finestre, "
                "oppure in JSON, un oggetto con il numero (\"numero\") e ogni campo sotto il suo "
                "nome (\"Cliente\", \"DataNasc\", ... \"Desc03\")."),
            {{{Format},
              QStringLiteral("FORMATO"),
              QStringLiteral("text (predefinito) oppure json."),
              {QStringLiteral("text"), QStringLiteral("json")}}}};
        return doc;
    }

    int run(Context& context) const override {
        const int number = context.cardArgument();
        // Zero stands for an argument that gave no usable number, so it can never name a card.
        if (number == 0)
            return Failure;
        const QString format =
            context.isSet(Format) ? context.value(Format) : QStringLiteral("text");
        if (format != u"text" && format != u"json")
            return context.usage(QStringLiteral("Formato sconosciuto: %1.").arg(format));

        // The card as the card window's model reads it.
        CardModel card([&context] { return context.archivePath(); });
        // The status is passed on as it came, keeping the kind of failure showCard() found.
        if (const int status = context.showCard(card, number); status != Success)
            return status;
        // Refers into the model, so `card` must stay alive until the output is built.
        const TScheda& scheda = card.Scheda();
        QByteArray out;
        if (format == u"json") {
            AppendCardJson(out, scheda, number);
            out.append('\n');
        } else {
            AppendCardText(out, scheda, number);
        }
        return context.write(out) ? Success : Failure;
    }
};

} // namespace

const Command& ShowCommand() {
    static const Show command;
    return command;
}

} // namespace Cli
