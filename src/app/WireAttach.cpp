// The card window's buttons for attachments, e-mail, guide and information.
#include "app/WindowSet.h"

#include "attach/Misc.h"
#include "attach/TfrmAllegaCartella.h"
#include "attach/TfrmGuida.h"
#include "attach/TfrmInfo.h"
#include "card/TfrmClienti.h"

// The card is both sender and context of each connection, so no handler can run with a dangling
// card pointer.
void WireAttach(TfrmClienti* card) {
    QObject::connect(card, &TfrmClienti::cmdFileClicked, card,
                     [card] { TfrmAllegaCartella::Open(card); });
    // The field is read at each click, not when the wiring runs.
    QObject::connect(card, &TfrmClienti::btnEmailClicked, card,
                     [card] { TMisc::Open(MailTarget(card->FieldText(Campo::Email))); });
    QObject::connect(card, &TfrmClienti::cmdGuidaClicked, card,
                     [card] { TfrmGuida::Open(card, TfrmGuida::Topic::CardWindow); });
    QObject::connect(card, &TfrmClienti::cmdInfoClicked, card, [card] { TfrmInfo::Open(card); });
}

std::function<void(QWidget*)> ExportGuideOpener() {
    // Captures nothing, so openExport can hand it to SetGuide; the owner comes with each call.
    return [](QWidget* owner) { TfrmGuida::Open(owner, TfrmGuida::Topic::Export); };
}
