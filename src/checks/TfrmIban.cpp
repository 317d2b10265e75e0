#include "checks/TfrmIban.h"

#include "checks/Checks.h"
#include "platform/TextRules.h"

#include <QLineEdit>

TfrmIban::TfrmIban(QWidget* parent)
    : TfrmCheck({"frmIban", " Controllo IBAN", 608, 270,
                 "Immettere l'IBAN e premere il pulsante di controllo.", "txtIban", 27, 27, false,
                 true},
                parent) {}

void TfrmIban::btnControllaClick() {
    const QString iban = TextRules::Trim(field()->text());
    if (iban.size() != 27) {
        refuse(QStringLiteral(
            "Attenzione: l'IBAN deve essere composto da 27 caratteri alfanumerici."));
        return;
    }
    const bool valid = CheckIBAN(iban);
    report(valid, valid ? QStringLiteral("L'IBAN digitato \u00e8 VALIDO.")
                        : QStringLiteral("Attenzione: l'IBAN digitato \u00e8 ERRATO!"));
}
