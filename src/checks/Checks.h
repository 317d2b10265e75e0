#pragma once
// The check routines behind the four check windows: Italian tax code, Italian
// VAT number (with the office that issued it), payment-card number (with its
// brand) and IBAN. Pure functions of their text; no widget is involved.

#include <QString>
#include <QStringView>

#include <optional>

// ---- Text helpers ----------------------------------------------------------

// The first `count` characters of `text` (fewer when the text is shorter).
QString LeftStr(QStringView text, qsizetype count);

// `count` characters of `text` from the 1-based position `start` (fewer when
// the text ends first). A start before 1 counts as 1.
QString MidStr(QStringView text, qsizetype start, qsizetype count);

// ---- Tax code (codice fiscale) -----------------------------------------------

// Whether the 16th character of `code` is the check letter of its first 15.
// Characters are compared as given (callers upper-case first); a character
// outside the value tables ("0".."Z") makes the code wrong. A code that is not
// exactly 16 characters long gets no verdict at all: the caller's action ends
// there, without a message.
std::optional<bool> CheckCF(QStringView code);

// The check letter of the first 15 characters of a code; nothing when one of
// them lies outside the value tables, or when there are fewer than 15.
std::optional<QChar> CheckLetterCF(QStringView code);

// The month a code's ninth character stands for (A B C D E H L M P R S T for
// January to December); 0 for any other character.
int MonthOfCF(QChar letter);

// What keeps a code of 16 capitals from being laid out as a natural
// person's: three and three letters of the surname and the name, two digits
// of the year, a month letter, a day (plus 40 for women) that exists in that
// month, a letter and three digits of the birth place, a check letter; the
// digits may be their omocodia letters. The text the check window shows
// ("Il mese indicato (Q) non esiste."); empty when the layout is right. The
// check letter is not compared here.
QString LayoutFaultCF(QStringView code);

// ---- VAT number (partita IVA) -------------------------------------------------

// True when `number` is exactly 11 digits and the last is the check digit of
// the first ten.
bool CheckPIVA(QStringView number);

// The name of the VAT office that issued numbers with the three-character
// office code `code` (digits 8 to 10 of the number); empty when the code has
// no entry.
QString UfficioIva(QStringView code);

struct UfficioIvaDef {
    const char* code;
    const char* name; // UTF-8
};
inline constexpr int UfficiIvaCount = 104;
extern const UfficioIvaDef UfficiIva[UfficiIvaCount];

// ---- Payment card -------------------------------------------------------------

// The Luhn check over the digits of `text`: a number in groups with blanks
// or dashes between them, nothing else, of at most 19 digits (anything else
// fails). 0 when the check fails or there is
// no digit; otherwise the value of the first digit minus 2 (1 for a 3, 2 for a
// 4, ..., and -2, -1, 0, 5, 6, 7 for 0, 1, 2, 7, 8, 9).
int CheckCard(QStringView text);

// What the card window says about a number.
struct CardVerdict {
    enum Kind {
        Wrong,   // fails the check, or no card brand starts that way
        Valid,   // passes the check; `brand` names the card
        Unnamed, // passes the check with a first digit 3 the table does not name
    };
    Kind kind = Wrong;
    QString brand;
};

// The verdict on the text of the card-number field: CheckCard, then the brand
// from the first digit (and, for a 3, from the first two digits). A valid number whose first four digits are 2221 to 2720 is a
// MasterCard (the series MasterCard added in 2017).
CardVerdict JudgeCard(QStringView text);

// ---- IBAN -----------------------------------------------------------------------

// Every letter A-Z replaced by its number as decimal text (A = 10 ... Z = 35);
// other characters, lower-case letters included, stay as they are.
QString ChangeAlpha(QStringView text);

// The remainder modulo 97 of the number the IBAN `text` stands for, once an
// "IBAN" word before it is dropped (never the same letters inside the code), the first four characters are moved to the end and
// the letters are turned into numbers; 0 when the text is not such a number.
// Worked out nine digits at a time, so that it never leaves 32-bit integers.
int CalculateDigits(QStringView text);

// True when CalculateDigits of `iban` without its blanks is 1.
bool CheckIBAN(QStringView iban);
