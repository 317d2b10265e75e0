// The card window's export button: a new export window each time, owned by
// the card window, shown modally and destroyed when it closes.

#include "app/WindowSet.h"

#include "attach/Misc.h"
#include "card/TfrmClienti.h"
#include "output/TfrmExpClienti.h"

namespace {

void openExport(TfrmClienti* frmClienti) {
    TfrmExpClienti window(frmClienti);
    window.SetGuide(ExportGuideOpener());
    window.SetOpenFile(&TMisc::Open);
    window.exec();
}

} // namespace

void WireExport(TfrmClienti* frmClienti) {
    QObject::connect(frmClienti, &TfrmClienti::cmdEsportaClicked, frmClienti,
                     [frmClienti] { openExport(frmClienti); });
}
