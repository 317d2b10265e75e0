#pragma once
// The re-contact list: every card whose re-contact flag is set, read afresh
// from the archive when the window is shown; Trova, Stampa and the
// double-click load work as in the search window.

#include "search/ClientListWindow.h"

class TfrmRicontatta : public ClientListWindow {
    Q_OBJECT
public:
    explicit TfrmRicontatta(TfrmClienti* frmClienti, QWidget* parent = nullptr);

protected:
    void FormShow() override;
};
