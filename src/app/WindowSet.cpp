#include "app/WindowSet.h"

#include "card/TfrmClienti.h"
#include "output/TfrmExpClienti.h"

#include <QWidget>

WindowSet::WindowSet() {
    // Creation order fixes the order in which the creation handlers run.
    //  1 frmPassword         2 frmAllegaCartella   3 frmClienti
    //  4 frmCambiaPassword   5 frmCarta            6 frmCodFisc
    //  7 frmExpClienti       8 frmGuida            9 frmIban
    // 10 frmPartitaIva      11 frmRicontatta      12 frmTrovaClienti
    // 13 frmInfo
    frmClienti_ = new TfrmClienti;
    windows_ << frmClienti_;
    windows_ << new TfrmExpClienti; // 7
    wireCard();
}

WindowSet::~WindowSet() {
    // Owned windows go with their owner; delete the top-level ones last first.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        delete *it;
}

void WindowSet::Start() {
    // Until there is a login window, the program starts on the card window.
    frmClienti_->showMaximized();
}

void WindowSet::wireCard() {
    WireExport(frmClienti_);
}
