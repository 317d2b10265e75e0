#pragma once
// Ricerca rapida: one field and a list. As the user types, the list shows
// the cards in which every typed word occurs, in any order (Ricerca::Rapida);
// Enter or a double-click loads the card chosen into the card window, after
// asking about its unsaved edits, and closes; Esc closes.
//
// The window reads the archive once as it opens, into an index of the cards'
// searchable text (Ricerca::IndiceRapido), with the progress window when that
// takes long; each keystroke then looks in the index, after asking the file
// whether another copy of the program changed it meanwhile (and if so taking
// in what changed). A card chosen is read afresh from the archive.

#include <QDialog>

#include <memory>

namespace Ricerca {
class IndiceRapido;
}

class ClientListModel;
class QLineEdit;
class QListView;
class QLabel;
class TfrmClienti;

class TfrmRicercaRapida : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRicercaRapida(TfrmClienti* frmClienti, QWidget* parent = nullptr);
    ~TfrmRicercaRapida() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void txtRapidaChange();
    void lstRapidaDblClick();

private:
    void loadChosen();
    // The index brought up to the archive as it is, with the progress window
    // when that takes long; closes the window when the user stops it, and
    // then returns false.
    bool refreshIndex();

    TfrmClienti* frmClienti_;
    QLineEdit* txtRapida_ = nullptr;
    QListView* lstRapida_ = nullptr;
    QLabel* lblTrovate_ = nullptr;
    ClientListModel* model_ = nullptr;
    std::unique_ptr<Ricerca::IndiceRapido> indice_;
    bool refreshing_ = false;
};
