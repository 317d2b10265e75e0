#include "card/Province.h"

#include "core/TextRules.h"

#include <QAbstractItemView>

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
