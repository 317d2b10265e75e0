#include "checks/TfrmCodFisc.h"

#include "checks/Verdetti.h"

#include <QLineEdit>

TfrmCodFisc::TfrmCodFisc(QWidget* parent)
    : TfrmCheck({"frmCodFisc", " Controllo codice fiscale", 478, 254,
                 "Immettere il codice fiscale e premere il pulsante di controllo.", "txtCodFisc",
                 16, 16, false, true},
                parent) {}

void TfrmCodFisc::btnControllaClick() {
    // Upper-cased but not trimmed: blanks inside or around the code count.
    const Verdetto verdetto = VerdettoCodFisc(field()->text());
    if (verdetto.esito == Verdetto::Rifiutato) {
        refuse(verdetto.rifiuto);
        return;
    }
    const bool valid = verdetto.esito == Verdetto::Valido;
    report(valid, valid ? QStringLiteral("Il codice fiscale digitato \u00e8 VALIDO.")
                        : QStringLiteral("Attenzione: il codice fiscale digitato \u00e8 ERRATO."));
}
