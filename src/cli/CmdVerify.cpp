// verify: the archive's health, for a nightly check.

#include "archive/Archivio.h"
#include "archive/CodePage.h"
#include "checks/Verdetti.h"
#include "cli/Commands.h"

#include <QFileInfo>

namespace Cli {
namespace {

struct CodeCheck {
    Campo campo;
    const char* what;
    Verdetto (*judge)(QStringView);
};

// The codes a card holds that the check windows judge. A card's tax code of
// digits only is a company's, judged as its VAT number.
constexpr CodeCheck CodeChecks[] = {
    {Campo::CodFisc, "codice fiscale", VerdettoCodFiscScheda},
    {Campo::PartitaIva, "partita IVA", VerdettoPartitaIva},
    {Campo::Iban, "IBAN", VerdettoIban},
};

class Verify : public Command {
public:
    const CommandDoc& doc() const override {
        static const CommandDoc doc{
            QStringLiteral("verify"),
            QStringLiteral("verify"),
            QStringLiteral("controlla lo stato dell'archivio"),
            QStringLiteral(
                "Legge tutto l'archivio e ne scrive lo stato: la dimensione e il numero delle "
                "schede, poi un rilievo per riga: byte in coda che non formano una scheda "
                "intera, campi che dichiarano una lunghezza oltre la loro larghezza (un campo "
                "danneggiato, che il programma legge fino alla sua larghezza), e schede con un "
                "codice fiscale, una partita IVA o un IBAN che le finestre di controllo "
                "giudicano ERRATO. Lo stato d'uscita \u00e8 0 senza rilievi, 1 con rilievi, 2 se "
                "l'archivio non si pu\u00f2 leggere."),
            {}};
        return doc;
    }

    int run(Context& context) const override {
        if (!context.arguments().isEmpty())
            return context.usage(
                QStringLiteral("Argomento inatteso: %1.").arg(context.arguments().first()));
        TArchivio archivio;
        if (!context.openForReading(archivio))
            return Failure;

        QByteArray out;
        int findings = 0;
        auto finding = [&](QByteArrayView line) {
            out.append(line).append('\n');
            ++findings;
        };
        try {
            const qint64 size = QFileInfo(context.archivePath()).size();
            const int count = archivio.Count();
            out.append(QStringLiteral("Archivio: %1\nDimensione: %2 byte, %3 schede\n")
                           .arg(context.archivePath())
                           .arg(size)
                           .arg(count)
                           .toUtf8());
            if (const qint64 tail = size - qint64(count) * SchedaSize; tail > 0)
                finding(QStringLiteral("Coda: %1 byte dopo l'ultima scheda intera, che non "
                                       "formano una scheda.")
                            .arg(tail)
                            .toUtf8());
            TScheda scheda;
            for (int n = 1; n <= count; ++n) {
                archivio.Read(scheda);
                checkCard(scheda, n, finding);
            }
        } catch (const EArchivio&) {
            context.write(out);
            return context.accessFailure();
        }
        out.append(findings == 0
                       ? QByteArray("Esito: nessun rilievo.\n")
                       : QStringLiteral("Esito: %1 %2.\n")
                             .arg(findings)
                             .arg(findings == 1 ? QStringLiteral("rilievo")
                                                : QStringLiteral("rilievi"))
                             .toUtf8());
        if (!context.write(out))
            return Failure;
        return findings == 0 ? Success : Findings;
    }

private:
    template <typename Finding>
    static void checkCard(const TScheda& scheda, int n, Finding& finding) {
        for (const CampoDef& def : CampiScheda) {
            const int length = scheda.bytes[std::size_t(def.offset)];
            if (length > def.width)
                finding(QStringLiteral("Scheda n. %1: il campo %2 dichiara %3 byte, oltre i %4 "
                                       "della sua larghezza.")
                            .arg(n)
                            .arg(QLatin1String(def.name))
                            .arg(length)
                            .arg(def.width)
                            .toUtf8());
        }
        for (const CodeCheck& c : CodeChecks) {
            const QByteArrayView stored = TrimmedField(scheda, c.campo);
            if (stored.isEmpty() || c.judge(CodePage::FromWin1252(stored)).esito == Verdetto::Valido)
                continue;
            // Put together as bytes: an archive of many wrong codes has as
            // many lines.
            QByteArray line = "Scheda n. " + QByteArray::number(n) + " (";
            CodePage::AppendUtf8(line, TrimmedField(scheda, Campo::Cliente));
            line.append("): ").append(c.what).append(" ERRATO: ");
            CodePage::AppendUtf8(line, stored);
            line.append('.');
            finding(line);
        }
    }
};

} // namespace

const Command& VerifyCommand() {
    static const Verify command;
    return command;
}

} // namespace Cli
