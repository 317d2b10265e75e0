/*
 * Lets the user replace the access password. Each edit runs txtChange, which enables OK only while
 * all three fields hold something other than blanks. cmdOKClick then reads the password file,
 * checks the old password, compares the two new entries, checks that the cipher can carry the
 * result and only then saves; a failed check shows a message and leaves the window open. Closing
 * passes through closeEvent, which hands control back to the login window.
 */
#include "access/TfrmCambiaPassword.h"

#include "access/AccessLook.h"
#include "access/AccessPictures.h"
#include "access/PasswordFile.h"
#include "access/TfrmPassword.h"
#include "platform/Accessible.h"
#include "platform/InputField.h"
#include "platform/Messages.h"
#include "core/Failure.h"
#include "core/TextRules.h"
#include "platform/Window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString OldWrong = QStringLiteral("Attenzione: vecchia password errata.");
const QString NotConfirmed =
    QStringLiteral("Attenzione: la nuova password non \u00e8 stata confermata correttamente. "
                   "E' necessario reinserire entrambi i valori.");
const QString Changed = QStringLiteral("Modifica della password completata con successo.");
const QString ChangeFailure =
    QStringLiteral("Attenzione: si \u00e8 verificato un errore durante la procedura di modifica "
                   "della password. Si consiglia di reinstallare il software.");
const QString TooLong =
    QStringLiteral("Attenzione: la nuova password \u00e8 troppo lunga. Pu\u00f2 contenere al "
                   "massimo 255 caratteri.");
const QString BadCharacter =
    QStringLiteral("Attenzione: la nuova password contiene caratteri non ammessi (per esempio il "
                   "simbolo dell'euro). Si possono usare lettere, anche accentate, cifre e i "
                   "simboli pi\u00f9 comuni.");

constexpr int Width = 434, Height = 371;

struct PasswordRow {
    const char* label;
    const char* labelText;
    const char* name;
};
// In the order of the Field enum, because fields_ is filled by row number and read as
// fields_[Old], fields_[New] and fields_[Conferma].
const PasswordRow Fields[3] = {
    {"lblRigo05", "Vecchia PW:", "txtPasswordOld"},
    {"lblRigo06", "Nuova PW:", "txtPasswordNew"},
    {"lblRigo07", "Conferma nuova PW:", "txtConferma"},
};

} // namespace

TfrmCambiaPassword::TfrmCambiaPassword(TfrmPassword* login, QWidget* parent)
    : QWidget(parent), frmPassword_(login) {
    using namespace AccessLook;
    setObjectName(QStringLiteral("frmCambiaPassword"));
    Window::SetupFixed(this, QStringLiteral(" Modifica Password"), Width, Height);
    Accessible::ReportAsWindow(this);

    auto* panContainer = new QWidget(this);
    panContainer->setObjectName(QStringLiteral("panContainer"));
    panContainer->setGeometry(0, 0, Width, Height);

    Sfondo(panContainer, QRect(0, 0, Width, Height));
    Titolo(panContainer, QRect(10, 10, Width - 20, 100),
           QStringLiteral("Per cambiare la password, compilare i campi"),
           QStringLiteral("sottostanti e premere il pulsante OK."));

    for (int i = 0; i < 3; ++i) {
        // Rows are 64 apart: labels at y 122, 186 and 250, fields 22 lower. The last field ends at
        // 272 + 34 = 306, above the buttons at 323.
        const int y = 122 + i * 64;
        QLabel* label = Label(panContainer, Fields[i].label, QString::fromUtf8(Fields[i].labelText),
                              Verdana(12), QRect(16, y, 280, 18));
        fields_[i] = PasswordField(panContainer, Fields[i].name, QRect(16, y + 22, 290, 34));
        Accessible::Label(fields_[i], label);
        fields_[i]->installEventFilter(this);
        connect(fields_[i], &QLineEdit::textChanged, this, &TfrmCambiaPassword::txtChange);
    }

    QFrame* shpChiave = WhiteBox(panContainer, "shpChiave", QRect(324, 140, 100, 166));
    Picture(shpChiave, "imgChiave", AccessPictures::Key(72), QRect(14, 47, 72, 72));

    QPushButton* cmdEsci =
        Button(panContainer, "cmdEsci", QStringLiteral("Chiudi"), QRect(10, 323, 120, 36));
    connect(cmdEsci, &QPushButton::clicked, this, &TfrmCambiaPassword::cmdEsciClick);
    cmdOK_ = Button(panContainer, "cmdOK", QStringLiteral("OK"), QRect(Width - 130, 323, 120, 36));
    // The fields start empty and no textChanged has come yet, so the state is set by hand.
    cmdOK_->setEnabled(false);
    connect(cmdOK_, &QPushButton::clicked, this, &TfrmCambiaPassword::cmdOKClick);

    lblMemory_ = Memory(panContainer);
    // Enter walks the three fields round; it never presses OK here.
    for (int i = 0; i < 3; ++i)
        InputField::Of(fields_[i])->setEnterFocus(fields_[(i + 1) % 3]);
    setTabOrder(fields_[Old], fields_[New]);
    setTabOrder(fields_[New], fields_[Conferma]);
    setTabOrder(fields_[Conferma], cmdOK_);
    setTabOrder(cmdOK_, cmdEsci);
    Window::CloseOnEscape(this, [this] { cmdEsciClick(); });
}

void TfrmCambiaPassword::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TfrmCambiaPassword::closeEvent(QCloseEvent* event) {
    // However the window closes, the login starts afresh.
    event->accept();
    // The pointer may be null, in which case the window just closes.
    if (frmPassword_)
        frmPassword_->Reopen();
}

// Only watches: a key release in a field refreshes the OK button, and the event goes on to the
// field because the base class returns false.
bool TfrmCambiaPassword::eventFilter(QObject* watched, QEvent* event) {
    const int field = fieldIndexOf(watched);
    if (field >= 0) {
        switch (event->type()) {
        case QEvent::KeyRelease:
            txtChange();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int TfrmCambiaPassword::fieldIndexOf(QObject* watched) const {
    for (int i = 0; i < 3; ++i)
        if (fields_[i] == watched)
            return i;
    return -1;
}

void TfrmCambiaPassword::FormShow() {
    // clear() on a filled field emits textChanged, so txtChange also disables OK again.
    for (QLineEdit* field : fields_)
        field->clear();
    lblMemory_->clear();
    fields_[Old]->setFocus();
}

void TfrmCambiaPassword::txtChange() {
    bool filled = true;
    for (QLineEdit* field : fields_)
        filled = filled && !TextRules::Trim(field->text()).isEmpty();
    cmdOK_->setEnabled(filled);
}


// The old password stays in its field, as it was already found right; only the new pair has to be
// typed again.
void TfrmCambiaPassword::refuseNewPassword(const QString& message) {
    Messages::Plain(message, this);
    fields_[New]->clear();
    fields_[Conferma]->clear();
    fields_[New]->setFocus();
}

void TfrmCambiaPassword::cmdOKClick() {
    try {
        // Loaded afresh at each press and kept until Save, which writes back the bytes read here
        // with the new value put in.
        TPasswordFile file;
        const Secret stored(file.StoredPassword());
        // Compared in the stored form: " abc " is prepared to "ABC" and matches a stored "ABC".
        if (Secret(PreparePassword(fields_[Old]->text())) != stored) {
            Messages::Plain(OldWrong, this);
            fields_[Old]->clear();
            fields_[Old]->setFocus();
            return;
        }

        // The two entries must agree as typed, letter case included.
        const Secret typed(TextRules::Trim(fields_[New]->text()));
        // "Abc" and "abC" are refused here, though both would be stored as "ABC".
        if (Secret(TextRules::Trim(fields_[Conferma]->text())) != typed) {
            refuseNewPassword(NotConfirmed);
            return;
        }

        // Refused before anything is written: the cipher could not carry it.
        const Secret prepared(PreparePassword(typed.text()));
        // The length is tested first: 256 characters give TooLong, while a short entry with a euro
        // sign, code 8364, gives BadCharacter.
        const PasswordFault fault = CheckNewPassword(prepared.text());
        if (fault != PasswordFault::None) {
            refuseNewPassword(fault == PasswordFault::TooLong ? TooLong : BadCharacter);
            return;
        }
        file.SetPassword(prepared.text());
        file.Save();
    } catch (const EPasswordFile& e) {
        // This handler must stand before the general one, which would otherwise take EPasswordFile
        // too; the general one also receives ECrypt from StoredPassword.
        Messages::Plain(ChangeFailure, Failure::Informative(e.error()), this);
        return;
    } catch (const std::exception&) {
        Messages::Plain(ChangeFailure, this);
        return;
    }
    Messages::Plain(Changed, this);
    // close() runs closeEvent, which reopens the login.
    close();
}

void TfrmCambiaPassword::cmdEsciClick() {
    close();
}
