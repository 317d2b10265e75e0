/*
 * Sets up the check window for a tax code and shows its verdict, with the birth data read from the
 * code when it is valid. SetCardBirth has to be called before the click for the comparison with a
 * card to appear; otherwise the box tells only what the code itself says.
 */
#include "checks/TfrmCodFisc.h"

#include "checks/Verdetti.h"
#include "core/TextRules.h"

#include <QDate>
#include <QLineEdit>

TfrmCodFisc::TfrmCodFisc(QWidget* parent)
    : TfrmCheck({.name = "frmCodFisc",
                 .caption = " Controllo codice fiscale",
                 .width = 478,
                 .height = 254,
                 .title = "Immettere il codice fiscale e premere il pulsante di controllo.",
                 .field = "txtCodFisc",
                 .spoken = "Codice fiscale",
                 .maxLength = 16,
                 .visibleChars = 16,
                 .rules = {.onKeyUp = InputField::Trim | InputField::Upper}},
                parent) {}

void TfrmCodFisc::btnControllaClick() {
    const Verdetto verdetto = VerdettoCodFisc(field()->text());
    if (verdetto.esito == Verdetto::Rifiutato) {
        refuse(verdetto.rifiuto);
        return;
    }
    // birthText gets the normalised code, since the verdict was reached on that form and not on
    // the raw field.
    if (verdetto.esito == Verdetto::Valido)
        report(true, QStringLiteral("Il codice fiscale digitato \u00e8 VALIDO."),
               birthText(NormaleCodFisc(field()->text())));
    else
        report(false, QStringLiteral("Attenzione: il codice fiscale digitato \u00e8 ERRATO."),
               verdetto.motivo);
}

void TfrmCodFisc::SetCardBirth(const CardBirth& card) {
    card_ = card;
}

// What the code says of its holder, then how the card compares, one line each.
QString TfrmCodFisc::birthText(const QString& code) const {
    const std::optional<BirthData> data = DecodeCF(code, QDate::currentDate());
    // DecodeCF may give nothing for a code already judged valid; the box still says VALIDO, with
    // this line in place of the data.
    if (!data)
        return QStringLiteral("Il codice non riporta una data di nascita leggibile.");
    QStringList lines{BirthLine(*data)};
    if (card_)
        lines += CompareWithCard(*data, *card_);
    return lines.join(QLatin1Char('\n'));
}
