// The card window's four check buttons. Each opens a fresh check window owned
// by the card window, with a trimmed copy of one card field; the check window
// only reports and never writes back into the card.

#include "app/WindowSet.h"

#include "card/TfrmClienti.h"
#include "checks/TfrmCarta.h"
#include "checks/TfrmCodFisc.h"
#include "checks/TfrmIban.h"
#include "checks/TfrmPartitaIva.h"
#include "checks/Verdetti.h"
#include "platform/TextRules.h"

#include <QPointer>

namespace {

template <typename CheckWindow> void openCheck(TfrmClienti* card, const QString& value) {
    QPointer<CheckWindow> window = new CheckWindow(card);
    window->SetValue(value);
    window->exec();
    delete window;
}

QString trimmedField(TfrmClienti* card, Campo campo) {
    return TextRules::Trim(card->FieldText(campo));
}

} // namespace

void WireChecks(TfrmClienti* card) {
    QObject::connect(card, &TfrmClienti::btnCodFiscClicked, card, [card] {
        const QString code = trimmedField(card, Campo::CodFisc);
        if (CodFiscDiSocieta(code))
            openCheck<TfrmPartitaIva>(card, code);
        else
            openCheck<TfrmCodFisc>(card, code);
    });
    QObject::connect(card, &TfrmClienti::btnPartitaIvaClicked, card, [card] {
        openCheck<TfrmPartitaIva>(card, trimmedField(card, Campo::PartitaIva));
    });
    QObject::connect(card, &TfrmClienti::btnCartaClicked, card,
                     [card] { openCheck<TfrmCarta>(card, trimmedField(card, Campo::Carta)); });
    QObject::connect(card, &TfrmClienti::btnIbanClicked, card,
                     [card] { openCheck<TfrmIban>(card, trimmedField(card, Campo::Iban)); });
}
