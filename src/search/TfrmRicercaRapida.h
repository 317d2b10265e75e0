#pragma once
// Ricerca rapida: one field and a list. As the user types, the list shows
// the cards in which every typed word occurs, in any order (Ricerca::Rapida);
// Enter or a double-click loads the card chosen into the card window, after
// asking about its unsaved edits, and closes; Esc closes.

#include <QDialog>

class ClientListModel;
class QLineEdit;
class QListView;
class QLabel;
class TfrmClienti;

class TfrmRicercaRapida : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRicercaRapida(TfrmClienti* frmClienti, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void txtRapidaChange();
    void lstRapidaDblClick();

private:
    void loadChosen();

    TfrmClienti* frmClienti_;
    QLineEdit* txtRapida_ = nullptr;
    QListView* lstRapida_ = nullptr;
    QLabel* lblTrovate_ = nullptr;
    ClientListModel* model_ = nullptr;
};
