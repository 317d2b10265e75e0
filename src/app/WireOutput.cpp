// The card window's preview, print and PDF commands; the PDF, once written,
// is opened through the desktop's open command if the user wants it.

#include "app/WindowSet.h"

#include "attach/Misc.h"
#include "card/TfrmClienti.h"
#include "output/RepScheda.h"

void WireOutput(TfrmClienti* card) {
    QObject::connect(card, &TfrmClienti::cmdAnteprimaClicked, card,
                     [card] { CardOutput::cmdAnteprimaClick(*card); });
    QObject::connect(card, &TfrmClienti::cmdStampaClicked, card,
                     [card] { CardOutput::cmdStampaClick(*card); });
    QObject::connect(card, &TfrmClienti::cmdPDFClicked, card,
                     [card] {
                         CardOutput::cmdPDFClick(
                             *card, [card](const QString& path) { TMisc::OpenFile(path, card); });
                     });
}
