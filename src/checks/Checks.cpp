#include "checks/Checks.h"

#include "core/TextRules.h"

#include <algorithm>
#include <array>

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
int digitValue(QChar c) {
    return c.unicode() - u'0';
}

// Values of the tax code's characters, indexed by character code from "0" (48)
// to "Z" (90); the seven codes between "9" and "A" are worth nothing.
constexpr int CfFirst = '0', CfLast = 'Z';
// clang-format off
constexpr std::array<int, CfLast - CfFirst + 1> CfOdd = {
    1,  0,  5,  7,  9,  13, 15, 17, 19, 21,                         // 0-9
    0,  0,  0,  0,  0,  0,  0,                                      // : ; < = > ? @
    1,  0,  5,  7,  9,  13, 15, 17, 19, 21, 2,  4,  18,             // A-M
    20, 11, 3,  6,  8,  12, 14, 16, 10, 22, 25, 24, 23,             // N-Z
};
constexpr std::array<int, CfLast - CfFirst + 1> CfEven = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,                          // 0-9
    0,  0,  0,  0,  0,  0,  0,                                      // : ; < = > ? @
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,             // A-M
    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,             // N-Z
};
// clang-format on

// The digits of a card number, and whether the last of them is the Luhn
// check digit of the others. The number is read whole: digits in groups with
// blanks or dashes between them, nothing else, at most 19 digits (the longest
// card number of ISO/IEC 7812); anything else leaves no digits.
struct CardDigits {
    QString digits;
    bool passes = false;
};

constexpr qsizetype LongestCard = 19;

bool isCardGap(QChar c) {
    return c == u' ' || c == u'-' || c == u'\t' || c == QChar(0x00A0);
}

CardDigits cardDigits(QStringView text) {
    CardDigits out;
    const QString trimmed = TextRules::Trim(text);
    bool gap = false;
    for (QChar c : trimmed) {
        if (isDigit(c)) {
            out.digits += c;
            gap = false;
        } else if (isCardGap(c) && !out.digits.isEmpty()) {
            gap = true;
        } else {
            return {};
        }
    }
    if (gap || out.digits.size() > LongestCard)
        return {};
    const qsizetype n = out.digits.size();
    if (n == 0)
        return out;
    // Numbered from the right, the last digit being number 1: numbers 2..n
    // add up, the even-numbered ones doubled (less 9 when that reaches 10).
    int sum = 0;
    for (qsizetype number = 2; number <= n; ++number) {
        int d = digitValue(out.digits[n - number]);
        if (number % 2 == 0) {
            d *= 2;
            if (d >= 10)
                d -= 9;
        }
        sum += d;
    }
    const int expected = sum % 10 == 0 ? 0 : 10 - sum % 10;
    out.passes = digitValue(out.digits[n - 1]) == expected;
    return out;
}

// Converts a text of decimal digits only; false for anything else (signs,
// blanks, letters, the empty text).
bool decimalToInt(QStringView text, int& value) {
    if (text.isEmpty())
        return false;
    value = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            return false;
        value = value * 10 + digitValue(c);
    }
    return true;
}

} // namespace

QString LeftStr(QStringView text, qsizetype count) {
    return count <= 0 ? QString() : text.left(count).toString();
}

QString MidStr(QStringView text, qsizetype start, qsizetype count) {
    if (start < 1)
        start = 1;
    if (count <= 0 || start > text.size())
        return QString();
    return text.mid(start - 1, count).toString();
}

// ---- Tax code -------------------------------------------------------------------

std::optional<QChar> CheckLetterCF(QStringView code) {
    if (code.size() < 15)
        return std::nullopt;
    int sum = 0;
    for (int p = 1; p <= 15; ++p) {
        const char16_t c = code[p - 1].unicode();
        if (c < CfFirst || c > CfLast)
            return std::nullopt;
        sum += (p % 2 == 1 ? CfOdd : CfEven)[c - CfFirst];
    }
    return QChar(u'A' + sum % 26);
}

std::optional<bool> CheckCF(QStringView code) {
    if (code.size() != 16)
        return std::nullopt;
    // Blanks, punctuation and letters beyond A-Z have no value: such a code
    // cannot be right.
    const std::optional<QChar> checkLetter = CheckLetterCF(code);
    return checkLetter && code[15] == *checkLetter;
}

namespace {

// A digit of the code, or the letter that stands for it where two holders
// would share a code (L M N P Q R S T U V for 0 to 9); -1 for anything else.
int cfDigit(QChar c) {
    if (isDigit(c))
        return digitValue(c);
    static constexpr char16_t Omocodia[] = u"LMNPQRSTUV";
    for (int d = 0; d < 10; ++d)
        if (c == QChar(Omocodia[d]))
            return d;
    return -1;
}

bool isCapital(QChar c) {
    return c >= u'A' && c <= u'Z';
}

} // namespace

int MonthOfCF(QChar letter) {
    static constexpr char16_t Months[] = u"ABCDEHLMPRST";
    for (int m = 0; m < 12; ++m)
        if (letter == QChar(Months[m]))
            return m + 1;
    return 0;
}

QString LayoutFaultCF(QStringView code) {
    if (code.size() != 16)
        return QStringLiteral("Il codice fiscale deve essere composto da 16 caratteri.");
    const QStringView names = code.first(6);
    if (!std::all_of(names.begin(), names.end(), isCapital))
        return QStringLiteral("Cognome e nome (%1) devono essere indicati da sei lettere.")
            .arg(names);
    const int y1 = cfDigit(code[6]), y2 = cfDigit(code[7]);
    if (y1 < 0 || y2 < 0)
        return QStringLiteral("L'anno indicato (%1) non \u00e8 di due cifre.").arg(code.sliced(6, 2));
    const int month = MonthOfCF(code[8]);
    if (month == 0)
        return QStringLiteral("Il mese indicato (%1) non esiste.").arg(code[8]);
    const int d1 = cfDigit(code[9]), d2 = cfDigit(code[10]);
    if (d1 < 0 || d2 < 0)
        return QStringLiteral("Il giorno indicato (%1) non esiste.").arg(code.sliced(9, 2));
    // Women's days have 40 added. A 29 February exists in every year whose
    // last two digits are a multiple of 4 (2000 was a leap year).
    const int written = d1 * 10 + d2;
    const int day = written > 40 ? written - 40 : written;
    static constexpr int MonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = y1 * 10 + y2;
    const int last = month == 2 && year % 4 != 0 ? 28 : MonthDays[month - 1];
    if (day < 1 || day > last)
        return QStringLiteral("Il giorno indicato (%1%2) non esiste.").arg(d1).arg(d2);
    const QStringView place = code.sliced(11, 4);
    if (!isCapital(place[0]) || cfDigit(place[1]) < 0 || cfDigit(place[2]) < 0 ||
        cfDigit(place[3]) < 0)
        return QStringLiteral("Il codice del luogo di nascita (%1) non \u00e8 valido: "
                              "deve essere una lettera e tre cifre.")
            .arg(place);
    if (!isCapital(code[15]))
        return QStringLiteral("La lettera di controllo (%1) non \u00e8 una lettera.").arg(code[15]);
    return QString();
}

// ---- VAT number -----------------------------------------------------------------

bool CheckPIVA(QStringView number) {
    if (number.size() != 11)
        return false;
    for (QChar c : number)
        if (!isDigit(c))
            return false;
    int sum = 0;
    for (int p = 1; p <= 10; ++p) {
        const int d = digitValue(number[p - 1]);
        if (p % 2 == 1) {
            sum += d;
        } else {
            const int twice = 2 * d;
            sum += twice / 10 + twice % 10;
        }
    }
    const int check = sum % 10 == 0 ? 0 : 10 - sum % 10;
    return digitValue(number[10]) == check;
}

const UfficioIvaDef UfficiIva[UfficiIvaCount] = {
    {"001", "Torino"},
    {"002", "Vercelli"},
    {"003", "Novara"},
    {"004", "Cuneo"},
    {"005", "Asti"},
    {"006", "Alessandria"},
    {"007", "Aosta"},
    {"008", "Imperia"},
    {"009", "Savona"},
    {"010", "Genova 1"},
    {"011", "La Spezia"},
    {"012", "Varese"},
    {"013", "Como"},
    {"014", "Sondrio"},
    {"015", "Milano 1"},
    {"016", "Bergamo"},
    {"017", "Brescia 1"},
    {"018", "Pavia"},
    {"019", "Cremona"},
    {"020", "Mantova"},
    {"021", "Bolzano"},
    {"022", "Trento"},
    {"023", "Verona"},
    {"024", "Vicenza"},
    {"025", "Belluno"},
    {"026", "Treviso"},
    {"027", "Venezia"},
    {"028", "Padova"},
    {"029", "Rovigo"},
    {"030", "Udine"},
    {"031", "Gorizia"},
    {"032", "Trieste"},
    {"033", "Piacenza"},
    {"034", "Parma"},
    {"035", "Reggio Emilia"},
    {"036", "Modena"},
    {"037", "Bologna 1"},
    {"038", "Ferrara"},
    {"039", "Ravenna"},
    {"040", "Forl\u00ec"},
    {"041", "Pesaro"},
    {"042", "Ancona"},
    {"043", "Macerata"},
    {"044", "Ascoli Piceno"},
    {"045", "Massa Carrara"},
    {"046", "Lucca"},
    {"047", "Pistoia"},
    {"048", "Firenze 1"},
    {"049", "Livorno"},
    {"050", "Pisa"},
    {"051", "Arezzo"},
    {"052", "Siena"},
    {"053", "Grosseto"},
    {"054", "Perugia"},
    {"055", "Terni"},
    {"056", "Viterbo"},
    {"057", "Rieti"},
    {"058", "Roma 1"},
    {"059", "Latina"},
    {"060", "Frosinone"},
    {"061", "Caserta"},
    {"062", "Benevento"},
    {"063", "Napoli 1"},
    {"064", "Avellino"},
    {"065", "Salerno"},
    {"066", "Aquila"},
    {"067", "Teramo"},
    {"068", "Pescara"},
    {"069", "Chieti"},
    {"070", "Campobasso"},
    {"071", "Foggia"},
    {"072", "Bari"},
    {"073", "Taranto"},
    {"074", "Brindisi"},
    {"075", "Lecce"},
    {"076", "Potenza"},
    {"077", "Matera"},
    {"078", "Cosenza"},
    {"079", "Catanzaro"},
    {"080", "Reggio Calabria"},
    {"081", "Trapani"},
    {"082", "Palermo"},
    {"083", "Messina"},
    {"084", "Agrigento"},
    {"085", "Caltanissetta"},
    {"086", "Enna"},
    {"087", "Catania"},
    {"088", "Ragusa"},
    {"089", "Siracusa"},
    {"090", "Sassari"},
    {"091", "Nuoro"},
    {"092", "Cagliari"},
    {"093", "Pordenone"},
    {"094", "Isernia"},
    {"095", "Oristano"},
    {"096", "Monza (Milano 2)"},
    {"097", "Prato (Firenze 2)"},
    {"098", "Brescia 2"},
    {"099", "Chiavari (Genova 2)"},
    {"100", "Roma 2"},
    {"101", "Bologna 2"},
    {"102", "Napoli 2"},
    {"120", "Bologna 2"},
    {"121", "Napoli 2"},
};

QString UfficioIva(QStringView code) {
    for (const UfficioIvaDef& u : UfficiIva)
        if (code == QLatin1String(u.code))
            return QString::fromUtf8(u.name);
    return QString();
}

// ---- Payment card ---------------------------------------------------------------

int CheckCard(QStringView text) {
    const CardDigits card = cardDigits(text);
    if (!card.passes)
        return 0;
    return digitValue(card.digits[0]) - 2;
}

CardVerdict JudgeCard(QStringView text) {
    auto valid = [](const char* brand) {
        return CardVerdict{CardVerdict::Valid, QString::fromLatin1(brand)};
    };
    switch (CheckCard(text)) {
    case 0: {
        // A first digit 2 gives 0 like a failed check; among those, the
        // MasterCard series 2221-2720 is a valid card.
        const CardDigits card = cardDigits(text);
        int first4 = 0;
        if (card.passes && card.digits.size() >= 4 &&
            decimalToInt(LeftStr(card.digits, 4), first4) && first4 >= 2221 && first4 <= 2720)
            return valid("MasterCard");
        return {};
    }
    case 1: {
        // First digit 3: the brand is told by the first two digits.
        struct Prefix {
            const char* prefix;
            const char* brand;
        };
        static const Prefix prefixes[] = {
            {"30", "Diner's Club / Carte Blanche"},
            {"36", "Diner's Club / Carte Blanche"},
            {"38", "Diner's Club / Carte Blanche"},
            {"34", "American Express"},
            {"37", "American Express"},
            {"31", "JCB"},
            {"33", "JCB"},
            {"35", "JCB"},
        };
        const QString first2 = LeftStr(cardDigits(text).digits, 2);
        for (const Prefix& p : prefixes)
            if (first2 == QLatin1String(p.prefix))
                return valid(p.brand);
        return {CardVerdict::Unnamed, QString()};
    }
    case 2:
        return valid("Visa");
    case 3:
        return valid("MasterCard");
    case 4:
        return valid("Discover");
    default:
        return {};
    }
}

// ---- IBAN -----------------------------------------------------------------------

QString ChangeAlpha(QStringView text) {
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        if (c >= u'A' && c <= u'Z')
            out += QString::number(c.unicode() - u'A' + 10);
        else
            out += c;
    }
    return out;
}

int CalculateDigits(QStringView text) {
    QString s = TextRules::UpperAZ(text);
    // "IBAN" written before the code is no part of it; inside the account
    // part, the same letters are.
    if (s.startsWith(QLatin1String("IBAN")))
        s.remove(0, 4);
    // Country code and check digits go behind the account part.
    s = s.mid(4) + s.left(4);
    s = ChangeAlpha(s);

    qsizetype position = 0;
    qsizetype pieceSize = 9;
    int result = 0;
    QString carry;
    while (position < s.size()) {
        carry += QStringView(s).mid(position, pieceSize);
        int value = 0;
        if (!decimalToInt(carry, value))
            return 0;
        result = value % 97;
        position += pieceSize;
        carry = QString::number(result);
        pieceSize = 9 - carry.size();
    }
    return result;
}

bool CheckIBAN(QStringView iban) {
    QString compact = iban.toString();
    compact.remove(QLatin1Char(' '));
    return CalculateDigits(compact) == 1;
}
