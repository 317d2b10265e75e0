/*
 * Sets up the check window for a VAT number and words the outcome of VerdettoPartitaIva. A valid
 * number has two wordings, one with the town of the issuing office and one with a remark, and the
 * verdict's fields decide between them.
 */
#include "checks/TfrmPartitaIva.h"

#include "checks/Verdetti.h"

#include <QLineEdit>

TfrmPartitaIva::TfrmPartitaIva(QWidget* parent)
    : TfrmCheck({.name = "frmPartitaIva",
                 .caption = " Controllo partita IVA",
                 .width = 480,
                 .height = 254,
                 .title = "Immettere il numero di partita IVA e premere il pulsante di controllo.",
                 .field = "txtPartitaIva",
                 .spoken = "Partita IVA",
                 .maxLength = 11,
                 .visibleChars = 13,
                 .rules = {.accept = InputField::Digits}},
                parent) {}

void TfrmPartitaIva::btnControllaClick() {
    const Verdetto verdetto = VerdettoPartitaIva(field()->text());
    if (verdetto.esito == Verdetto::Rifiutato) {
        refuse(verdetto.rifiuto);
        return;
    }
    // The remark has to be tested before the plain valid case. For office 888 or 999 the verdict
    // has a motivo and an empty nome, so the sentence of the next branch would end without a town.
    if (verdetto.esito == Verdetto::Valido && !verdetto.motivo.isEmpty()) {
        // An office code the revenue agency gives out itself: no office to name.
        report(true, QStringLiteral("Il numero di partita IVA digitato risulta VALIDO.\r\n\r\n") +
                         verdetto.motivo);
    } else if (verdetto.esito == Verdetto::Valido) {
        report(true, QStringLiteral("Il numero di partita IVA digitato risulta VALIDO.\r\n\r\n"
                                    "E' stato rilasciato dall'Ufficio IVA del Comune di ") +
                         verdetto.nome + QLatin1Char('.'));
    } else {
        report(false, QStringLiteral(
                          "Attenzione: il numero di partita IVA digitato risulta ERRATO!\r\n\r\n"
                          "Non \u00e8 quindi possibile fornire informazioni relative "
                          "all'Ufficio IVA che lo ha rilasciato."),
               verdetto.motivo);
    }
}
