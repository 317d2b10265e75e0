// check: the verdicts of the four check windows on values given on the
// command line or one per line on standard input.

#include "checks/TaxCode.h"
#include "checks/Verdetti.h"
#include "cli/Commands.h"
#include "core/TextRules.h"

#include <QDate>

#include <optional>

namespace Cli {
namespace {

// What the tax-code window adds to a valid code of a person: its holder's
// birth data as the code tells them.
QString birthData(const QString& value) {
    if (CodFiscDiSocieta(value))
        return QString();
    const std::optional<BirthData> data = DecodeCF(NormaleCodFisc(value), QDate::currentDate());
    return data ? BirthLine(*data) : QString();
}

struct Kind {
    const char* name;
    Verdetto (*judge)(QStringView);
    QString (*more)(const QString& value) = nullptr; // said after a valid verdict
};

// A tax code of digits only is a company's, checked as its VAT number, as the
// card window has it checked.
const Kind Kinds[] = {
    {"cf", VerdettoCodFiscScheda, birthData},
    {"piva", VerdettoPartitaIva},
    {"carta", VerdettoCarta},
    {"iban", VerdettoIban},
};

QStringList kindNames() {
    QStringList names;
    for (const Kind& k : Kinds)
        names << QLatin1String(k.name);
    return names;
}

class Check : public Command {
public:
    const CommandDoc& doc() const override {
        static const CommandDoc doc{
            QStringLiteral("check"),
            QStringLiteral("check cf|piva|carta|iban [VALORE...]"),
            QStringLiteral("controlla codici fiscali, partite IVA, carte e IBAN"),
            QStringLiteral(
                "Controlla ogni VALORE come le finestre di controllo del programma: cf un codice "
                "fiscale (uno di sole cifre \u00e8 di una societ\u00e0 e vale come partita IVA, "
                "come "
                "nella finestra delle schede), piva una partita IVA, carta un numero di carta di "
                "credito, iban un IBAN. Senza valori, li legge dall'entrata standard, uno per "
                "riga (le righe vuote non contano). Ogni valore \u00e8 letto come nelle finestre e "
                "nell'importazione: gli spazi non contano, nemmeno fra i gruppi di un IBAN o di "
                "un codice fiscale, le lettere minuscole valgono come maiuscole, \"IT\" davanti "
                "a una partita IVA e la parola \"IBAN\" davanti a un IBAN si tralasciano.\n\nPer ogni valore scrive una riga: il valore, un tabulatore e VALIDO "
                "oppure ERRATO; dopo VALIDO, un altro tabulatore e l'Ufficio IVA che ha "
                "rilasciato la partita IVA o il tipo della carta, dove la finestra lo nomina, "
                "o la data e il luogo di nascita e il sesso che il codice fiscale riporta, o "
                "un'osservazione (un IBAN pi\u00f9 lungo dei 27 caratteri che una scheda "
                "contiene); dopo ERRATO, per un valore della lunghezza sbagliata, l'avviso della "
                "finestra, altrimenti che cosa \u00e8 sbagliato, dove il controllo lo sa dire. "
                "Lo stato d'uscita \u00e8 0 soltanto se ogni valore \u00e8 VALIDO."),
            {},
            kindNames()};
        return doc;
    }

    int run(Context& context) const override {
        QStringList args = context.arguments();
        if (args.isEmpty())
            return context.usage(QStringLiteral("Indicare che cosa controllare: %1.")
                                     .arg(kindNames().join(QStringLiteral(", "))));
        const Kind* kind = nullptr;
        for (const Kind& k : Kinds)
            if (args.first() == QLatin1String(k.name))
                kind = &k;
        if (!kind)
            return context.usage(QStringLiteral("Controllo sconosciuto: %1.").arg(args.first()));
        args.removeFirst();

        bool allValid = true;
        int checked = 0;
        auto judge = [&](QStringView typed) {
            const QString value = TextRules::Trim(typed);
            const Verdetto verdetto = kind->judge(value);
            const bool valid = verdetto.esito == Verdetto::Valido;
            allValid = allValid && valid;
            ++checked;
            QString line =
                value + (valid ? QStringLiteral("\tVALIDO") : QStringLiteral("\tERRATO"));
            QString said = valid ? verdetto.nome : verdetto.rifiuto;
            if (said.isEmpty())
                said = verdetto.motivo;
            if (valid && kind->more) {
                // A company's code keeps the VAT office its check names.
                if (const QString more = kind->more(value); !more.isEmpty())
                    said = more;
            }
            if (!said.isEmpty())
                line += u'\t' + said;
            // Each verdict as soon as it is known, for whoever types the
            // values one by one.
            return context.write((line + u'\n').toUtf8());
        };

        if (!args.isEmpty()) {
            for (const QString& a : args)
                if (!judge(a))
                    return Failure;
        } else {
            // One value a line (the line's end included, so only the end of
            // the input reads empty); a line of blanks only is no value. A
            // line longer than any value is judged on its start and the rest
            // of it passed over, so that no input, however long its lines,
            // is held in memory whole.
            constexpr qint64 LongestLine = 4096;
            for (QByteArray line; !(line = context.in().readLine(LongestLine)).isEmpty();) {
                for (QByteArray rest = line; !rest.endsWith('\n') && !rest.isEmpty();)
                    rest = context.in().readLine(LongestLine);
                const QString text = QString::fromUtf8(line);
                if (!TextRules::Trim(text).isEmpty() && !judge(text))
                    return Failure;
            }
        }
        if (checked == 0) {
            context.say(QStringLiteral("Nessun valore da controllare."));
            return Failure;
        }
        return allValid ? Success : Findings;
    }
};

} // namespace

const Command& CheckCommand() {
    static const Check command;
    return command;
}

} // namespace Cli
