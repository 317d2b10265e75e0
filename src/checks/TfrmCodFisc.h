#pragma once
// Checks an Italian tax code (codice fiscale) of a natural person: its 16th
// character is a check letter over the first 15. A valid code is also read:
// the VALIDO box tells when and where its holder was born and, when the
// window was opened from a card, where the card's birth data disagree.

#include "checks/CheckWindow.h"
#include "checks/TaxCode.h"

#include <optional>

class TfrmCodFisc : public TfrmCheck {
    Q_OBJECT
public:
    explicit TfrmCodFisc(QWidget* parent = nullptr);

    // The birth data of the card the window was opened from.
    void SetCardBirth(const CardBirth& card);

protected slots:
    void btnControllaClick() override;

private:
    QString birthText(const QString& code) const;

    std::optional<CardBirth> card_;
};
