#pragma once
// Checks an IBAN with the mod-97 rule. The window takes Italian IBANs, of 27
// characters.

#include "checks/CheckWindow.h"

class TfrmIban : public TfrmCheck {
    Q_OBJECT
public:
    explicit TfrmIban(QWidget* parent = nullptr);

protected slots:
    void btnControllaClick() override;
};
