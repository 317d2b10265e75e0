#include "app/WindowSet.h"

#include "access/TfrmCambiaPassword.h"
#include "access/TfrmPassword.h"
#include "card/TfrmClienti.h"

#include <QWidget>

WindowSet::WindowSet() {
    // Creation order fixes the order in which the creation handlers run.
    //  1 frmPassword         2 frmAllegaCartella   3 frmClienti
    //  4 frmCambiaPassword   5 frmCarta            6 frmCodFisc
    //  7 frmExpClienti       8 frmGuida            9 frmIban
    // 10 frmPartitaIva      11 frmRicontatta      12 frmTrovaClienti
    // 13 frmInfo
    frmPassword_ = new TfrmPassword;
    windows_ << frmPassword_;
    frmClienti_ = new TfrmClienti;
    windows_ << frmClienti_;
    frmCambiaPassword_ = new TfrmCambiaPassword(frmPassword_);
    windows_ << frmCambiaPassword_;
    wireAccess();
    wireCard();
}

WindowSet::~WindowSet() {
    // Owned windows go with their owner; delete the top-level ones last first.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        delete *it;
}

void WindowSet::Start() {
    // Only the login window is visible at start; it shows the card window.
    frmPassword_->show();
}

void WindowSet::wireCard() {
    wireOutput();
}
