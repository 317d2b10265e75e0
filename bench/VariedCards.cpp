/*
 * Generates pseudo-random customer cards and writes them to a file as back-to-back records with no
 * header. WriteVariedArchive creates one CardMaker and calls next() once per card, writing each
 * card's raw bytes before making the following one. Every choice, from whether a field is present
 * to the words in it, is drawn from the maker's single generator. The order of the draws is
 * therefore part of the output: adding, removing or moving one changes the fields and cards that
 * follow.
 */
#include "VariedCards.h"

#include "archive/Scheda.h"

#include <QFile>
#include <QRandomGenerator>

namespace Bench {
namespace {

const char* const Surnames[] = {
    "Rossi",   "Russo",   "Ferrari",  "Esposito", "Bianchi",  "Romano",  "Colombo",
    "Ricci",   "Marino",  "Greco",    "Bruno",    "Gallo",    "Conti",   "De Luca",
    "Mancini", "Costa",   "Giordano", "Rizzo",    "Lombardi", "Moretti", "Barbieri",
    "Fontana", "Santoro", "Mariani",  "Rinaldi",  "Caruso",   "Ferrara", "Gall\u00ec"};
const char* const Names[] = {"Mario",  "Giuseppe",    "Anna",    "Lucia",  "Francesco",
                             "Giulia", "Nicol\u00f2", "Chiara",  "Andrea", "Sofia",
                             "Luca",   "Martina",     "Marco",   "Sara",   "Alessandro",
                             "Elena",  "Matteo",      "Federica"};
const char* const Places[] = {"Milano",   "Roma",    "Napoli",     "Torino",     "Palermo",
                              "Genova",   "Bologna", "Firenze",    "Bari",       "Catania",
                              "Venezia",  "Verona",  "Forl\u00ec", "Cant\u00f9", "Germania",
                              "Svizzera", "Pavia"};
// Runs parallel to Places, 17 entries each, and is read with the same index: 12 is Forlì and FC.
// An entry added to or moved in one list needs the same change in the other.
const char* const Provinces[] = {"MI", "RM", "NA", "TO", "PA", "GE", "BO", "FI", "BA",
                                 "CT", "VE", "VR", "FC", "CO", "",   "",   "PV"};
// Some entries hold "&", "<" and ">", so free text drawn from here contains characters that XML
// and HTML output must escape.
const char* const Words[] = {
    "cliente",     "storico",  "preferisce", "essere",     "contattato",   "al",        "mattino",
    "interessato", "nuova",    "collezione", "sconto",     "fedelt\u00e0", "pagamento", "rateale",
    "fattura",     "entro",    "fine",       "mese",       "& soci",       "<urgente>", "ordine",
    "consegna",    "garanzia", "preventivo", "richiamare", "luned\u00ec"};

// Cards whose fields vary in presence and length, as a real archive does.
class CardMaker {
public:
    // The same seed yields the same sequence of cards from next().
    explicit CardMaker(quint32 seed) : random_(seed) {}

    // Fills a fresh card on each call and advances random_, so a card depends on the seed and on
    // how many were made before it.
    TScheda next() {
        TScheda s;
        // Drawn once and kept, because the e-mail address further down is built from the same two
        // values.
        const QString surname = pick(Surnames), name = pick(Names);
        PutField(s, Campo::Cliente, surname + QLatin1Char(' ') + name);
        // Drawn even when the birthplace is then left out; the one index serves both the town and
        // its province.
        const int place = int(random_.bounded(int(std::size(Places))));
        // The upper bounds are exclusive: days run from 1 to 28, so the date exists in every
        // month, months from 1 to 12 and years from 1930 to 2004. Day and month are padded to two
        // digits, as in 05/03/1961.
        if (chance(80))
            PutField(s, Campo::DataNasc,
                     QStringLiteral("%1/%2/%3")
                         .arg(random_.bounded(1, 29), 2, 10, QLatin1Char('0'))
                         .arg(random_.bounded(1, 13), 2, 10, QLatin1Char('0'))
                         .arg(random_.bounded(1930, 2005)));
        if (chance(75)) {
            PutField(s, Campo::ComuneNasc, QString::fromUtf8(Places[place]));
            PutField(s, Campo::ProvNasc, QString::fromUtf8(Provinces[place]));
        }
        PutField(s, Campo::Sesso, chance(50) ? QStringLiteral("M") : QStringLiteral("F"));
        if (chance(60))
            PutField(s, Campo::Recapito,
                     chance(50) ? QStringLiteral("Casa") : QStringLiteral("Ufficio"));
        PutField(s, Campo::IndirizzoRes,
                 QStringLiteral("Via %1 %2").arg(pick(Surnames)).arg(random_.bounded(1, 300)));
        // A second draw, independent of the birthplace. The zone below reuses it, so a card's zone
        // names its town of residence.
        const int res = int(random_.bounded(int(std::size(Places))));
        PutField(s, Campo::ComuneRes, QString::fromUtf8(Places[res]));
        PutField(s, Campo::ProvRes, QString::fromUtf8(Provinces[res]));
        // Gives 10000 to 99998, which is always five digits.
        PutField(s, Campo::CapRes, QString::number(random_.bounded(10000, 99999)));
        if (chance(50))
            PutField(s, Campo::Estremi, words(3, 30));
        phone(s, Campo::TelCasa, 70);
        phone(s, Campo::TelUff, 40);
        phone(s, Campo::TelCel, 85);
        phone(s, Campo::Fax, 10);
        if (chance(70))
            PutField(s, Campo::Email,
                     (name + QLatin1Char('.') + surname).toLower().remove(QLatin1Char(' ')) +
                         QStringLiteral("@esempio.it"));
        // Only the last letter varies, so there are at most 26 different codes and a large archive
        // repeats them often. Work that looks for doubles by this code meets many matches.
        if (chance(70))
            PutField(s, Campo::CodFisc,
                     QStringLiteral("RSSMRA61C12G388%1").arg(QChar(u'A' + random_.bounded(26))));
        if (chance(30))
            PutField(s, Campo::Carta, QStringLiteral("4111111111111111"));
        if (chance(30))
            PutField(s, Campo::ScadeCarta, QStringLiteral("12/2029"));
        // Eight drawn digits and the fixed three make eleven.
        if (chance(35))
            PutField(s, Campo::PartitaIva,
                     QString::number(random_.bounded(10000000, 99999999)) + QStringLiteral("123"));
        if (chance(40))
            PutField(s, Campo::Iban, QStringLiteral("IT60X0542811101000000123456"));
        if (chance(40))
            PutField(s, Campo::Documento,
                     QStringLiteral("Carta d'identit\u00e0 n. AX%1")
                         .arg(random_.bounded(100000, 999999)));
        if (chance(60))
            PutField(s, Campo::Occupazione, words(1, 3));
        if (chance(50))
            PutField(s, Campo::Civile,
                     chance(50) ? QStringLiteral("Coniugato") : QStringLiteral("Celibe / nubile"));
        if (chance(30))
            PutField(s, Campo::Titoli, words(1, 8));
        if (chance(50))
            PutField(s, Campo::Prodotti, words(2, 15));
        if (chance(60))
            PutField(s, Campo::Zona, QString::fromUtf8(Places[res]) + QStringLiteral(" centro"));
        if (chance(40))
            PutField(s, Campo::Questioni, words(3, 40));
        if (chance(60))
            PutField(s, Campo::Note, words(3, 45));
        PutFlag(s, chance(30));
        // One draw decides both fields, so a file path and its description appear together or not
        // at all.
        if (chance(15)) {
            PutField(s, Campo::File01,
                     QStringLiteral("/home/negozio/Documenti/contratto %1.pdf")
                         .arg(random_.bounded(1000)));
            PutField(s, Campo::Desc01, QStringLiteral("Contratto firmato"));
        }
        return s;
    }

private:
    // N is deduced from the array, so a list can grow without a count to update, though its cards
    // then change. The lists hold accented letters, hence fromUtf8.
    template <std::size_t N> QString pick(const char* const (&list)[N]) {
        return QString::fromUtf8(list[random_.bounded(int(N))]);
    }
    // The draw is 0 to 99, so 30 is met by 0 to 29; 0 would never be met and 100 always.
    bool chance(int percent) { return int(random_.bounded(100)) < percent; }
    // Both ends are included, hence the + 1 on an exclusive bound: words(1, 3) joins one, two or
    // three entries with single spaces. Entries may repeat, and one of them contains a space
    // itself.
    QString words(int least, int most) {
        const int n = random_.bounded(least, most + 1);
        QString out;
        for (int i = 0; i < n; ++i) {
            if (i)
                out += QLatin1Char(' ');
            out += pick(Words);
        }
        return out;
    }
    // Draws 345 and 1234567 give "0345 1234567"; the whole number is 10 to 12 characters long.
    // When the chance fails, the two number draws are not made either.
    void phone(TScheda& s, Campo c, int percent) {
        if (chance(percent))
            PutField(s, c,
                     QStringLiteral("0%1 %2")
                         .arg(random_.bounded(10, 999))
                         .arg(random_.bounded(100000, 9999999)));
    }

    // Shared by all the helpers above. Its state carries over from card to card, which is what
    // makes the cards differ.
    QRandomGenerator random_;
};

} // namespace

// A count of zero leaves an empty file. The file is closed when the function returns, so callers
// can read or measure it straight away.
void WriteVariedArchive(const QString& path, int cards) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // Made anew on each call, so the sequence restarts: the cards of a 10000-card archive are the
    // first 10000 of a 100000-card one.
    CardMaker maker(20261220);
    for (int i = 0; i < cards; ++i) {
        const TScheda s = maker.next();
        file.write(reinterpret_cast<const char*>(s.bytes.data()), SchedaSize);
    }
}

} // namespace Bench
