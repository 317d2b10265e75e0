/*
 * Holds a constant table of IBAN countries, looks a country up by its two-letter code and tests an
 * account part against a layout string. The lookup is a binary search, so it depends on the table
 * staying sorted by code. The entry it returns carries the layout that the matching function reads
 * one field at a time. The functions keep no state beyond the constant table, and the matching
 * function does not consult it.
 */
#include "checks/IbanPaesi.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// From the IBAN Registry (ISO 13616, kept by SWIFT as its registration
// authority), the release transcribed in python-stdnum 1.18.
constexpr IbanPaese Paesi[] = {
    {"AD", 24, "4!n4!n12!c", "Andorra"},
    {"AE", 23, "3!n16!n", "United Arab Emirates (The)"},
    {"AL", 28, "8!n16!c", "Albania"},
    {"AT", 20, "5!n11!n", "Austria"},
    {"AZ", 28, "4!a20!c", "Azerbaijan"},
    {"BA", 20, "3!n3!n8!n2!n", "Bosnia and Herzegovina"},
    {"BE", 16, "3!n7!n2!n", "Belgium"},
    {"BG", 22, "4!a4!n2!n8!c", "Bulgaria"},
    {"BH", 22, "4!a14!c", "Bahrain"},
    {"BI", 27, "5!n5!n11!n2!n", "Burundi"},
    {"BR", 29, "8!n5!n10!n1!a1!c", "Brazil"},
    {"BY", 28, "4!c4!n16!c", "Republic of Belarus"},
    {"CH", 21, "5!n12!c", "Switzerland"},
    {"CR", 22, "4!n14!n", "Costa Rica"},
    {"CY", 28, "3!n5!n16!c", "Cyprus"},
    {"CZ", 24, "4!n6!n10!n", "Czechia"},
    {"DE", 22, "8!n10!n", "Germany"},
    {"DJ", 27, "5!n5!n11!n2!n", "Djibouti"},
    {"DK", 18, "4!n9!n1!n", "Denmark"},
    {"DO", 28, "4!c20!n", "Dominican Republic"},
    {"EE", 20, "2!n2!n11!n1!n", "Estonia"},
    {"EG", 29, "4!n4!n17!n", "Egypt"},
    {"ES", 24, "4!n4!n1!n1!n10!n", "Spain"},
    {"FI", 18, "3!n11!n", "Finland"},
    {"FO", 18, "4!n9!n1!n", "Faroe Islands"},
    {"FR", 27, "5!n5!n11!c2!n", "France"},
    {"GB", 22, "4!a6!n8!n", "United Kingdom"},
    {"GE", 22, "2!a16!n", "Georgia"},
    {"GI", 23, "4!a15!c", "Gibraltar"},
    {"GL", 18, "4!n9!n1!n", "Greenland"},
    {"GR", 27, "3!n4!n16!c", "Greece"},
    {"GT", 28, "4!c20!c", "Guatemala"},
    {"HR", 21, "7!n10!n", "Croatia"},
    {"HU", 28, "3!n4!n1!n15!n1!n", "Hungary"},
    {"IE", 22, "4!a6!n8!n", "Ireland"},
    {"IL", 23, "3!n3!n13!n", "Israel"},
    {"IQ", 23, "4!a3!n12!n", "Iraq"},
    {"IS", 26, "4!n2!n6!n10!n", "Iceland"},
    {"IT", 27, "1!a5!n5!n12!c", "Italy"},
    {"JO", 30, "4!a4!n18!c", "Jordan"},
    {"KW", 30, "4!a22!c", "Kuwait"},
    {"KZ", 20, "3!n13!c", "Kazakhstan"},
    {"LB", 28, "4!n20!c", "Lebanon"},
    {"LC", 32, "4!a24!c", "Saint Lucia"},
    {"LI", 21, "5!n12!c", "Liechtenstein"},
    {"LT", 20, "5!n11!n", "Lithuania"},
    {"LU", 20, "3!n13!c", "Luxembourg"},
    {"LV", 21, "4!a13!c", "Latvia"},
    {"LY", 25, "3!n3!n15!n", "Libya"},
    {"MC", 27, "5!n5!n11!c2!n", "Monaco"},
    {"MD", 24, "2!c18!c", "Moldova"},
    {"ME", 22, "3!n13!n2!n", "Montenegro"},
    {"MK", 19, "3!n10!c2!n", "Macedonia"},
    {"MR", 27, "5!n5!n11!n2!n", "Mauritania"},
    {"MT", 31, "4!a5!n18!c", "Malta"},
    {"MU", 30, "4!a2!n2!n12!n3!n3!a", "Mauritius"},
    {"NL", 18, "4!a10!n", "Netherlands (The)"},
    {"NO", 15, "4!n6!n1!n", "Norway"},
    {"PK", 24, "4!a16!c", "Pakistan"},
    {"PL", 28, "8!n16!n", "Poland"},
    {"PS", 29, "4!a21!c", "Palestine, State of"},
    {"PT", 25, "4!n4!n11!n2!n", "Portugal"},
    {"QA", 29, "4!a21!c", "Qatar"},
    {"RO", 24, "4!a16!c", "Romania"},
    {"RS", 22, "3!n13!n2!n", "Serbia"},
    {"RU", 33, "9!n5!n15!c", "Russia"},
    {"SA", 24, "2!n18!c", "Saudi Arabia"},
    {"SC", 31, "4!a2!n2!n16!n3!a", "Seychelles"},
    {"SD", 18, "2!n12!n", "Sudan"},
    {"SE", 24, "3!n16!n1!n", "Sweden"},
    {"SI", 19, "5!n8!n2!n", "Slovenia"},
    {"SK", 24, "4!n6!n10!n", "Slovakia"},
    {"SM", 27, "1!a5!n5!n12!c", "San Marino"},
    {"ST", 25, "4!n4!n11!n2!n", "Sao Tome and Principe"},
    {"SV", 28, "4!a20!n", "El Salvador"},
    {"TL", 23, "3!n14!n2!n", "Timor-Leste"},
    {"TN", 24, "2!n3!n13!n2!n", "Tunisia"},
    {"TR", 26, "5!n1!n16!c", "Turkey"},
    {"UA", 29, "6!n19!c", "Ukraine"},
    {"VA", 22, "3!n15!n", "Vatican City State"},
    {"VG", 24, "4!a16!n", "Virgin Islands"},
    {"XK", 20, "4!n10!n2!n", "Kosovo"},
};

} // namespace

// The span views the static table itself, so nothing is copied and it stays valid for the whole
// run.
std::span<const IbanPaese> IbanPaesi() {
    return Paesi;
}

// The result points into the static table: the caller must not free it, and must test it for null
// before use. Codes match in capitals only, so "it" finds nothing.
const IbanPaese* IbanPaeseDi(QStringView code) {
    // Both characters are read below, so any other length has to leave here first.
    if (code.size() != 2)
        return nullptr;
    const char16_t a = code[0].unicode(), b = code[1].unicode();
    // A new row must go in at its sorted place; out of order, it or its neighbours could be
    // missed.
    const auto it = std::lower_bound(std::begin(Paesi), std::end(Paesi), std::pair(a, b),
                                     [](const IbanPaese& p, std::pair<char16_t, char16_t> c) {
                                         // Pairs compare by first letter, then by second, which is
                                         // the order of the rows.
                                         return std::pair<char16_t, char16_t>(p.code[0], p.code[1]) < c;
                                     });
    // The search stops at the first row not below the code, which need not be equal: "IX" lands on
    // "JO" and gives null. The end test comes first because "ZZ" lands past the last row, which
    // must not be read.
    return it != std::end(Paesi) && it->code[0] == a && it->code[1] == b ? it : nullptr;
}

// Walks layout and text together, with `at` running on from field to field. For Italy,
// "1!a5!n5!n12!c" takes 1 + 5 + 5 + 12 = 23 characters, the 27 of the whole IBAN less the first
// four.
bool BbanConforme(QStringView bban, const char* layout) {
    qsizetype at = 0;
    for (const char* p = layout; *p;) {
        int count = 0;
        // Builds counts of several digits: "12" gives 1, then 1 * 10 + 2 = 12.
        while (*p >= '0' && *p <= '9')
            count = count * 10 + (*p++ - '0');
        // The mark is only stepped over; the count is exact with or without it.
        if (*p == '!')
            ++p;
        // A layout that ends after a number is read as "c", without stepping past the terminating
        // zero.
        const char kind = *p ? *p++ : 'c';
        for (int i = 0; i < count; ++i, ++at) {
            // Text that ends inside a field fails before it is indexed.
            if (at >= bban.size())
                return false;
            const QChar c = bban[at];
            // Plain ranges rather than QChar's Unicode tests, so accented letters and other
            // scripts' digits fail, as do small letters and blanks.
            const bool digit = c >= u'0' && c <= u'9';
            const bool letter = c >= u'A' && c <= u'Z';
            if ((kind == 'n' && !digit) || (kind == 'a' && !letter) ||
                (kind == 'c' && !digit && !letter))
                return false;
        }
    }
    // Characters left over after the last field make the text too long; an empty layout accepts
    // only an empty text.
    return at == bban.size();
}
