#pragma once
// Checks an Italian tax code (codice fiscale) of a natural person: its 16th
// character is a check letter over the first 15.

#include "checks/CheckWindow.h"

class TfrmCodFisc : public TfrmCheck {
    Q_OBJECT
public:
    explicit TfrmCodFisc(QWidget* parent = nullptr);

protected slots:
    void btnControllaClick() override;
};
