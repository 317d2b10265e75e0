#pragma once
// The verdict of each check window on the text its field holds, without the
// window: the value refused (the window asks for a correction and stays
// open), valid (with the VAT office or the card brand the window names), or
// wrong. The windows word their boxes around it; the command-line program
// prints it.

#include <QString>
#include <QStringView>

struct Verdetto {
    enum Esito { Rifiutato, Valido, Errato };
    Esito esito = Errato;
    // Valido: the issuing VAT office or the card's brand; empty for the other
    // checks, for an office code with no entry, and for a valid card number
    // starting with 3 whose brand has no name here (the window then says
    // nothing at all).
    QString nome;
    // Rifiutato: the warning the window shows.
    QString rifiuto;
};

// Tax code: a-z upper-cased (not trimmed), then 16 characters or refused.
Verdetto VerdettoCodFisc(QStringView text);
// VAT number: a-z upper-cased (not trimmed), then 11 characters or refused.
Verdetto VerdettoPartitaIva(QStringView text);
// Card number: refused when blank; the brand from its first digits.
Verdetto VerdettoCarta(QStringView text);
// IBAN: trimmed, then 27 characters or refused.
Verdetto VerdettoIban(QStringView text);

// Whether a card's tax code, trimmed, is a company's: digits only, which makes
// it the company's VAT number, checked as such.
bool CodFiscDiSocieta(QStringView trimmed);

// A card's tax code as the card window has it checked: a company's by the VAT
// check, any other by the tax-code check. `text` is trimmed first, as the card
// window hands it over.
Verdetto VerdettoCodFiscScheda(QStringView text);
