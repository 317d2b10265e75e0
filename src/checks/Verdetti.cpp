#include "checks/Verdetti.h"

#include "checks/Checks.h"
#include "core/TextRules.h"

namespace {

Verdetto rifiutato(const char* warning) {
    return {Verdetto::Rifiutato, QString(), QString::fromUtf8(warning)};
}

Verdetto esito(bool valid, QString nome = QString()) {
    return {valid ? Verdetto::Valido : Verdetto::Errato, valid ? std::move(nome) : QString(),
            QString()};
}

} // namespace

Verdetto VerdettoCodFisc(QStringView text) {
    const QString code = TextRules::UpperAZ(text);
    if (code.size() != 16)
        return rifiutato(
            "Attenzione: il codice fiscale deve essere composto da 16 caratteri alfanumerici.");
    return esito(CheckCF(code).value_or(false));
}

Verdetto VerdettoPartitaIva(QStringView text) {
    const QString number = TextRules::UpperAZ(text);
    if (number.size() != 11)
        return rifiutato(
            "Attenzione: la partita IVA deve essere composta da 11 caratteri numerici.");
    // Digits 8 to 10 name the office that issued the number.
    const bool valid = CheckPIVA(number);
    return esito(valid, valid ? UfficioIva(MidStr(number, 8, 3)) : QString());
}

Verdetto VerdettoCarta(QStringView text) {
    if (TextRules::Trim(text).isEmpty())
        return rifiutato("Attenzione: immettere il numero di carta di credito prima di premere "
                         "il pulsante di controllo.");
    const CardVerdict card = JudgeCard(text);
    return esito(card.kind != CardVerdict::Wrong, card.brand);
}

Verdetto VerdettoIban(QStringView text) {
    const QString iban = TextRules::Trim(text);
    if (iban.size() != 27)
        return rifiutato("Attenzione: l'IBAN deve essere composto da 27 caratteri alfanumerici.");
    return esito(CheckIBAN(iban));
}

bool CodFiscDiSocieta(QStringView trimmed) {
    return !trimmed.isEmpty() && IsStrANumber(trimmed);
}

Verdetto VerdettoCodFiscScheda(QStringView text) {
    const QString code = TextRules::Trim(text);
    if (CodFiscDiSocieta(code))
        return VerdettoPartitaIva(code);
    return VerdettoCodFisc(code);
}
