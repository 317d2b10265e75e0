#pragma once
// The doubles list: the groups of cards that look like one customer (the
// same tax code, VAT number or e-mail address, or the same name in capitals
// with blanks collapsed), each under a heading, in the style of the search
// window's list; a double-click on a card loads it into the card window.

#include "search/ClientListWindow.h"

class QLabel;

class TfrmDoppioni : public ClientListWindow {
    Q_OBJECT
public:
    explicit TfrmDoppioni(TfrmClienti* frmClienti, QWidget* parent = nullptr);

    // The groups found when the window was shown.
    int GroupCount() const { return groups_; }

protected:
    void FormShow() override;
    void CardShown(int number) override;

private:
    QString groupsText() const;

    QLabel* lblGruppi_ = nullptr;
    int groups_ = 0;
};
