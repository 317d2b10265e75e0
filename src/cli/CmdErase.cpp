// erase: a customer's card erased for good, as the card window's erase does.

#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "cli/Commands.h"

namespace Cli {
namespace {

const QString Yes = QStringLiteral("yes");

class Erase : public Command {
public:
    const CommandDoc& doc() const override {
        static const CommandDoc doc{
            QStringLiteral("erase"),
            QStringLiteral("erase N --yes"),
            QStringLiteral("elimina definitivamente la scheda n. N"),
            QStringLiteral(
                "Elimina la scheda n. N come \"Elimina scheda\" della finestra delle schede: "
                "sotto il blocco esclusivo dell'archivio il suo record \u00e8 sovrascritto da un "
                "record vuoto, e nessun byte dei dati del Cliente resta nell'archivio; il posto "
                "resta, cos\u00ec ogni altra scheda conserva il suo numero. Prima della prima "
                "scrittura del giorno si fa la copia di sicurezza del giorno, come per ogni "
                "scrittura del programma: la scheda resta nelle copie di sicurezza finch\u00e9 "
                "queste non escono dalla rotazione.\n\nSenza --yes non elimina nulla: dice quale "
                "Cliente eliminerebbe e termina con stato 1."),
            {{{Yes}, QString(), QStringLiteral("Conferma l'eliminazione.")}}};
        return doc;
    }

    int run(Context& context) const override {
        const int number = context.cardArgument();
        if (number == 0)
            return Failure;

        // The customer whose data would go, as the archive holds the card:
        // the card window's model reads it and erases it.
        CardModel card([&context] { return context.archivePath(); });
        if (const int status = context.showCard(card, number); status != Success)
            return status;
        const QString name = GetField(card.Scheda(), Campo::Cliente);
        if (!context.isSet(Yes)) {
            context.say(QStringLiteral("La scheda n. %1 (%2) non \u00e8 stata eliminata: per "
                                       "eliminarla, con i dati del Cliente, ripetere il comando "
                                       "con --yes.")
                            .arg(number)
                            .arg(name));
            return Findings;
        }

        // Only the card as it was read and named above is erased: when another
        // copy of the program changed, erased or replaced it meanwhile,
        // nothing is written.
        const CardModel::Outcome outcome = card.Erase();
        if (outcome.copyFailure)
            context.say(context.oneLine(SafetyCopies::FailureText(*outcome.copyFailure)));
        if (outcome.result == CardModel::Result::Failed)
            return context.accessFailure(outcome.error);
        if (outcome.result == CardModel::Result::Changed) {
            context.say(CardModel::NotErasedText(number));
            return Findings;
        }
        context.say(QStringLiteral("Scheda n. %1 (%2) eliminata.").arg(number).arg(name));
        return Success;
    }
};

} // namespace

const Command& EraseCommand() {
    static const Erase command;
    return command;
}

} // namespace Cli
