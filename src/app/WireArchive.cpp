// The card window's menu entries that work on the archive itself: erasing a
// card, and the safety copies.

#include "app/WindowSet.h"

#include "card/TfrmClienti.h"
#include "exchange/TfrmCopie.h"

#include <QAction>

void WireArchive(TfrmClienti* card) {
    QAction* elimina = card->AddCommand({.name = "actElimina",
                                         .hint = "Elimina definitivamente la scheda corrente "
                                                 "dall'archivio.",
                                         .menu = "Scheda",
                                         .entry = "Elimina scheda",
                                         .after = "cmdPDF",
                                         .separator = true});
    QObject::connect(elimina, &QAction::triggered, card, &TfrmClienti::EliminaScheda);
    QAction* annulla = card->AddCommand({.name = "actAnnullaEliminazione",
                                         .hint = "Rimette in archivio la scheda eliminata per "
                                                 "ultima.",
                                         .menu = "Scheda",
                                         .entry = "Annulla eliminazione",
                                         .after = "actElimina"});
    annulla->setEnabled(false);
    QObject::connect(annulla, &QAction::triggered, card, &TfrmClienti::AnnullaEliminazione);

    // A new copies window each time, owned by the card window, modal. A
    // restore first settles the card window's edits, and then leaves it on a
    // new card: the card it showed may be another one in the archive put back.
    QAction* copie = card->AddCommand({.name = "actCopie",
                                       .hint = "Visualizza le copie di sicurezza dell'archivio e "
                                               "ne ripristina una.",
                                       .menu = "Archivio",
                                       .entry = "Copie di sicurezza...",
                                       .after = "cmdEsporta",
                                       .separator = true});
    QObject::connect(copie, &QAction::triggered, card, [card] {
        TfrmCopie window(card);
        window.SetAskFirst([card] { return card->AskBeforeReplacing(); });
        window.SetRestored([card] { card->ClearScheda(); });
        window.exec();
    });
}
