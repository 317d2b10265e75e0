#pragma once
// The verdict of each check window on the text its field holds, without the
// window: the value refused (the window asks for a correction and stays
// open), valid (with the VAT office or the card brand the window names), or
// wrong (with what is wrong, where the check can tell). The windows word
// their boxes around it; the command-line program, the import and `verify`
// use the same verdicts.
//
// Every verdict first puts the value into the one form the checks read
// (Normale... below), so that a code with blanks, an IBAN in groups or a VAT
// number with "IT" before it is judged alike wherever it comes from.

#include <QString>
#include <QStringView>

struct Verdetto {
    enum Esito { Rifiutato, Valido, Errato };
    Esito esito = Errato;
    // Valido: the issuing VAT office or the card's brand; empty for the other
    // checks, for an office code that names no provincial office, and for a
    // valid card number starting with 3 whose brand has no name here (the
    // window then says nothing at all).
    QString nome;
    // Rifiutato: the warning the window shows.
    QString rifiuto;
    // Errato: what is wrong, where the check can tell ("Il mese indicato (Q)
    // non esiste."). Valido: a remark on a valid value (an IBAN longer than
    // the card's field, a VAT office code that is no provincial office).
    QString motivo;
};

// The one form each check reads: blanks (also within the value) removed and
// the letters a-z in capitals; a VAT number loses an "IT" before its eleven
// digits, an IBAN an "IBAN" written before it. A card number is only trimmed:
// its groups are part of what its check reads.
QString NormaleCodFisc(QStringView text);
QString NormalePartitaIva(QStringView text);
QString NormaleIban(QStringView text);
QString NormaleCarta(QStringView text);

// Tax code of a natural person: 16 characters or refused; then its layout and
// its check letter.
Verdetto VerdettoCodFisc(QStringView text);
// VAT number: 11 characters or refused; then digits only, a taxpayer number
// that is not all zeros, an office code of the office table (or 888, 999) and
// the check digit.
Verdetto VerdettoPartitaIva(QStringView text);
// Card number: refused when blank; the brand from its first digits.
Verdetto VerdettoCarta(QStringView text);
// IBAN: a country of the IBAN Registry, the length of that country's IBANs
// (refused otherwise), the layout of its account part and the check digits.
Verdetto VerdettoIban(QStringView text);

// The most characters the card's IBAN field holds.
inline constexpr int IbanScheda = 27;

// Whether a card's tax code, trimmed, is a company's: digits only, which makes
// it the company's VAT number, checked as such.
bool CodFiscDiSocieta(QStringView trimmed);

// A card's tax code as the card window has it checked: a company's by the VAT
// check, any other by the tax-code check.
Verdetto VerdettoCodFiscScheda(QStringView text);
