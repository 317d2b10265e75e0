#include "app/WindowSet.h"

#include "access/TfrmPassword.h"

// The login window hands control to the card window on the right password and
// to the change-password window on "Cambia Password"; both are created after it.
void WindowSet::wireAccess() {
    frmPassword_->SetClienti(frmClienti_);
    frmPassword_->SetCambiaPassword(frmCambiaPassword_);
}
