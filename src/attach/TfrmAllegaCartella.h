#pragma once
// The attachments window: edits the three attachment slots of the card shown
// in the card window (a path and a description each) and opens an attached
// file with the desktop's program for it. It works on the card window's six
// hidden labels only, so a change becomes permanent with the card's next Save.

#include "archive/Scheda.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;
class TfrmClienti;

class TfrmAllegaCartella : public QDialog {
    Q_OBJECT
public:
    static constexpr int Slots = 3;

    // `card` is the card window whose labels the window reads and writes; the
    // instance made at start-up has none and is never shown.
    explicit TfrmAllegaCartella(TfrmClienti* card = nullptr, QWidget* parent = nullptr);

    // The card window's attachments button: a fresh window owned by `card`,
    // filled from its labels, shown modally and destroyed when it closes.
    static void Open(TfrmClienti* card);

    // Copies the six labels of the card window, trimmed, into the fields.
    void LoadFromCard();

private slots:
    void txtFileChange(int slot);
    void btnSfogliaClick(int slot);
    void imgCancellaClick(int slot);
    void btnApriClick(int slot);
    void btnApplicaClick();
    void btnAnnullaClick();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Slot {
        QLineEdit* txtFile = nullptr;
        QLineEdit* txtDesc = nullptr;
        QPushButton* btnApri = nullptr;
    };

    void buildSlot(int slot, int top);

    TfrmClienti* card_;
    std::array<Slot, Slots> slots_{};
};
