#pragma once
// The login window: the first window of the program and the only one visible
// at start. The right password shows the card window; "Cambia Password" opens
// the change-password window; "Esci" ends the program.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TfrmCambiaPassword;
class TfrmClienti;

class TfrmPassword : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget* parent = nullptr);

    // The windows this one hands control to, given by whoever creates the
    // window set (both are created after this window).
    void SetClienti(TfrmClienti* clienti) { frmClienti_ = clienti; }
    void SetCambiaPassword(TfrmCambiaPassword* cambia) { frmCambiaPassword_ = cambia; }

    // Back from the change-password window: the field and the memory label
    // empty, the window shown and the focus in the field.
    void Reopen();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void FormShow();
    void txtPasswordChange();
    void cmdOKClick();
    void cmdEsciClick();
    void btnCambiaPasswordClick();

private:
    void txtPasswordEnter();

    QLineEdit* txtPassword_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QLabel* lblMemory_ = nullptr;
    TfrmClienti* frmClienti_ = nullptr;
    TfrmCambiaPassword* frmCambiaPassword_ = nullptr;
};
