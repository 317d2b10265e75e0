/*
 * Sets up the shared check window for a payment-card number and turns the verdict on the typed
 * text into a refusal, a report or a silent acceptance. The constructor only hands settings to
 * TfrmCheck. The click handler leaves all judging to VerdettoCarta, so a change to the rule for
 * numbers belongs there and not here.
 */
#include "checks/TfrmCarta.h"

#include "checks/Verdetti.h"
#include "core/TextRules.h"

#include <QLineEdit>

TfrmCarta::TfrmCarta(QWidget* parent)
    : TfrmCheck(
          {.name = "frmCarta",
           .caption = " Controllo carta di credito",
           .width = 519,
           .height = 254,
           .title = "Immettere il numero di carta di credito e premere il pulsante di controllo.",
           .field = "txtNumero",
           .spoken = "Numero di carta di credito",
           .maxLength = 30,
           .visibleChars = 24,
           .rules = {.accept = InputField::Digits,
                     .onKeyUp = InputField::Trim | InputField::Upper}},
          parent) {}

void TfrmCarta::btnControllaClick() {
    const Verdetto verdetto = VerdettoCarta(field()->text());
    switch (verdetto.esito) {
    case Verdetto::Rifiutato:
        refuse(verdetto.rifiuto);
        break;
    case Verdetto::Valido:
        if (verdetto.nome.isEmpty()) {
            // A valid number of a brand starting with 3 that has no name
            // here: nothing to say.
            accept();
            break;
        }
        // The number is echoed trimmed, the same form NormaleCarta gives, so blanks between its
        // groups stay as typed.
        report(true, QStringLiteral("Il numero di carta di credito ") +
                         TextRules::Trim(field()->text()) +
                         QStringLiteral(" risulta valido.\r\n\r\n"
                                        "La carta di credito \u00e8 del tipo ") +
                         verdetto.nome + QLatin1Char('.'));
        break;
    case Verdetto::Errato:
        // The text is fixed because VerdettoCarta gives no motivo with a wrong number.
        report(false, QStringLiteral("Attenzione: il numero digitato risulta ERRATO!\r\n\r\n"
                                     "Non \u00e8 quindi possibile fornire informazioni relative "
                                     "al tipo di carta di credito."));
        break;
    }
}
