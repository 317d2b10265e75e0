#include "checks/TfrmCarta.h"

#include "checks/Checks.h"
#include "platform/TextRules.h"

#include <QLineEdit>

TfrmCarta::TfrmCarta(QWidget* parent)
    : TfrmCheck({"frmCarta", " Controllo carta di credito", 519, 254,
                 "Immettere il numero di carta di credito e premere il pulsante di controllo.",
                 "txtNumero", 30, 24, true, true},
                parent) {}

void TfrmCarta::btnControllaClick() {
    const QString number = TextRules::Trim(field()->text());
    if (number.isEmpty()) {
        refuse(QStringLiteral("Attenzione: immettere il numero di carta di credito prima di "
                              "premere il pulsante di controllo."));
        return;
    }
    const CardVerdict verdict = JudgeCard(field()->text());
    switch (verdict.kind) {
    case CardVerdict::Valid:
        report(true, QStringLiteral("Il numero di carta di credito ") + number +
                         QStringLiteral(" risulta valido.\r\n\r\n"
                                        "La carta di credito \u00e8 del tipo ") +
                         verdict.brand + QLatin1Char('.'));
        break;
    case CardVerdict::Unnamed:
        // A valid number of a brand starting with 3 that has no name here:
        // nothing to say.
        accept();
        break;
    case CardVerdict::Wrong:
        report(false, QStringLiteral("Attenzione: il numero digitato risulta ERRATO!\r\n\r\n"
                                     "Non \u00e8 quindi possibile fornire informazioni relative "
                                     "al tipo di carta di credito."));
        break;
    }
}
