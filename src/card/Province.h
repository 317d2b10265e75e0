#pragma once
#include "checks/ProvinceCodes.h"

#include <QComboBox>

// A province field: two letters typed, or one code picked from the list,
// which opens at the code the field holds.
class ProvinceCombo : public QComboBox {
public:
    explicit ProvinceCombo(QWidget* parent);
    void showPopup() override;
};
