/*
 * Turns a sixteen-character code into birth data, compares that data with what a card says, and
 * computes a code from a holder's data. Decoding and computing are inverse paths over the same
 * layout and share the month table, while only decoding accepts substitute letters for digits.
 * Dates typed on a card go through ParseCardDate, which keeps the year as written, and then
 * ResolveCardDate, which picks the century by the same rule as DecodeCF. No function keeps state
 * between calls apart from constant tables.
 */
#include "checks/TaxCode.h"

#include "checks/Checks.h"
#include "core/TextRules.h"

#include <array>

namespace {

// The index is the month less one: A is January, H (index 5) June, T (index 11) December. DecodeCF
// searches this string and ComputeCF indexes it, so the order must not change.
constexpr QStringView MonthLetters = u"ABCDEHLMPRST";
// The letters that stand for 0..9 where digits were replaced.
constexpr QStringView Substitutes = u"LMNPQRSTUV";
// The positions (from 0) that hold digits: year, day, place number.
constexpr std::array<int, 7> DigitPositions = {6, 7, 9, 10, 12, 13, 14};

bool isAZ(QChar c) {
    return c >= u'A' && c <= u'Z';
}

// A digit of the code, written as such or by its substitute letter; -1 else.
int digitAt(QStringView code, int position) {
    const QChar c = code[position];
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    // The index is the digit, so M gives 1 and V gives 9; indexOf's own -1 for a letter not listed
    // serves as the failure value.
    return int(Substitutes.indexOf(c));
}

QString dateText(QDate date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// The latest date on or before `today` with this day, month and year within
// its century; invalid when neither of the two candidates is a real date.
QDate withinHundredYears(int yy, int month, int day, QDate today) {
    // Steps back from this year to the nearest year ending in yy. With today in 2024, 80 gives (24
    // - 80 + 100) % 100 = 44, hence 1980, and 24 gives 0, hence 2024. Adding 100 keeps the left
    // side of % from being negative.
    const int y = today.year() - ((today.year() % 100 - yy + 100) % 100);
    const QDate recent(y, month, day);
    // A day still to come this year falls through to the century before: 31/12/24 seen in June
    // 2024 becomes 1924.
    if (recent.isValid() && recent <= today)
        return recent;
    return QDate(y - 100, month, day);
}

// A name's letters, folded to A-Z: accents dropped, everything else that is
// not a letter A-Z (apostrophes, blanks, hyphens) left out.
QString letters(QStringView text) {
    // Form D splits an accented letter into its base letter and a combining mark; the mark then
    // fails isAZ, so "Nicolò" yields NICOLO.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : decomposed) {
        const QChar u = c.toUpper();
        if (isAZ(u))
            out += u;
    }
    return out;
}

bool isVowel(QChar c) {
    return c == u'A' || c == u'E' || c == u'I' || c == u'O' || c == u'U';
}

struct Split {
    QString consonants;
    QString vowels;
};
Split split(QStringView text) {
    Split s;
    for (QChar c : letters(text))
        (isVowel(c) ? s.vowels : s.consonants) += c;
    return s;
}

// Consonants come first, then vowels, then X as padding: ROSSI gives RSS, ROMA gives RMO and FO
// gives FOX. Text without letters would give XXX, which is why ComputeCF rejects it beforehand.
QString firstThree(const Split& s) {
    return (s.consonants + s.vowels + QStringLiteral("XXX")).left(3);
}

// ---- Dates as the card holds them ----

constexpr const char16_t* MonthNames[12] = {u"GENNAIO",   u"FEBBRAIO", u"MARZO",    u"APRILE",
                                            u"MAGGIO",    u"GIUGNO",   u"LUGLIO",   u"AGOSTO",
                                            u"SETTEMBRE", u"OTTOBRE",  u"NOVEMBRE", u"DICEMBRE"};

int monthByName(QStringView word) {
    const QString w = word.toString().toUpper();
    for (int m = 0; m < 12; ++m) {
        const QStringView name(MonthNames[m]);
        // Three letters are enough because no two months share their first three; any other
        // shortening, such as "genn", is refused.
        if (w == name || (w.size() == 3 && name.startsWith(w)))
            return m + 1;
    }
    return 0;
}

bool allDigits(QStringView s) {
    return !s.isEmpty() && IsStrANumber(s);
}

std::optional<CardDate> cardDate(int day, int month, QStringView year) {
    // Only two or four digits make a year, so a three-digit slip is refused rather than read as a
    // year of antiquity.
    if (!allDigits(year) || (year.size() != 2 && year.size() != 4))
        return std::nullopt;
    CardDate d{day, month, year.toInt(), year.size() == 2};
    // A two-digit year says nothing of leap years: 29/02 passes.
    if (!QDate(d.twoDigits ? 2000 : d.year, month, day).isValid())
        return std::nullopt;
    return d;
}

} // namespace

// ---- Reading a code ----------------------------------------------------------

std::optional<BirthData> DecodeCF(QStringView code, QDate today) {
    // The length test must come first, since the checks below index up to position 15.
    if (code.size() != 16)
        return std::nullopt;
    // These nine positions and the seven of DigitPositions cover the whole code, so each character
    // is checked one way or the other.
    for (int p : {0, 1, 2, 3, 4, 5, 8, 11, 15})
        if (!isAZ(code[p]))
            return std::nullopt;
    std::array<int, 7> digits{};
    for (size_t i = 0; i < DigitPositions.size(); ++i) {
        digits[i] = digitAt(code, DigitPositions[i]);
        if (digits[i] < 0)
            return std::nullopt;
    }
    const int yy = digits[0] * 10 + digits[1];
    // A letter that is no month gives indexOf -1 and so month 0, refused below.
    const int month = int(MonthLetters.indexOf(code[8])) + 1;
    int day = digits[2] * 10 + digits[3];
    if (month == 0)
        return std::nullopt;
    BirthData data;
    data.sex = day > 40 ? u'F' : u'M';
    // A woman born on the 5th has 45 in her code. The sex has to be taken before the 40 is
    // removed; values from 32 to 40, or above 71, then fail the range check.
    if (day > 40)
        day -= 40;
    if (day < 1 || day > 31)
        return std::nullopt;
    data.born = withinHundredYears(yy, month, day, today);
    if (!data.born.isValid())
        return std::nullopt;
    // Rebuilt from the digits read, so a place written H50M becomes H501 and can be looked up. The
    // padding restores leading zeros lost in the number: 1 becomes "001".
    data.placeCode = code[11] + QString::number(digits[4] * 100 + digits[5] * 10 + digits[6])
                                    .rightJustified(3, QLatin1Char('0'));
    data.place = Places::ByCode(data.placeCode);
    return data;
}

QString BirthLine(const BirthData& data) {
    QString line = (data.sex == u'F' ? QStringLiteral("Nata il ") : QStringLiteral("Nato il ")) +
                   dateText(data.born);
    if (data.place.isNull())
        line += QStringLiteral(", luogo di nascita sconosciuto (codice ") + data.placeCode +
                QLatin1Char(')');
    else if (data.place.foreign())
        line += QStringLiteral(" in ") + data.place.name + QStringLiteral(" (stato estero)");
    else
        line += QStringLiteral(" a ") + data.place.name + QStringLiteral(" (") +
                data.place.province + QLatin1Char(')');
    return line + QStringLiteral(", sesso ") + data.sex;
}

// ---- The card's birth data -----------------------------------------------------

std::optional<CardDate> ParseCardDate(QStringView text) {
    const QString t = text.trimmed().toString();
    // Without separators the length decides: 01011980 and 010180 are cut after the second and
    // fourth digits, and the remainder is the year.
    if (allDigits(t)) {
        if (t.size() != 8 && t.size() != 6)
            return std::nullopt;
        return cardDate(t.first(2).toInt(), t.sliced(2, 2).toInt(), QStringView(t).sliced(4));
    }
    // Numbers and words, whatever separates them.
    QStringList parts;
    QString part;
    for (QChar c : t) {
        if (c.isLetterOrNumber()) {
            // A change between digits and letters also ends a part, so "1gen80" reads as 1, gen,
            // 80.
            if (!part.isEmpty() && part.back().isDigit() != c.isDigit()) {
                parts << part;
                part.clear();
            }
            part += c;
        } else if (c == u'/' || c == u'-' || c == u'.' || c.isSpace()) {
            // Empty parts are not stored, so repeated separators, as in "1 / 1 / 1980", count as
            // one.
            if (!part.isEmpty())
                parts << part;
            part.clear();
        } else {
            return std::nullopt;
        }
    }
    if (!part.isEmpty())
        parts << part;
    if (parts.size() != 3 || !allDigits(parts[0]) || parts[0].size() > 2)
        return std::nullopt;
    // A month that is not a number of one or two digits is tried as a name; an unknown word gives
    // 0 and fails the range check.
    const int month =
        allDigits(parts[1]) && parts[1].size() <= 2 ? parts[1].toInt() : monthByName(parts[1]);
    if (month < 1 || month > 12)
        return std::nullopt;
    return cardDate(parts[0].toInt(), month, parts[2]);
}

QDate ResolveCardDate(const CardDate& date, QDate today) {
    if (date.twoDigits)
        return withinHundredYears(date.year, date.month, date.day, today);
    return QDate(date.year, date.month, date.day);
}

QStringList CompareWithCard(const BirthData& data, const CardBirth& card) {
    const QString date = card.date.trimmed();
    const QString sex = card.sex.trimmed();
    const QString comune = card.comune.trimmed();
    const QString province = card.province.trimmed();

    QStringList out;
    int compared = 0;
    const auto disagree = [&out](const char* what, const QString& onCard, const QString& inCode) {
        out << QString::fromUtf8(what) + QStringLiteral(" della scheda (") + onCard +
                   QStringLiteral(") non corrisponde al codice fiscale (") + inCode +
                   QStringLiteral(").");
    };
    if (!date.isEmpty()) {
        ++compared;
        const std::optional<CardDate> d = ParseCardDate(date);
        // A date that cannot be parsed counts as a disagreement, not as an empty field. A
        // two-digit year is matched on its last two digits, so the century plays no part.
        const bool same = d && d->day == data.born.day() && d->month == data.born.month() &&
                          d->year == (d->twoDigits ? data.born.year() % 100 : data.born.year());
        if (!same)
            disagree("La data di nascita", date, dateText(data.born));
    }
    if (!sex.isEmpty()) {
        ++compared;
        if (sex.toUpper() != data.sex)
            disagree("Il sesso", sex, data.sex);
    }
    if (!data.place.isNull()) {
        // An Italian place is compared whatever the card says, even a name the table lacks; only
        // for a foreign state is an unknown name passed over. The province is compared in both
        // cases.
        const bool compareComune =
            !comune.isEmpty() &&
            (!data.place.foreign() || Places::ByName(comune).result != Places::Found::Unknown);
        if (compareComune) {
            ++compared;
            if (!Places::HasName(data.placeCode, comune))
                disagree("Il comune di nascita", comune, data.place.name);
        }
        if (!province.isEmpty()) {
            ++compared;
            if (!Places::HasProvince(data.placeCode, province))
                disagree("La provincia di nascita", province, data.place.province);
        }
    }
    // The counter separates "nothing disagreed" from "nothing was compared"; without it an empty
    // card would be reported as matching.
    if (out.isEmpty() && compared > 0)
        out << QStringLiteral("I dati della scheda corrispondono al codice fiscale.");
    return out;
}

// ---- Computing a code ----------------------------------------------------------

QString SurnameLetters(QStringView surname) {
    return firstThree(split(surname));
}

QString NameLetters(QStringView name) {
    const Split s = split(name);
    // With four or more consonants the second is skipped: GIANFRANCO has G N F R N C and gives
    // GFR. With three or fewer, a name follows the surname's rule.
    if (s.consonants.size() >= 4)
        return QString(s.consonants[0]) + s.consonants[2] + s.consonants[3];
    return firstThree(s);
}

QString ComputeCF(const Holder& holder) {
    const QString placeCode = holder.placeCode.trimmed().toUpper();
    // These checks protect the steps below: the month indexes MonthLetters, and the place code is
    // appended as it stands to make up exactly fifteen characters.
    if (letters(holder.surname).isEmpty() || letters(holder.name).isEmpty() ||
        (holder.sex != u'M' && holder.sex != u'F') || !holder.born.isValid() ||
        placeCode.size() != 4 || !isAZ(placeCode[0]) ||
        !allDigits(QStringView(placeCode).sliced(1)))
        return {};
    // Both numbers are padded to two digits: a man born on the 5th gives 05, a woman 45, and the
    // year 2005 gives 05.
    const int day = holder.born.day() + (holder.sex == u'F' ? 40 : 0);
    const QString first15 =
        SurnameLetters(holder.surname) + NameLetters(holder.name) +
        QStringLiteral("%1").arg(holder.born.year() % 100, 2, 10, QLatin1Char('0')) +
        MonthLetters[holder.born.month() - 1] +
        QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')) + placeCode;
    const std::optional<QChar> check = CheckLetterCF(first15);
    return check ? first15 + *check : QString();
}

SplitName SplitCliente(QStringView cliente) {
    // Words that begin an Italian, Dutch, German, Portuguese or Scottish
    // surname (Li Causi, San Martino, Dos Santos, Mc Donald).
    static const QStringList particles = {
        QStringLiteral("DE"),    QStringLiteral("DI"),    QStringLiteral("DA"),
        QStringLiteral("DEL"),   QStringLiteral("DELLA"), QStringLiteral("DELLO"),
        QStringLiteral("DELLE"), QStringLiteral("DEI"),   QStringLiteral("DEGLI"),
        QStringLiteral("DAL"),   QStringLiteral("DALLA"), QStringLiteral("DALLO"),
        QStringLiteral("DALLE"), QStringLiteral("DAI"),   QStringLiteral("DAGLI"),
        QStringLiteral("LO"),    QStringLiteral("LA"),    QStringLiteral("VAN"),
        QStringLiteral("VON"),   QStringLiteral("DER"),   QStringLiteral("LI"),
        QStringLiteral("LE"),    QStringLiteral("SAN"),   QStringLiteral("SANTA"),
        QStringLiteral("DOS"),   QStringLiteral("MC"),
    };
    const QStringList words =
        cliente.toString().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype surnameWords = 0;
    // Compared through letters(), so small letters match the capital list too. The last word is
    // never taken as a particle, which leaves one for the surname proper.
    while (surnameWords + 1 < words.size() && particles.contains(letters(words[surnameWords])))
        ++surnameWords;
    // Adds the word after the particles: "De Luca Mario" counts 1, then 2, giving "De Luca" and
    // "Mario". "De Luca" alone is all surname, with an empty name.
    ++surnameWords;
    return {words.mid(0, surnameWords).join(QLatin1Char(' ')),
            words.mid(surnameWords).join(QLatin1Char(' '))};
}
