/*
 * Judges tax codes, VAT numbers, card numbers and IBANs and returns each outcome as a Verdetto,
 * with no window involved. Each check normalises the text first, then runs its tests in a fixed
 * order and returns at the first that fails, so the user gets one reason at a time. Length tests
 * come early because later steps index or slice the value. VerdettoCodFiscScheda sits on top and
 * picks between the VAT check and the tax-code check.
 */
#include "checks/Verdetti.h"

#include "checks/Checks.h"
#include "checks/IbanPaesi.h"
#include "core/TextRules.h"

namespace {

// The three builders fill Verdetto by position: esito, nome, rifiuto, motivo. The last three are
// all QString, so reordering the fields would swap texts without a compile error.
Verdetto rifiutato(const QString& warning) {
    return {Verdetto::Rifiutato, QString(), warning, QString()};
}

Verdetto errato(const QString& motivo = QString()) {
    return {Verdetto::Errato, QString(), QString(), motivo};
}

Verdetto valido(const QString& nome = QString(), const QString& motivo = QString()) {
    return {Verdetto::Valido, nome, QString(), motivo};
}

// Blanks a value picks up when it is copied from a letter or a web page.
bool isBlank(QChar c) {
    // The range up to 32 takes in tabs and line ends as well as the space; U+00A0 is the no-break
    // space.
    return c.unicode() <= 32 || c == QChar(0x00A0);
}

QString compact(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            out += QChar(TextRules::UpperAZ(c.unicode()));
    return out;
}

} // namespace

QString NormaleCodFisc(QStringView text) {
    return compact(text);
}

QString NormalePartitaIva(QStringView text) {
    QString number = compact(text);
    // The prefix goes only when exactly eleven digits follow it. "IT" with ten digits has 12
    // characters, keeps its prefix and is then refused for its length.
    if (number.size() == 13 && number.startsWith(QLatin1String("IT")) &&
        IsStrANumber(QStringView(number).sliced(2)))
        number.remove(0, 2);
    return number;
}

QString NormaleIban(QStringView text) {
    // compact has already removed blanks and raised the letters, so "iban : it..." arrives as
    // "IBAN:IT...". The form with the colon is tried first, or the colon would be left in front of
    // the country code.
    QString iban = compact(text);
    // "IBAN" or "IBAN:" written before the code; no country's code starts
    // with "IB", so these letters at the start are never the code's own.
    if (iban.startsWith(QLatin1String("IBAN:")))
        iban.remove(0, 5);
    else if (iban.startsWith(QLatin1String("IBAN")))
        iban.remove(0, 4);
    return iban;
}

QString NormaleCarta(QStringView text) {
    return TextRules::Trim(text);
}

Verdetto VerdettoCodFisc(QStringView text) {
    const QString code = NormaleCodFisc(text);
    if (code.size() != 16)
        return rifiutato(QStringLiteral(
            "Attenzione: il codice fiscale deve essere composto da 16 caratteri alfanumerici."));
    // Past the length test, code[15] below is a valid index.
    if (const QString fault = LayoutFaultCF(code); !fault.isEmpty())
        return errato(fault);
    const std::optional<QChar> letter = CheckLetterCF(code);
    // No computed letter counts as a mismatch, and the short circuit keeps an empty optional from
    // being read; the message then shows "?".
    if (!letter || code[15] != *letter)
        return errato(QStringLiteral("La lettera di controllo dovrebbe essere %1.")
                          .arg(letter.value_or(QLatin1Char('?'))));
    return valido();
}

Verdetto VerdettoPartitaIva(QStringView text) {
    const QString number = NormalePartitaIva(text);
    if (number.size() != 11)
        return rifiutato(QStringLiteral(
            "Attenzione: la partita IVA deve essere composta da 11 caratteri numerici."));
    if (!IsStrANumber(number))
        return errato(QStringLiteral("La partita IVA \u00e8 composta di sole cifre."));
    if (number.startsWith(QLatin1String("0000000")))
        return errato(QStringLiteral(
            "Le prime sette cifre (il numero del contribuente) non possono essere tutte zero."));
    // Digits 8 to 10 name the office that issued the number; 888 and 999 are
    // the codes the revenue agency gives out itself.
    const QString office = MidStr(number, 8, 3);
    const QString name = UfficioIva(office);
    const bool agency = office == QLatin1String("888") || office == QLatin1String("999");
    if (name.isEmpty() && !agency)
        return errato(
            QStringLiteral("Il codice dell'ufficio (%1) non \u00e8 di nessun Ufficio IVA.")
                .arg(office));
    // The check digit comes last, so that a number with a more telling fault, such as an unknown
    // office, is reported for that one.
    if (!CheckPIVA(number))
        return errato(QStringLiteral("La cifra di controllo non corrisponde alle altre."));
    if (agency)
        return valido(QString(), QStringLiteral("Il codice ufficio %1 non \u00e8 di un Ufficio "
                                                "IVA provinciale: lo assegna l'Agenzia delle "
                                                "Entrate.")
                                     .arg(office));
    return valido(name);
}

Verdetto VerdettoCarta(QStringView text) {
    if (NormaleCarta(text).isEmpty())
        return rifiutato(QStringLiteral("Attenzione: immettere il numero di carta di credito "
                                        "prima di premere il pulsante di controllo."));
    const CardVerdict card = JudgeCard(text);
    // Anything but Wrong is taken as valid, even with an empty brand, which the card window
    // accepts without a box.
    if (card.kind == CardVerdict::Wrong)
        return errato();
    return valido(card.brand);
}

Verdetto VerdettoIban(QStringView text) {
    const QString iban = NormaleIban(text);
    auto lengthWarning = [](int length) {
        return rifiutato(
            QStringLiteral("Attenzione: l'IBAN deve essere composto da %1 caratteri alfanumerici.")
                .arg(length));
    };
    // With fewer than two characters there is no country to look up, and first(2) would go out of
    // range, so the warning names the length of 27.
    if (iban.size() < 2)
        return lengthWarning(IbanScheda);
    const IbanPaese* paese = IbanPaeseDi(QStringView(iban).first(2));
    if (!paese)
        return errato(
            QStringLiteral("Il paese indicato (%1) non usa l'IBAN.").arg(iban.left(2)));
    if (iban.size() != paese->length)
        return lengthWarning(paese->length);
    // The first four characters, country and check digits, are skipped; the rest is compared with
    // the country's pattern.
    if (!BbanConforme(QStringView(iban).sliced(4), paese->bban))
        return errato(QStringLiteral("Dopo le cifre di controllo, lettere e cifre non sono "
                                     "nell'ordine degli IBAN del paese (%1).")
                          .arg(iban.left(2)));
    if (!CheckIBAN(iban))
        return errato(QStringLiteral("Le cifre di controllo non corrispondono al resto."));
    // An IBAN of 29 characters, for example, stays valid: the limit of 27 belongs to the card's
    // field and not to the IBAN.
    if (iban.size() > IbanScheda)
        return valido(QString(), QStringLiteral("L'IBAN \u00e8 di %1 caratteri: il campo IBAN "
                                                "della scheda ne contiene al massimo %2.")
                                     .arg(iban.size())
                                     .arg(IbanScheda));
    return valido();
}

bool CodFiscDiSocieta(QStringView trimmed) {
    // Empty text is not a company's code; VerdettoCodFiscScheda then sends it to the tax-code
    // check, which refuses it for its length.
    return !trimmed.isEmpty() && IsStrANumber(trimmed);
}

Verdetto VerdettoCodFiscScheda(QStringView text) {
    const QString code = NormaleCodFisc(text);
    // Any run of digits takes the VAT path, whatever its length: 16 digits are refused for not
    // being 11, not for their layout as a tax code.
    if (CodFiscDiSocieta(code))
        return VerdettoPartitaIva(code);
    return VerdettoCodFisc(code);
}
