/*
 * Asks for the access password and opens frmClienti_ when it matches the stored one. OK and Enter
 * both end in cmdOKClick, which reads the password file at each attempt, so a password changed
 * meanwhile counts at once. On success, or for a change of password, this window is hidden and not
 * closed, because closeEvent ends the program; Reopen brings it back with an empty field.
 */
#include "access/TfrmPassword.h"

#include "BuildSettings.h"
#include "access/AccessLook.h"
#include "access/AccessPictures.h"
#include "access/PasswordFile.h"
#include "access/TfrmCambiaPassword.h"
#include "card/TfrmClienti.h"
#include "platform/Accessible.h"
#include "platform/InputField.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "core/Failure.h"
#include "core/TextRules.h"
#include "platform/Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString WrongPassword = QStringLiteral("Attenzione: password errata.");
const QString ReadFailure =
    QStringLiteral("Attenzione: si \u00e8 verificato un errore durante la procedura di lettura "
                   "della password. Si consiglia di reinstallare il software.");

constexpr int Width = 434, Height = 419;

} // namespace

TfrmPassword::TfrmPassword(QWidget* parent) : QWidget(parent) {
    using namespace AccessLook;
    setObjectName(QStringLiteral("frmPassword"));
    Window::SetupFixed(this, QStringLiteral(" Rubricora - Autenticazione"), Width, Height);
    Accessible::ReportAsWindow(this);
    Look::SetRole(this, "white");

    auto* panContainer = new QWidget(this);
    panContainer->setObjectName(QStringLiteral("panContainer"));
    panContainer->setGeometry(0, 0, Width, Height);

    // The gradient covers the upper 320 of 419 rows; the bottom buttons at y 371 lie below it.
    Sfondo(panContainer, QRect(0, 0, Width, 320));
    Titolo(panContainer, QRect(10, 10, Width - 20, 100),
           QStringLiteral("E' possibile proteggere l'accesso al programma"),
           QStringLiteral("con una password di propria scelta."));

    QFrame* shpAvviso = WhiteBox(panContainer, "shpAvviso", QRect(10, 124, Width - 20, 58));
    // Positions inside the box count from its corner: (8, 9) here is (18, 133) in the window, and
    // the width of 398 leaves 8 on either side of the box's 414.
    Label(shpAvviso, "lblRigo03",
          QStringLiteral("Per il primo accesso dopo ogni installazione del software,"), Verdana(12),
          QRect(8, 9, Width - 36, 18), true);
    // The password shown comes from the build settings, so the notice follows them.
    Label(shpAvviso, "lblRigo04",
          QStringLiteral("usare la password \"%1\" (senza le virgolette).")
              .arg(QString::fromUtf8(BuildSettings::InitialPassword)),
          Verdana(12), QRect(8, 30, Width - 36, 18), true);

    QLabel* lblRigo05 =
        Label(panContainer, "lblRigo05", QStringLiteral("Immettere la password e premere OK."),
              Verdana(12), QRect(14, 204, Width - 28, 18));

    QFrame* shpPadlock = WhiteBox(panContainer, "shpPadlock", QRect(10, 234, 60, 60));
    Picture(shpPadlock, "imgPadlock", AccessPictures::Padlock(44), QRect(8, 8, 44, 44));

    txtPassword_ = PasswordField(panContainer, "txtPassword", QRect(84, 246, 252, 36));
    Accessible::Label(txtPassword_, lblRigo05, QStringLiteral("Password"));
    txtPassword_->installEventFilter(this);
    InputField::Of(txtPassword_)->setEnterAction([this] { txtPasswordEnter(); });
    connect(txtPassword_, &QLineEdit::textChanged, this, &TfrmPassword::txtPasswordChange);

    cmdOK_ = Button(panContainer, "cmdOK", QStringLiteral("OK"), QRect(348, 246, 76, 36));
    cmdOK_->setEnabled(false);
    connect(cmdOK_, &QPushButton::clicked, this, &TfrmPassword::cmdOKClick);

    QPushButton* cmdEsci =
        Button(panContainer, "cmdEsci", QStringLiteral("Esci"), QRect(10, 371, 120, 36));
    connect(cmdEsci, &QPushButton::clicked, this, &TfrmPassword::cmdEsciClick);
    QPushButton* btnCambiaPassword =
        Button(panContainer, "btnCambiaPassword", QStringLiteral("Cambia Password"),
               QRect(Width - 10 - 170, 371, 170, 36));
    connect(btnCambiaPassword, &QPushButton::clicked, this, &TfrmPassword::btnCambiaPasswordClick);

    lblMemory_ = Memory(panContainer);
    // Each call places the second widget after the first, so the chain is built from its start.
    setTabOrder(txtPassword_, cmdOK_);
    // The bottom pair in reading order, left to right.
    setTabOrder(cmdOK_, cmdEsci);
    setTabOrder(cmdEsci, btnCambiaPassword);
}

// Called when the change-password window closes. The field is cleared before the window shows,
// which also disables OK through textChanged.
void TfrmPassword::Reopen() {
    txtPassword_->clear();
    lblMemory_->clear();
    show();
    activateWindow();
    txtPassword_->setFocus();
}

void TfrmPassword::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TfrmPassword::closeEvent(QCloseEvent* event) {
    // The login window is the program's main window: closing it, by "Esci"
    // or through the window manager, ends the program.
    event->accept();
    QCoreApplication::quit();
}

bool TfrmPassword::eventFilter(QObject* watched, QEvent* event) {
    // Refreshes OK after a key release as well as on textChanged; the event still reaches the
    // field.
    if (watched == txtPassword_) {
        switch (event->type()) {
        case QEvent::KeyRelease:
            txtPasswordChange();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmPassword::FormShow() {
    txtPassword_->setFocus();
}

void TfrmPassword::txtPasswordChange() {
    // Trimmed first, so an entry of blanks alone leaves OK disabled.
    cmdOK_->setEnabled(!TextRules::Trim(txtPassword_->text()).isEmpty());
}

// Enter confirms the password, as OK does, but only a non-blank one; it
// never moves the focus out of the field.
void TfrmPassword::txtPasswordEnter() {
    // Enter calls cmdOKClick directly, past the disabled button, so the test is repeated here.
    if (!TextRules::Trim(txtPassword_->text()).isEmpty())
        cmdOKClick();
}

void TfrmPassword::cmdOKClick() {
    // Declared outside the try block so that both Secrets are wiped at its end, before a message
    // or the next window appears; only the result goes on.
    bool match = false;
    try {
        // A missing file or key gives an empty password, which no entry reaching this point can
        // match, since blank ones are held back earlier.
        const Secret stored(TPasswordFile().StoredPassword());
        match = Secret(PreparePassword(txtPassword_->text())) == stored;
    } catch (const EPasswordFile& e) {
        Messages::Plain(ReadFailure, Failure::Informative(e.error()), this);
        return;
    } catch (const std::exception&) {
        Messages::Plain(ReadFailure, this);
        return;
    }

    if (!match) {
        Messages::Warning(WrongPassword, this);
        // Clearing also disables OK until something is typed again.
        txtPassword_->clear();
        txtPassword_->setFocus();
        return;
    }
    // The hidden window keeps no copy of the password it let through.
    txtPassword_->clear();
    // Without a window to open, the login stays on screen.
    if (!frmClienti_)
        return;
    frmClienti_->showMaximized();
    hide();
}

void TfrmPassword::cmdEsciClick() {
    close();
    QCoreApplication::quit();
}

void TfrmPassword::btnCambiaPasswordClick() {
    if (frmCambiaPassword_) {
        // The change window's closeEvent calls Reopen, which shows the login again.
        frmCambiaPassword_->show();
        frmCambiaPassword_->activateWindow();
    }
    hide();
}
