#include "card/Province.h"

#include "platform/TextRules.h"

#include <QAbstractItemView>

const QStringList& ProvinceCodes() {
    static const QStringList codes = QStringLiteral(
        "AG AL AN AO AP AQ AR AT AV BA BG BI BL BN BO BR BS BT BZ CA CB CE CH CI CL CN CO CR CS CT "
        "CZ EE EN FC FE FG FI FM FO FR GE GO GR IM IS KR LC LE LI LO LT LU MB MC MD ME MI MN MO MS "
        "MT NA NO NU OG OR OT PA PC PD PE PG PI PN PO PR PT PU PV PZ RA RC RE RG RI RM RN RO SA SI "
        "SO SP SR SS SV TA TE TN TO TP TR TS TV UD VA VB VC VE VI VR VT VV")
                                         .split(u' ');
    return codes;
}

ProvinceCombo::ProvinceCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // two letters are typed as they are
    addItems(ProvinceCodes());
    setCurrentIndex(-1);
    setMaxVisibleItems(16);
}

void ProvinceCombo::showPopup() {
    QComboBox::showPopup();
    // The list opens at the code the field shows (or at the first that begins
    // with what was typed), not at the one last picked from it; the field's
    // text is left as it is until a code is picked.
    const QString typed = TextRules::UpperAZ(TextRules::Trim(currentText()));
    if (typed.isEmpty())
        return;
    int row = findText(typed, Qt::MatchFixedString);
    if (row < 0)
        row = findText(typed, Qt::MatchStartsWith);
    if (row < 0)
        return;
    const QModelIndex at = model()->index(row, modelColumn(), rootModelIndex());
    view()->setCurrentIndex(at);
    view()->scrollTo(at, QAbstractItemView::PositionAtCenter);
}
