#include "checks/TfrmCodFisc.h"

#include "checks/Checks.h"
#include "platform/TextRules.h"

#include <QLineEdit>

TfrmCodFisc::TfrmCodFisc(QWidget* parent)
    : TfrmCheck({"frmCodFisc", " Controllo codice fiscale", 478, 254,
                 "Immettere il codice fiscale e premere il pulsante di controllo.", "txtCodFisc",
                 16, 16, false, true},
                parent) {}

void TfrmCodFisc::btnControllaClick() {
    // Upper-cased but not trimmed: blanks inside or around the code count.
    const QString code = TextRules::UpperAZ(field()->text());
    if (code.size() != 16) {
        refuse(QStringLiteral(
            "Attenzione: il codice fiscale deve essere composto da 16 caratteri alfanumerici."));
        return;
    }
    const std::optional<bool> valid = CheckCF(code);
    if (!valid)
        return;
    report(*valid, *valid
                       ? QStringLiteral("Il codice fiscale digitato \u00e8 VALIDO.")
                       : QStringLiteral("Attenzione: il codice fiscale digitato \u00e8 ERRATO."));
}
