#pragma once
// The search window: cards found by words typed into up to ten of their
// fields, listed one line each; Trova finds a line in the list, Stampa prints
// it, and a double-click loads the card of a line into the card window.

#include "search/ClientListWindow.h"

#include <array>

class InputField;

class TfrmTrovaClienti : public ClientListWindow {
    Q_OBJECT
public:
    explicit TfrmTrovaClienti(TfrmClienti* frmClienti, QWidget* parent = nullptr);

    static constexpr int FilterCount = 10;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormClose() override;

private slots:
    void btnCercaClick();
    void btnAnnullaClick();

private:
    struct Filter {
        QLineEdit* edit = nullptr;
        InputField* field = nullptr; // Enter, highlight
    };

    void buildFilterPanel();

    QFrame* panAvvio_ = nullptr;
    QFrame* panContainer_ = nullptr;
    std::array<Filter, FilterCount> filters_{};
    QPushButton* btnAnnulla_ = nullptr;
    QPushButton* btnCerca_ = nullptr;
    QLabel* lblAttendere_ = nullptr;
    QLabel* lblTrovate_ = nullptr;
};
