#include "app/WindowSet.h"

#include "access/TfrmCambiaPassword.h"
#include "access/TfrmPassword.h"

#include "attach/TfrmAllegaCartella.h"
#include "attach/TfrmGuida.h"
#include "attach/TfrmInfo.h"

#include "card/TfrmClienti.h"
#include "checks/TfrmCarta.h"
#include "checks/TfrmCodFisc.h"
#include "checks/TfrmIban.h"
#include "checks/TfrmPartitaIva.h"

#include "output/TfrmExpClienti.h"

#include "search/TfrmRicontatta.h"
#include "search/TfrmTrovaClienti.h"

#include <QWidget>

WindowSet::WindowSet() {
    // Creation order fixes the order in which the creation handlers run, and
    // the first window created is the application's main window.

    //  1 frmPassword
    frmPassword_ = new TfrmPassword;
    windows_ << frmPassword_;

    //  2 frmAllegaCartella
    windows_ << new TfrmAllegaCartella;

    //  3 frmClienti
    frmClienti_ = new TfrmClienti;
    windows_ << frmClienti_;

    //  4 frmCambiaPassword
    frmCambiaPassword_ = new TfrmCambiaPassword(frmPassword_);
    windows_ << frmCambiaPassword_;

    //  5 frmCarta
    windows_ << new TfrmCarta;

    //  6 frmCodFisc
    windows_ << new TfrmCodFisc;

    //  7 frmExpClienti
    windows_ << new TfrmExpClienti;

    //  8 frmGuida
    windows_ << new TfrmGuida;

    //  9 frmIban
    windows_ << new TfrmIban;

    // 10 frmPartitaIva
    windows_ << new TfrmPartitaIva;

    // 11 frmRicontatta
    windows_ << new TfrmRicontatta(frmClienti_);

    // 12 frmTrovaClienti
    windows_ << new TfrmTrovaClienti(frmClienti_);

    // 13 frmInfo
    windows_ << new TfrmInfo;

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
    WireAttach(frmClienti_);

    WireChecks(frmClienti_);

    WireSearch(frmClienti_);

    WireOutput(frmClienti_);

    WireArchive(frmClienti_);

    // Its workbook entry follows the export's, and the import follows it.
    WireExport(frmClienti_);

    WireExchange(frmClienti_);
}
