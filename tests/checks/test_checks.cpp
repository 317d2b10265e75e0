/*
 * Italian tax codes, VAT numbers, card numbers and IBANs are tested here on three levels: the bare
 * routines, the verdicts built on them, and the dialogs the user works with. A slot ending in
 * _data supplies rows to the slot of the same name. Shown builds one check window and waits for it
 * to become active, while whileOpen drives a dialog that blocks its caller. Message texts are
 * spelled out in full, so a changed wording in the program fails a row. One large test compares
 * the verdicts with python-stdnum, which therefore has to be installed, and the window tests need
 * working keyboard focus.
 */
#include "app/WindowSet.h"
#include "card/TfrmClienti.h"
#include "checks/Checks.h"
#include "checks/IbanPaesi.h"
#include "checks/TaxCode.h"
#include "checks/TfrmCarta.h"
#include "checks/TfrmCodFisc.h"
#include "checks/TfrmIban.h"
#include "checks/TfrmPartitaIva.h"
#include "checks/Verdetti.h"
#include "platform/Messages.h"
#include "core/TextRules.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using Messages::Kind;

// addColumn and QFETCH pass values through QVariant, so the enums used as column types must be
// known to the meta-type system. The macro specialises a Qt template and has to stand at global
// scope, before the slots that use these types.
Q_DECLARE_METATYPE(CardVerdict::Kind)
Q_DECLARE_METATYPE(Messages::Kind)
Q_DECLARE_METATYPE(Verdetto::Esito)

namespace {

// ---- Message texts, written out as the user reads them ----------------------------

const QString CfLength = QStringLiteral(
    "Attenzione: il codice fiscale deve essere composto da 16 caratteri alfanumerici.");
const QString CfValid = QStringLiteral("Il codice fiscale digitato \u00e8 VALIDO.");
const QString CfWrong = QStringLiteral("Attenzione: il codice fiscale digitato \u00e8 ERRATO.");

// The same text serves two levels: verdicts() expects it as the refusal of a number of the wrong
// length, and controlla() expects it in the warning box.
const QString PivaLength =
    QStringLiteral("Attenzione: la partita IVA deve essere composta da 11 caratteri numerici.");
// Builds the message for a valid number whose office is in the table. Codes such as 999, valid
// without a provincial office, get a different second paragraph, so their row in controlla_data
// writes the text out instead of calling this.
QString pivaValid(const QString& office) {
    return QStringLiteral("Il numero di partita IVA digitato risulta VALIDO.\r\n\r\n"
                          "E' stato rilasciato dall'Ufficio IVA del Comune di ") +
           office + QStringLiteral(".");
}
const QString PivaWrong =
    QStringLiteral("Attenzione: il numero di partita IVA digitato risulta ERRATO!\r\n\r\n"
                   "Non \u00e8 quindi possibile fornire informazioni relative all'Ufficio IVA "
                   "che lo ha rilasciato.");

const QString CardEmpty = QStringLiteral("Attenzione: immettere il numero di carta di credito "
                                         "prima di premere il pulsante di controllo.");
const QString CardWrong =
    QStringLiteral("Attenzione: il numero digitato risulta ERRATO!\r\n\r\n"
                   "Non \u00e8 quindi possibile fornire informazioni relative al tipo di carta "
                   "di credito.");
// The number goes into the message as the window was given it, not reduced to digits: the row with
// 4111-1111-1111-1111 expects the dashes back.
QString cardValid(const QString& number, const QString& brand) {
    return QStringLiteral("Il numero di carta di credito ") + number +
           QStringLiteral(" risulta valido.\r\n\r\nLa carta di credito \u00e8 del tipo ") + brand +
           QStringLiteral(".");
}

const QString IbanLength =
    QStringLiteral("Attenzione: l'IBAN deve essere composto da 27 caratteri alfanumerici.");
const QString IbanValid = QStringLiteral("L'IBAN digitato \u00e8 VALIDO.");
const QString IbanWrong = QStringLiteral("Attenzione: l'IBAN digitato \u00e8 ERRATO!");

// ---- The four windows, by name ------------------------------------------------------

std::unique_ptr<TfrmCheck> makeWindow(const QString& name) {
    if (name == QLatin1String("frmCodFisc"))
        return std::make_unique<TfrmCodFisc>();
    if (name == QLatin1String("frmPartitaIva"))
        return std::make_unique<TfrmPartitaIva>();
    if (name == QLatin1String("frmCarta"))
        return std::make_unique<TfrmCarta>();
    // Any name not matched above ends up here, so a mistyped name gives the IBAN window. design()
    // compares objectName() with the name asked for, which would bring such a slip to light.
    return std::make_unique<TfrmIban>();
}

// Maps a window's object name to that of its input field. It has to be kept in step with
// makeWindow, since Shown uses both for the same name; here too the last return takes whatever was
// not matched.
QString fieldOf(const QString& window) {
    if (window == QLatin1String("frmCodFisc"))
        return QStringLiteral("txtCodFisc");
    if (window == QLatin1String("frmPartitaIva"))
        return QStringLiteral("txtPartitaIva");
    if (window == QLatin1String("frmCarta"))
        return QStringLiteral("txtNumero");
    return QStringLiteral("txtIban");
}

// Used by the tests whose behaviour is the same in the four windows. A new check window has to be
// added here as well as to makeWindow and fieldOf.
const char* const AllWindows[] = {"frmCodFisc", "frmPartitaIva", "frmCarta", "frmIban"};

// A window shown and active, so that focus and keys behave as for the user.
struct Shown {
    // Owns the dialog. The three pointers below refer to controls inside it and are of no use once
    // the Shown object has gone.
    std::unique_ptr<TfrmCheck> window;
    QLineEdit* field = nullptr;
    QPushButton* btnControlla = nullptr;
    QPushButton* btnChiudi = nullptr;

    // The value is set before the window is shown, as when the card window opens a check with a
    // value in hand. Callers may then rely on focus being settled, because the constructor waits
    // for activation before it returns.
    explicit Shown(const QString& name, const QString& value = QString())
        : window(makeWindow(name)) {
        field = control<QLineEdit>(window.get(), fieldOf(name));
        btnControlla = control<QPushButton>(window.get(), QStringLiteral("btnControlla"));
        btnChiudi = control<QPushButton>(window.get(), QStringLiteral("btnChiudi"));
        window->SetValue(value);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Failing to become active gives a warning and not a failed test, since a constructor
        // can't use the QTest macros that return from the test function. A later focus comparison
        // that fails is then explained by this line in the log.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("window not active");
    }
};

// What a card-window button opened: runs `click`, and while the modal window
// it opens is up, records it and lets `inside` act on it before closing it.
struct Opened {
    // Stays empty when no check window was up as the timer fired, so comparing it with the
    // expected name also proves that the click opened something.
    QString name;
    QString value;
    // The dialog's parent, kept as a plain QObject pointer because it is compared with the address
    // of the card window and not used otherwise.
    QObject* owner = nullptr;
    bool modal = false;
    // A QPointer turns null when its object is destroyed. That lets a caller see, after the click
    // has returned, whether the closed dialog was deleted or merely hidden.
    QPointer<QDialog> window;
};

// click() does not return until the dialog it opens has closed, so nothing written after it could
// act on that dialog. The work is queued beforehand and runs in the dialog's own event loop. The
// click must therefore open a modal window: the queued lambda refers to o and inside, which exist
// only until this function returns.
Opened whileOpen(const std::function<void()>& click,
                 const std::function<void(TfrmCheck*)>& inside = {}) {
    Opened o;
    // A delay of zero means the next pass of an event loop. Here that is the loop started by the
    // modal dialog, by which time the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TfrmCheck*>(QApplication::activeModalWidget());
        if (!w)
            return;
        o.name = w->objectName();
        o.value = w->Value();
        o.owner = w->parent();
        // Either way of making a dialog modal is accepted: the modal flag, or a window modality
        // other than NonModal.
        o.modal = w->isModal() || w->windowModality() != Qt::NonModal;
        o.window = w;
        if (inside)
            inside(w);
        // The inside step may have closed the window already, as Controlla does after giving a
        // verdict. Rejecting is left for a window that is still up, and without it click() would
        // not come back.
        if (w->isVisible())
            w->reject();
    });
    click();
    return o;
}

} // namespace

// QtTest finds the private slots through the meta-object and runs them in the order declared.
// Slots ending in _data are not run as tests: they fill the table from which the matching slot is
// called once a row. A failed comparison leaves the slot at once, so the rest of that row is not
// checked, but the next row still runs.
class TestChecks : public QObject {
    Q_OBJECT
private slots:
    // ---- The routines --------------------------------------------------------------

    void textHelpers() {
        // LeftStr gives what there is when the text is shorter than the count, so "3" asked for
        // two characters stays "3".
        QCOMPARE(LeftStr(u"3412", 2), QStringLiteral("34"));
        QCOMPARE(LeftStr(u"3", 2), QStringLiteral("3"));
        QCOMPARE(LeftStr(u"", 2), QString());
        // MidStr counts positions from 1: the 8th character of 00159560366 starts 036, the office
        // code of a VAT number. Its QString counterpart in this file is mid(7, 3), counted from 0.
        QCOMPARE(MidStr(u"00159560366", 8, 3), QStringLiteral("036"));
        // A count that runs past the end is cut short: from the 6th character of seven, two are
        // left. A start beyond the end gives an empty string, as the next line shows.
        QCOMPARE(MidStr(u"0015956", 6, 3), QStringLiteral("56"));
        QCOMPARE(MidStr(u"00159", 8, 3), QString());
        // A start of 0 is taken as 1, with the count left whole.
        QCOMPARE(MidStr(u"abc", 0, 2), QStringLiteral("ab"));
    }

    // Rows for the bare routine, which neither folds case nor drops blanks; the verdict functions
    // do that first. Worked through, the fifteen characters RSSMRA80A01H501 add up to 98 by the
    // odd and even tables of the tax code, and 98 mod 26 is 20, the letter U.
    void checkCF_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("verdict"); // 1 valid, 0 wrong, -1 no verdict
        QTest::newRow("Rossi Mario, Roma 1980") << "RSSMRA80A01H501U" << 1;
        QTest::newRow("Rossi Mario, Agrigento 1985") << "RSSMRA85T10A562S" << 1;
        QTest::newRow("Mariotti, Milano") << "MRTMTT25D09F205Z" << 1;
        QTest::newRow("Benzi, Lecco") << "BNZVCN32S10E573Z" << 1;
        QTest::newRow("wrong check letter") << "RSSMRA80A01H501V" << 0;
        QTest::newRow("digit as 16th character") << "RSSMRA80A01H5010" << 0;
        // B in place of A at the sixth position, an even one, raises the sum from 98 to 99. 99 mod
        // 26 is 21, the letter V, so U no longer fits.
        QTest::newRow("one character changed") << "RSSMRB80A01H501U" << 0;
        QTest::newRow("lower case is not folded") << "rssmra80a01h501u" << 0;
        QTest::newRow("blank inside") << "RSSMRA80 01H501U" << 0;
        QTest::newRow("punctuation inside") << "RSSMRA80.01H501U" << 0;
        QTest::newRow("accented letter") << "RSSMR\u00c080A01H501U" << 0;
        // ':' (code 58) lies between the digits and the letters and is worth
        // nothing in both tables, as '0' is at an even position.
        QTest::newRow("code 58 counts as zero") << "RSSMRA8:A01H501U" << 1;
        // With a length other than 16 the routine returns no value at all, which is distinct from
        // false. Callers use that to ask for the right length rather than call the code wrong.
        QTest::newRow("15 characters") << "RSSMRA80A01H501" << -1;
        QTest::newRow("17 characters") << "RSSMRA80A01H501UX" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void checkCF() {
        QFETCH(QString, code);
        QFETCH(int, verdict);
        const std::optional<bool> got = CheckCF(code);
        // Comparing has_value() first keeps a refused length from passing as a wrong code. The
        // value itself is read afterwards, if there is one.
        QCOMPARE(got.has_value(), verdict >= 0);
        if (got)
            QCOMPARE(*got, verdict == 1);
    }

    void checkPIVA_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("office");
        // Worked through: the 1st, 3rd, 5th, 7th and 9th digits give 0+1+9+6+3 = 19. The others,
        // doubled with their digits added, give 0+1+1+0+3 = 5. The sum is 24, so the check digit
        // is 6.
        QTest::newRow("Modena") << "00159560366" << true << "Modena";
        QTest::newRow("Milano 1") << "00743110157" << true << "Milano 1";
        QTest::newRow("Forl\u00ec") << "01234560405" << true << "Forl\u00ec";
        QTest::newRow("Monza") << "01234560967" << true << "Monza (Milano 2)";
        QTest::newRow("102") << "01234561023" << true << "Napoli 2";
        QTest::newRow("120") << "01234561205" << true << "Bologna 2";
        QTest::newRow("121") << "01234561213" << true << "Napoli 2";
        // CheckPIVA judges the check digit alone. Eleven zeros add up to 0 and pass, and so do
        // numbers with an office that is not in the table. The verdict for the same eleven zeros
        // is Errato, as verdicts_data expects.
        QTest::newRow("eleven zeros, office 000") << "00000000000" << true << "";
        QTest::newRow("office 103") << "01234561031" << true << "";
        QTest::newRow("office 890") << "12345678903" << true << "";
        QTest::newRow("wrong check digit") << "00159560367" << false << "";
        // Swapping the 3 and the 6 moves each into the place that is, or is not, doubled. The
        // first ten digits now add up to 30, which asks for a check digit of 0 and not 6.
        QTest::newRow("two digits swapped") << "00159560636" << false << "";
        QTest::newRow("ten digits") << "0015956036" << false << "";
        QTest::newRow("country prefix") << "IT00159560366" << false << "";
        QTest::newRow("letter inside") << "0015956036A" << false << "";
        QTest::newRow("blank inside") << "0015956 366" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void checkPIVA() {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QFETCH(QString, office);
        QCOMPARE(CheckPIVA(number), valid);
        // The office is looked up for valid rows only, from the 8th to the 10th digit. An empty
        // expected name means that the table has no such code.
        if (valid)
            QCOMPARE(UfficioIva(MidStr(number, 8, 3)), office);
    }

    void officeTable() {
        // A set, so what is counted below are distinct codes, not rows of the table.
        QSet<QString> codes;
        for (const UfficioIvaDef& u : UfficiIva) {
            const QString code = QString::fromLatin1(u.code);
            QCOMPARE(code.size(), 3);
            QVERIFY(IsStrANumber(code));
            QVERIFY(!QString::fromUtf8(u.name).isEmpty());
            codes << code;
        }
        // 001 to 102 account for 102 codes, and 120 and 121 for the other two. With the loop and
        // the lookups below, the exact total leaves no room for a further code.
        QCOMPARE(codes.size(), 104);
        for (int n = 1; n <= 102; ++n)
            QVERIFY(codes.contains(QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'))));
        QCOMPARE(UfficioIva(u"001"), QStringLiteral("Torino"));
        QCOMPARE(UfficioIva(u"092"), QStringLiteral("Cagliari"));
        QCOMPARE(UfficioIva(u"097"), QStringLiteral("Prato (Firenze 2)"));
        QCOMPARE(UfficioIva(u"099"), QStringLiteral("Chiavari (Genova 2)"));
        // Two offices have a second code: 120 gives the same name as 101, and 121 the same as 102.
        QCOMPARE(UfficioIva(u"120"), UfficioIva(u"101"));
        QCOMPARE(UfficioIva(u"121"), UfficioIva(u"102"));
        // The lookup wants exactly three characters. "1" is not padded to 001, and "0010" is not
        // cut down to it. The codes on either side of the gaps, 103 and 119, show where the table
        // stops and starts again.
        for (const char16_t* none : {u"000", u"103", u"119", u"122", u"999", u"1", u"0010"})
            QCOMPARE(UfficioIva(none), QString());
    }

    void checkCard_data() {
        QTest::addColumn<QString>("text");
        // What CheckCard returns: for a number that passes, its first digit less 2, so 4 gives 2,
        // 9 gives 7 and 0 gives -2. A failing number gives 0, and so does a passing one that
        // starts with 2. The code alone can't tell those two apart, which is why the kind is
        // expected beside it.
        QTest::addColumn<int>("code");
        QTest::addColumn<CardVerdict::Kind>("kind");
        QTest::addColumn<QString>("brand");
        const auto V = CardVerdict::Valid, W = CardVerdict::Wrong, U = CardVerdict::Unnamed;
        const QString diners = QStringLiteral("Diner's Club / Carte Blanche");
        QTest::newRow("Visa") << "4111111111111111" << 2 << V << "Visa";
        QTest::newRow("Visa 2") << "4012888888881881" << 2 << V << "Visa";
        QTest::newRow("MasterCard 5") << "5555555555554444" << 3 << V << "MasterCard";
        QTest::newRow("MasterCard 51") << "5105105105105100" << 3 << V << "MasterCard";
        QTest::newRow("Amex 37") << "378282246310005" << 1 << V << "American Express";
        QTest::newRow("Amex 37 b") << "371449635398431" << 1 << V << "American Express";
        QTest::newRow("Diners 30") << "30569309025904" << 1 << V << diners;
        QTest::newRow("Diners 36") << "36227206271667" << 1 << V << diners;
        QTest::newRow("Diners 38") << "38520000023237" << 1 << V << diners;
        QTest::newRow("JCB 35") << "3530111333300000" << 1 << V << "JCB";
        QTest::newRow("JCB 35 b") << "3566002020360505" << 1 << V << "JCB";
        QTest::newRow("Discover") << "6011111111111117" << 4 << V << "Discover";
        QTest::newRow("Discover 2") << "6011000990139424" << 4 << V << "Discover";
        QTest::newRow("MasterCard 2223") << "2223003122003222" << 0 << V << "MasterCard";
        // The accepted numbers starting with 2 run from 2221 to 2720, and this row and the next
        // stand on the two ends. The rows for 2220 and 2721 lie one step outside. Those four pass
        // the digit check, so the range alone decides between them.
        QTest::newRow("MasterCard 2221") << "2221000000000009" << 0 << V << "MasterCard";
        QTest::newRow("MasterCard 2720") << "2720990000000007" << 0 << V << "MasterCard";
        QTest::newRow("2220 is no card") << "2220000000000000" << 0 << W << "";
        QTest::newRow("2721 is no card") << "2721000000000004" << 0 << W << "";
        QTest::newRow("20 is no card") << "2000000000000006" << 0 << W << "";
        // Inside the range but with the wrong last digit: 4+2+4+1 = 11 needs a 9 to reach 20, and
        // here it is 0.
        QTest::newRow("2221 failing the check") << "2221000000000000" << 0 << W << "";
        // A passing number that starts with 3 but has no brand for its first two digits. Its kind
        // is Unnamed, and the window closes on it without a message.
        QTest::newRow("32 closes silently") << "3200000000000002" << 1 << U << "";
        QTest::newRow("39 closes silently") << "3900000000000005" << 1 << U << "";
        QTest::newRow("first digit 1") << "1000000000000008" << -1 << W << "";
        QTest::newRow("first digit 7") << "7000000000000005" << 5 << W << "";
        QTest::newRow("first digit 8") << "8000000000000003" << 6 << W << "";
        QTest::newRow("first digit 9") << "9000000000000001" << 7 << W << "";
        QTest::newRow("first digit 0") << "0000000000000000" << -2 << W << "";
        QTest::newRow("single 0") << "0" << -2 << W << "";
        // Doubling starts from the second digit from the right, so a lone 5 adds up to 5 and
        // fails. A lone 0 adds up to 0 and passes the digit check, hence its code of -2.
        QTest::newRow("single 5") << "5" << 0 << W << "";
        QTest::newRow("Visa failing") << "4111111111111112" << 0 << W << "";
        QTest::newRow("no digits") << "abc" << 0 << W << "";
        QTest::newRow("blanks inside") << "4111 1111 1111 1111" << 2 << V << "Visa";
        QTest::newRow("dashes inside") << "5555-5555-5555-4444" << 3 << V << "MasterCard";
        // Every digit is read, however the groups are written, up to 19.
        QTest::newRow("19 digits in groups") << "4111 1111 1111 1111 110" << 2 << V << "Visa";
        QTest::newRow("dashes with blanks") << "5167 - 2110 - 6840 - 3881" << 3 << V
                                            << "MasterCard";
        // The first sixteen digits alone would make a valid number. Reading stops at none of them:
        // with the 17th the sum is 28 and the number fails.
        QTest::newRow("17 digits, the 17th counts") << "4111 1111 1111 1111 1" << 0 << W << "";
        QTest::newRow("20 digits") << "41111111111111111113" << 0 << W << "";
        QTest::newRow("a letter inside") << "4111 1111 1111 111l" << 0 << W << "";
        QTest::newRow("a dot between groups") << "4111.1111.1111.1111" << 0 << W << "";
        // A dash is accepted between digits and not at either end, so the text is refused although
        // its digits alone would pass.
        QTest::newRow("a dash before") << "-4111111111111111" << 0 << W << "";
        QTest::newRow("a dash after") << "4111111111111111-" << 0 << W << "";
        // For a 3 the brand comes from the first two digits.
        QTest::newRow("3 then a dash") << "3-78282246310005" << 1 << V << "American Express";
    }
    void checkCard() {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(CardVerdict::Kind, kind);
        QFETCH(QString, brand);
        // The two functions are asked about the same text, so a row also states how their answers
        // go together: code 0 with kind Valid for a good number starting with 2, code 0 with kind
        // Wrong for a failing one.
        QCOMPARE(CheckCard(text), code);
        const CardVerdict verdict = JudgeCard(text);
        QCOMPARE(verdict.kind, kind);
        QCOMPARE(verdict.brand, brand);
    }

    void changeAlpha() {
        // Letters become two digits, A being 10 and Z being 35, and digits stay as they are.
        QCOMPARE(ChangeAlpha(u"AZ09"), QStringLiteral("103509"));
        QCOMPARE(ChangeAlpha(u"X0542IT60"), QStringLiteral("3305421829") + QStringLiteral("60"));
        // Characters outside A to Z are passed through, lower case and accented letters included.
        // Upper-casing and refusing foreign characters are left to the caller.
        QCOMPARE(ChangeAlpha(u"az-\u00c0"), QStringLiteral("az-\u00c0"));
        QCOMPARE(ChangeAlpha(u""), QString());
    }

    void calculateDigits_data() {
        QTest::addColumn<QString>("text");
        // The remainder modulo 97 once the first four characters have been moved to the end and
        // letters turned into numbers. A valid IBAN leaves 1. Text with a character that has no
        // number, or empty text, gives 0.
        QTest::addColumn<int>("result");
        QTest::newRow("Italian, valid") << "IT60X0542811101000000123456" << 1;
        // With the check digits zeroed the remainder is 98 minus them.
        QTest::newRow("Italian, digits zeroed") << "IT00X0542811101000000123456" << 38;
        QTest::newRow("British, digits zeroed") << "GB00WEST12345698765432" << 16;
        QTest::newRow("lower case") << "gb82west12345698765432" << 1;
        QTest::newRow("IBAN word dropped") << "IBANGB82WEST12345698765432" << 1;
        // The second "IBAN" stays and turns into digits: 18111023 mod 97.
        QTest::newRow("only the first IBAN dropped") << "IBANIBAN" << 56;
        QTest::newRow("punctuation") << "IT60X0542811101000000.23456" << 0;
        // Blanks are not removed at this level and make the result 0. CheckIBAN takes them out
        // beforehand, as its grouped row shows.
        QTest::newRow("blank") << "IT60X054281110100000 123456" << 0;
        QTest::newRow("accented letter") << "IT60\u00c80542811101000000123456" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void calculateDigits() {
        QFETCH(QString, text);
        QFETCH(int, result);
        QCOMPARE(CalculateDigits(text), result);
    }

    void checkIBAN_data() {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<bool>("valid");
        QTest::newRow("Italian") << "IT60X0542811101000000123456" << true;
        QTest::newRow("Italian 2") << "IT40S0542811101000000123456" << true;
        QTest::newRow("German") << "DE89370400440532013000" << true;
        QTest::newRow("Gibraltar") << "GI75NWBK000000007099453" << true;
        // Blanks are dropped wherever they stand. A tab or a dash is not, and makes the value
        // invalid, as two of the rows below expect.
        QTest::newRow("grouped with blanks") << "IT60 X054 2811 1010 0000 0123 456" << true;
        QTest::newRow("lower case") << "it60x0542811101000000123456" << true;
        QTest::newRow("last digit changed") << "IT60X0542811101000000123457" << false;
        QTest::newRow("check digits changed") << "IT61X0542811101000000123456" << false;
        QTest::newRow("punctuation") << "IT60-X054-2811-1010-0000-0123-456" << false;
        QTest::newRow("tab is not a blank") << "IT60\tX0542811101000000123456" << false;
        QTest::newRow("empty") << "" << false;
    }
    void checkIBAN() {
        QFETCH(QString, iban);
        QFETCH(bool, valid);
        QCOMPARE(CheckIBAN(iban), valid);
    }

    // The verdicts the windows and the command-line program share: the length
    // rules as each window applies them (trimmed or not), and what a valid
    // value is named by.
    void verdicts_data() {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Verdetto::Esito>("esito");
        QTest::addColumn<QString>("said"); // the name, or the refusal's warning
        const auto V = Verdetto::Valido, E = Verdetto::Errato, R = Verdetto::Rifiutato;
        // The verdict functions bring the text into normal form before judging it, so lower case
        // is valid here while CheckCF alone calls the same code wrong.
        QTest::newRow("cf valid, lower case") << "cf" << "rssmra80a01h501u" << V << "";
        QTest::newRow("cf wrong") << "cf" << "RSSMRA80A01H501V" << E << "";
        QTest::newRow("cf blanks do not count") << "cf" << " RSS MRA 80A01 H501U" << V << "";
        // Sixteen characters were typed, but one is a blank and doesn't count. Fifteen are left,
        // so the answer is a refusal about the length and not a wrong code.
        QTest::newRow("cf 15 with a blank") << "cf" << "RSSMRA80 01H501U" << R << CfLength;
        QTest::newRow("cf empty") << "cf" << "" << R << CfLength;
        QTest::newRow("piva valid, its office") << "piva" << "00159560366" << V << "Modena";
        // Passes CheckPIVA and is still Errato. The verdict adds rules of its own, about the
        // taxpayer's number and the office, on top of the check digit.
        QTest::newRow("piva eleven zeros") << "piva" << "00000000000" << E << "";
        QTest::newRow("piva office 103") << "piva" << "01234561031" << E << "";
        // 888 and 999 are not in the office table, yet they are accepted, with an empty name. Code
        // 103 in the row above is not in the table either and is wrong.
        QTest::newRow("piva office 888") << "piva" << "01234568887" << V << "";
        QTest::newRow("piva office 999") << "piva" << "01234569992" << V << "";
        QTest::newRow("piva in groups") << "piva" << "001 5956 0366" << V << "Modena";
        QTest::newRow("piva wrong") << "piva" << "00159560367" << E << "";
        QTest::newRow("piva letters, 11 long") << "piva" << "0015956036A" << E << "";
        // The prefix IT is dropped with the blank, which leaves eleven digits. FR in the next row
        // is kept, so that text counts as thirteen characters and is refused for its length.
        QTest::newRow("piva country prefix") << "piva" << "IT 00159560366" << V << "Modena";
        QTest::newRow("piva other prefix") << "piva" << "FR00159560366" << R << PivaLength;
        QTest::newRow("carta valid, its brand") << "carta" << " 4111111111111111 " << V << "Visa";
        // A number whose kind is Unnamed counts as valid, with nothing to name it by.
        QTest::newRow("carta valid, unnamed 3") << "carta" << "3200000000000002" << V << "";
        QTest::newRow("carta first digit 2") << "carta" << "2000000000000006" << E << "";
        QTest::newRow("carta blank") << "carta" << "   " << R << CardEmpty;
        QTest::newRow("iban valid, trimmed") << "iban" << " IT60X0542811101000000123456 " << V
                                             << "";
        QTest::newRow("iban wrong") << "iban" << "IT61X0542811101000000123456" << E << "";
        QTest::newRow("iban grouped") << "iban" << "IT60 X054 2811 1010 0000 0123 456" << V << "";
        QTest::newRow("iban German") << "iban" << "DE89 3704 0044 0532 0130 00" << V << "";
        QTest::newRow("iban Dutch") << "iban" << "NL91ABNA0417164300" << V << "";
        QTest::newRow("iban Spanish") << "iban" << "ES9121000418450200051332" << V << "";
        QTest::newRow("iban Maltese, longer than the card") << "iban"
                                                            << "MT84MALT011000012345MTLCAST001S"
                                                            << V << "";
        // The letters IBAN are part of the account number here and have to stay. The word is
        // dropped only in front, as in the row that follows.
        QTest::newRow("iban letters IBAN inside") << "iban" << "IT96Q6224604414IBAN78045084" << V
                                                  << "";
        QTest::newRow("iban word before") << "iban" << "IBAN: IT60X0542811101000000123456" << V
                                          << "";
        // The length asked for comes from the country letters: DE takes 22 characters, so 27 are
        // refused and the warning names 22 instead of the Italian length.
        QTest::newRow("iban German of 27") << "iban" << "DE89370400440532013000000000" << R
                                           << "Attenzione: l'IBAN deve essere composto da 22 "
                                              "caratteri alfanumerici.";
        QTest::newRow("iban Italian of 22") << "iban" << "IT60X054281110100000012" << R
                                            << IbanLength;
        // With an unknown country there is no length to ask for, so the value is wrong and not
        // refused.
        QTest::newRow("iban no country") << "iban" << "XX60X0542811101000000123456" << E << "";
        // A card's tax code of digits only is checked as a VAT number.
        QTest::newRow("card cf of digits") << "scheda" << " 00159560366 " << V << "Modena";
        // Digits alone are treated as a VAT number whatever their count, so twelve of them are
        // refused with the message about eleven digits, not the one about sixteen characters.
        QTest::newRow("card cf of 12 digits") << "scheda" << "001595603660" << R << PivaLength;
        QTest::newRow("card cf trimmed") << "scheda" << " RSSMRA80A01H501U " << V << "";
        QTest::newRow("card cf empty") << "scheda" << "" << R << CfLength;
    }
    void verdicts() {
        QFETCH(QString, check);
        QFETCH(QString, text);
        QFETCH(Verdetto::Esito, esito);
        QFETCH(QString, said);
        // The last branch takes any check name not matched before it. Within the rows above that
        // is "scheda", the tax code field of the card, which may hold a tax code or a VAT number.
        const Verdetto v = check == u"cf"      ? VerdettoCodFisc(text)
                           : check == u"piva"  ? VerdettoPartitaIva(text)
                           : check == u"carta" ? VerdettoCarta(text)
                           : check == u"iban"  ? VerdettoIban(text)
                                               : VerdettoCodFiscScheda(text);
        QCOMPARE(v.esito, esito);
        // One column serves two fields: the warning when the value was refused, the name in the
        // other cases. The next line demands that the field not in use is empty, so a verdict
        // can't carry a name and a refusal together.
        QCOMPARE(esito == Verdetto::Rifiutato ? v.rifiuto : v.nome, said);
        QCOMPARE(esito == Verdetto::Rifiutato ? v.nome : v.rifiuto, QString());
    }

    // What a verdict says is wrong, or remarks on a valid value.
    void reasons_data() {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Verdetto::Esito>("esito");
        // The explanation that goes with the verdict: the reason when it is Errato, a remark when
        // it is Valido, and empty when there is nothing to add.
        QTest::addColumn<QString>("motivo");
        const auto V = Verdetto::Valido, E = Verdetto::Errato;
        // Codes whose check letter is right, and whose layout is not a person's.
        QTest::newRow("cf digit among the names")
            << "cf" << "5KF8PPPEIVDWP3TC" << E
            << "Cognome e nome (5KF8PP) devono essere indicati da sei lettere.";
        QTest::newRow("cf no such month") << "cf" << "RSSMRA80Q01H501Z" << E
                                          << "Il mese indicato (Q) non esiste.";
        // A man's day runs from 1 to 31 and a woman's has 40 added, giving 41 to 71. That leaves
        // 40 in neither range.
        QTest::newRow("cf day 40") << "cf" << "OEXNOE62E40G978W" << E
                                   << "Il giorno indicato (40) non esiste.";
        QTest::newRow("cf 30 February") << "cf" << "RSSMRA80B30H501X" << E
                                        << "Il giorno indicato (30) non esiste.";
        // February has 29 days in 80 and 28 in 81, so the same day is judged by the year in the
        // code.
        QTest::newRow("cf 29 February of 81") << "cf" << "RSSMRA81B29H501R" << E
                                              << "Il giorno indicato (29) non esiste.";
        // 69 less 40 is the 29th, and 80 is a leap year, so this day exists.
        QTest::newRow("cf 29 February of 80, a woman") << "cf" << "RSSMRA80B69H501U" << V << "";
        QTest::newRow("cf day 00") << "cf" << "RSSMRA80A00H501V" << E
                                   << "Il giorno indicato (00) non esiste.";
        // 71 less 40 is the 31st, and the month letter A is January, so this is the highest day
        // that can be valid.
        QTest::newRow("cf day 71, a woman") << "cf" << "RSSMRA80A71H501B" << V << "";
        QTest::newRow("cf day 81") << "cf" << "RSSMRA80A81H501C" << E
                                   << "Il giorno indicato (81) non esiste.";
        QTest::newRow("cf colon among the names")
            << "cf" << "DN:RNE01H59B084V" << E
            << "Cognome e nome (DN:RNE) devono essere indicati da sei lettere.";
        QTest::newRow("cf year of letters outside omocodia")
            << "cf" << "RSSMRAA0A01H501C" << E << "L'anno indicato (A0) non \u00e8 di due cifre.";
        // The place code takes the four characters before the check letter. It reads 1501 here,
        // with a digit where its letter belongs.
        QTest::newRow("cf place of digits") << "cf" << "RSSMRA80A011501O" << E
                                            << "Il codice del luogo di nascita (1501) non \u00e8 "
                                               "valido: deve essere una lettera e tre cifre.";
        // Omocodia replaces digits by letters, with L for 0 up to V for 9, to tell apart holders
        // who would share a code. UM reads 81, LM reads 01 and RMN reads 512, so the date and
        // place are checked after turning the letters back.
        QTest::newRow("cf omocodia everywhere") << "cf" << "RSSMRAUMALMHRMNH" << V << "";
        // The layout is in order, so the reason names the letter the other fifteen characters call
        // for.
        QTest::newRow("cf check letter") << "cf" << "RSSMRA80A01H501V" << E
                                         << "La lettera di controllo dovrebbe essere U.";
        QTest::newRow("piva zeros") << "piva" << "00000000000" << E
                                    << "Le prime sette cifre (il numero del contribuente) non "
                                       "possono essere tutte zero.";
        // The last digit is wrong as well: the 1 in the tenth place doubles to 2 and asks for an
        // 8. The reason expected is still the one about zeros, so that rule has to be tested
        // before the check digit.
        QTest::newRow("piva zeros but the office")
            << "piva" << "00000000019" << E
            << "Le prime sette cifre (il numero del contribuente) non possono essere tutte zero.";
        // Its check digit is right, as checkPIVA_data has it, so the office is what makes this
        // number wrong.
        QTest::newRow("piva office 103") << "piva" << "01234561031" << E
                                         << "Il codice dell'ufficio (103) non \u00e8 di nessun "
                                            "Ufficio IVA.";
        QTest::newRow("piva check digit") << "piva" << "00159560367" << E
                                          << "La cifra di controllo non corrisponde alle altre.";
        // A valid number that still gets a text: the office code has no name to show, and the
        // remark says who assigns it.
        QTest::newRow("piva 888") << "piva" << "01234568887" << V
                                  << "Il codice ufficio 888 non \u00e8 di un Ufficio IVA "
                                     "provinciale: lo assegna l'Agenzia delle Entrate.";
        // Thirty-one characters without the blanks. The value is a good IBAN, and the remark warns
        // that the card's field would not hold it.
        QTest::newRow("iban Maltese") << "iban" << "MT84 MALT 0110 0001 2345 MTLC AST0 01S" << V
                                      << "L'IBAN \u00e8 di 31 caratteri: il campo IBAN della "
                                         "scheda ne contiene al massimo 27.";
        QTest::newRow("iban Polish") << "iban" << "PL61109010140000071219812874" << V
                                     << "L'IBAN \u00e8 di 28 caratteri: il campo IBAN della "
                                        "scheda ne contiene al massimo 27.";
        QTest::newRow("iban unknown country") << "iban" << "XX60X0542811101000000123456" << E
                                              << "Il paese indicato (XX) non usa l'IBAN.";
        QTest::newRow("iban Italian with a digit for the CIN")
            << "iban" << "IT4310542811101000000123456" << E
            << "Dopo le cifre di controllo, lettere e cifre non sono nell'ordine degli IBAN del "
               "paese (IT).";
        QTest::newRow("iban check digits") << "iban" << "IT61X0542811101000000123456" << E
                                           << "Le cifre di controllo non corrispondono al resto.";
        // Were the word taken out of the middle, 23 characters would be left and the length would
        // be refused. Errato with a reason about the check digits shows that the 27 characters
        // were judged as they stand.
        QTest::newRow("iban the word inside stays") << "iban" << "IT60X0542811101IBAN00123456"
                                                    << E
                                                    << "Le cifre di controllo non corrispondono "
                                                       "al resto.";
    }
    void reasons() {
        QFETCH(QString, check);
        QFETCH(QString, text);
        QFETCH(Verdetto::Esito, esito);
        QFETCH(QString, motivo);
        // Card numbers have no rows in this table. A new kind added to reasons_data needs a branch
        // here, or it would be judged as an IBAN.
        const Verdetto v = check == u"cf"     ? VerdettoCodFisc(text)
                           : check == u"piva" ? VerdettoPartitaIva(text)
                                              : VerdettoIban(text);
        QCOMPARE(v.esito, esito);
        QCOMPARE(v.motivo, motivo);
        // The check letter of these codes is right but for the one row that
        // says otherwise: the layout alone makes them wrong.
        if (check == u"cf" && !motivo.startsWith(u"La lettera"))
            QCOMPARE(CheckCF(text), std::optional<bool>(true));
    }

    // Every check set against python-stdnum's on valid values, the same
    // values in groups and in lower case, and values with one character
    // changed, dropped, doubled or two swapped; every country of the IBAN
    // Registry. Where the two disagree on purpose, the row says why.
    void referenceVerdicts() {
        // One value to be judged on both sides. Its position in the list is what later pairs it
        // with the answer from python, so the list must not be reordered or filtered in between.
        struct Case {
            QString kind; // cf, piva, iban, carta
            QString value;
        };
        QList<Case> cases;
        // A fixed start makes the sequence repeat from one run of the test to the next, so a value
        // that fails can be found again.
        quint32 seed = 24;
        // A linear congruential generator; the unsigned product wraps by definition. The upper 16
        // bits are used because the low bits of such a generator repeat quickly. The result lies
        // from 0 to n - 1 and can't exceed 65535, and n has to be above zero.
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        // Adds the value itself, the value in groups of four, the value in lower case unless it is
        // a card number, and six damaged copies. That makes nine cases for a code and eight for a
        // card. A damaged copy need not be invalid: what is tested is that both programs judge it
        // alike.
        auto variants = [&](const QString& kind, const QString& value) {
            cases << Case{kind, value};
            QString grouped;
            for (qsizetype i = 0; i < value.size(); i += 4)
                grouped += (i ? QStringLiteral(" ") : QString()) + value.mid(i, 4);
            cases << Case{kind, grouped};
            if (kind != u"carta")
                cases << Case{kind, value.toLower()};
            for (int k = 0; k < 6; ++k) {
                QString v = value;
                const int at = next(int(v.size()));
                // Six rounds over four kinds of damage: changing and swapping come twice, for k of
                // 0 and 4 and of 1 and 5, while dropping and doubling a character come once.
                switch (k % 4) {
                case 0: { // one character changed
                    const QChar c = v[at];
                    // A digit moves on by 1 to 8 places out of 10 and a letter by 1 to 24 out of
                    // 26. Neither makes a full turn, so the new character differs from the old
                    // one. For instance 9 moved by 3 becomes 2, and Y moved by 3 becomes B.
                    v[at] = c.isDigit() ? QChar(u'0' + (c.unicode() - u'0' + 1 + next(8)) % 10)
                                        : QChar(u'A' + (c.unicode() - u'A' + 1 + next(24)) % 26);
                    break;
                }
                case 1: // two swapped
                    // At the last place there is no neighbour to swap with and the value goes in
                    // unchanged. The same happens when two equal characters trade places.
                    if (at + 1 < v.size())
                        std::swap(v[at], v[at + 1]);
                    break;
                case 2:
                    v.remove(at, 1);
                    break;
                default:
                    v.insert(at, v[at]);
                }
                cases << Case{kind, v};
            }
        };
        // Tax codes: computed for varied holders, then read back.
        const char* surnames[] = {"Rossi", "Bianchi", "De Luca", "Li", "Esposito", "O", "Ferrari"};
        // The names are chosen for the awkward cases of the tax code rules: fewer than three
        // letters (Li, O, Lu, Ugo has just three), a blank inside, and Giovanni with its four
        // consonants.
        const char* names[] = {"Mario", "Anna", "Giovanni", "Lu", "Maria Grazia", "Ugo"};
        const char* places[] = {"H501", "F205", "Z110", "A562", "L219", "E573"};
        for (int i = 0; i < 60; ++i) {
            // Days stop at 28, so the date exists in whichever month and year is drawn. Years run
            // from 1930 to 2019, which covers both centuries behind the two-digit year.
            const QDate born(1930 + next(90), 1 + next(12), 1 + next(28));
            const QString code =
                ComputeCF({QString::fromLatin1(surnames[next(7)]), QString::fromLatin1(names[next(6)]),
                           next(2) ? QChar(u'M') : QChar(u'F'), born, QString::fromLatin1(places[next(6)])});
            // Guards the test's own input: an empty code would make every variant of it
            // meaningless.
            QVERIFY(!code.isEmpty());
            variants(QStringLiteral("cf"), code);
        }
        // Month letters, days and omocodia letters at every place they may stand.
        for (const char* code : {"RSSMRA80A01H501U", "RSSMRAUMALMHRMNH", "OEXNOE62E40G978W",
                                 "RSSMRA80A81H501C", "RSSMRA80B30H501X", "RSSMRA81B29H501R",
                                 "RSSMRA80B69H501U", "5KF8PPPEIVDWP3TC", "RSSMRA80Q01H501Z"})
            variants(QStringLiteral("cf"), QString::fromLatin1(code));
        // VAT numbers: every office code of the table and around it.
        for (int office : {0, 1, 15, 58, 100, 101, 102, 103, 119, 120, 121, 122, 500, 888, 999}) {
            // Seven digits for the taxpayer and three for the office, each padded with zeros on
            // the left, so office 1 becomes 001 and the text is ten characters long.
            QString first10 = QStringLiteral("%1%2").arg(next(10000000), 7, 10, QLatin1Char('0'))
                                  .arg(office, 3, 10, QLatin1Char('0'));
            int sum = 0;
            // The check digit is worked out here and not taken from the program. Counting from 0,
            // digits at even places are added as they are. The others are doubled and the two
            // digits of the result added, so 7 gives 14 and then 5.
            for (int p = 0; p < 10; ++p) {
                const int d = first10[p].unicode() - u'0';
                sum += p % 2 == 0 ? d : (2 * d) / 10 + (2 * d) % 10;
            }
            // The digit that brings the sum to a multiple of ten. A sum of 24 gives 6, and for a
            // sum of 30 the outer remainder turns 10 into 0.
            variants(QStringLiteral("piva"), first10 + QChar(u'0' + (10 - sum % 10) % 10));
        }
        // Fixed numbers whose taxpayer part is zero, a part the loop above leaves to chance.
        variants(QStringLiteral("piva"), QStringLiteral("00000000000"));
        variants(QStringLiteral("piva"), QStringLiteral("00000000019"));
        // IBANs: one of every country, its account part laid out as the
        // registry says, its check digits worked out here.
        for (const IbanPaese& paese : IbanPaesi()) {
            // The account part, built by reading the country's pattern from left to right.
            QString bban;
            // The pattern is a run of groups made of a count, an exclamation mark and a kind
            // letter. 1!a10!n12!c, for example, means one letter, ten digits and twelve of either,
            // 23 characters in all. The loop relies on that shape: the two steps after the count
            // move on without looking for the end of the text.
            for (const char* p = paese.bban; *p;) {
                int count = 0;
                while (*p >= '0' && *p <= '9')
                    count = count * 10 + (*p++ - '0');
                ++p; // '!'
                const char kind = *p++;
                for (int i = 0; i < count; ++i) {
                    // The kind a gives a letter, c gives a letter about one time in three, and the
                    // rest gives a digit.
                    const bool letter = kind == 'a' || (kind == 'c' && next(3) == 0);
                    bban += letter ? QChar(u'A' + next(26)) : QChar(u'0' + next(10));
                }
            }
            // The order in which the remainder is taken: account part first, then the country,
            // then 00 where the check digits will go.
            const QString rearranged = bban + QLatin1String(paese.code) + QStringLiteral("00");
            int mod = 0;
            for (QChar c : rearranged) {
                const int v = c.isDigit() ? c.unicode() - u'0' : c.unicode() - u'A' + 10;
                // The remainder is carried along character by character, as the whole number would
                // not fit an int. A letter stands for two digits and shifts by 100, a digit by 10.
                // With 5 carried, A (10) gives 510, and 510 mod 97 is 25.
                mod = (v >= 10 ? mod * 100 + v : mod * 10 + v) % 97;
            }
            // 98 less the remainder makes the full IBAN leave 1. The remainder is 0 to 96, so the
            // result is 2 to 98 and is padded to two digits.
            const QString iban = QLatin1String(paese.code) +
                                 QStringLiteral("%1").arg(98 - mod, 2, 10, QLatin1Char('0')) + bban;
            // Checks the country table against itself: the length implied by the pattern must
            // match the length listed for the country.
            QCOMPARE(iban.size(), paese.length);
            variants(QStringLiteral("iban"), iban);
        }
        // A valid value that contains the word itself. Its variants show whether grouping or lower
        // case makes the program take that word for a prefix.
        variants(QStringLiteral("iban"), QStringLiteral("IT96Q6224604414IBAN78045084"));
        // Card numbers of 12 to 19 digits starting with 3 to 6, whose brand
        // leaves the Luhn check alone to judge them.
        for (int i = 0; i < 40; ++i) {
            QString digits = QString(QChar(u'3' + next(4)));
            // A total length of 12 to 19. One place is kept for the check digit, so the loop below
            // stops at length - 1.
            const int length = 12 + next(8);
            while (digits.size() < length - 1)
                digits += QChar(u'0' + next(10));
            int sum = 0;
            // Walks from the right, starting with the digit that will stand beside the check
            // digit. That one is doubled, and then every second one. Taking 9 from a double of 10
            // or more equals adding its two digits: 7 gives 14, then 5.
            for (qsizetype k = 0; k < digits.size(); ++k) {
                int d = digits[digits.size() - 1 - k].unicode() - u'0';
                if (k % 2 == 0)
                    d = d * 2 >= 10 ? d * 2 - 9 : d * 2;
                sum += d;
            }
            digits += QChar(u'0' + (10 - sum % 10) % 10);
            variants(QStringLiteral("carta"), digits);
        }

        // The reference: python-stdnum from the distribution's python.
        QString input;
        // One line a case, with a tab between kind and value. The values contain neither tabs nor
        // line ends, so the script can split them again without quoting.
        for (const Case& c : cases)
            input += c.kind + u'\t' + c.value + u'\n';
        // The script answers one line for each input line, in the same order. For an IBAN,
        // check_country=False leaves out the extra national checks of the library. For a card, it
        // removes the blanks and applies the limit of 19 digits itself, because the plain Luhn
        // function has no such limit.
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys
from stdnum import iban, luhn
from stdnum.it import codicefiscale, iva
for line in sys.stdin.read().splitlines():
    kind, value = line.split('\t', 1)
    if kind == 'cf':
        ok = codicefiscale.is_valid(value)
    elif kind == 'piva':
        ok = iva.is_valid(value)
    elif kind == 'iban':
        ok = iban.is_valid(value, check_country=False)
    else:
        digits = value.replace(' ', '')
        ok = digits.isdigit() and len(digits) <= 19 and luhn.is_valid(digits)
    print(1 if ok else 0)
)PY")});
        QVERIFY2(python.waitForStarted(), "python3 (with python3-stdnum) is needed");
        python.write(input.toUtf8());
        // The script reads its input to the end before it answers. Unless the channel is closed it
        // would wait for more, and the test would run into the timeout below.
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished(60000));
        // A missing module ends the script with an error code. Its error output becomes the
        // failure message.
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        // The output ends with a line break, so splitting leaves an empty piece at the end. That
        // is why the size is compared with >= and not for equality.
        const QList<QByteArray> references = python.readAllStandardOutput().split('\n');
        QVERIFY(references.size() >= cases.size());

        // Where this program is right and the reference is not: a day of 81
        // or more is no day (the reference takes it modulo 40), and offices
        // 101 and 102 are in the office table the window shows.
        auto knownDifference = [](const Case& c) {
            // Brings the value to a common form first, so that a code typed in groups or in lower
            // case is recognised as the same exception.
            const QString v = NormaleCodFisc(c.value);
            // Six letters, two for the year and one for the month come before the day, so index 9
            // is its tens digit. An 8 or 9 there means a day from 80 upwards. An omocodia letter
            // in that place is not a digit and the case is compared as usual.
            if (c.kind == u"cf" && v.size() == 16 && v[9].isDigit() && v[9] >= u'8')
                return true;
            // The office, counted from 0 here: characters 7 to 9 of the eleven.
            if (c.kind == u"piva" && v.size() == 11 &&
                (v.mid(7, 3) == u"101" || v.mid(7, 3) == u"102"))
                return true;
            return false;
        };
        // Counts of the cases really compared, without the known differences. They guard against a
        // comparison that agrees just because both sides turn down nearly everything.
        int valid = 0, compared = 0;
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            // Tax codes are judged by the function for the card's field, which passes values made
            // of digits alone on to the VAT check.
            const Verdetto v = c.kind == u"cf"     ? VerdettoCodFiscScheda(c.value)
                               : c.kind == u"piva" ? VerdettoPartitaIva(c.value)
                               : c.kind == u"iban" ? VerdettoIban(c.value)
                                                   : VerdettoCarta(c.value);
            // Errato and Rifiutato count alike here, since the reference answers yes or no and
            // doesn't separate a wrong length from a wrong value.
            const bool ours = v.esito == Verdetto::Valido;
            // Trimmed so that a carriage return at the line's end would not spoil the comparison.
            const bool theirs = references[i].trimmed() == "1";
            if (knownDifference(c)) {
                QVERIFY2(!ours || !theirs || ours == theirs, qPrintable(c.value));
                continue;
            }
            QVERIFY2(ours == theirs, qPrintable(c.kind + QStringLiteral(": ") + c.value +
                                                (ours ? QStringLiteral(" VALIDO here")
                                                      : QStringLiteral(" ERRATO here"))));
            valid += ours;
            ++compared;
        }
        // Enough of both kinds to mean something.
        QVERIFY(valid > 250);
        // What is left after taking the valid ones away: cases both sides turned down.
        QVERIFY(compared - valid > 500);
    }

    // ---- The windows ----------------------------------------------------------------

    void design_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("title");
        // The number of characters that can be typed into the field. It is the exact length for a
        // tax code (16) and a VAT number (11), and 34 for an IBAN, the longest the standard
        // allows.
        QTest::addColumn<int>("limit");
        QTest::newRow("tax code") << "frmCodFisc" << " Controllo codice fiscale" << QSize(478, 254)
                                  << "Immettere il codice fiscale e premere il pulsante di "
                                     "controllo."
                                  << 16;
        QTest::newRow("VAT number") << "frmPartitaIva" << " Controllo partita IVA"
                                    << QSize(480, 254)
                                    << "Immettere il numero di partita IVA e premere il pulsante "
                                       "di controllo."
                                    << 11;
        QTest::newRow("card") << "frmCarta" << " Controllo carta di credito" << QSize(519, 254)
                              << "Immettere il numero di carta di credito e premere il pulsante "
                                 "di controllo."
                              << 30;
        QTest::newRow("IBAN") << "frmIban" << " Controllo IBAN" << QSize(608, 270)
                              << "Immettere l'IBAN e premere il pulsante di controllo." << 34;
    }
    void design() {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(QString, title);
        QFETCH(int, limit);
        Shown s(window);
        TfrmCheck* w = s.window.get();
        QCOMPARE(w->objectName(), window);
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->size(), size);
        // Least and greatest size both equal the size itself, which is how the window is kept from
        // being resized.
        QCOMPARE(w->minimumSize(), size);
        QCOMPARE(w->maximumSize(), size);
        // A close box only (it closes as Chiudi does): no minimise or maximise box.
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        // The flag combines the minimise and the maximise bit, so the test fails if either of the
        // two is set.
        QVERIFY(!(w->windowFlags() & Qt::WindowMinMaxButtonsHint));
        // Parts that the four windows have in common. shpCodFisc keeps its name in each of them,
        // not only in the tax code window.
        for (const char* name : {"panContainer", "shpContainer", "imgLogo", "shpCodFisc"})
            QVERIFY2(w->findChild<QWidget*>(QLatin1String(name)), name);
        auto* lblTitolo = control<QLabel>(w, QStringLiteral("lblTitolo"));
        QVERIFY(lblTitolo);
        QCOMPARE(lblTitolo->text(), title);
        // QFontInfo describes the font really used, after substitution, and not the one asked for.
        // The fixed pitch further down is tested the same way, so columns line up even where the
        // named face is not installed.
        QCOMPARE(QFontInfo(lblTitolo->font()).pixelSize(), 12);
        QVERIFY(s.field && s.btnControlla && s.btnChiudi);
        QCOMPARE(s.btnControlla->text(), QStringLiteral("Controlla"));
        QCOMPARE(s.btnChiudi->text(), QStringLiteral("Chiudi"));
        QCOMPARE(s.btnControlla->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(s.btnChiudi->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(s.field->font().bold());
        QCOMPARE(s.field->font().family(), QStringLiteral("Courier New"));
        QVERIFY(QFontInfo(s.field->font()).fixedPitch());
        // Shown: the focus is in the field, which the user cannot fill past its limit.
        QCOMPARE(QApplication::focusWidget(), s.field);
        // Sevens are accepted by the digit-only fields too, so one text serves the four windows.
        // Five keys more than the limit must leave exactly the limit.
        QTest::keyClicks(s.field, QString(limit + 5, QLatin1Char('7')));
        QCOMPARE(s.field->text(), QString(limit, QLatin1Char('7')));
        // Every control is in view inside the window.
        for (QWidget* c : {static_cast<QWidget*>(s.field), static_cast<QWidget*>(s.btnControlla),
                           static_cast<QWidget*>(s.btnChiudi), static_cast<QWidget*>(lblTitolo)}) {
            // Controls may sit inside containers, so their corner is translated into the window's
            // coordinates before comparing.
            const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
            QVERIFY2(w->rect().contains(r), qPrintable(c->objectName()));
        }
        // The text must not need more width than the label has, or its end would be cut off on
        // screen.
        QVERIFY(lblTitolo->sizeHint().width() <= lblTitolo->width());
    }

    // A value handed over longer than the limit stays whole and can be shortened,
    // but not lengthened.
    void longValueKept() {
        // Thirteen characters in a field limited to eleven. Handing a value over has to skip the
        // limit, as a plain maxLength would cut it and the user would see something other than
        // what the card holds.
        Shown s(QStringLiteral("frmPartitaIva"), QStringLiteral("IT00159560366"));
        QCOMPARE(s.field->text(), QStringLiteral("IT00159560366"));
        s.field->end(false);
        QTest::keyClicks(s.field, QStringLiteral("5"));
        QCOMPARE(s.field->text(), QStringLiteral("IT00159560366"));
        // Twelve characters are still over the limit, so deleting works while the key typed next
        // is turned away again.
        QTest::keyClick(s.field, Qt::Key_Backspace);
        QCOMPARE(s.field->text(), QStringLiteral("IT0015956036"));
        QTest::keyClicks(s.field, QStringLiteral("5"));
        QCOMPARE(s.field->text(), QStringLiteral("IT0015956036"));
        // Pasted text keeps only what fits.
        s.field->clear();
        // Two characters are in place, so nine of the sixteen pasted ones fit. They go in at the
        // start, 012345678 before 99, and the caret stops after them at 9.
        s.field->insert(QStringLiteral("99"));
        s.field->home(false);
        s.field->insert(QStringLiteral("0123456789012345"));
        QCOMPARE(s.field->text(), QStringLiteral("01234567899"));
        QCOMPARE(s.field->cursorPosition(), 9);
        QTest::keyClicks(s.field, QStringLiteral("7"));
        QCOMPARE(s.field->text(), QStringLiteral("01234567899"));
    }

    void enterMovesFocus_data() {
        QTest::addColumn<QString>("window");
        for (const char* w : AllWindows)
            QTest::newRow(w) << w;
    }
    void enterMovesFocus() {
        QFETCH(QString, window);
        Messages::MessageHook hook;
        // The value is of no importance except that it isn't empty: a check started by mistake
        // would then have something to report.
        Shown s(window, QStringLiteral("4111111111111111"));
        // In a dialog Enter normally presses the default button. Here it has to move the focus to
        // Controlla and do no more, so no message may appear and the window must stay open.
        QTest::keyClick(s.field, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), s.btnControlla);
        QVERIFY(hook.shown.isEmpty());
        QVERIFY(s.window->isVisible());
        s.field->setFocus();
        // The Enter key of the number pad has a key code of its own and needs its own test.
        QTest::keyClick(s.field, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), s.btnControlla);
        QVERIFY(hook.shown.isEmpty());
        QVERIFY(s.window->isVisible());
    }

    void typing_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tax code upper-cased")
            << "frmCodFisc" << "rssmra80a01h501u" << "RSSMRA80A01H501U";
        // The leading blanks disappear while typing goes on, so the letters that follow end up at
        // the start of the field.
        QTest::newRow("tax code trimmed") << "frmCodFisc" << "  rss " << "RSS";
        QTest::newRow("VAT number digits only") << "frmPartitaIva" << "IT 0015-956.0366x" << "00159560366";
        QTest::newRow("card digits only") << "frmCarta" << "4111 1111-abc1111/1111" << "4111111111111111";
        QTest::newRow("IBAN upper-cased") << "frmIban" << "it60x0542811101000000123456"
                                          << "IT60X0542811101000000123456";
        // Unlike the digit-only fields, this one leaves punctuation in place. It is the check that
        // turns such a value down.
        QTest::newRow("IBAN takes anything") << "frmIban" << "it-60.x" << "IT-60.X";
        QTest::newRow("IBAN trimmed") << "frmIban" << " it60 " << "IT60";
    }
    void typing() {
        QFETCH(QString, window);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Shown s(window);
        QTest::keyClicks(s.field, typed);
        QCOMPARE(s.field->text(), shown);
    }

    // A number pasted as people write it arrives whole, within the field's
    // limit, and an IBAN typed in groups arrives without its blanks.
    void pastedAndGroupedNumbers_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("card pasted") << "frmCarta" << true << "4111 1111 1111 1111"
                                     << "4111111111111111";
        // Letters and blanks are taken out first and the limit is applied to what remains: 13
        // digits are left and the first eleven kept. Cutting to eleven characters first would lose
        // part of the number.
        QTest::newRow("VAT pasted with prefix") << "frmPartitaIva" << true << "IT 0015 956 0366 99"
                                                << "00159560366";
        QTest::newRow("IBAN pasted in groups") << "frmIban" << true
                                               << "it60 x054 2811 1010 0000 0123 456"
                                               << "IT60X0542811101000000123456";
        QTest::newRow("IBAN typed in groups") << "frmIban" << false
                                              << "IT60 X054 2811 1010 0000 0123 456"
                                              << "IT60X0542811101000000123456";
        QTest::newRow("tax code pasted") << "frmCodFisc" << true << " rssmra80a01h501u"
                                         << "RSSMRA80A01H501U";
    }
    void pastedAndGroupedNumbers() {
        QFETCH(QString, window);
        QFETCH(bool, paste);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Shown s(window);
        if (paste) {
            // Uses the real clipboard and the paste shortcut, so the text arrives in one piece by
            // the user's path and not as single keys.
            QApplication::clipboard()->setText(text);
            QTest::keyClick(s.field, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(s.field, text);
        }
        QCOMPARE(s.field->text(), shown);
        // Home, selection and the editing shortcuts work in every field.
        QTest::keyClick(s.field, Qt::Key_Home);
        QTest::keyClick(s.field, Qt::Key_Right, Qt::ShiftModifier);
        // From the start, one step to the right with Shift selects one character. The filter on
        // the keys must let such shortcuts through.
        QCOMPARE(s.field->selectedText(), shown.left(1));
        QTest::keyClick(s.field, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(s.field->selectedText(), shown);
    }

    // The VAT field is neither trimmed nor upper-cased on key release; the
    // others are, whatever key was released, and the caret stays in place.
    void keyUpTidy_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("tidied");
        // Where the caret should end up. It starts at 3 and the Left key takes it to 2. Trimming
        // then removes the leading blank and shifts it to 1, still between A and B. The VAT field
        // isn't trimmed and keeps it at 2.
        QTest::addColumn<int>("cursor");
        QTest::newRow("tax code") << "frmCodFisc" << "AB1" << 1;
        QTest::newRow("VAT number") << "frmPartitaIva" << " ab1 " << 2;
        QTest::newRow("card") << "frmCarta" << "AB1" << 1;
        QTest::newRow("IBAN") << "frmIban" << "AB1" << 1;
    }
    void keyUpTidy() {
        QFETCH(QString, window);
        QFETCH(QString, tidied);
        QFETCH(int, cursor);
        Shown s(window, QStringLiteral(" ab1 "));
        s.field->setCursorPosition(3);
        // An arrow key inserts nothing, so a change in the text can only come from what the window
        // does when a key is released.
        QTest::keyClick(s.field, Qt::Key_Left);
        QCOMPARE(s.field->text(), tidied);
        QCOMPARE(s.field->cursorPosition(), cursor);
        // Editing keys still work in the digit-only fields.
        s.field->setText(QStringLiteral("123"));
        // Traced: Left puts the caret at 2 and Backspace removes the 2, leaving 13 with the caret
        // at 1. Right and Left bring it back there, and Delete removes the 3.
        s.field->setCursorPosition(3);
        QTest::keyClick(s.field, Qt::Key_Left);
        QTest::keyClick(s.field, Qt::Key_Backspace);
        QTest::keyClick(s.field, Qt::Key_Right);
        QTest::keyClick(s.field, Qt::Key_Left);
        QTest::keyClick(s.field, Qt::Key_Delete);
        QCOMPARE(s.field->text(), QStringLiteral("1"));
    }

    void controlla_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("value");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message"); // empty: no box at all
        // True for the rows where the value is refused for being empty or of the wrong length, so
        // that the user can correct it. After a verdict, good or bad, the window closes.
        QTest::addColumn<bool>("staysOpen");
        const Kind I = Kind::Information, W = Kind::Warning;
        // Tax code
        QTest::newRow("cf empty") << "frmCodFisc" << "" << W << CfLength << true;
        QTest::newRow("cf 15") << "frmCodFisc" << "RSSMRA80A01H501" << W << CfLength << true;
        QTest::newRow("cf valid") << "frmCodFisc" << "RSSMRA80A01H501U" << I << CfValid << false;
        QTest::newRow("cf lower case") << "frmCodFisc" << "rssmra80a01h501u" << I << CfValid << false;
        QTest::newRow("cf wrong") << "frmCodFisc" << "RSSMRA80A01H501V" << W << CfWrong << false;
        QTest::newRow("cf digit last") << "frmCodFisc" << "RSSMRA80A01H5010" << W << CfWrong << false;
        // Sixteen characters with the blank in front, fifteen without it, so the message is about
        // the length.
        QTest::newRow("cf blanks do not count")
            << "frmCodFisc" << " RSSMRA80A01H501" << W << CfLength << true;
        QTest::newRow("cf blanks inside") << "frmCodFisc" << "RSS MRA 80A01 H501U" << I << CfValid
                                          << false;
        QTest::newRow("cf accented")
            << "frmCodFisc" << "RSSMR\u00e080A01H501U" << W << CfWrong << false;
        // VAT number
        QTest::newRow("piva empty") << "frmPartitaIva" << "" << W << PivaLength << true;
        QTest::newRow("piva prefix") << "frmPartitaIva" << "IT00159560366" << I
                                     << pivaValid("Modena") << false;
        QTest::newRow("piva valid") << "frmPartitaIva" << "00159560366" << I << pivaValid("Modena")
                                    << false;
        QTest::newRow("piva Forl\u00ec")
            << "frmPartitaIva" << "01234560405" << I << pivaValid("Forl\u00ec") << false;
        QTest::newRow("piva zeros") << "frmPartitaIva" << "00000000000" << W << PivaWrong << false;
        // There is no office to name, so the second paragraph carries the verdict's remark in
        // place of the sentence about the municipality.
        QTest::newRow("piva 999") << "frmPartitaIva" << "01234569992" << I
                                  << "Il numero di partita IVA digitato risulta VALIDO.\r\n\r\n"
                                     "Il codice ufficio 999 non \u00e8 di un Ufficio IVA "
                                     "provinciale: lo assegna l'Agenzia delle Entrate."
                                  << false;
        QTest::newRow("piva 120") << "frmPartitaIva" << "01234561205" << I << pivaValid("Bologna 2")
                                  << false;
        QTest::newRow("piva 121") << "frmPartitaIva" << "01234561213" << I << pivaValid("Napoli 2")
                                  << false;
        QTest::newRow("piva wrong") << "frmPartitaIva" << "00159560367" << W << PivaWrong << false;
        // Eleven characters long, so it gets past the length and is reported as wrong. A value
        // handed over isn't filtered the way typed keys are.
        QTest::newRow("piva letters") << "frmPartitaIva" << "0015956036a" << W << PivaWrong
                                      << false;
        // Card
        QTest::newRow("card empty") << "frmCarta" << "" << W << CardEmpty << true;
        QTest::newRow("card blanks") << "frmCarta" << "   " << W << CardEmpty << true;
        QTest::newRow("card Visa") << "frmCarta" << "4111111111111111" << I
                                   << cardValid("4111111111111111", "Visa") << false;
        QTest::newRow("card Amex") << "frmCarta" << "378282246310005" << I
                                   << cardValid("378282246310005", "American Express") << false;
        QTest::newRow("card Diners") << "frmCarta" << "30569309025904" << I
                                     << cardValid("30569309025904", "Diner's Club / Carte Blanche")
                                     << false;
        QTest::newRow("card JCB") << "frmCarta" << "3530111333300000" << I
                                  << cardValid("3530111333300000", "JCB") << false;
        QTest::newRow("card Discover") << "frmCarta" << "6011111111111117" << I
                                       << cardValid("6011111111111117", "Discover") << false;
        QTest::newRow("card MasterCard") << "frmCarta" << "5555555555554444" << I
                                         << cardValid("5555555555554444", "MasterCard") << false;
        QTest::newRow("card MasterCard 2-series")
            << "frmCarta" << "2223003122003222" << I
            << cardValid("2223003122003222", "MasterCard") << false;
        QTest::newRow("card dashes shown") << "frmCarta" << "4111-1111-1111-1111" << I
                                           << cardValid("4111-1111-1111-1111", "Visa") << false;
        QTest::newRow("card starts with 2") << "frmCarta" << "2000000000000006" << W << CardWrong
                                            << false;
        // A valid number without a brand closes the window and shows no box. With an empty message
        // the kind in the row is not looked at.
        QTest::newRow("card 32") << "frmCarta" << "3200000000000002" << I << "" << false;
        QTest::newRow("card 39") << "frmCarta" << "3900000000000005" << I << "" << false;
        QTest::newRow("card 7") << "frmCarta" << "7000000000000005" << W << CardWrong << false;
        QTest::newRow("card single 0") << "frmCarta" << "0" << W << CardWrong << false;
        QTest::newRow("card failing") << "frmCarta" << "4111111111111112" << W << CardWrong
                                      << false;
        // IBAN
        QTest::newRow("iban empty") << "frmIban" << "" << W << IbanLength << true;
        QTest::newRow("iban grouped") << "frmIban" << "IT60 X054 2811 1010 0000 0123 456" << I
                                      << IbanValid << false;
        QTest::newRow("iban Dutch") << "frmIban" << "NL91ABNA0417164300" << I << IbanValid
                                    << false;
        // Seventeen characters, where NL takes 18. The warning names the length of that country,
        // and the window stays open.
        QTest::newRow("iban Dutch too short") << "frmIban" << "NL91ABNA041716430" << W
                                              << "Attenzione: l'IBAN deve essere composto da 18 "
                                                 "caratteri alfanumerici."
                                              << true;
        QTest::newRow("iban valid") << "frmIban" << "IT60X0542811101000000123456" << I
                                    << IbanValid << false;
        QTest::newRow("iban lower case") << "frmIban" << "it60x0542811101000000123456" << I
                                         << IbanValid << false;
        QTest::newRow("iban blanks inside") << "frmIban" << "DE89 3704 0044 0532 0130 00" << I
                                            << IbanValid << false;
        // The word in front and the blank are both dropped before the value is judged, which
        // leaves a British IBAN of 22 characters.
        QTest::newRow("iban word first") << "frmIban" << "IBANGB82 WEST12345698765432" << I
                                         << IbanValid << false;
        QTest::newRow("iban wrong") << "frmIban" << "IT60X0542811101000000123457" << W
                                    << IbanWrong << false;
        QTest::newRow("iban punctuation") << "frmIban" << "IT60X0542811101000000.23456" << W
                                          << IbanWrong << false;
        QTest::newRow("iban accented") << "frmIban" << "IT60\u00c80542811101000000123456" << W
                                       << IbanWrong << false;
    }
    void controlla() {
        QFETCH(QString, window);
        QFETCH(QString, value);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        QFETCH(bool, staysOpen);
        Messages::MessageHook hook;
        Shown s(window, value);
        // Moves the focus away from the field first. If it is back in the field afterwards, the
        // window must have put it there.
        s.btnControlla->setFocus();
        QTest::mouseClick(s.btnControlla, Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(hook.shown.isEmpty());
        } else {
            // Compares the whole list, so a second message after the expected one fails the row
            // too.
            QCOMPARE(hook.texts(), QStringList{message});
            QCOMPARE(hook.lastKind(), kind);
        }
        QCOMPARE(s.window->isVisible(), staysOpen);
        // After a refusal the user can type at once, without clicking into the field. For a closed
        // window the focus has no meaning and is not tested.
        if (staysOpen)
            QCOMPARE(QApplication::focusWidget(), s.field);
    }

    // Chiudi, Escape (typed in the field or with the focus on a button) and
    // the close box all close the window the same way, reporting nothing.
    void chiudiCloses_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("way");
        // Four windows times four ways of closing make sixteen rows, with both parts in the row's
        // name so that a failure says which pair it was.
        for (const char* w : AllWindows)
            for (const char* way : {"Chiudi", "Escape in the field", "Escape on a button",
                                    "close box"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(w, way))) << w << way;
    }
    void chiudiCloses() {
        QFETCH(QString, window);
        QFETCH(QString, way);
        Messages::MessageHook hook;
        Shown s(window, QStringLiteral("123"));
        // Has to be connected before the window is closed. It counts how often the dialog reports
        // being rejected.
        QSignalSpy rejected(s.window.get(), &QDialog::rejected);
        if (way == QLatin1String("Chiudi")) {
            QTest::mouseClick(s.btnChiudi, Qt::LeftButton);
        } else if (way == QLatin1String("Escape in the field")) {
            QTest::keyClick(s.field, Qt::Key_Escape);
        } else if (way == QLatin1String("Escape on a button")) {
            s.btnControlla->setFocus();
            QTest::keyClick(s.btnControlla, Qt::Key_Escape);
        } else {
            QVERIFY(s.window->close());
        }
        QVERIFY(!s.window->isVisible());
        // Exactly once: closing by the close box must not signal twice, and must not hide the
        // window without signalling at all.
        QCOMPARE(rejected.size(), 1);
        QVERIFY(hook.shown.isEmpty());
        QCOMPARE(s.field->text(), QStringLiteral("123"));
    }

    // The look: midnight blue shading to white behind a light grey card, the
    // strip behind the field shading the same way. Saved for a look by eye.
    void looks_data() { enterMovesFocus_data(); }
    // Compares a few points of a picture of the window with the expected colours. The exact
    // gradient is left to the eye, by means of the saved pictures.
    void looks() {
        QFETCH(QString, window);
        Shown s(window, window == QLatin1String("frmIban")
                            ? QStringLiteral("IT60X0542811101000000123456")
                            : QStringLiteral("0123456789"));
        const QImage image = s.window->grab().toImage();
        // Saved before the comparisons, so that the picture is there to look at when one of them
        // fails. The window's name in the file name keeps the four from overwriting one another.
        image.save(QStringLiteral(RUBRICORA_TEST_BINARY_DIR "/%1.png").arg(window));
        // A difference below 24 in each channel is accepted. The points lie a little inside the
        // edge, where the gradient has already moved on slightly from its end colour.
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 &&
                   qAbs(a.blue() - b.blue()) < 24;
        };
        // The picture may have more pixels than the window has units. At a ratio of 2 the point
        // (3, 2) is found at pixel (6, 4).
        const qreal dpr = image.devicePixelRatio();
        const auto at = [&](QPoint p) { return image.pixelColor(p * dpr); };
        QVERIFY(near(at(QPoint(3, 2)), QColor(0x19, 0x19, 0x70)));
        QVERIFY(near(at(QPoint(3, s.window->height() - 2)), Qt::white));
        auto* container = control<QWidget>(s.window.get(), QStringLiteral("shpContainer"));
        // A point near the lower left corner of the card, away from the controls that lie on it.
        const QPoint inContainer = container->mapTo(s.window.get(), QPoint(4, container->height() - 4));
        QVERIFY(near(at(inContainer), QColor(0xF3, 0xF1, 0xF1)));
        auto* strip = control<QWidget>(s.window.get(), QStringLiteral("shpCodFisc"));
        const QPoint stripTop = strip->mapTo(s.window.get(), QPoint(4, 2));
        const QPoint stripBottom = strip->mapTo(s.window.get(), QPoint(4, strip->height() - 2));
        // Only the direction of the shading is tested here. Midnight blue has a lightness of 68,
        // below the limit of 80, and white has 255.
        QVERIFY(at(stripTop).lightness() < 80);
        QVERIFY(at(stripBottom).lightness() > 200);
    }

    // ---- Opening from the card window -----------------------------------------------

    void opening_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("cardField");
        QTest::addColumn<QString>("cardValue");
        // The window expected to open, which depends on the content as well as the button: digits
        // alone in the tax code field lead to the VAT window.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("value");
        QTest::newRow("tax code") << "btnCodFisc" << "txtCodFisc" << " RSSMRA80A01H50 "
                                  << "frmCodFisc" << "RSSMRA80A01H50";
        QTest::newRow("tax code empty")
            << "btnCodFisc" << "txtCodFisc" << "  " << "frmCodFisc" << "";
        QTest::newRow("tax code of digits")
            << "btnCodFisc" << "txtCodFisc" << " 00159560366" << "frmPartitaIva" << "00159560366";
        QTest::newRow("tax code of other digits")
            << "btnCodFisc" << "txtCodFisc" << "123" << "frmPartitaIva" << "123";
        // A single letter is enough to keep the value in the tax code window, even though ten
        // digits precede it.
        QTest::newRow("tax code with a letter")
            << "btnCodFisc" << "txtCodFisc" << "0015956036X" << "frmCodFisc" << "0015956036X";
        QTest::newRow("VAT number") << "btnPartitaIva" << "txtPartitaIva" << "00159560366"
                                    << "frmPartitaIva" << "00159560366";
        // Blanks at the ends are removed and those between the groups are kept, since the value is
        // handed over as it was written.
        QTest::newRow("card") << "btnCarta" << "txtCarta" << "  4111 1111 1111 1111 "
                              << "frmCarta" << "4111 1111 1111 1111";
        QTest::newRow("IBAN") << "btnIban" << "txtIban" << " IT60X05428111010000001234 "
                              << "frmIban" << "IT60X05428111010000001234";
    }
    void opening() {
        QFETCH(QString, button);
        QFETCH(QString, cardField);
        QFETCH(QString, cardValue);
        QFETCH(QString, window);
        QFETCH(QString, value);
        TfrmClienti card;
        // Connects the card's buttons to the check windows. It has to come before the clicks,
        // which would otherwise open nothing.
        WireChecks(&card);
        card.show();
        auto* field = control<QLineEdit>(&card, cardField);
        auto* btn = control<QToolButton>(&card, button);
        QVERIFY(field && btn);
        field->setText(cardValue);
        // Read back from the field instead of taken from the row, so that the comparison holds
        // even if the field changes what it is given.
        const QString before = field->text();

        // Has to be in place before the first opening, because Controlla is pressed inside it and
        // reports on the value 99.
        Messages::MessageHook hook;
        const QString fieldName = fieldOf(window);
        // First opening: the user types over the value and has it checked.
        const Opened first = whileOpen([&] { QTest::mouseClick(btn, Qt::LeftButton); },
                                       [&](TfrmCheck* w) {
                                           // 99 differs from the card's value in each row. If the
                                           // check wrote its text back to the card, or a later
                                           // opening reused the window, the comparisons below
                                           // would show it.
                                           auto* f = control<QLineEdit>(w, fieldName);
                                           f->selectAll();
                                           QTest::keyClicks(f, QStringLiteral("99"));
                                           QTest::mouseClick(control<QPushButton>(
                                                                 w, QStringLiteral("btnControlla")),
                                                             Qt::LeftButton);
                                       });
        QCOMPARE(first.name, window);
        QCOMPARE(first.value, value);
        // The card must be the dialog's parent, not merely be on screen beside it.
        QCOMPARE(first.owner, &card);
        QVERIFY(first.modal);
        QVERIFY(first.window.isNull()); // destroyed once closed
        QCOMPARE(field->text(), before);

        // Second opening: a fresh window, with the card's value again.
        const Opened second = whileOpen([&] { QTest::mouseClick(btn, Qt::LeftButton); });
        QCOMPARE(second.name, window);
        QCOMPARE(second.value, value);
        QVERIFY(second.window.isNull());
        QCOMPARE(field->text(), before);
    }

    void startUpInstances() {
        WindowSet set;
        QStringList names;
        // The list may contain empty places, so they are skipped and not counted as errors.
        for (QWidget* w : set.Windows()) {
            if (!w)
                continue;
            names << w->objectName();
            // Creating the set must not put a check window on the screen. The card window alone is
            // allowed to be visible.
            QVERIFY(!w->isVisible() || w == set.frmClienti());
        }
        const QStringList checks{QStringLiteral("frmCarta"), QStringLiteral("frmCodFisc"),
                                 QStringLiteral("frmIban"), QStringLiteral("frmPartitaIva")};
        QStringList seen;
        // Filters without sorting, so the comparison below also fixes the order in which the four
        // check windows stand in the set.
        for (const QString& n : names)
            if (checks.contains(n))
                seen << n;
        QCOMPARE(seen, checks);
        QVERIFY(names.indexOf(QStringLiteral("frmClienti")) < names.indexOf(QStringLiteral("frmCarta")));
    }
};

// Supplies main() with the QApplication the widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestChecks)
#include "test_checks.moc"
