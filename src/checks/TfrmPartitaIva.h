#pragma once
// Checks an Italian VAT number (partita IVA) and names the office that issued
// it.

#include "checks/CheckWindow.h"

class TfrmPartitaIva : public TfrmCheck {
    Q_OBJECT
public:
    explicit TfrmPartitaIva(QWidget* parent = nullptr);

protected slots:
    void btnControllaClick() override;
};
