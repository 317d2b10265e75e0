#pragma once
// What a tax code (codice fiscale) of a natural person tells about its holder,
// how that compares with a card, and the code computed from a holder's data.
// Pure functions of their arguments; "today" is always handed in.
//
// The code: three letters of the surname, three of the name, the last two
// digits of the birth year, a letter for the month, the birth day (plus 40 for
// women), the birth place's cadastral code and a check letter. Where two
// holders would get the same code, the digits are replaced by letters, right
// to left (omocodia): L M N P Q R S T U V stand for 0 to 9.

#include "checks/Places.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// ---- Reading a code ----------------------------------------------------------

struct BirthData {
    QDate born;
    QChar sex;         // 'M' or 'F'
    QString placeCode; // as the digits read: "H501", "Z110"
    Place place;       // null when the table lacks the code
};

// Reads a code of 16 characters in capitals, laid out as above, whatever its
// check letter says. The birth year is the one that makes the holder between 0
// and 100 years old on `today`. Nothing when the code is not laid out so or
// holds no real date.
std::optional<BirthData> DecodeCF(QStringView code, QDate today);

// "Nato il 01/01/1980 a ROMA (RM), sesso M", "Nata il ...", "... in FRANCIA
// (stato estero) ...", "Nato il ..., luogo di nascita sconosciuto (codice
// X999), sesso M".
QString BirthLine(const BirthData& data);

// ---- The card's birth data -----------------------------------------------------

struct CardBirth {
    QString date;     // Data di nascita, as typed
    QString sex;      // Sesso
    QString comune;   // Comune di nascita
    QString province; // Prov. di nascita
};

// A date as users write it: day, month and year as numbers with "/", "-",
// "." or blanks between them (1/1/1980, 01-01-1980, 01.01.80), as eight or
// six digits (01011980, 010180), or with the month's Italian name or its first
// three letters (1 gennaio 1980, 1 gen 80).
struct CardDate {
    int day = 0;
    int month = 0;
    int year = 0;           // as written: 80 for "80"
    bool twoDigits = false; // the year was written with two digits
};
std::optional<CardDate> ParseCardDate(QStringView text);

// The date a card's date stands for: a two-digit year is placed in the
// hundred years up to `today`, as a code's year is.
QDate ResolveCardDate(const CardDate& date, QDate today);

// One line for each of the card's filled fields that disagrees with the code,
// or one line saying that they agree; nothing when none of the card's four
// fields could be compared (all empty, or only a place the table lacks).
// Dates are compared as dates (a two-digit year against the last two digits),
// places by their folded names and every name the code has had. Where the
// table lacks the code, the place is not compared; for a foreign state, the
// card's comune is compared only when it names a place the table knows (a
// foreign town on the card is not a disagreement).
QStringList CompareWithCard(const BirthData& data, const CardBirth& card);

// ---- Computing a code ----------------------------------------------------------

// The letters the code takes from a surname and from a name (accented letters
// folded; anything but A-Z dropped).
QString SurnameLetters(QStringView surname);
QString NameLetters(QStringView name);

struct Holder {
    QString surname;
    QString name;
    QChar sex; // 'M' or 'F'
    QDate born;
    QString placeCode;
};

// The holder's code, check letter included; empty when a surname or name
// without letters, a sex other than M or F, an invalid date or a place code
// that is not a letter and three digits leaves it undefined.
QString ComputeCF(const Holder& holder);

// The card's "Cognome e nome" split as a best guess: the first word is the
// surname, together with the particles before it (De Luca, Della Valle,
// Van Basten), the rest the name.
struct SplitName {
    QString surname;
    QString name;
};
SplitName SplitCliente(QStringView cliente);
