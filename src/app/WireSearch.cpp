/*
 * Ties the card window's search and call-back signals, and a quick search command added here, to
 * list windows that each run modally over it.
 */
#include "app/WindowSet.h"

#include "card/TfrmClienti.h"
#include "search/TfrmRicercaRapida.h"
#include "search/TfrmRicontatta.h"
#include "search/TfrmTrovaClienti.h"

#include <QAction>

#include <memory>

namespace {

// A list window made afresh for one opening, owned by the card window, modal,
// and gone when it closes.
template <typename Window> void openList(TfrmClienti* card) {
    // The unique_ptr deletes the window when exec returns, so closed lists do not pile up as
    // children of the card window; Qt drops a deleted child from its parent.
    auto window = std::make_unique<Window>(card, card);
    window->exec();
}

} // namespace

void WireSearch(TfrmClienti* card) {
    // With card as context object too, the connection ends when card is destroyed, so the captured
    // pointer is not used after that.
    QObject::connect(card, &TfrmClienti::cmdTrovaClicked, card,
                     [card] { openList<TfrmTrovaClienti>(card); });
    QObject::connect(card, &TfrmClienti::cmdRicontattaClicked, card,
                     [card] { openList<TfrmRicontatta>(card); });
    // Designated initializers must keep the order in which the struct declares its fields.
    QAction* rapida = card->AddCommand({.name = "actRicercaRapida",
                                        .hint = "Cerca le schede che contengono le parole "
                                                "scritte, in qualunque ordine.",
                                        .menu = "Archivio",
                                        .entry = "Ricerca rapida",
                                        .shortcut = "Ctrl+K",
                                        .after = "cmdTrova"});
    QObject::connect(rapida, &QAction::triggered, card,
                     [card] { openList<TfrmRicercaRapida>(card); });
}
