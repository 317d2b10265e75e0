#include "checks/TfrmPartitaIva.h"

#include "checks/Checks.h"
#include "platform/TextRules.h"

#include <QLineEdit>

TfrmPartitaIva::TfrmPartitaIva(QWidget* parent)
    : TfrmCheck({"frmPartitaIva", " Controllo partita IVA", 480, 254,
                 "Immettere il numero di partita IVA e premere il pulsante di controllo.",
                 "txtPartitaIva", 11, 13, true, false},
                parent) {}

void TfrmPartitaIva::btnControllaClick() {
    const QString number = TextRules::UpperAZ(field()->text());
    if (number.size() != 11) {
        refuse(QStringLiteral(
            "Attenzione: la partita IVA deve essere composta da 11 caratteri numerici."));
        return;
    }
    if (CheckPIVA(number)) {
        // Digits 8 to 10 name the office that issued the number.
        const QString office = UfficioIva(MidStr(number, 8, 3));
        report(true, QStringLiteral("Il numero di partita IVA digitato risulta VALIDO.\r\n\r\n"
                                    "E' stato rilasciato dall'Ufficio IVA del Comune di ") +
                         office + QLatin1Char('.'));
    } else {
        report(false, QStringLiteral(
                          "Attenzione: il numero di partita IVA digitato risulta ERRATO!\r\n\r\n"
                          "Non \u00e8 quindi possibile fornire informazioni relative "
                          "all'Ufficio IVA che lo ha rilasciato."));
    }
}
