// The card window's menu entries that work on the archive itself.

#include "app/WindowSet.h"

#include "card/TfrmClienti.h"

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
}
