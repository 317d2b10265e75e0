#pragma once
// Checks a payment-card number with the Luhn rule and names its brand.

#include "checks/CheckWindow.h"

class TfrmCarta : public TfrmCheck {
    Q_OBJECT
public:
    explicit TfrmCarta(QWidget* parent = nullptr);

protected slots:
    void btnControllaClick() override;
};
