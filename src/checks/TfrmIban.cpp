/*
 * Sets up the check window for an IBAN and shows what VerdettoIban decides. A refusal returns
 * early; valid and wrong values share one report call.
 */
#include "checks/TfrmIban.h"

#include "checks/Verdetti.h"

#include <QLineEdit>

TfrmIban::TfrmIban(QWidget* parent)
    : TfrmCheck({.name = "frmIban",
                 .caption = " Controllo IBAN",
                 .width = 608,
                 .height = 270,
                 .title = "Immettere l'IBAN e premere il pulsante di controllo.",
                 .field = "txtIban",
                 .spoken = "IBAN",
                 .maxLength = 34, // the longest IBAN of any country
                 .visibleChars = 27,
                 .rules = {.accept = InputField::NoBlanks,
                           .onKeyUp = InputField::Trim | InputField::Upper}},
                parent) {}

void TfrmIban::btnControllaClick() {
    const Verdetto verdetto = VerdettoIban(field()->text());
    if (verdetto.esito == Verdetto::Rifiutato) {
        refuse(verdetto.rifiuto);
        return;
    }
    const bool valid = verdetto.esito == Verdetto::Valido;
    // motivo serves both outcomes: for a wrong IBAN it tells the fault, for a valid one it is
    // empty or warns that the value exceeds the 27 characters of the card's field.
    report(valid, valid ? QStringLiteral("L'IBAN digitato \u00e8 VALIDO.")
                        : QStringLiteral("Attenzione: l'IBAN digitato \u00e8 ERRATO!"),
           verdetto.motivo);
}
