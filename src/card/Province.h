#pragma once
#include <QComboBox>
#include <QStringList>

// The 112 province codes offered by both province fields, in list order.
const QStringList& ProvinceCodes();

// A province field: two letters typed, or one code picked from the list,
// which opens at the code the field holds.
class ProvinceCombo : public QComboBox {
public:
    explicit ProvinceCombo(QWidget* parent);
    void showPopup() override;
};
