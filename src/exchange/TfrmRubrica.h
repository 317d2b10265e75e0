#pragma once
// "Rubrica condivisa (CardDAV)": the register in an address book on a
// CardDAV server, which phones and mail programs read. The server's
// address, the user and the password; the address book chosen from those the
// server lists (Prova la connessione); "Invia le schede", which makes the
// address book hold the register, and "Ricevi le modifiche", which brings
// what a phone changed there into the import preview, where nothing reaches
// the archive until the user imports it.

#include "carddav/DavClient.h"
#include "carddav/SyncState.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmRubrica : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRubrica(QWidget* parent = nullptr);

private slots:
    void btnProvaClick();
    void btnInviaClick();
    void btnRiceviClick();
    void btnChiudiClick();

private:
    // The account of the fields; the password from the field, else from
    // this run's memory, else from the keyring. Nothing (and the user told)
    // when a field is missing.
    std::optional<CardDav::Account> account();
    // Keeps the password as the user asked: in the keyring, or where there
    // is none, in memory until the program ends.
    void keepPassword(const CardDav::Account& account);
    // Runs `work` with a client of `account`; a certificate the system
    // refuses is shown with its fingerprint, and when the user accepts it
    // for this server, `work` runs once more trusting it. Returns the last
    // failure.
    CardDav::Failure withClient(const CardDav::Account& account,
                                const std::function<CardDav::Failure(CardDav::Client&)>& work);
    // The address book chosen, and the state file brought to it.
    bool chosenBook(QUrl& book);
    bool saveState();
    void say(const QString& text, bool alert = false);

    CardDav::SyncState state_;
    bool stateOk_ = true;

    QLineEdit* txtServer_ = nullptr;
    QLineEdit* txtUtente_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QCheckBox* chkRicorda_ = nullptr;
    QComboBox* cmbRubrica_ = nullptr;
    QLabel* lblStato_ = nullptr;
    QPushButton* btnProva_ = nullptr;
    QPushButton* btnInvia_ = nullptr;
    QPushButton* btnRicevi_ = nullptr;
    QPushButton* btnChiudi_ = nullptr;
};
