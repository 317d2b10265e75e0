#include "checks/TfrmIban.h"

#include "checks/Verdetti.h"

#include <QLineEdit>

TfrmIban::TfrmIban(QWidget* parent)
    : TfrmCheck({"frmIban", " Controllo IBAN", 608, 270,
                 "Immettere l'IBAN e premere il pulsante di controllo.", "txtIban", 27, 27, false,
                 true},
                parent) {}

void TfrmIban::btnControllaClick() {
    const Verdetto verdetto = VerdettoIban(field()->text());
    if (verdetto.esito == Verdetto::Rifiutato) {
        refuse(verdetto.rifiuto);
        return;
    }
    const bool valid = verdetto.esito == Verdetto::Valido;
    report(valid, valid ? QStringLiteral("L'IBAN digitato \u00e8 VALIDO.")
                        : QStringLiteral("Attenzione: l'IBAN digitato \u00e8 ERRATO!"));
}
