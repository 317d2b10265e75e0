#include "app/WindowSet.h"

#include "attach/Misc.h"
#include "card/TfrmClienti.h"
#include "output/RepScheda.h"

// The card window's preview, print and PDF commands; the PDF, once written,
// is opened through the desktop's open command if the user wants it.
void WindowSet::wireOutput() {
    TfrmClienti* card = frmClienti_;
    connect(card, &TfrmClienti::cmdAnteprimaClicked, card,
            [card] { CardOutput::cmdAnteprimaClick(*card); });
    connect(card, &TfrmClienti::cmdStampaClicked, card,
            [card] { CardOutput::cmdStampaClick(*card); });
    connect(card, &TfrmClienti::cmdPDFClicked, card,
            [card] { CardOutput::cmdPDFClick(*card, &TMisc::Open); });
}
