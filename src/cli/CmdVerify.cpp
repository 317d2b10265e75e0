// verify: the archive's health, for a nightly check.

#include "archive/Archivio.h"
#include "core/CodePage.h"
#include "archive/Doubles.h"
#include "checks/Verdetti.h"
#include "cli/Commands.h"
#include "cli/Formats.h"

#include <QFileInfo>

#include <algorithm>

namespace Cli {
namespace {

struct CodeCheck {
    Campo campo;
    const char* what;
    Verdetto (*judge)(QStringView);
};

// The codes a card holds that the check windows judge. A card's tax code of
// digits only is a company's, judged as its VAT number. Each is named so that
// the verdict ERRATO agrees with it, as the check windows say it.
constexpr CodeCheck CodeChecks[] = {
    {Campo::CodFisc, "codice fiscale", VerdettoCodFiscScheda},
    {Campo::PartitaIva, "numero di partita IVA", VerdettoPartitaIva},
    {Campo::Iban, "IBAN", VerdettoIban},
};

// The doubles worth a finding: cards sharing an identifier, or a name and a
// birth date. A name alone is not one: two customers may share it.
constexpr std::initializer_list<Doubles::Kind> DoubleKinds = {
    Doubles::Kind::CodFisc, Doubles::Kind::PartitaIva, Doubles::Kind::Email,
    Doubles::Kind::NomeNascita};

// A list of card numbers in the report stops after this many.
constexpr int ListedNumbers = 1000;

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
                "danneggiato, che il programma legge fino alla sua larghezza), schede con un "
                "codice fiscale, una partita IVA o un IBAN che le finestre di controllo "
                "giudicano ERRATO, record senza nome che conservano altri dati, e schede doppie "
                "(lo stesso codice fiscale, la stessa partita IVA, la stessa e-mail, o lo stesso "
                "nome con la stessa data di nascita). Scrive anche quante e quali schede sono "
                "state eliminate (i numeri delle prime 1000), che non sono un rilievo. Lo stato d'uscita \u00e8 0 senza rilievi, 1 "
                "con rilievi, 2 se "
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
            // Every card where its bytes lie; records in a hole of a sparse
            // file are not handed, and count as erased (they are all zeros).
            QList<int> erased; // the first ListedNumbers of them
            long long erasedCount = 0;
            int next = 1; // the first number not handed yet
            auto skipped = [&](int upTo) {
                for (; next < upTo; ++next) {
                    ++erasedCount;
                    if (erased.size() < ListedNumbers)
                        erased << next;
                }
            };
            Doubles::Index doubles(DoubleKinds);
            archivio.Scan([&](const TScheda& scheda, int n) {
                skipped(n);
                next = n + 1;
                if (IsErased(scheda)) {
                    ++erasedCount;
                    if (erased.size() < ListedNumbers)
                        erased << n;
                    // Bytes left in a record without a name: data that no
                    // window shows and an erase would have removed.
                    if (std::any_of(scheda.bytes.begin(), scheda.bytes.end(),
                                    [](unsigned char b) { return b != 0; }))
                        finding("Scheda n. " + QByteArray::number(n) +
                                ": senza nome, ma con altri dati, che nessuna finestra mostra.");
                    return;
                }
                checkCard(scheda, n, finding);
                doubles.Add(scheda, n);
            });
            skipped(std::min(archivio.Position(), count) + 1);
            for (const Doubles::Index::Group& group : doubles.Groups())
                finding(doublesLine(group));
            if (erasedCount > 0) {
                QStringList numbers;
                for (int n : erased)
                    numbers << QString::number(n);
                // Not a finding: an erased card keeps its place on purpose.
                // A long list stops after its first numbers.
                out.append(QStringLiteral("Schede eliminate: %1 (n. %2%3).\n")
                               .arg(erasedCount)
                               .arg(numbers.join(QStringLiteral(", ")))
                               .arg(erasedCount > erased.size()
                                        ? QStringLiteral(" e altre %1").arg(erasedCount - erased.size())
                                        : QString())
                               .toUtf8());
            }
        } catch (const EArchivio& e) {
            context.write(out);
            return context.accessFailure(e.error());
        }
        out.append(findings == 0 ? QByteArray("Esito: nessun rilievo.\n")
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
    // "Schede doppie per codice fiscale RSSMRA80A01H501U: n. 3 (Rossi Mario),
    // n. 17 (Rossi Mario)."
    static QByteArray doublesLine(const Doubles::Index::Group& group) {
        QString line = QStringLiteral("Schede doppie per ");
        switch (group.kind) {
        case Doubles::Kind::CodFisc:
            line += QStringLiteral("codice fiscale ") + group.key;
            break;
        case Doubles::Kind::PartitaIva:
            line += QStringLiteral("partita IVA ") + group.key;
            break;
        case Doubles::Kind::Email:
            line += QStringLiteral("e-mail ") + group.key;
            break;
        default:
            line += QStringLiteral("nome e data di nascita");
            break;
        }
        QStringList cards;
        for (const Doubles::Card& c : group.cards)
            cards << QStringLiteral("n. %1 (%2)").arg(c.number).arg(c.name);
        return Printable(line + QStringLiteral(": ") + cards.join(QStringLiteral(", ")) + u'.')
            .toUtf8();
    }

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
            if (stored.isEmpty() ||
                c.judge(CodePage::FromWin1252(stored)).esito == Verdetto::Valido)
                continue;
            // Put together as bytes: an archive of many wrong codes has as
            // many lines.
            QByteArray line = "Scheda n. " + QByteArray::number(n) + " (";
            CodePage::AppendPrintableUtf8(line, TrimmedField(scheda, Campo::Cliente));
            line.append("): ").append(c.what).append(" ERRATO: ");
            CodePage::AppendPrintableUtf8(line, stored);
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
