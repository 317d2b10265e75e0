#pragma once
// The change-password window, opened from the login window and not modal.
// It checks the old password, takes the new one twice and stores it; however
// it closes, it leads back to the login window with an empty field.

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class TfrmPassword;

class TfrmCambiaPassword : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCambiaPassword(TfrmPassword* login, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void FormShow();
    void txtChange(); // shared by the three fields
    void cmdOKClick();
    void cmdEsciClick();

private:
    enum Field { Old, New, Conferma };
    int fieldIndexOf(QObject* watched) const;
    void refuseNewPassword(const QString& message);

    TfrmPassword* frmPassword_;
    std::array<QLineEdit*, 3> fields_{}; // txtPasswordOld, txtPasswordNew, txtConferma
    QPushButton* cmdOK_ = nullptr;
    QLabel* lblMemory_ = nullptr;
};
