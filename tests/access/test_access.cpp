/*
 * Tests the password side of the program from the bottom up: the cipher, the password file, the
 * login and change windows, the tool that writes the first file, and the start of the whole window
 * set. Most window tests build an Access, install a password file in its scratch folder, drive the
 * windows with simulated keys and clicks, and then check the messages caught by the hook, the
 * state of the windows and the bytes left in the file. The windows must be shown and active before
 * focus is checked, which showLogin and openChange wait for.
 */
#include "BuildSettings.h"
#include "access/Crypt.h"
#include "access/PasswordFile.h"
#include "access/TfrmCambiaPassword.h"
#include "access/TfrmPassword.h"
#include "app/WindowSet.h"
#include "card/TfrmClienti.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The messages are compared whole, so a change of wording in the windows has to be made here as
// well.
const QString WrongPassword = QStringLiteral("Attenzione: password errata.");
const QString ReadFailure =
    QStringLiteral("Attenzione: si \u00e8 verificato un errore durante la procedura di lettura "
                   "della password. Si consiglia di reinstallare il software.");
const QString OldWrong = QStringLiteral("Attenzione: vecchia password errata.");
const QString NotConfirmed =
    QStringLiteral("Attenzione: la nuova password non \u00e8 stata confermata correttamente. "
                   "E' necessario reinserire entrambi i valori.");
const QString Changed = QStringLiteral("Modifica della password completata con successo.");
const QString ChangeFailure =
    QStringLiteral("Attenzione: si \u00e8 verificato un errore durante la procedura di modifica "
                   "della password. Si consiglia di reinstallare il software.");

// The file that the tests put in the scratch folder and that TPasswordFile reads and rewrites.
const QString FileName = QStringLiteral("unins000.dll");
const QString Initial = QString::fromUtf8(BuildSettings::InitialPassword);

// A password file in the usual INI form holding `value` as the password.
QByteArray passwordFile(const QByteArray& value) {
    return "[Accesso]\nValore=" + value + "\n";
}

QByteArray enciphered(const QString& plain) {
    // The cipher text consists of hexadecimal digits, so nothing is lost in Latin-1.
    return TCrypt::Encripta(plain).toLatin1();
}

// The value of Valore as it stands in the file's bytes.
QByteArray storedValue(const QByteArray& file) {
    // Takes the first "Valore=" in the file, whatever its section, up to the end of its line; the
    // name is matched in exactly this letter case. A file without one gives an empty array.
    const auto match =
        QRegularExpression(QStringLiteral("Valore=([^\\r\\n]*)")).match(QString::fromLatin1(file));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// The program's windows that guard its start, wired as the window set wires
// them, over a scratch program folder.
struct Access {
    // The order of the members matters: the folder and the message hook are there before any
    // window is built and outlast them all, and `login` comes before `cambia`, which takes its
    // address.
    ScratchFolder folder;
    Messages::MessageHook messages;
    TfrmPassword login;
    TfrmClienti clienti;
    TfrmCambiaPassword cambia{&login};

    Access() {
        // The login and change windows refer to each other, so one of the two links has to be made
        // after both exist.
        login.SetClienti(&clienti);
        login.SetCambiaPassword(&cambia);
    }
    void install(const QByteArray& file) { folder.write(FileName, file); }
    // The password is stored in capitals because the login raises a-z in the typed text before
    // comparing; stored in small letters it would not match.
    void installInitial() { install(passwordFile(enciphered(Initial.toUpper()))); }
    QByteArray file() const { return folder.read(FileName); }

    template <typename T = QLineEdit> T* in(QWidget* window, const char* name) {
        // Looks a control up by its object name; a line edit is expected unless the caller names
        // another type.
        return control<T>(window, QLatin1String(name));
    }
    QLineEdit* txtPassword() { return in(&login, "txtPassword"); }
    QLineEdit* txtOld() { return in(&cambia, "txtPasswordOld"); }
    QLineEdit* txtNew() { return in(&cambia, "txtPasswordNew"); }
    QLineEdit* txtConferma() { return in(&cambia, "txtConferma"); }

    bool showLogin() {
        login.show();
        // Made active and waited for, as a widget has the keyboard focus only in an active window.
        // The result is for the caller to check.
        QApplication::setActiveWindow(&login);
        return QTest::qWaitForWindowActive(&login);
    }
    void tryLogin(const QString& typed) {
        // setText replaces whatever the field held, so several attempts can follow one another
        // without clearing it first.
        txtPassword()->setText(typed);
        QTest::mouseClick(in<QPushButton>(&login, "cmdOK"), Qt::LeftButton);
    }
    bool openChange() {
        // Goes through the login window's own button, so the login window has to be on screen
        // before this is called.
        QTest::mouseClick(in<QPushButton>(&login, "btnCambiaPassword"), Qt::LeftButton);
        QApplication::setActiveWindow(&cambia);
        return QTest::qWaitForWindowActive(&cambia);
    }
    void change(const QString& old, const QString& typed, const QString& confirmed) {
        // Fills all three fields and presses OK; whether the change went through is left to the
        // caller, who reads it from the messages and the file.
        txtOld()->setText(old);
        txtNew()->setText(typed);
        txtConferma()->setText(confirmed);
        QTest::mouseClick(in<QPushButton>(&cambia, "cmdOK"), Qt::LeftButton);
    }
};

} // namespace

// Each slot sets up its own scratch folder when it needs a file, so no password carries over from
// one test to the next. Qt Test calls a slot whose name ends in _data to get the rows for the slot
// of the same name without that ending.
class TestAccess : public QObject {
    Q_OBJECT

private slots:
    // ---- the cipher ----

    void cipherRoundTrip_data() {
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << QString();
        QTest::newRow("one character") << QStringLiteral("A");
        QTest::newRow("initial password") << Initial.toUpper();
        QString low, high, random;
        // Two texts of 255 characters, the greatest length the change window accepts; between them
        // they hold every code from 0 to 255, the NUL included.
        for (int c = 0; c < 255; ++c) {
            low += QChar(char16_t(c));
            high += QChar(char16_t(c + 1));
        }
        // A fixed seed gives the same text at each run, so a failure can be repeated.
        QRandomGenerator generator(4);
        for (int i = 0; i < 255; ++i)
            random += QChar(char16_t(generator.bounded(256)));
        QTest::newRow("codes 0-254") << low;
        QTest::newRow("codes 1-255") << high;
        QTest::newRow("255 random codes") << random;
        QTest::newRow("accented") << QStringLiteral("P\u00e0ssw\u00f6rd \u00ff\u00e9");
    }
    void cipherRoundTrip() {
        QFETCH(QString, plain);
        const QString cipher = TCrypt::Encripta(plain);
        // One character becomes one byte, written as two capital hexadecimal digits: 255
        // characters give 510 digits, and the empty text gives none.
        QCOMPARE(cipher.size(), plain.size() * 2);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(cipher).hasMatch());
        QCOMPARE(TCrypt::Desencripta(cipher), plain);
    }

    // The register starts at the start value, each cipher byte is the
    // character xor the register's high byte, and the register is fed with
    // the cipher byte: worked out here by hand for two characters.
    void cipherFollowsTheKeyRegister() {
        const unsigned start = BuildSettings::CryptStart, mult = BuildSettings::CryptMult,
                       add = BuildSettings::CryptAdd;
        // The high byte of the 16-bit register is the part that masks a character.
        const unsigned first = 'R' ^ (start >> 8);
        // The mask keeps the register at 16 bits, dropping what the multiplication carries beyond
        // them.
        const unsigned key = ((first + start) * mult + add) & 0xFFFF;
        const unsigned second = 'u' ^ (key >> 8);
        // Two digits with a leading zero, so a cipher byte of 10 is written "0a" here and compared
        // as "0A".
        const QString expected =
            QStringLiteral("%1%2").arg(first, 2, 16, QChar(u'0')).arg(second, 2, 16, QChar(u'0'));
        QCOMPARE(TCrypt::Encripta(u"Ru"), expected.toUpper());
        // Only the low 8 bits of a character are carried.
        QCOMPARE(TCrypt::Encripta(u"\u0152u"), expected.toUpper());
    }

    void changedCipherByteChangesWhatFollows() {
        QString cipher = TCrypt::Encripta(u"AAAA");
        // Swapped for another valid digit, so that the text still deciphers instead of being
        // refused.
        cipher[0] = cipher[0] == u'0' ? u'1' : u'0';
        const QString plain = TCrypt::Desencripta(cipher);
        // The first character changes in any case and proves nothing. One difference among the
        // three after it is enough to show that the altered byte went into the register.
        QVERIFY(plain[1] != u'A' || plain[2] != u'A' || plain[3] != u'A');
    }

    void decipherReadsOddLengthAndLowerCase() {
        const QString plain = QStringLiteral("CHIAVE");
        const QString cipher = TCrypt::Encripta(plain);
        // A last digit without a partner is dropped: 13 digits still give the six letters.
        QCOMPARE(TCrypt::Desencripta(cipher + u'7'), plain);
        // Five digits are two pairs and one left over, so the first two letters, "CH", come back.
        QCOMPARE(TCrypt::Desencripta(cipher.left(5)), plain.left(2));
        QCOMPARE(TCrypt::Desencripta(cipher.toLower()), plain);
        QCOMPARE(TCrypt::Desencripta(u"7"), QString());
    }

    void decipherRefusesNonHexPairs_data() {
        QTest::addColumn<QString>("cipher");
        // The blank, the sign and the "0x" are forms that a general number parser may let through,
        // so they show that both characters of a pair are checked as digits. In "4142Z3" two good
        // pairs come first, and the whole text must be refused all the same.
        QTest::newRow("letter past F") << QStringLiteral("G0");
        QTest::newRow("lower-case letter past f") << QStringLiteral("0g");
        QTest::newRow("blank") << QStringLiteral(" 1");
        QTest::newRow("sign") << QStringLiteral("+1");
        QTest::newRow("prefix") << QStringLiteral("0x");
        QTest::newRow("bad pair after good ones") << QStringLiteral("4142Z3");
        QTest::newRow("accented") << QStringLiteral("\u00e90");
    }
    void decipherRefusesNonHexPairs() {
        QFETCH(QString, cipher);
        QVERIFY_THROWS_EXCEPTION(ECrypt, TCrypt::Desencripta(cipher));
    }

    // ---- the password file ----

    void missingPasswordReadsEmpty_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("file");
        // Five ways of having no password: no file, no bytes, no section, no key and no value. The
        // two rows that hold an enciphered "X" have it under another section or another key, where
        // it must not be picked up.
        QTest::newRow("no file") << false << QByteArray();
        QTest::newRow("empty file") << true << QByteArray();
        QTest::newRow("no section")
            << true << QByteArray("[Altro]\nValore=" + enciphered("X") + "\n");
        QTest::newRow("no key") << true << QByteArray("[Accesso]\nAltro=" + enciphered("X") + "\n");
        QTest::newRow("empty value") << true << passwordFile("");
    }
    void missingPasswordReadsEmpty() {
        QFETCH(bool, present);
        QFETCH(QByteArray, file);
        Access a;
        if (present)
            a.install(file);
        // A TPasswordFile made here finds the file in the scratch folder that `a` keeps in place.
        QCOMPARE(TPasswordFile().StoredPassword(), QString());

        // Every login is then refused, every change too, and nothing is written.
        QVERIFY(a.showLogin());
        // An empty stored password must not act as one that anything matches.
        a.tryLogin(QStringLiteral("qualsiasi"));
        QCOMPARE(a.messages.texts(), QStringList{WrongPassword});
        QCOMPARE(a.messages.lastKind(), Messages::Kind::Warning);
        QVERIFY(a.login.isVisible());
        QVERIFY(!a.clienti.isVisible());
        QVERIFY(a.openChange());
        a.change(QStringLiteral("qualsiasi"), QStringLiteral("nuova"), QStringLiteral("nuova"));
        QCOMPARE(a.messages.last(), OldWrong);
        // In the row without a file, neither the login nor the attempted change may have created
        // one.
        QCOMPARE(a.folder.exists(FileName), present);
        QCOMPARE(a.file(), file);
    }

    void sectionAndKeyNamesIgnoreCase() {
        Access a;
        a.install("[accesso]\nvalore=" + enciphered("CHIAVE") + "\n");
        QCOMPARE(TPasswordFile().StoredPassword(), QStringLiteral("CHIAVE"));
    }

    // ---- the login window ----

    void loginAcceptsTheInitialPassword_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("lower case") << Initial.toLower();
        QTest::newRow("upper case") << Initial.toUpper();
        // The first three letters in capitals and the rest in small letters.
        QTest::newRow("mixed case") << Initial.left(3).toUpper() + Initial.mid(3).toLower();
        QTest::newRow("blanks around") << QStringLiteral("  ") + Initial + QStringLiteral(" \t");
    }
    void loginAcceptsTheInitialPassword() {
        QFETCH(QString, typed);
        Access a;
        a.installInitial();
        QVERIFY(a.showLogin());
        // Typed key by key and confirmed with Return in the field, so this covers the keyboard way
        // in, where tryLogin sets the text and clicks OK.
        QTest::keyClicks(a.txtPassword(), typed);
        QTest::keyClick(a.txtPassword(), Qt::Key_Return);
        QCOMPARE(a.messages.texts(), QStringList());
        QVERIFY(a.clienti.isVisible());
        // The card window opens maximized and takes the place of the login window, whose field and
        // label must hold no text afterwards.
        QVERIFY(a.clienti.windowState() & Qt::WindowMaximized);
        QVERIFY(!a.login.isVisible());
        QVERIFY(a.in<QLabel>(&a.login, "lblMemory")->text().isEmpty());
        QVERIFY(a.txtPassword()->text().isEmpty());
    }

    void loginRefusesAWrongPassword() {
        Access a;
        a.installInitial();
        QVERIFY(a.showLogin());
        // The right password with one letter more: a comparison that stopped at the stored length
        // would let it through.
        QTest::keyClicks(a.txtPassword(), Initial + QStringLiteral("x"));
        QTest::mouseClick(a.in<QPushButton>(&a.login, "cmdOK"), Qt::LeftButton);
        QCOMPARE(a.messages.texts(), QStringList{WrongPassword});
        QCOMPARE(a.messages.lastKind(), Messages::Kind::Warning);
        QVERIFY(a.txtPassword()->text().isEmpty());
        QVERIFY(a.txtPassword()->hasFocus());
        QVERIFY(a.login.isVisible());
        QVERIFY(!a.clienti.isVisible());
        // The refusal has emptied the field, and OK is disabled while nothing but blanks is there.
        QVERIFY(!a.in<QPushButton>(&a.login, "cmdOK")->isEnabled());
    }

    // Accented letters are compared as typed: they are not upper-cased.
    void loginComparesAccentedLettersAsTyped() {
        Access a;
        // The stored text is "PERÒ". Typed "però" becomes "PERò" and is refused, while "perÒ"
        // becomes "PERÒ" and is accepted.
        a.install(passwordFile(enciphered(QStringLiteral("PER\u00d2"))));
        QVERIFY(a.showLogin());
        a.tryLogin(QStringLiteral("per\u00f2"));
        QCOMPARE(a.messages.texts(), QStringList{WrongPassword});
        a.tryLogin(QStringLiteral("per\u00d2"));
        // Still the one message of the first attempt: the second added none.
        QCOMPARE(a.messages.texts().size(), 1);
        QVERIFY(a.clienti.isVisible());
    }

    void damagedValueAsksToReinstall_data() {
        QTest::addColumn<QByteArray>("value");
        // Each value starts with something usable or ends with it: "41" before "G1", "41" after "4
        // ", and a whole password before "ZZ". One bad pair must be enough to refuse the value.
        QTest::newRow("letter past F") << QByteArray("41G1");
        QTest::newRow("blank inside") << QByteArray("4 41");
        QTest::newRow("good pairs then a bad one") << enciphered("CHIAVE") + "ZZ";
    }
    void damagedValueAsksToReinstall() {
        QFETCH(QByteArray, value);
        Access a;
        a.install(passwordFile(value));
        const QByteArray before = a.file();
        QVERIFY(a.showLogin());
        a.tryLogin(QStringLiteral("chiave"));
        QCOMPARE(a.messages.texts(), QStringList{ReadFailure});
        QCOMPARE(a.messages.lastKind(), Messages::Kind::Plain);
        QVERIFY(a.login.isVisible());
        QVERIFY(!a.clienti.isVisible());
        // The typed text stays in the field here, unlike after a wrong password, which empties it.
        QCOMPARE(a.txtPassword()->text(), QStringLiteral("chiave"));

        QVERIFY(a.openChange());
        a.change(QStringLiteral("chiave"), QStringLiteral("nuova"), QStringLiteral("nuova"));
        // The old password cannot be checked against a value that does not decipher, so the change
        // reports its own failure, keeps its window open and leaves the file alone.
        QCOMPARE(a.messages.last(), ChangeFailure);
        QVERIFY(a.cambia.isVisible());
        QCOMPARE(a.file(), before);
    }

    void unreadableFileAsksToReinstall() {
        Access a;
        a.installInitial();
        PermissionsHold hold;
        // The file is there but cannot be opened for reading. That must give the read failure, not
        // the "wrong password" of a file that is missing.
        QFile::setPermissions(a.folder.file(FileName), QFileDevice::WriteOwner);
        QVERIFY(a.showLogin());
        a.tryLogin(Initial);
        // Put back before the checks, because a failing QCOMPARE leaves the test at once.
        QFile::setPermissions(a.folder.file(FileName),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(a.messages.texts(), QStringList{ReadFailure});
        QVERIFY(a.login.isVisible());
    }

    void okOnlyForSomethingOtherThanBlanks() {
        Access a;
        a.installInitial();
        QVERIFY(a.showLogin());
        auto* cmdOK = a.in<QPushButton>(&a.login, "cmdOK");
        QVERIFY(!cmdOK->isEnabled());
        QTest::keyClicks(a.txtPassword(), QStringLiteral("   "));
        QVERIFY(!cmdOK->isEnabled());
        // With blanks only, neither the main Return nor the keypad's Enter may start a login: no
        // message appears and the focus stays in the field.
        QTest::keyClick(a.txtPassword(), Qt::Key_Return);
        QTest::keyClick(a.txtPassword(), Qt::Key_Enter);
        QCOMPARE(a.messages.texts(), QStringList());
        QVERIFY(a.txtPassword()->hasFocus());
        QTest::keyClicks(a.txtPassword(), QStringLiteral("x"));
        QVERIFY(cmdOK->isEnabled());
        // Takes the "x" away again and leaves the three blanks, so OK must follow the text in both
        // directions.
        QTest::keyClick(a.txtPassword(), Qt::Key_Backspace);
        QVERIFY(!cmdOK->isEnabled());
        QVERIFY(a.login.isVisible());
    }

    // Enter presses the focused button, as Space does, in both windows.
    void enterPressesTheFocusedButton() {
        Access a;
        a.installInitial();
        QVERIFY(a.showLogin());
        a.txtPassword()->setText(QStringLiteral("sbagliata"));
        auto* ok = a.in<QPushButton>(&a.login, "cmdOK");
        ok->setFocus(Qt::TabFocusReason);
        // The key is sent to the button itself, not to the field, where Enter has its own
        // handling.
        QTest::keyClick(ok, Qt::Key_Return);
        QCOMPARE(a.messages.last(), WrongPassword);

        auto* change = a.in<QPushButton>(&a.login, "btnCambiaPassword");
        change->setFocus(Qt::TabFocusReason);
        // The modifier makes this the Enter of the numeric keypad, which Qt reports as a key of
        // its own beside Return.
        QTest::keyClick(change, Qt::Key_Enter, Qt::KeypadModifier);
        // QTRY_VERIFY keeps the event loop running while it waits, so the window may open a little
        // after the key.
        QTRY_VERIFY(a.cambia.isVisible());
        QVERIFY(!a.login.isVisible());
        QApplication::setActiveWindow(&a.cambia);
        QVERIFY(QTest::qWaitForWindowActive(&a.cambia));
        auto* close = a.in<QPushButton>(&a.cambia, "cmdEsci");
        close->setFocus(Qt::TabFocusReason);
        QTest::keyClick(close, Qt::Key_Return);
        QTRY_VERIFY(!a.cambia.isVisible());
        QVERIFY(a.login.isVisible());
    }

    void fieldsAreMaskedAndHighlightedWhileFocused() {
        Access a;
        a.installInitial();
        QVERIFY(a.showLogin());
        QCOMPARE(a.txtPassword()->echoMode(), QLineEdit::Password);
        auto* effPassword = a.in<QWidget>(&a.login, "effPassword");
        QVERIFY(a.txtPassword()->hasFocus());
        QVERIFY(effPassword->isVisible());
        // Moving the focus to a button must take the highlight away.
        a.in<QPushButton>(&a.login, "cmdEsci")->setFocus();
        QVERIFY(!effPassword->isVisible());

        QVERIFY(a.openChange());
        // The two arrays go together: the frame at an index is the highlight of the field at the
        // same index.
        const char* fields[3] = {"txtPasswordOld", "txtPasswordNew", "txtConferma"};
        const char* frames[3] = {"effPasswordOld", "effPasswordNew", "effConferma"};
        for (int i = 0; i < 3; ++i) {
            QLineEdit* field = a.in(&a.cambia, fields[i]);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            field->setFocus();
            // Looks at all three frames for each field, so a highlight left behind on the field
            // before is noticed as well as one that is missing.
            for (int j = 0; j < 3; ++j)
                QCOMPARE(a.in<QWidget>(&a.cambia, frames[j])->isVisible(), i == j);
        }
    }

    void windowsCarryTheirCaptionsAndSizes() {
        Access a;
        QCOMPARE(a.login.objectName(), QStringLiteral("frmPassword"));
        QCOMPARE(a.login.windowTitle(), QStringLiteral(" Rubricora - Autenticazione"));
        QCOMPARE(a.login.size(), QSize(434, 419));
        QCOMPARE(a.cambia.objectName(), QStringLiteral("frmCambiaPassword"));
        QCOMPARE(a.cambia.windowTitle(), QStringLiteral(" Modifica Password"));
        QCOMPARE(a.cambia.size(), QSize(434, 371));
        QCOMPARE(a.in<QLabel>(&a.login, "lblRigo04")->text(),
                 QStringLiteral("usare la password \"%1\" (senza le virgolette).").arg(Initial));
        // The casts give both entries the same type, which the braced list of the loop needs.
        for (QWidget* window : {static_cast<QWidget*>(&a.login), static_cast<QWidget*>(&a.cambia)})
            for (QPushButton* b : window->findChildren<QPushButton*>())
                QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
    }

    void esciEndsTheProgram() {
        Access a;
        QVERIFY(a.showLogin());
        // Runs as soon as exec() has started the event loop. Clicked before that, the button would
        // have no running loop to end.
        QTimer::singleShot(0, &a.login, [&a] {
            QTest::mouseClick(a.in<QPushButton>(&a.login, "cmdEsci"), Qt::LeftButton);
        });
        // If the button does not end the loop, this does after 5 seconds with code 1, so the test
        // fails instead of hanging.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!a.login.isVisible());
    }

    // ---- the change-password window ----

    // Chiudi, Escape (wherever the focus is) and the close box all lead back
    // to the login window, changing nothing.
    void changeOpensFromTheLoginWindowAndClosesBackToIt_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"Chiudi", "Escape in a field", "Escape on OK", "close box"})
            QTest::newRow(way) << way;
    }
    void changeOpensFromTheLoginWindowAndClosesBackToIt() {
        QFETCH(QString, way);
        Access a;
        a.installInitial();
        const QByteArray before = a.file();
        QVERIFY(a.showLogin());
        // Typed so that there is something to lose: the field must be empty when the login window
        // comes back.
        QTest::keyClicks(a.txtPassword(), QStringLiteral("abc"));
        QVERIFY(a.openChange());
        QVERIFY(!a.login.isVisible());
        QVERIFY(a.txtOld()->hasFocus());
        QVERIFY(!a.in<QPushButton>(&a.cambia, "cmdOK")->isEnabled());

        // Leaves text in the change window, so that finding it empty when it is opened again means
        // something.
        QTest::keyClicks(a.txtOld(), Initial);
        if (way == QLatin1String("Chiudi")) {
            QTest::mouseClick(a.in<QPushButton>(&a.cambia, "cmdEsci"), Qt::LeftButton);
        } else if (way == QLatin1String("Escape in a field")) {
            QTest::keyClick(a.txtOld(), Qt::Key_Escape);
        } else if (way == QLatin1String("Escape on OK")) {
            auto* ok = a.in<QPushButton>(&a.cambia, "cmdOK");
            ok->setFocus();
            QTest::keyClick(ok, Qt::Key_Escape);
        } else {
            // close() returns true when the window accepted being closed, as it would from the
            // close box.
            QVERIFY(a.cambia.close());
        }
        QVERIFY(!a.cambia.isVisible());
        QVERIFY(a.login.isVisible());
        QVERIFY(a.txtPassword()->text().isEmpty());
        QCOMPARE(a.file(), before);
        // Leaving the window without a change must not bring up a message either.
        QCOMPARE(a.messages.texts(), QStringList());

        // Opened again, it starts empty.
        QVERIFY(a.openChange());
        QVERIFY(a.txtOld()->text().isEmpty());
    }

    void changeEnterWalksTheFieldsAndNeverPressesOK() {
        Access a;
        a.installInitial();
        const QByteArray before = a.file();
        QVERIFY(a.showLogin());
        QVERIFY(a.openChange());
        QTest::keyClicks(a.txtOld(), Initial);
        QTest::keyClick(a.txtOld(), Qt::Key_Return);
        QVERIFY(a.txtNew()->hasFocus());
        QTest::keyClicks(a.txtNew(), QStringLiteral("nuova"));
        QTest::keyClick(a.txtNew(), Qt::Key_Enter);
        QVERIFY(a.txtConferma()->hasFocus());
        auto* cmdOK = a.in<QPushButton>(&a.cambia, "cmdOK");
        QVERIFY(!cmdOK->isEnabled());
        // A single blank in the confirmation does not count as filled in, so OK stays disabled.
        QTest::keyClicks(a.txtConferma(), QStringLiteral(" "));
        QVERIFY(!cmdOK->isEnabled());
        // The field now holds " nuova", with the blank typed before; that is enough to enable OK.
        QTest::keyClicks(a.txtConferma(), QStringLiteral("nuova"));
        QVERIFY(cmdOK->isEnabled());
        // OK is enabled by now, yet Return in the last field goes round to the first: no message
        // and an unchanged file show that nothing was submitted.
        QTest::keyClick(a.txtConferma(), Qt::Key_Return);
        QVERIFY(a.txtOld()->hasFocus());
        QCOMPARE(a.messages.texts(), QStringList());
        QCOMPARE(a.file(), before);
    }

    void changeRefusesAWrongOldPassword() {
        Access a;
        a.installInitial();
        const QByteArray before = a.file();
        QVERIFY(a.showLogin());
        QVERIFY(a.openChange());
        a.change(QStringLiteral("sbagliata"), QStringLiteral("nuova"), QStringLiteral("nuova"));
        QCOMPARE(a.messages.texts(), QStringList{OldWrong});
        QCOMPARE(a.messages.lastKind(), Messages::Kind::Plain);
        // The field with the mistake is emptied and focused; the new password stays, so the user
        // need not type it again.
        QVERIFY(a.txtOld()->text().isEmpty());
        QVERIFY(a.txtOld()->hasFocus());
        QCOMPARE(a.txtNew()->text(), QStringLiteral("nuova"));
        QVERIFY(a.cambia.isVisible());
        QCOMPARE(a.file(), before);
    }

    // Both would store the same password, but the confirmation must match as typed.
    void changeRefusesAConfirmationInAnotherCase() {
        Access a;
        a.installInitial();
        const QByteArray before = a.file();
        QVERIFY(a.showLogin());
        QVERIFY(a.openChange());
        a.change(Initial, QStringLiteral("nuova"), QStringLiteral("NUOVA"));
        QCOMPARE(a.messages.texts(), QStringList{NotConfirmed});
        QCOMPARE(a.messages.lastKind(), Messages::Kind::Plain);
        // The other way round from a wrong old password: both new fields are emptied and the old
        // one keeps its text.
        QVERIFY(a.txtNew()->text().isEmpty());
        QVERIFY(a.txtConferma()->text().isEmpty());
        QVERIFY(a.txtNew()->hasFocus());
        QCOMPARE(a.txtOld()->text(), Initial);
        QCOMPARE(a.file(), before);
    }

    void changeRefusesWhatTheCipherCannotCarry_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        // Length and codes are tested on both sides of their limits: 256 characters are too many,
        // 255 are not; U+20AC is above 255, U+00FF is exactly 255. The key outside the basic plane
        // is stored in a QString as two units, both far above 255.
        QTest::newRow("256 characters") << QString(256, u'a') << false;
        QTest::newRow("euro sign") << QStringLiteral("cento\u20ac") << false;
        QTest::newRow("outside the basic plane") << QStringLiteral("a\U0001F511") << false;
        // 258 characters are typed, but the three blanks around them are trimmed first, which
        // leaves 255.
        QTest::newRow("255 characters and blanks")
            << QStringLiteral("  ") + QString(255, u'a') + u' ' << true;
        QTest::newRow("codes up to 255") << QStringLiteral("\u00e0\u00ff\u00a7") << true;
    }
    void changeRefusesWhatTheCipherCannotCarry() {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        Access a;
        a.installInitial();
        const QByteArray before = a.file();
        QVERIFY(a.showLogin());
        QVERIFY(a.openChange());
        a.change(Initial, password, password);
        // One message in either case, the confirmation of the change or the refusal.
        QCOMPARE(a.messages.shown.size(), 1);
        QCOMPARE(a.messages.lastKind(), Messages::Kind::Plain);
        if (accepted) {
            QCOMPARE(a.messages.last(), Changed);
            // Compared with the password as PreparePassword makes it, since the stored form is
            // trimmed and in capitals.
            QCOMPARE(TPasswordFile().StoredPassword(), PreparePassword(password));
            return;
        }
        QVERIFY(a.messages.last().startsWith(QStringLiteral("Attenzione: la nuova password")));
        // The message about a failed confirmation starts with the same words, so the check on the
        // beginning alone would not tell the two apart.
        QVERIFY(a.messages.last() != NotConfirmed);
        QVERIFY(a.txtNew()->text().isEmpty());
        QVERIFY(a.txtConferma()->text().isEmpty());
        QVERIFY(a.txtNew()->hasFocus());
        QVERIFY(a.cambia.isVisible());
        QCOMPARE(a.file(), before);
    }

    void changedPasswordReplacesTheOldOne() {
        Access a;
        a.installInitial();
        QVERIFY(a.showLogin());
        QVERIFY(a.openChange());
        // The new password and its confirmation differ in the blanks around them, and that is
        // accepted; a difference in letter case is not.
        a.change(QStringLiteral(" ") + Initial.toUpper(), QStringLiteral(" nuova chiave "),
                 QStringLiteral("nuova chiave"));
        QCOMPARE(a.messages.texts(), QStringList{Changed});
        QVERIFY(!a.cambia.isVisible());
        QVERIFY(a.login.isVisible());
        QVERIFY(a.txtPassword()->text().isEmpty());
        // The focus can be checked only once the login window is the active one again.
        QVERIFY(QTest::qWaitForWindowActive(&a.login));
        QVERIFY(a.txtPassword()->hasFocus());
        QVERIFY(a.in<QLabel>(&a.login, "lblMemory")->text().isEmpty());
        QVERIFY(a.in<QLabel>(&a.cambia, "lblMemory")->text().isEmpty());
        QVERIFY(!a.in<QLabel>(&a.cambia, "lblMemory")->isVisible());
        // The outer blanks are gone, the one between the words is kept.
        QCOMPARE(storedValue(a.file()), enciphered(QStringLiteral("NUOVA CHIAVE")));

        // Emptied so that the counts below start from zero and the message about the change is not
        // among them.
        a.messages.clear();
        a.tryLogin(Initial);
        QCOMPARE(a.messages.texts(), QStringList{WrongPassword});
        a.tryLogin(QStringLiteral("Nuova Chiave"));
        // The count is still 1, the refusal of the old password; the new one let the user in
        // without a message.
        QCOMPARE(a.messages.texts().size(), 1);
        QVERIFY(a.clienti.isVisible());
        QVERIFY(!a.login.isVisible());
    }

    // Sections, keys and comments the program does not use survive a rewrite
    // byte for byte; only the value it stores changes, and in upper case. (The
    // layout is the one the INI library writes: two blank lines between
    // sections, one before a comment on a key.)
    void rewriteKeepsWhatTheProgramDoesNotUse_data() {
        QTest::addColumn<QByteArray>("newline");
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("LF") << QByteArray("\n") << QByteArray();
        QTest::newRow("CR LF") << QByteArray("\r\n") << QByteArray();
        QTest::newRow("UTF-8 signature") << QByteArray("\n") << QByteArray("\xEF\xBB\xBF");
    }
    void rewriteKeepsWhatTheProgramDoesNotUse() {
        QFETCH(QByteArray, newline);
        QFETCH(QByteArray, signature);
        // "%1" marks the place of the value. The last line holds single Latin-1 bytes that are not
        // valid UTF-8, so a rewrite that decoded the file as UTF-8 would damage them.
        const QByteArray layout = "; Installazione di Rubricora\n"
                                  "\n"
                                  "\n"
                                  "[Installazione]\n"
                                  "Cartella=C:\\Programmi\\Rubricora\n"
                                  "Versione=1.0\n"
                                  "\n"
                                  "\n"
                                  "[Accesso]\n"
                                  "Valore=%1\n"
                                  "\n"
                                  "; tentativi\n"
                                  "Tentativi=3\n"
                                  "\n"
                                  "\n"
                                  "[Zeta]\n"
                                  "Vuota=\n"
                                  "Accenti=\xe0\xe8\xec\n";
        auto file = [&](const QByteArray& value) {
            QByteArray bytes = layout;
            bytes.replace("%1", value);
            // Turns the line ends of the whole layout into those of the row, so the expected file
            // has them as well.
            bytes.replace("\n", newline);
            return signature + bytes;
        };
        Access a;
        // The old value is stored in small hexadecimal digits, which must still be read; the new
        // one is expected in capitals.
        a.install(file(enciphered(Initial.toUpper()).toLower()));
        QVERIFY(a.showLogin());
        QVERIFY(a.openChange());
        a.change(Initial, QStringLiteral("nuova"), QStringLiteral("nuova"));
        QCOMPARE(a.messages.texts(), QStringList{Changed});
        QCOMPARE(a.file(), file(enciphered(QStringLiteral("NUOVA"))));
    }

    // Whatever an INI reader would make of the rest of the file, a change of
    // password touches only the value of the first "Valore" of "Accesso":
    // every other byte comes back as it was. "%V" stands for the stored
    // password (the initial one), "%N" for the new one, "%O" for another
    // enciphered text that must stay where it is.
    void rewriteChangesOnlyThePassword_data() {
        QTest::addColumn<QByteArray>("file");
        // The blanks around the sign and the one after the value are part of what must survive.
        QTest::newRow("blanks around the equals sign")
            << QByteArray("[Prima]\nuno = 1\n[Accesso]\nValore = %V \nAltro=x\n[Ultima]\ndue=2\n");
        // The NUL is added as a character of its own, because a QByteArray made from a plain
        // literal ends at the first NUL.
        QTest::newRow("bytes after a NUL")
            << QByteArray("[Accesso]\nValore=%V\n") + '\0' + "binario\x01\xff\n[Dopo]\nchiave=1\n";
        QTest::newRow("a key twice: the first is the password")
            << QByteArray("[Accesso]\nValore=%V\nValore=%O\nAltro=1\nAltro=2\n");
        QTest::newRow("lines without an equals sign")
            << QByteArray("[Accesso]\nsolo testo\nValore=%V\n[x]\nriga senza uguale\n");
        QTest::newRow("comments at the end") << QByteArray("[Accesso]\nValore=%V\n; fine\n# ancora\n");
        // The CR stands alone inside a value while the lines end in CR LF, so it must be neither
        // taken for a line end nor changed.
        QTest::newRow("a CR inside another value")
            << QByteArray("[Altro]\nNota=a\rb\r\n[Accesso]\r\nValore=%V\r\n");
        // With no line end after the value, none may be added.
        QTest::newRow("no line end at the end") << QByteArray("[Accesso]\nValore=%V");
        QTest::newRow("the same key in another section")
            << QByteArray("[Altro]\nValore=%O\n[Accesso]\nValore=%V\n");
        QTest::newRow("names in other letter cases") << QByteArray("[ accesso ]\nVALORE=%V\n");
        QTest::newRow("a UTF-8 signature") << QByteArray("\xEF\xBB\xBF[Accesso]\nValore=%V\n");
    }
    void rewriteChangesOnlyThePassword() {
        QFETCH(QByteArray, file);
        auto with = [&](const QString& password) {
            QByteArray bytes = file;
            // Another valid cipher text, so that reading or replacing the wrong "Valore" shows up
            // in the login or in the final comparison.
            bytes.replace("%O", enciphered(QStringLiteral("ALTRA")));
            return bytes.replace(password == Initial ? "%V" : "%N", enciphered(password.toUpper()));
        };
        Access a;
        a.install(with(Initial));
        QVERIFY(a.showLogin());
        a.tryLogin(Initial);
        QCOMPARE(a.messages.texts(), QStringList()); // the first Valore is the one read
        // The login has brought up the card window. The change starts from the login window, so
        // that one is shown again first.
        a.clienti.hide();
        a.login.show();
        QVERIFY(a.openChange());
        a.change(Initial, QStringLiteral("nuova"), QStringLiteral("nuova"));
        QCOMPARE(a.messages.texts(), QStringList{Changed});
        QByteArray expected = file;
        // The same text as before the change: of the two values, just the one at "%V" may differ.
        expected.replace("%O", enciphered(QStringLiteral("ALTRA")));
        expected.replace("%V", enciphered(QStringLiteral("NUOVA")));
        QCOMPARE(a.file(), expected);
    }

    // A section without the key gets it as its first line; a file without
    // the section gets both at its end, in the file's own line ends.
    void storingAddsWhatIsMissing_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after"); // "%N" for the new password
        QTest::newRow("no key") << QByteArray("[Altro]\nx=1\n[Accesso]\nAltro=2\n")
                                << QByteArray("[Altro]\nx=1\n[Accesso]\nValore=%N\nAltro=2\n");
        // The header has no line end of its own, so one has to be added before the key can follow.
        QTest::newRow("no key, header last") << QByteArray("[Accesso]")
                                             << QByteArray("[Accesso]\nValore=%N\n");
        // The file ends its lines with CR LF, and the two added lines must do the same.
        QTest::newRow("no section") << QByteArray("[Altro]\r\nx=1\r\n")
                                    << QByteArray("[Altro]\r\nx=1\r\n[Accesso]\r\nValore=%N\r\n");
        // With no line end anywhere in the file to copy, LF is used, and the comment gets one
        // before the section starts.
        QTest::newRow("no section, no line end") << QByteArray("; solo un commento")
                                                 << QByteArray("; solo un commento\n[Accesso]\nValore=%N\n");
        QTest::newRow("empty file") << QByteArray() << QByteArray("[Accesso]\nValore=%N\n");
    }
    void storingAddsWhatIsMissing() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        ScratchFolder folder;
        folder.write(FileName, before);
        // No window is involved: the file object is used directly, as a file without a password
        // could not get past the check of the old one.
        TPasswordFile file;
        QCOMPARE(file.StoredPassword(), QString());
        file.SetPassword(u"nuova");
        file.Save();
        // Given "nuova", the file holds the enciphered "NUOVA".
        QCOMPARE(folder.read(FileName), after.replace("%N", enciphered(QStringLiteral("NUOVA"))));
        // A second object reads the file from disk again, so this does not just return what the
        // first one has in memory.
        QCOMPARE(TPasswordFile().StoredPassword(), QStringLiteral("NUOVA"));
    }

    void rewriteKeepsThePermissions() {
        Access a;
        a.installInitial();
        // The group may read and others may not, so a new file put in place with the owner's
        // permissions alone would be noticed.
        const auto permissions =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(a.folder.file(FileName), permissions));
        QVERIFY(a.showLogin());
        QVERIFY(a.openChange());
        a.change(Initial, QStringLiteral("nuova"), QStringLiteral("nuova"));
        QCOMPARE(a.messages.texts(), QStringList{Changed});
        // Owner, group and others; the "user" flags only repeat the owner's for us.
        QCOMPARE(QFile::permissions(a.folder.file(FileName)) & 0x7077, permissions);
    }

    // A folder that cannot be written leaves the old file as it was, and the
    // old password still opens the program.
    void failedWriteKeepsTheOldFile() {
        Access a;
        a.installInitial();
        const QByteArray before = a.file();
        QVERIFY(a.showLogin());
        QVERIFY(a.openChange());
        {
            PermissionsHold hold;
            const QString folder = a.folder.path();
            const auto permissions = QFile::permissions(folder);
            // Without write permission on the folder no file can be created or renamed in it,
            // though the password file can still be read.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            a.change(Initial, QStringLiteral("nuova"), QStringLiteral("nuova"));
            // Given back before the checks below, which may leave the test early.
            QFile::setPermissions(folder, permissions);
        }
        QCOMPARE(a.messages.texts(), QStringList{ChangeFailure});
        QVERIFY(a.cambia.isVisible());
        QCOMPARE(a.file(), before);
        // Hidden files are listed too, so a temporary file left by the failed write would show up.
        QCOMPARE(QDir(a.folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{FileName});

        QTest::mouseClick(a.in<QPushButton>(&a.cambia, "cmdEsci"), Qt::LeftButton);
        // A login with the old password shows that the file still works, not just that its bytes
        // are the same.
        a.tryLogin(Initial);
        QVERIFY(a.clienti.isVisible());
    }

    // ---- the build-time password file ----

    void toolWritesTheInitialPasswordOnlyWhenNoFileIsThere() {
        ScratchFolder folder;
        auto run = [&] {
            // A run counts as good when the tool ends within 30 seconds with exit code 0.
            QProcess tool;
            tool.start(QStringLiteral(RUBRICORA_PASSWORD_TOOL), {folder.path()});
            return tool.waitForFinished(30000) && tool.exitCode() == 0;
        };
        QVERIFY(run());
        const QByteArray written = folder.read(FileName);
        // Byte for byte the form that passwordFile makes, so the other tests start from the same
        // file as the tool writes.
        QCOMPARE(written, passwordFile(enciphered(Initial.toUpper())));
        QCOMPARE(TPasswordFile().StoredPassword(), Initial.toUpper());

        const QByteArray changed = passwordFile(enciphered(QStringLiteral("CAMBIATA")));
        folder.write(FileName, changed);
        // The second run finds a file with another password: it must succeed and leave that file
        // as it is.
        QVERIFY(run());
        QCOMPARE(folder.read(FileName), changed);
    }

    // ---- the window set ----

    void programStartsOnTheLoginWindowAlone() {
        ScratchFolder folder;
        Messages::MessageHook messages;
        // Written before the window set is made and started, so the login finds it.
        folder.write(FileName, passwordFile(enciphered(Initial.toUpper())));
        WindowSet windows;
        QCOMPARE(windows.Windows().first()->objectName(), QStringLiteral("frmPassword"));
        windows.Start();
        QVERIFY(QTest::qWaitForWindowExposed(windows.frmPassword()));
        // Checks every window of the set: the login window must be visible and all the others not.
        for (QWidget* w : windows.Windows())
            QCOMPARE(w->isVisible(), w == windows.frmPassword());
        windows.frmPassword()
            ->findChild<QLineEdit*>(QStringLiteral("txtPassword"))
            ->setText(Initial);
        QTest::mouseClick(windows.frmPassword()->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                          Qt::LeftButton);
        // After the login the same check holds for the card window, so the login window must be
        // gone as well.
        for (QWidget* w : windows.Windows())
            QCOMPARE(w->isVisible(), w == static_cast<QWidget*>(windows.frmClienti()));
    }
};

// Makes the main() that creates the application and runs the slots. The .moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestAccess)
#include "test_access.moc"
