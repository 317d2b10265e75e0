// The card window's check buttons. Each opens a fresh check window owned by
// the card window, with a trimmed copy of one card field; the check window
// only reports and never writes back into the card. The tax-code commands
// (compute a code, fill the birth data from the code) are here too.

#include "app/WindowSet.h"

#include "app/CardPlaces.h"
#include "archive/FieldTable.h"

#include "card/TfrmClienti.h"
#include "checks/TaxCode.h"
#include "checks/TfrmCalcolaCF.h"
#include "checks/TfrmCarta.h"
#include "checks/TfrmCodFisc.h"
#include "checks/TfrmIban.h"
#include "checks/TfrmPartitaIva.h"
#include "checks/Verdetti.h"
#include "platform/Messages.h"
#include "core/TextRules.h"

#include <QAction>
#include <QPointer>

namespace {

QString trimmedField(TfrmClienti* card, Campo campo) {
    return TextRules::Trim(card->FieldText(campo));
}

CardBirth cardBirth(TfrmClienti* card) {
    return {trimmedField(card, Campo::DataNasc), trimmedField(card, Campo::Sesso),
            trimmedField(card, Campo::ComuneNasc), trimmedField(card, Campo::ProvNasc)};
}

// The check window of the card field `campo`; once it is closed, the work
// goes on in that field.
template <typename CheckWindow>
void openCheck(TfrmClienti* card, Campo campo,
               const std::function<void(CheckWindow*)>& prepare = {}) {
    QPointer<CheckWindow> window = new CheckWindow(card);
    window->SetValue(trimmedField(card, campo));
    if (prepare)
        prepare(window);
    window->exec();
    delete window;
    card->FocusField(campo);
}

} // namespace

void WireChecks(TfrmClienti* card) {
    QObject::connect(card, &TfrmClienti::btnCodFiscClicked, card, [card] {
        const QString code = trimmedField(card, Campo::CodFisc);
        if (CodFiscDiSocieta(code))
            openCheck<TfrmPartitaIva>(card, Campo::CodFisc);
        else
            openCheck<TfrmCodFisc>(card, Campo::CodFisc,
                                   std::function<void(TfrmCodFisc*)>([card](TfrmCodFisc* w) {
                                       w->SetCardBirth(cardBirth(card));
                                   }));
    });
    QObject::connect(card, &TfrmClienti::btnPartitaIvaClicked, card, [card] {
        openCheck<TfrmPartitaIva>(card, Campo::PartitaIva);
    });
    QObject::connect(card, &TfrmClienti::btnCartaClicked, card,
                     [card] { openCheck<TfrmCarta>(card, Campo::Carta); });
    QObject::connect(card, &TfrmClienti::btnIbanClicked, card,
                     [card] { openCheck<TfrmIban>(card, Campo::Iban); });

    // The tax-code commands, in the Controlli menu under the four checks.
    QAction* calcola = card->AddCommand({.name = "actCalcolaCF",
                                         .hint = "Calcola il codice fiscale dai dati della scheda.",
                                         .menu = "Controlli",
                                         .entry = "Calcola codice fiscale",
                                         .after = "btnIban",
                                         .separator = true});
    QObject::connect(calcola, &QAction::triggered, card, [card] { OpenCalcolaCF(card); });
    QAction* compila = card->AddCommand(
        {.name = "actCompilaCF",
         .hint = "Compila i dati di nascita vuoti della scheda dal codice fiscale.",
         .menu = "Controlli",
         .entry = "Compila dal codice fiscale",
         .after = "actCalcolaCF"});
    QObject::connect(compila, &QAction::triggered, card, [card] { CompilaDaCodiceFiscale(card); });

    CardPlaces::Wire(card);
}

void OpenCalcolaCF(TfrmClienti* card) {
    QPointer<TfrmCalcolaCF> window = new TfrmCalcolaCF(card);
    window->SetCard(card->FieldText(Campo::Cliente), cardBirth(card),
                    card->FieldText(Campo::CodFisc));
    // The code, and the birth place it was computed for where the card
    // lacks it.
    bool chosen = false;
    QObject::connect(window, &TfrmCalcolaCF::codeChosen, card,
                     [card, window, &chosen](const QString& code) {
                         card->SetFieldText(Campo::CodFisc, code);
                         CardPlaces::FillBirthPlace(card, window->Luogo());
                         chosen = true;
                     });
    window->exec();
    delete window;
    // The code written into the card is where the work goes on.
    if (chosen)
        card->FocusField(Campo::CodFisc);
}

void CompilaDaCodiceFiscale(TfrmClienti* card) {
    const CardModel::Filling filling = card->FillFromTaxCode();
    switch (filling.result) {
    case CardModel::Filling::Result::NoCode:
        Messages::Warning(QStringLiteral("Attenzione: per compilare i dati di nascita \u00e8 "
                                         "necessario indicare il codice fiscale della scheda."),
                          card);
        return;
    case CardModel::Filling::Result::Wrong:
        Messages::Warning(QStringLiteral("Attenzione: il codice fiscale della scheda \u00e8 "
                                         "ERRATO: i dati di nascita non possono esserne "
                                         "ricavati."),
                          card);
        return;
    case CardModel::Filling::Result::AllFilled:
        Messages::Information(QStringLiteral("Data di nascita, Sesso, Comune di nascita e Prov. "
                                             "di nascita sono gi\u00e0 compilati: la scheda non "
                                             "\u00e8 stata cambiata."),
                              card);
        return;
    case CardModel::Filling::Result::Filled:
        break;
    }
    QStringList filled;
    for (const Campo campo : filling.filled)
        filled << NomeCampo(campo);
    QString text = filled.isEmpty() ? QStringLiteral("La scheda non \u00e8 stata cambiata.")
                                    : QStringLiteral("Compilati dal codice fiscale: ") +
                                          filled.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (filling.placeLeft)
        text += QStringLiteral("\nIl luogo di nascita (codice ") + filling.placeCode +
                QStringLiteral(") non \u00e8 nell'elenco dei comuni e degli stati esteri.");
    Messages::Information(text, card);
}
