/*
 * Lists the cards to contact again: the constructor has the base class build the result panel, and
 * FormShow clears the find state, fills the list through fillList with Ricerca::DaRicontattare as
 * the test for a card, then puts the caret in the find field.
 */
#include "search/TfrmRicontatta.h"

#include "platform/Window.h"
#include "search/Ricerca.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>

TfrmRicontatta::TfrmRicontatta(TfrmClienti* frmClienti, QWidget* parent)
    : ClientListWindow(frmClienti, Campo::Questioni,
                       QStringLiteral("Riepilogo Clienti da ricontattare"), parent) {
    setObjectName(QStringLiteral("frmRicontatta"));
    Window::SetupFixed(this, QStringLiteral(" Riepilogo Clienti da ricontattare"), 862, 560);

    QFrame* panContainer = makePanel("panContainer", QStringLiteral("Clienti da ricontattare"));
    buildResultPanel(panContainer, QStringLiteral("Clienti da ricontattare"));
}

void TfrmRicontatta::FormShow() {
    resetFind();
    // A failing archive shows nothing: the list keeps what was read before.
    fillList(Ricerca::DaRicontattare);
    txtTrova_->setFocus(Qt::OtherFocusReason);
}
