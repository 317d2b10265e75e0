// copies: the archive's safety copies listed, made on request, and restored.

#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "cli/Commands.h"
#include "core/Failure.h"
#include "core/Plural.h"

#include <QDir>

namespace Cli {
namespace {

// Lists, makes and restores the safety copies of the archive at the context's path. The first
// argument picks the action, and each action ends in an exit status. Listing and restoring both
// start from SafetyCopies::List and name the copies through the same helper, so a name printed by
// one is a name the other accepts. Making a copy opens the archive for reading first and hands it
// over open. The command object keeps no state between runs.
const QString Yes = QStringLiteral("yes");

// The name a copy goes by on the command line: its day, and its time for a
// copy kept at a restore or made when the day had one already.
QString copyName(const SafetyCopies::Copy& copy) {
    // A copy of 5 March 2024 is named 2024-03-05; with its time, 14:07:09, it becomes
    // 2024-03-05-140709. Restore compares whole names, so changing this format changes what users
    // must type.
    QString name = copy.date.toString(Qt::ISODate);
    if (copy.BeforeRestore())
        name += u'-' + copy.time.toString(QStringLiteral("HHmmss"));
    return name;
}

class Copies : public Command {
public:
    const CommandDoc& doc() const override {
        static const CommandDoc doc{
            QStringLiteral("copies"),
            QStringLiteral("copies list|make|restore DATA [--yes]"),
            QStringLiteral("le copie di sicurezza dell'archivio"),
            QStringLiteral(
                "Le copie di sicurezza che il programma fa nella cartella Copie accanto "
                "all'archivio (una al giorno, prima della prima scrittura del giorno; restano "
                "quelle degli ultimi 14 giorni in cui ne \u00e8 stata fatta una e la prima di "
                "ognuno degli ultimi 12 mesi).\n\nlist: una riga per copia, dalla pi\u00f9 "
                "recente: il nome della copia (la data, AAAA-MM-GG, e per "
                "una copia fatta a un ripristino o su richiesta anche l'ora, HHMMSS), le "
                "schede, i byte e il percorso, separati da tabulatori.\n\nmake: fa subito una "
                "copia, letta sotto il blocco dell'archivio: la copia del giorno se non c'\u00e8 "
                "ancora, altrimenti una con anche l'ora, cos\u00ec la copia del giorno resta "
                "com'era; poi la rotazione. Scrive il percorso della copia.\n\nrestore DATA "
                "--yes: sostituisce l'archivio con la copia DATA (un nome come li scrive list), "
                "dopo averne fatto una copia com'era. Senza --yes non sostituisce nulla e "
                "termina con stato 1; \u00e8 rifiutato, con stato 1, mentre un'altra copia del "
                "programma scrive nell'archivio."),
            {{{Yes}, QString(), QStringLiteral("Conferma il ripristino.")}},
            {QStringLiteral("list"), QStringLiteral("make"), QStringLiteral("restore")}};
        return doc;
    }

    int run(Context& context) const override {
        const QStringList args = context.arguments();
        // Yields an empty string when there are no arguments, so a bare command falls through to
        // the last usage message.
        const QString action = args.value(0);
        if (action == u"list" && args.size() == 1)
            return list(context);
        if (action == u"make" && args.size() == 1)
            return make(context);
        if (action == u"restore" && args.size() == 2)
            return restore(context, args.at(1));
        // Reached only when the name is absent or more than one was given, because the exact form
        // has returned above.
        if (action == u"restore")
            return context.usage(QStringLiteral("Indicare la copia da ripristinare."));
        return context.usage(QStringLiteral("Indicare list, make oppure restore DATA."));
    }

private:
    static int list(Context& context) {
        const QList<SafetyCopies::Copy> copies = SafetyCopies::List(context.archivePath());
        // Having no copies is not an error: the user is told so and the status is still Success.
        if (copies.isEmpty()) {
            context.say(
                QStringLiteral("Nessuna copia di sicurezza in %1.")
                    .arg(QDir::toNativeSeparators(SafetyCopies::FolderOf(context.archivePath()))));
            return Success;
        }
        QByteArray out;
        // The path is filled in last because chained arg calls rescan the text: a %1 inside a path
        // put in earlier would be replaced by the next value.
        for (const SafetyCopies::Copy& c : copies)
            out.append(QStringLiteral("%1\t%2\t%3\t%4\n")
                           .arg(copyName(c))
                           .arg(c.Cards())
                           .arg(c.size)
                           .arg(c.path)
                           .toUtf8());
        return context.write(out) ? Success : Failure;
    }

    static int make(Context& context) {
        TArchivio archivio;
        if (!context.openForReading(archivio))
            return Failure;
        QString path;
        try {
            path = SafetyCopies::Make(archivio, context.archivePath());
        } catch (const EArchivio& e) {
            // The leading :: reaches the global Failure namespace; inside Cli the plain name is
            // the exit status.
            context.say(
                QStringLiteral("La copia di sicurezza non \u00e8 stata fatta nella "
                               "cartella %1 (%2).")
                    .arg(QDir::toNativeSeparators(SafetyCopies::FolderOf(context.archivePath())),
                         ::Failure::Cause(e.error(), QStringLiteral("della copia"))));
            return Failure;
        }
        // A failed write gives Failure although the copy has already been made.
        return context.write((path + u'\n').toUtf8()) ? Success : Failure;
    }

    static int restore(Context& context, const QString& name) {
        const QList<SafetyCopies::Copy> copies = SafetyCopies::List(context.archivePath());
        // Points into the list above, which must stay alive and unchanged until the end of the
        // function.
        const SafetyCopies::Copy* chosen = nullptr;
        for (const SafetyCopies::Copy& c : copies)
            if (copyName(c) == name)
                chosen = &c;
        if (!chosen) {
            // The name is still whatever the user typed, so both values go into one arg call,
            // which does not rescan a % in it.
            context.say(QStringLiteral("Nessuna copia di sicurezza si chiama %1 (l'elenco: %2 "
                                       "copies list).")
                            .arg(name, Context::program()));
            return Findings;
        }
        // Checked after the name is found, so that the message can give the copy's card count, and
        // before anything is replaced.
        if (!context.isSet(Yes)) {
            context.say(QStringLiteral("L'archivio non \u00e8 stato sostituito: per sostituirlo "
                                       "con la copia %1 (%2) ripetere il comando con "
                                       "--yes.")
                            .arg(name)
                            .arg(Italian::Count(chosen->Cards(), "scheda", "schede")));
            return Findings;
        }
        // Set only inside the try; the catch returns, so it is never read unset.
        SafetyCopies::RestoreOutcome outcome;
        try {
            outcome = SafetyCopies::Restore(context.archivePath(), chosen->path);
        } catch (const EArchivio& e) {
            return context.accessFailure(e.error());
        }
        if (outcome == SafetyCopies::RestoreOutcome::NotWhole) {
            context.say(SafetyCopies::NotWholeText(chosen->size));
            return Findings;
        }
        // Whatever is neither NotWhole nor Busy counts as restored below, so a new outcome needs
        // its own branch here.
        if (outcome == SafetyCopies::RestoreOutcome::Busy) {
            context.say(QStringLiteral("Ripristino rifiutato: un'altra copia del programma sta "
                                       "usando l'archivio. Riprovare pi\u00f9 tardi."));
            return Findings;
        }
        context.say(QStringLiteral("Archivio ripristinato dalla copia %1; l'archivio com'era "
                                   "\u00e8 conservato fra le copie.")
                        .arg(name));
        return Success;
    }
};

} // namespace

const Command& CopiesCommand() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const Copies command;
    return command;
}

} // namespace Cli
