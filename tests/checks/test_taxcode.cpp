// The tax code read, compared with the card and computed: the routines, the
// table of birth places, the tool that builds it, and the windows.

#include "app/WindowSet.h"
#include "card/TfrmClienti.h"
#include "checks/Checks.h"
#include "checks/Places.h"
#include "checks/TaxCode.h"
#include "checks/TfrmCalcolaCF.h"
#include "checks/TfrmCodFisc.h"
#include "platform/Accessible.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using Messages::Kind;

// QTest::addColumn and QFETCH carry each value through Qt's meta-type system, so the two enums
// used as columns, in compila and in byName, have to be declared to it. The macro specialises a Qt
// template, which is why both lines stand at global scope, before the unnamed namespace and before
// the first test that uses them.
Q_DECLARE_METATYPE(Messages::Kind)
Q_DECLARE_METATYPE(Places::Found::Result)

namespace {

// The main text of the box for a right code. What the code says about its holder comes in the
// box's informative text, so the tests compare the two parts separately.
const QString CfValid = QStringLiteral("Il codice fiscale digitato \u00e8 VALIDO.");

// The card's four birth fields and its tax code, by control name.
struct CardValues {
    // Callers fill this by position, in braces, so the order of the members is part of its use: a
    // string put one place off still compiles and ends up in the neighbouring control.
    QString cliente, data, sesso, comune, prov, codFisc;
};

// Writes every field of the set, so an empty string clears what a control held before. The texts
// go in by program and not by key: QLineEdit::setText emits textChanged but not textEdited, and no
// focus moves. A test of what typing or leaving a field does has to send keys and move the focus
// itself, as aComuneFillsItsProvince does.
void fillCard(TfrmClienti& card, const CardValues& v) {
    const std::pair<const char*, QString> fields[] = {
        {"txtCliente", v.cliente},   {"txtDataNasc", v.data},   {"txtSesso", v.sesso},
        {"txtComuneNasc", v.comune}, {"txtCodFisc", v.codFisc},
    };
    for (const auto& [name, text] : fields)
        control<QLineEdit>(&card, QLatin1String(name))->setText(text);
    // The province is an editable combo box, so its text is set apart from the line edits.
    // setEditText takes any text, also one the list does not hold, such as the empty province of
    // many rows.
    control<QComboBox>(&card, QStringLiteral("txtProvNasc"))->setEditText(v.prov);
}

// Reads a field by name without the caller having to know its kind. The combo box is looked for
// first, because findChild quietly gives null when the name belongs to a line edit; the name is
// then looked up as a line edit.
QString cardText(TfrmClienti& card, const char* name) {
    if (auto* combo = card.findChild<QComboBox*>(QLatin1String(name)))
        return combo->currentText();
    return control<QLineEdit>(&card, QLatin1String(name))->text();
}

// Runs `open`, and while the modal window it opens is up lets `inside` act on
// it; closes it afterwards if `inside` left it open.
template <typename Window>
void whileOpen(const std::function<void()>& open, const std::function<void(Window*)>& inside) {
    // A modal window keeps `open` from returning until it closes, so the work inside has to be
    // queued beforehand. The zero timer fires once the window's own event loop runs, which is the
    // first moment the window can be found as the active modal widget. `seen` tells afterwards
    // whether that happened with a window of the expected class.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        // The cast gives null when no modal window is up or when it is one of another class, for
        // instance a message box. `inside` is then skipped and the check at the end of the
        // function fails.
        auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!w)
            return;
        seen = true;
        inside(w);
        // `inside` may already have closed the window through one of its buttons. If not, it has
        // to be closed here, or `open` would not return and the test would hang. A failed QVERIFY
        // or QCOMPARE in `inside` leaves just that lambda, so this line is still reached and the
        // window goes away after a failure too.
        if (w->isVisible())
            w->reject();
    });
    open();
    // QVERIFY returns from this helper and not from the test that called it: the failure is
    // recorded, but the caller goes on with its next line.
    QVERIFY(seen);
}

} // namespace

// Each private slot is a test, and a slot with the suffix _data fills the table that the slot of
// the same name runs through, once per row. The object holds no members: each test builds its own
// windows, message hook and folder, so tests can be run singly or in another order. The routines
// that need a current day get it as an argument, which keeps their rows independent of the clock.
class TestTaxCode : public QObject {
    Q_OBJECT
private slots:
    // ---- Reading a code ----------------------------------------------------------

    void decode_data() {
        // A code holds two digits of the year, so the century follows from the day on which it is
        // read. That day is therefore a column of its own, and the same code can appear in several
        // rows with different birth dates.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("born");
        QTest::addColumn<QString>("line");
        const QDate t2024(2024, 6, 15);
        // Built by the rules (surname, name, date, sex, place, check letter).
        QTest::newRow("Roma") << "RSSMRA80A01H501U" << t2024 << QDate(1980, 1, 1)
                              << "Nato il 01/01/1980 a ROMA (RM), sesso M";
        // A woman's day is written with 40 added: 55 is day 15. C is March, 92 the year and F205
        // the place, which gives 15/03/1992 in MILANO. The sex also changes the wording, Nata for
        // Nato.
        QTest::newRow("woman, Milano") << "BNCNNA92C55F205Q" << t2024 << QDate(1992, 3, 15)
                                       << "Nata il 15/03/1992 a MILANO (MI), sesso F";
        // A place code of a foreign state leads to another sentence: "in" before the name, and
        // "(stato estero)" where a comune has its province.
        QTest::newRow("foreign state") << "DPNJNE75L20Z110B" << t2024 << QDate(1975, 7, 20)
                                       << "Nato il 20/07/1975 in FRANCIA (stato estero), sesso M";
        // A place code the table lacks does not make the code unreadable. Date and sex are still
        // given, and the line quotes the code X999 in place of a name.
        QTest::newRow("unknown place")
            << "VRDGPP50R10X999Z" << t2024 << QDate(1950, 10, 10)
            << "Nato il 10/10/1950, luogo di nascita sconosciuto (codice X999), sesso M";
        QTest::newRow("renamed comune: its current name")
            << "RSSMRA85T10A562S" << t2024 << QDate(1985, 12, 10)
            << "Nato il 10/12/1985 a SAN GIULIANO TERME (PI), sesso M";
        // A ceased comune has to stay in the table, since people born there keep its code. The
        // line shows it like any other; day 52 less 40 is the 12th, and S is November.
        QTest::newRow("ceased comune") << "RSSCRL68S52A002G" << t2024 << QDate(1968, 11, 12)
                                       << "Nata il 12/11/1968 a ABBADIA (CO), sesso F";
        // Day 69 less 40 is the 29th, B is February. Year 00 read in 2024 is 2000, a leap year, so
        // the date exists. The same code read before that day falls back to 1900 and fails, as a
        // row of notDecoded_data shows.
        QTest::newRow("comune of a new province")
            << "NRELCU00B69L511F" << t2024 << QDate(2000, 2, 29)
            << "Nata il 29/02/2000 a USMATE VELATE (MB), sesso F";
        // The table writes the accent of a capital as an apostrophe, and the birth line shows the
        // name as the table has it. The accented form appears where a name is put on a card not
        // written in capitals.
        QTest::newRow("Forl\u00ec") << "BNCLCU70C03D704I" << t2024 << QDate(1970, 3, 3)
                                    << "Nato il 03/03/1970 a FORLI' (FC), sesso M";
        // A public example, around the hundred-year edge: the holder is
        // between 0 and 100 years old on the day the code is read.
        const QString moretti = QStringLiteral("MRTMTT25D09F205Z");
        const QString morettiLine = QStringLiteral("Nato il %1 a MILANO (MI), sesso M");
        // The three rows fix the century rule: the latest century in which the date is not after
        // the reading day. On 08/04/2025 the date 09/04/2025 is still ahead, so 25 means 1925; one
        // day later it is no longer ahead and 25 means 2025. A comparison off by one day breaks
        // one of the last two rows.
        QTest::newRow("public, 2020")
            << moretti << QDate(2020, 1, 1) << QDate(1925, 4, 9) << morettiLine.arg("09/04/1925");
        QTest::newRow("public, day before 100th birthday")
            << moretti << QDate(2025, 4, 8) << QDate(1925, 4, 9) << morettiLine.arg("09/04/1925");
        QTest::newRow("public, on 100th birthday: a newborn")
            << moretti << QDate(2025, 4, 9) << QDate(2025, 4, 9) << morettiLine.arg("09/04/2025");
        QTest::newRow("born today") << "NRELCU24H55A001X" << t2024 << QDate(2024, 6, 15)
                                    << "Nata il 15/06/2024 a ABANO TERME (PD), sesso F";
        // The other side of the edge from the row before: day 56 less 40 is 16 June, one day after
        // the reading day of 15/06/2024, so year 24 goes back to 1924.
        QTest::newRow("born tomorrow a century ago")
            << "NRELCU24H56A001Z" << t2024 << QDate(1924, 6, 16)
            << "Nata il 16/06/1924 a ABANO TERME (PD), sesso F";
        // Omocodia: every digit position, alone and all together, read back
        // to the same holder as the code without substitutions.
        const QString rossi = QStringLiteral("Nato il 01/01/1980 a ROMA (RM), sesso M");
        // In these codes letters stand for digits: L is 0, M is 1, R is 5, U is 8. The last one
        // reads UL as 80, LM as 01 and RLM as 501, the same holder as RSSMRA80A01H501U. The check
        // letter is worked out over the characters as written, not over the digits they stand for,
        // so it changes with each substitution.
        const char* omocodes[] = {"RSSMRAU0A01H501R", "RSSMRA8LA01H501F", "RSSMRA80AL1H501F",
                                  "RSSMRA80A0MH501M", "RSSMRA80A01HR01P", "RSSMRA80A01H5L1F",
                                  "RSSMRA80A01H50MM", "RSSMRA80A01HRLMS", "RSSMRAULALMHRLMD"};
        for (const char* code : omocodes)
            QTest::newRow(code) << code << t2024 << QDate(1980, 1, 1) << rossi;
        // F2LR stands for F205: L is 0 and R is 5. The row joins a substituted place with the
        // century rule, as the reading day in 2020 makes year 25 mean 1925.
        QTest::newRow("public, omocode") << "MRTMTT25D09F2LRF" << QDate(2020, 1, 1)
                                         << QDate(1925, 4, 9) << morettiLine.arg("09/04/1925");
    }
    void decode() {
        QFETCH(QString, code);
        QFETCH(QDate, today);
        QFETCH(QDate, born);
        QFETCH(QString, line);
        // The expected value is an optional that holds true, so both a false and an empty answer
        // fail. The check comes first: a row with a wrong check letter is reported as such before
        // the decoder is tried.
        QCOMPARE(CheckCF(code), std::optional<bool>(true));
        const std::optional<BirthData> data = DecodeCF(code, today);
        // Stops the row when nothing was decoded; the lines below dereference the optional.
        QVERIFY(data);
        QCOMPARE(data->born, born);
        QCOMPARE(BirthLine(*data), line);
    }

    void notDecoded_data() {
        // These rows test DecodeCF alone, without CheckCF. A right check letter does not prove
        // that the fields make sense: validBoxInformative_data lists the first code here as one
        // whose check letter is right. The decoder therefore has to refuse each bad part by
        // itself.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDate>("today");
        const QDate t(2024, 6, 15);
        // The colon is the character right after 9, so subtracting the code of 0 from it gives 10.
        // A test that merely looks for characters from 0 upwards would let it through as a digit.
        QTest::newRow("code 58 in the year") << "RSSMRA8:A01H501U" << t;
        // The months use twelve letters that are not consecutive: A to E, then H, L, M, P, R, S
        // and T. F lies between two used letters, so a decoder that counts from A would take it
        // for a month.
        QTest::newRow("no such month letter") << "RSSMRA80F01H501U" << t;
        // Days run from 1 to 31 for men and from 41 to 71 for women. The values 00, 32, 40 and 72
        // are the nearest ones outside the two ranges, one at each edge.
        QTest::newRow("day 00") << "RSSMRA80A00H501U" << t;
        QTest::newRow("day 32") << "RSSMRA80A32H501U" << t;
        QTest::newRow("day 40") << "RSSMRA80A40H501U" << t;
        QTest::newRow("day 72") << "RSSMRA80A72H501U" << t;
        // 31 is within the range of days, so this one is refused by the calendar and not by the
        // range: April has 30 days.
        QTest::newRow("31 April") << "RSSMRA80D31H501U" << t;
        // Read on 28/02/2000, the 29th of that month is still one day ahead, so year 00 falls back
        // to 1900. That year was no leap year and has no such day, so there is no date to give.
        QTest::newRow("29 February of 1900, read on 28/02/2000")
            << "NRELCU00B69L511F" << QDate(2000, 2, 28);
        // The character before the month letter is a capital O, not a zero. It is not among the
        // ten letters that may stand for a digit, so it must not be read as one, however alike the
        // two look.
        QTest::newRow("letter that stands for no digit") << "RSSMRA8OA01H501U" << t;
        QTest::newRow("digit where a letter belongs") << "RSSMR180A01H501U" << t;
        QTest::newRow("digit as place letter") << "RSSMRA80A0115011" << t;
        // The decoder takes capitals only, while the windows accept a code typed in small letters,
        // as validBoxInformative and compila show. Code that calls DecodeCF directly has to hand
        // it capitals.
        QTest::newRow("lower case") << "rssmra80a01h501u" << t;
        QTest::newRow("15 characters") << "RSSMRA80A01H501" << t;
    }
    void notDecoded() {
        QFETCH(QString, code);
        QFETCH(QDate, today);
        QVERIFY(!DecodeCF(code, today));
    }

    // ---- The card's birth data ---------------------------------------------------

    void cardDates_data() {
        // An invalid QDate in this column means that ParseCardDate is expected to give nothing.
        // Otherwise it is the full date after the century has been chosen for a reading day of
        // 15/06/2024.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("resolved"); // invalid: not a date
        const QDate d(1980, 1, 1);
        QTest::newRow("slashes") << "01/01/1980" << d;
        QTest::newRow("no leading zeros") << "1/1/1980" << d;
        QTest::newRow("dashes") << "01-01-1980" << d;
        // Two digits of the year go through the same century rule as the tax code: 80 would be
        // 2080, which is ahead of 2024, so it becomes 1980.
        QTest::newRow("dots, two-digit year") << "01.01.80" << d;
        QTest::newRow("blanks around") << "  1 / 1 / 1980 " << d;
        QTest::newRow("eight digits") << "01011980" << d;
        QTest::newRow("six digits") << "010180" << d;
        QTest::newRow("month name") << "1 gennaio 1980" << d;
        QTest::newRow("month abbreviated") << "1 Gen 80" << d;
        // The reading day itself still belongs to this century and the day after does not:
        // 15/06/24 is 2024, while 16/06/24 in the next row is 1924.
        QTest::newRow("two-digit year of this century") << "15/06/24" << QDate(2024, 6, 15);
        QTest::newRow("two-digit year a day ahead") << "16/06/24" << QDate(1924, 6, 16);
        // Whether 29 February exists depends on the century, which the parser does not know yet.
        // It has to accept the date with a two-digit year and leave the choice to ResolveCardDate,
        // which finds the leap year 2000.
        QTest::newRow("29 February, two digits") << "29/02/00" << QDate(2000, 2, 29);
        QTest::newRow("31 April") << "31/04/1980" << QDate();
        QTest::newRow("29 February 1981") << "29/02/1981" << QDate();
        QTest::newRow("month 13") << "01/13/1980" << QDate();
        QTest::newRow("three-digit year") << "01/01/980" << QDate();
        QTest::newRow("two parts") << "01/1980" << QDate();
        QTest::newRow("words") << "ieri" << QDate();
        // Eight and six digits split in one way, two for the day and two for the month. Seven can
        // be 1/01/1980 as well as 10/1/1980, so the text is refused instead of guessed at.
        QTest::newRow("seven digits") << "1011980" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void cardDates() {
        QFETCH(QString, text);
        QFETCH(QDate, resolved);
        // The card's date is read in two steps: the text first, without a reference day, then the
        // century against a given day. For rows that are no date the test ends at the first step,
        // as there is nothing to resolve.
        const std::optional<CardDate> d = ParseCardDate(text);
        QCOMPARE(d.has_value(), resolved.isValid());
        if (d)
            QCOMPARE(ResolveCardDate(*d, QDate(2024, 6, 15)), resolved);
    }

    void compare_data() {
        // The expected lines have three forms: none when no field could be compared, the single
        // line of agreement when at least one was compared and all matched, and otherwise one line
        // for each mismatch, in the order date, sex, comune, province.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("card"); // date, sex, comune, province
        QTest::addColumn<QStringList>("lines");
        const QString roma = QStringLiteral("RSSMRA80A01H501U");
        const QStringList agree{
            QStringLiteral("I dati della scheda corrispondono al codice fiscale.")};
        // Builds the four card texts in the order of the column. The literals are taken as UTF-8,
        // which matters for the accented name in one of the rows.
        const auto c = [](const char* date, const char* sex, const char* comune, const char* prov) {
            return QStringList{QString::fromUtf8(date), QString::fromUtf8(sex),
                               QString::fromUtf8(comune), QString::fromUtf8(prov)};
        };
        QTest::newRow("nothing on the card") << roma << c("", "", "", "") << QStringList();
        // Blanks count as an empty field. If they were compared as they stand, each would be
        // reported as a mismatch, and a card without birth data would look wrong.
        QTest::newRow("blanks only") << roma << c("  ", " ", "", " ") << QStringList();
        QTest::newRow("all agree") << roma << c("01/01/1980", "M", "ROMA", "RM") << agree;
        // The date is compared as a day and not as text, so four spellings of 1 January 1980 agree
        // with the code. The other fields are empty and take no part; one compared field is enough
        // for the line of agreement.
        for (const char* date : {"1/1/1980", "01-01-1980", "01.01.80", "1 gennaio 1980"})
            QTest::newRow(date) << roma << c(date, "", "", "") << agree;
        QTest::newRow("lower case and accents folded")
            << "BNCLCU70C03D704I" << c("", "m", "Forl\u00ec", "fc") << agree;
        // The comune is compared with all the names its code has had, not just the present one:
        // A562 is SAN GIULIANO TERME today, and a card with the older name is still right. The
        // next row shows the same for a province, L511 having been in MI before MB.
        QTest::newRow("former name")
            << "RSSMRA85T10A562S" << c("", "", "Bagni San Giuliano", "") << agree;
        QTest::newRow("former province") << "NRELCU00B69L511F" << c("", "", "", "MI") << agree;
        QTest::newRow("every field wrong")
            << roma << c("02/01/1980", "F", "MILANO", "MI")
            << QStringList{"La data di nascita della scheda (02/01/1980) non corrisponde al codice "
                           "fiscale (01/01/1980).",
                           "Il sesso della scheda (F) non corrisponde al codice fiscale (M).",
                           "Il comune di nascita della scheda (MILANO) non corrisponde al codice "
                           "fiscale (ROMA).",
                           "La provincia di nascita della scheda (MI) non corrisponde al codice "
                           "fiscale (RM)."};
        // The message quotes the card's text as it was typed, 1.1.81, and the code's date in full,
        // so the user can find the entry on the card. The difference here is the year, 1981
        // against 1980.
        QTest::newRow("two-digit year of another century")
            << roma << c("1.1.81", "", "", "")
            << QStringList{"La data di nascita della scheda (1.1.81) non corrisponde al codice "
                           "fiscale (01/01/1980)."};
        // A text that cannot be read as a date counts as a mismatch and is not passed over. The
        // sex does match, but one mismatch is enough to suppress the line of agreement.
        QTest::newRow("not a date")
            << roma << c("gennaio", "M", "", "")
            << QStringList{"La data di nascita della scheda (gennaio) non corrisponde al codice "
                           "fiscale (01/01/1980)."};
        // Two places are called Abbadia, A002 in CO and A003 in TO. The name agrees with the
        // code's, so the province is the one field that gives the difference away.
        QTest::newRow("same name, other province")
            << "RSSCRL68S52A002G" << c("", "", "Abbadia", "TO")
            << QStringList{"La provincia di nascita della scheda (TO) non corrisponde al codice "
                           "fiscale (CO)."};
        // For someone born abroad the code knows the state and not the town. With EE as the
        // province, Parigi is accepted beside FRANCIA. In the row after it the card has an Italian
        // comune and province instead, and both are reported.
        QTest::newRow("foreign town on the card")
            << "DPNJNE75L20Z110B" << c("", "", "Parigi", "EE") << agree;
        QTest::newRow("comune on the card, foreign state in the code")
            << "DPNJNE75L20Z110B" << c("", "", "Milano", "MI")
            << QStringList{"Il comune di nascita della scheda (Milano) non corrisponde al codice "
                           "fiscale (FRANCIA).",
                           "La provincia di nascita della scheda (MI) non corrisponde al codice "
                           "fiscale (EE)."};
        // X999 is not in the table, so there is no name to hold against Roma and the place is left
        // out. The date alone brings the line of agreement. In the next row the place is all the
        // card has, nothing can be compared, and the list stays empty.
        QTest::newRow("unknown place: the place is not compared")
            << "VRDGPP50R10X999Z" << c("10/10/1950", "", "Roma", "RM") << agree;
        QTest::newRow("unknown place and only the place on the card")
            << "VRDGPP50R10X999Z" << c("", "", "Roma", "RM") << QStringList();
    }
    void compare() {
        QFETCH(QString, code);
        QFETCH(QStringList, card);
        QFETCH(QStringList, lines);
        const std::optional<BirthData> data = DecodeCF(code, QDate(2024, 6, 15));
        QVERIFY(data);
        // The four card texts are passed by position, in the same order as the column: date, sex,
        // comune, province.
        QCOMPARE(CompareWithCard(*data, {card[0], card[1], card[2], card[3]}), lines);
    }

    // ---- Computing a code ----------------------------------------------------------

    void letters_data() {
        // Three letters are taken: consonants in their order, then vowels in theirs, then X until
        // there are three. Surname and name differ in one point: a name with four or more
        // consonants gives its first, third and fourth.
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("surnameLetters");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("nameLetters");
        QTest::newRow("plain") << "Rossi"
                               << "RSS"
                               << "Mario"
                               << "MRA";
        // Fo has one consonant and one vowel: F, O, then X to fill up. Ugo has a single consonant,
        // which goes before both vowels although it stands between them: G, U, O.
        QTest::newRow("short: vowels, then X") << "Fo"
                                               << "FOX"
                                               << "Ugo"
                                               << "GUO";
        QTest::newRow("vowels only") << "Ai"
                                     << "AIX"
                                     << "Ia"
                                     << "IAX";
        QTest::newRow("one letter") << "A"
                                    << "AXX"
                                    << "E"
                                    << "EXX";
        // The consonants of Gianfranco are G, N, F, R, N, C; the first, third and fourth are G, F,
        // R. A surname does not skip its second: Bianchi gives B, N, C.
        QTest::newRow("name with four consonants: 1st, 3rd, 4th") << "Bianchi"
                                                                  << "BNC"
                                                                  << "Gianfranco"
                                                                  << "GFR";
        QTest::newRow("name with three consonants") << "Neri"
                                                    << "NRE"
                                                    << "Carlo"
                                                    << "CRL";
        // Two given names count as one run of letters. Maria Luisa has M, R, L, S, so the first,
        // third and fourth are M, L, S; taking Maria alone would give MRA.
        QTest::newRow("two names") << "Verdi"
                                   << "VRD"
                                   << "Maria Luisa"
                                   << "MLS";
        QTest::newRow("apostrophe") << "D'Annunzio"
                                    << "DNN"
                                    << "Gabriele"
                                    << "GRL";
        QTest::newRow("apostrophe inside") << "Dell'Acqua"
                                           << "DLL"
                                           << "Nicol\u00f2"
                                           << "NCL";
        // Blank and hyphen are passed over like the apostrophe. Lo Russo gives L, R, S from the
        // surname's first three consonants. Anna-Maria has N, N, M, R, and the rule for names
        // picks N, M, R; a doubled consonant counts twice.
        QTest::newRow("hyphen and blank") << "Lo Russo"
                                          << "LRS"
                                          << "Anna-Maria"
                                          << "NMR";
        QTest::newRow("accents folded") << "M\u00fcller"
                                        << "MLL"
                                        << "Zo\u00eb"
                                        << "ZOE";
        QTest::newRow("capitals and lower case alike") << "ROSSI"
                                                       << "RSS"
                                                       << "mario"
                                                       << "MRA";
    }
    void letters() {
        QFETCH(QString, surname);
        QFETCH(QString, surnameLetters);
        QFETCH(QString, name);
        QFETCH(QString, nameLetters);
        QCOMPARE(SurnameLetters(surname), surnameLetters);
        QCOMPARE(NameLetters(name), nameLetters);
    }

    void compute_data() {
        // The place goes in as its code, not as a name, so ComputeCF is tested here without the
        // search by name. An empty string in the last column means that no code can be computed.
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QDate>("born");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("code");
        QTest::newRow("Roma") << "Rossi"
                              << "Mario"
                              << "M" << QDate(1980, 1, 1) << "H501"
                              << "RSSMRA80A01H501U";
        QTest::newRow("woman") << "Bianchi"
                               << "Anna"
                               << "F" << QDate(1992, 3, 15) << "F205"
                               << "BNCNNA92C55F205Q";
        QTest::newRow("foreign") << "Dupont"
                                 << "Jean"
                                 << "M" << QDate(1975, 7, 20) << "Z110"
                                 << "DPNJNE75L20Z110B";
        // The year 26 is also the oldest one here to be read back. On 15/06/2024 the date
        // 24/03/2026 is still ahead, so the decoder chooses 1926 and the round trip holds.
        QTest::newRow("short surname") << "Fo"
                                       << "Dario"
                                       << "M" << QDate(1926, 3, 24) << "E734"
                                       << "FOXDRA26C24E734T";
        QTest::newRow("short surname and name") << "Re"
                                                << "Ugo"
                                                << "M" << QDate(1950, 12, 1) << "A002"
                                                << "REXGUO50T01A002C";
        QTest::newRow("particle, four consonants") << "De Luca"
                                                   << "Gianfranco"
                                                   << "M" << QDate(1965, 5, 5) << "A562"
                                                   << "DLCGFR65E05A562V";
        QTest::newRow("apostrophe and accent") << "D'Amico"
                                               << "Nicol\u00f2"
                                               << "M" << QDate(1999, 12, 31) << "L219"
                                               << "DMCNCL99T31L219I";
        // The woman's day again has 40 added: 2 February becomes B42. Year 02 is read back as
        // 2002, since that date lies before the reading day of the round trip.
        QTest::newRow("accents, 2000s") << "M\u00fcller"
                                        << "Zo\u00eb"
                                        << "F" << QDate(2002, 2, 2) << "Z112"
                                        << "MLLZOE02B42Z112M";
        QTest::newRow("vowels only") << "Ai"
                                     << "Ia"
                                     << "F" << QDate(1988, 8, 7) << "H501"
                                     << "AIXIAX88M47H501W";
        QTest::newRow("29 February") << "Neri"
                                     << "Lucia"
                                     << "F" << QDate(2000, 2, 29) << "L511"
                                     << "NRELCU00B69L511F";
        // What leaves the code undefined.
        QTest::newRow("no surname") << ""
                                    << "Mario"
                                    << "M" << QDate(1980, 1, 1) << "H501"
                                    << "";
        // The text is not empty but holds no letter. It would otherwise give three X, a code that
        // looks right for a name nobody has entered.
        QTest::newRow("name without letters") << "Rossi"
                                              << "' -"
                                              << "M" << QDate(1980, 1, 1) << "H501"
                                              << "";
        QTest::newRow("no sex") << "Rossi"
                                << "Mario"
                                << "X" << QDate(1980, 1, 1) << "H501"
                                << "";
        QTest::newRow("no date") << "Rossi"
                                 << "Mario"
                                 << "M" << QDate() << "H501"
                                 << "";
        // A place code is a capital letter and three digits. This row is one character short; the
        // last row has the right length but letters where the digits belong.
        QTest::newRow("short place code") << "Rossi"
                                          << "Mario"
                                          << "M" << QDate(1980, 1, 1) << "H50"
                                          << "";
        QTest::newRow("place code of letters") << "Rossi"
                                               << "Mario"
                                               << "M" << QDate(1980, 1, 1) << "HABC"
                                               << "";
    }
    void compute() {
        QFETCH(QString, surname);
        QFETCH(QString, name);
        QFETCH(QString, sex);
        QFETCH(QDate, born);
        QFETCH(QString, place);
        QFETCH(QString, code);
        // ComputeCF takes the sex as one character, so each row has to give at least one, also the
        // row for a missing sex, which uses X. The members are filled by position.
        const QString computed = ComputeCF({surname, name, sex[0], born, place});
        QCOMPARE(computed, code);
        if (code.isEmpty())
            return;
        // The check routine finds it VALIDO, and reading it gives the holder back.
        QCOMPARE(CheckCF(computed), std::optional<bool>(true));
        // The round trip needs a fixed reading day: the code drops the century, so a birth date
        // comes back as it was only if it lies within the hundred years before that day. All rows
        // with a code do.
        const std::optional<BirthData> data = DecodeCF(computed, QDate(2024, 6, 15));
        QVERIFY(data);
        QCOMPARE(data->born, born);
        QCOMPARE(data->sex, sex[0]);
        QCOMPARE(data->placeCode, place);
    }

    void splitCliente_data() {
        // The client is one field on the card, so the surname has to be told from the name by its
        // words. The first word is the surname, leading particles such as De or Della draw the
        // next word in, and what follows is the name.
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("name");
        QTest::newRow("surname and name") << "Rossi Mario"
                                          << "Rossi"
                                          << "Mario";
        QTest::newRow("two names") << "Verdi Maria Luisa"
                                   << "Verdi"
                                   << "Maria Luisa";
        QTest::newRow("De") << "De Luca Mario"
                            << "De Luca"
                            << "Mario";
        QTest::newRow("Della") << "Della Valle Anna Maria"
                               << "Della Valle"
                               << "Anna Maria";
        // The particles are recognised in either case, but the parts come back as they were typed.
        // The capitals have to survive, as the case of the card decides how a comune is written on
        // it.
        QTest::newRow("Lo, capitals") << "LO RUSSO CARMELA"
                                      << "LO RUSSO"
                                      << "CARMELA";
        // Particles can follow one another: van and der both belong to the surname, together with
        // the word after them.
        QTest::newRow("van der") << "van der Berg Jan"
                                 << "van der Berg"
                                 << "Jan";
        QTest::newRow("Von") << "Von Braun Wernher"
                             << "Von Braun"
                             << "Wernher";
        QTest::newRow("apostrophe is one word") << "D'Amico Nicol\u00f2"
                                                << "D'Amico"
                                                << "Nicol\u00f2";
        QTest::newRow("blanks") << "  Rossi   Mario "
                                << "Rossi"
                                << "Mario";
        QTest::newRow("surname only") << "Rossi"
                                      << "Rossi"
                                      << "";
        QTest::newRow("particle and surname only") << "Di Stefano"
                                                   << "Di Stefano"
                                                   << "";
        // A particle needs a word after it. When it is the whole text it is itself the surname, so
        // the result does not come out empty for a card that has a client.
        QTest::newRow("a particle alone is the surname") << "De"
                                                         << "De"
                                                         << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void splitCliente() {
        QFETCH(QString, cliente);
        QFETCH(QString, surname);
        QFETCH(QString, name);
        const SplitName split = SplitCliente(cliente);
        QCOMPARE(split.surname, surname);
        QCOMPARE(split.name, name);
    }

    // ---- The table of birth places -------------------------------------------------

    void fold_data() {
        // Names are compared in this folded form: capitals, no accents, apostrophes and hyphens as
        // blanks, runs of blanks as one, none at the ends. Forlì on a card and FORLI' in the table
        // both become FORLI and so find each other.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accent") << "Forl\u00ec"
                                << "FORLI";
        QTest::newRow("apostrophe for an accent") << "FORLI'"
                                                  << "FORLI";
        QTest::newRow("apostrophe between words") << " sant'angelo  lodigiano "
                                                  << "SANT ANGELO LODIGIANO";
        QTest::newRow("typographic apostrophe") << "Sant\u2019Elena"
                                                << "SANT ELENA";
        QTest::newRow("hyphen") << "Calasca-Castiglione"
                                << "CALASCA CASTIGLIONE";
        QTest::newRow("capital accent") << "ZOPP\u00c8 DI CADORE"
                                        << "ZOPPE DI CADORE";
        // Brackets belong to some names in the table and stay, so folding does not take out the
        // bracket of a province. That has to be split off first, which SplitCompletion does.
        QTest::newRow("brackets kept") << "Falkland (isole)"
                                       << "FALKLAND (ISOLE)";
    }
    void fold() {
        QFETCH(QString, name);
        QFETCH(QString, folded);
        QCOMPARE(Places::Fold(name), folded);
    }

    void byCode_data() {
        // ByCode gives one place for a code even when the table has several rows for it, so the
        // rows with former names or former provinces test which of them is chosen.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name"); // empty: not in the table
        QTest::addColumn<QString>("province");
        QTest::addColumn<bool>("active");
        QTest::newRow("Roma") << "H501"
                              << "ROMA"
                              << "RM" << true;
        QTest::newRow("current name before the former") << "A001"
                                                        << "ABANO TERME"
                                                        << "PD" << true;
        QTest::newRow("current province") << "L511"
                                          << "USMATE VELATE"
                                          << "MB" << true;
        // A ceased comune is found as well and is marked by active being false. Callers that look
        // for present places have to test that flag; a null place means only that the code is not
        // in the table.
        QTest::newRow("ceased") << "A002"
                                << "ABBADIA"
                                << "CO" << false;
        // The source lists some names under the neighbouring code too.
        QTest::newRow("name also listed elsewhere") << "B380"
                                                    << "CALASCA-CASTIGLIONE"
                                                    << "VB" << true;
        QTest::newRow("foreign state") << "Z110"
                                       << "FRANCIA"
                                       << "EE" << true;
        QTest::newRow("unknown") << "X999"
                                 << ""
                                 << "" << false;
        // A code is matched exactly, without folding: small letters and extra characters find
        // nothing. Names are treated more kindly, as byName shows.
        QTest::newRow("lower case") << "h501"
                                    << ""
                                    << "" << false;
        QTest::newRow("too long") << "H5011"
                                  << ""
                                  << "" << false;
        QTest::newRow("empty") << ""
                               << ""
                               << "" << false;
    }
    void byCode() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, province);
        QFETCH(bool, active);
        const Place p = Places::ByCode(code);
        QCOMPARE(p.name, name);
        // An empty name in the row and a null place have to go together. Codes not found end here,
        // as a null place has no further facts to compare.
        QCOMPARE(p.isNull(), name.isEmpty());
        if (p.isNull())
            return;
        QCOMPARE(p.code, code);
        QCOMPARE(p.province, province);
        QCOMPARE(p.active, active);
        QCOMPARE(p.foreign(), province == QLatin1String("EE"));
    }

    void byName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("province");
        QTest::addColumn<Places::Found::Result>("result");
        QTest::addColumn<QString>("code");
        // Short names for the three outcomes keep each row on two lines. Unique carries a place;
        // Ambiguous and Unknown leave its code empty, so the last column is empty for them.
        const auto U = Places::Found::Unique, A = Places::Found::Ambiguous,
                   N = Places::Found::Unknown;
        QTest::newRow("Roma") << "Roma"
                              << "" << U << "H501";
        QTest::newRow("with its province") << "ROMA"
                                           << "rm" << U << "H501";
        // A province narrows the search and is not just a hint. Roma exists, but not in MI, so the
        // answer is Unknown and not the Roma of RM.
        QTest::newRow("in another province") << "Roma"
                                             << "MI" << N << "";
        QTest::newRow("shared name, CO") << "Abbadia"
                                         << "CO" << U << "A002";
        QTest::newRow("shared name, TO") << "Abbadia"
                                         << "TO" << U << "A003";
        // The two rows above find each Abbadia by its province. Without one the search does not
        // pick either of them; it reports Ambiguous, and the compute window then asks the user to
        // choose from the list.
        QTest::newRow("shared name, no province") << "Abbadia"
                                                  << "" << A << "";
        QTest::newRow("former name") << "Abano Bagni"
                                     << "" << U << "A001";
        QTest::newRow("current name") << "abano terme"
                                      << "PD" << U << "A001";
        // Two codes have had this name: D704, which still has it, and D703 in CB, for which it is
        // a former one. Without a province the current one wins, so the answer is not ambiguous;
        // with CB the former name is found as well.
        QTest::newRow("the one that still exists") << "Forl\u00ec"
                                                   << "" << U << "D704";
        QTest::newRow("former name of another comune") << "Forl\u00ec"
                                                       << "CB" << U << "D703";
        QTest::newRow("listed under two codes") << "Calascibetta"
                                                << "EN" << U << "B381";
        QTest::newRow("foreign state") << "Francia"
                                       << "" << U << "Z110";
        QTest::newRow("foreign state, apostrophe") << "Stati Uniti d'America"
                                                   << "EE" << U << "Z404";
        // Z154 has two names in the table, RUSSIA and FEDERAZIONE RUSSA, and either has to lead to
        // it. That is why the tool splits such double names into rows of their own.
        QTest::newRow("one of two names") << "Russia"
                                          << "" << U << "Z154";
        QTest::newRow("unknown") << "Atlantide"
                                 << "" << N << "";
        QTest::newRow("empty") << ""
                               << "" << N << "";
    }
    void byName() {
        QFETCH(QString, name);
        QFETCH(QString, province);
        QFETCH(Places::Found::Result, result);
        QFETCH(QString, code);
        const Places::Found found = Places::ByName(name, province);
        QCOMPARE(found.result, result);
        QCOMPARE(found.place.code, code);
    }

    // The history of a code: its names in the order of the table, the former before the present
    // one for A001. The provinces are tested on L511, which has moved from MI to MB: both count as
    // its own, in small letters and with blanks around too, while CO does not.
    void namesOverTime() {
        QStringList names;
        for (const Place& p : Places::NamesOf(u"A001"))
            names << p.name;
        QCOMPARE(names, (QStringList{"ABANO BAGNI", "ABANO TERME"}));
        // Each name the code has had finds it.
        for (const Place& p : Places::NamesOf(u"L532")) {
            QVERIFY(Places::HasName(u"L532", p.name));
            QCOMPARE(Places::ByName(p.name, p.province).place.code, QStringLiteral("L532"));
        }
        QVERIFY(Places::HasProvince(u"L511", u"MI"));
        QVERIFY(Places::HasProvince(u"L511", u" mb "));
        QVERIFY(!Places::HasProvince(u"L511", u"CO"));
        QVERIFY(Places::NamesOf(u"X999").isEmpty());
    }

    void completions() {
        const QStringList& list = Places::Completions();
        QVERIFY(list.contains(QStringLiteral("ROMA (RM)")));
        QVERIFY(list.contains(QStringLiteral("FRANCIA (EE)")));
        QVERIFY(list.contains(QStringLiteral("ABBADIA (CO)")));
        QVERIFY(list.contains(QStringLiteral("ABBADIA (TO)")));
        // A set drops duplicates, so equal sizes mean that no entry is offered twice. A place with
        // several rows in the table could otherwise appear more than once in the list.
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), list.size());
        // In the order of the names; within a name a current comune before
        // a ceased one, which a plain sort put first for FORLI'.
        QHash<QString, bool> current;
        for (const QString& entry : list) {
            const Places::NameAndProvince np = Places::SplitCompletion(entry);
            const Places::Found f = Places::ByName(np.name, np.province);
            current[entry] = f.result == Places::Found::Unique && f.place.active;
        }
        // Comparing neighbours is enough to prove the order of the whole list. A pair is right
        // when the first name is smaller, or when the names are equal and the pair is not a ceased
        // place followed by a current one.
        for (qsizetype i = 1; i < list.size(); ++i) {
            const QString a = Places::SplitCompletion(list[i - 1]).name;
            const QString b = Places::SplitCompletion(list[i]).name;
            const int c = a.compare(b, Qt::CaseInsensitive);
            QVERIFY2(c < 0 || (c == 0 && (current[list[i - 1]] || !current[list[i]])),
                     qPrintable(QString(list[i - 1] + QStringLiteral(" / ") + list[i])));
        }
        // The general check would also pass if one of the two entries were absent, so this pair is
        // tested by itself: both have to be in the list, and the current one in FC has to come
        // first.
        const qsizetype fc = list.indexOf(QStringLiteral("FORLI' (FC)"));
        const qsizetype cb = list.indexOf(QStringLiteral("FORLI' (CB)"));
        QVERIFY(fc >= 0 && cb >= 0);
        QVERIFY(fc < cb);
        // Every entry offered leads back to a place.
        for (const QString& entry : list) {
            const Places::NameAndProvince np = Places::SplitCompletion(entry);
            // Ambiguous is allowed here. The point is that an entry taken from the list must not
            // end in a message that the place was not found.
            if (Places::ByName(np.name, np.province).result == Places::Found::Unknown)
                QFAIL(qPrintable(entry));
        }
    }

    void splitCompletion_data() {
        // An entry has the form "NAME (PR)". The name comes back trimmed in its own case, the
        // province in capitals, so " Roma (rm) " gives Roma and RM.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("province");
        QTest::newRow("comune") << "ROMA (RM)"
                                << "ROMA"
                                << "RM";
        QTest::newRow("lower case province") << " Roma (rm) "
                                             << "Roma"
                                             << "RM";
        // Only the last bracket can be the province: here EE is split off and (ISOLE) stays in the
        // name. In the next row (ISOLE) is itself the last bracket, and as it is no province it
        // has to stay.
        QTest::newRow("brackets in the name") << "FALKLAND (ISOLE) (EE)"
                                              << "FALKLAND (ISOLE)"
                                              << "EE";
        QTest::newRow("brackets, no province") << "FALKLAND (ISOLE)"
                                               << "FALKLAND (ISOLE)"
                                               << "";
        QTest::newRow("name only") << "Roma"
                                   << "Roma"
                                   << "";
    }
    void splitCompletion() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, province);
        const Places::NameAndProvince np = Places::SplitCompletion(text);
        QCOMPARE(np.name, name);
        QCOMPARE(np.province, province);
    }

    // The tool that rebuilds the table from a source list: the facts of each
    // row, double names split, rows merged, sorted by code.
    void makePlaces() {
        ScratchFolder dir;
        // The rows are out of order on purpose and cover the cases of a real list: A002 comes
        // twice, once ceased and once current; BOIANO and RUSSIA carry a second name in two
        // different notations; the second name of Z154 also has its own row; and one name is in
        // double quotes because it holds an apostrophe.
        dir.write(QStringLiteral("source.js"), "export const COMUNI = [\n"
                                               "  ['H501', 'RM', 'ROMA', 1],\n"
                                               "  ['A002', 'CO', 'ABBADIA', 0],\n"
                                               "  ['A001', 'PD', 'ABANO BAGNI', 0],\n"
                                               "  ['A001', 'PD', 'ABANO TERME', 1],\n"
                                               "  ['A930', 'CB', 'BOIANO (corr. BOJANO)', 0],\n"
                                               "  ['Z154', 'EE', 'RUSSIA=FEDERAZIONE RUSSA', 1],\n"
                                               "  ['A029', 'CT', \"ACI SANT'ANTONIO\", 1],\n"
                                               "  ['L511', 'MB', 'USMATE VELATE', 1],\n"
                                               "  ['L511', 'MI', 'USMATE VELATE', 0],\n"
                                               "  ['Z154', 'EE', 'FEDERAZIONE RUSSA', 1],\n"
                                               "  ['A002', 'CO', 'ABBADIA', 1]\n"
                                               "]\n");
        // Runs the built program itself, with the source, the target and a description of the
        // source as arguments. This way the reading of the arguments, the exit code and the
        // written file are tested along with the conversion.
        QProcess tool;
        tool.start(QStringLiteral(RUBRICORA_MAKE_PLACES),
                   {dir.file(QStringLiteral("source.js")), dir.file(QStringLiteral("places.tsv")),
                    QStringLiteral("a test list")});
        // waitForFinished also gives false when the program could not be started, so the exit code
        // read next belongs to a run that took place.
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 0);
        const QByteArray table = dir.read(QStringLiteral("places.tsv"));
        QByteArrayList rows;
        // The head of the table consists of lines that begin with #. They are left out of the
        // comparison of rows; what they have to say is checked on the whole text further down.
        for (const QByteArray& line : table.split('\n'))
            if (!line.isEmpty() && !line.startsWith('#'))
                rows << line;
        // Columns are code, province, 1 or 0 for current, and name, with tabs between. The two
        // rows of A002 became one, marked current as soon as one of them was. L511 keeps two rows
        // because the provinces differ. Within a code the order of the source is kept, so sorting
        // by code must not reorder equal codes.
        QCOMPARE(rows, (QByteArrayList{
                           "A001\tPD\t0\tABANO BAGNI",
                           "A001\tPD\t1\tABANO TERME",
                           "A002\tCO\t1\tABBADIA",
                           "A029\tCT\t1\tACI SANT'ANTONIO",
                           "A930\tCB\t0\tBOIANO",
                           "A930\tCB\t0\tBOJANO",
                           "H501\tRM\t1\tROMA",
                           "L511\tMB\t1\tUSMATE VELATE",
                           "L511\tMI\t0\tUSMATE VELATE",
                           "Z154\tEE\t1\tRUSSIA",
                           "Z154\tEE\t1\tFEDERAZIONE RUSSA",
                       }));
        // The third argument, which describes the source, has to reach the table, and so does the
        // licence, so that the file names both wherever it is copied.
        QVERIFY(table.contains("a test list"));
        QVERIFY(table.contains("CC BY-SA"));

        // A source without a single row is refused, and nothing is written.
        dir.write(QStringLiteral("empty.js"), "export const COMUNI = []\n");
        // The same process object is started again, which is allowed because the first run has
        // finished. The target has a new name, so its absence shows that this run wrote nothing.
        tool.start(QStringLiteral(RUBRICORA_MAKE_PLACES),
                   {dir.file(QStringLiteral("empty.js")), dir.file(QStringLiteral("none.tsv")),
                    QStringLiteral("x")});
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(!dir.exists(QStringLiteral("none.tsv")));
    }

    // ---- The tax-code window -------------------------------------------------------

    void validBoxInformative_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("informative"); // empty: the box has none
        // For a right code the informative text is the birth line, for a wrong one the part that
        // is wrong. The kind of the box and its main text follow from the valid column.
        QTest::newRow("valid") << "RSSMRA80A01H501U" << true
                               << "Nato il 01/01/1980 a ROMA (RM), sesso M";
        QTest::newRow("valid, lower case")
            << "dpnjne75l20z110b" << true
            << "Nato il 20/07/1975 in FRANCIA (stato estero), sesso M";
        // A wrong code says which part of it is wrong.
        QTest::newRow("right check letter, no year")
            << "RSSMRA8:A01H501U" << false << "L'anno indicato (8:) non \u00e8 di due cifre.";
        QTest::newRow("right check letter, day 40")
            << "OEXNOE62E40G978W" << false << "Il giorno indicato (40) non esiste.";
        QTest::newRow("right check letter, month Q")
            << "RSSMRA80Q01H501Z" << false << "Il mese indicato (Q) non esiste.";
        QTest::newRow("wrong check letter") << "RSSMRA80A01H501V" << false
                                            << "La lettera di controllo dovrebbe essere U.";
    }
    void validBoxInformative() {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QFETCH(QString, informative);
        // The hook collects the message boxes raised while it exists, so it has to be made before
        // the click that raises one.
        Messages::MessageHook hook;
        TfrmCodFisc w;
        w.SetValue(code);
        w.show();
        QTest::mouseClick(control<QPushButton>(&w, QStringLiteral("btnControlla")), Qt::LeftButton);
        // The count is compared first: it shows that the click raised exactly one box, and it
        // stops the test before an empty list is indexed.
        QCOMPARE(hook.shown.size(), 1);
        QCOMPARE(hook.shown[0].informative, informative);
        QCOMPARE(hook.shown[0].kind, valid ? Kind::Information : Kind::Warning);
        QCOMPARE(hook.shown[0].text,
                 valid ? CfValid
                       : QStringLiteral("Attenzione: il codice fiscale digitato \u00e8 ERRATO."));
    }

    // Opened from the card: the card's birth data compared with the code's.
    void fromCard_data() {
        // The first line expected is the birth line of the code, and the others are the result of
        // comparing it with the card. An empty card adds no line, not even one of agreement.
        QTest::addColumn<QStringList>("card"); // date, sex, comune, province
        QTest::addColumn<QStringList>("lines");
        const QString first = QStringLiteral("Nato il 01/01/1980 a ROMA (RM), sesso M");
        QTest::newRow("empty card fields") << QStringList{"", "", "", ""} << QStringList{first};
        QTest::newRow("agree") << QStringList{"1-1-80", "m", "Roma", "RM"}
                               << QStringList{first, "I dati della scheda corrispondono al "
                                                     "codice fiscale."};
        QTest::newRow("disagree")
            << QStringList{"02/01/1980", "", "Milano", ""}
            << QStringList{first,
                           "La data di nascita della scheda (02/01/1980) non corrisponde al "
                           "codice fiscale (01/01/1980).",
                           "Il comune di nascita della scheda (Milano) non corrisponde al codice "
                           "fiscale (ROMA)."};
    }
    void fromCard() {
        QFETCH(QStringList, card);
        QFETCH(QStringList, lines);
        TfrmClienti frm;
        // Connects the card's buttons to the checks; without it the click on btnCodFisc would open
        // nothing. The compute window in later tests is opened by calling OpenCalcolaCF directly
        // and does not depend on it.
        WireChecks(&frm);
        frm.show();
        fillCard(frm, {"Rossi Mario", card[0], card[1], card[2], card[3], "rssmra80a01h501u"});
        Messages::MessageHook hook;
        // Two clicks are nested here. The first, on the card, does not return while the check
        // window is up; the second is made by the queued lambda inside that window and raises the
        // box, which the hook keeps for the comparison afterwards.
        whileOpen<TfrmCodFisc>(
            [&] {
                QTest::mouseClick(control<QToolButton>(&frm, QStringLiteral("btnCodFisc")),
                                  Qt::LeftButton);
            },
            [](TfrmCodFisc* w) {
                QTest::mouseClick(control<QPushButton>(w, QStringLiteral("btnControlla")),
                                  Qt::LeftButton);
            });
        QCOMPARE(hook.shown.size(), 1);
        QCOMPARE(hook.shown[0].text, CfValid);
        // The lines reach the box as one text with line breaks between them, so their order and
        // number are tested as well as their words.
        QCOMPARE(hook.shown[0].informative, lines.join(QLatin1Char('\n')));
        // The check window still writes nothing back.
        QCOMPARE(cardText(frm, "txtDataNasc"), card[0]);
        QCOMPARE(cardText(frm, "txtCodFisc"), QStringLiteral("rssmra80a01h501u"));
    }

    // ---- The compute window -------------------------------------------------------

    void calcolaFromCard() {
        TfrmClienti frm;
        frm.show();
        // Each field needs some work before a code can be computed: the client is split after the
        // particle, the year 65 becomes 1965, and the comune is joined with its province in the
        // form the completion list uses.
        fillCard(frm, {"De Luca Gianfranco", "5.5.65", "M", "San Giuliano Terme", "PI", ""});
        whileOpen<TfrmCalcolaCF>(
            [&] { OpenCalcolaCF(&frm); },
            [](TfrmCalcolaCF* w) {
                QCOMPARE(w->windowTitle(), QStringLiteral(" Calcola codice fiscale"));
                QCOMPARE(control<QLineEdit>(w, QStringLiteral("txtCalcCognome"))->text(),
                         QStringLiteral("De Luca"));
                QCOMPARE(control<QLineEdit>(w, QStringLiteral("txtCalcNome"))->text(),
                         QStringLiteral("Gianfranco"));
                QCOMPARE(control<QLineEdit>(w, QStringLiteral("txtCalcComune"))->text(),
                         QStringLiteral("San Giuliano Terme (PI)"));
                // The result is there as soon as the window opens, without a key pressed: DLC from
                // De Luca, GFR from Gianfranco, 65E05 for 5 May 1965, then A562 and the check
                // letter.
                QCOMPARE(control<QLabel>(w, QStringLiteral("lblCalcRisultato"))->text(),
                         QStringLiteral("DLCGFR65E05A562V"));
                // Leaves a picture of the filled window in the build folder for looking at. It is
                // taken before the click below, which closes the window, and nothing in the test
                // depends on it.
                w->grab().save(QStringLiteral(RUBRICORA_TEST_BINARY_DIR "/frmCalcolaCF.png"));
                QTest::mouseClick(control<QPushButton>(w, QStringLiteral("btnCalcUsa")),
                                  Qt::LeftButton);
                QVERIFY(!w->isVisible());
            });
        // The code is read after the window has closed, so this proves that the button handed it
        // to the card and did not just show it.
        QCOMPARE(cardText(frm, "txtCodFisc"), QStringLiteral("DLCGFR65E05A562V"));
        // Nothing else on the card changed.
        QCOMPARE(cardText(frm, "txtCliente"), QStringLiteral("De Luca Gianfranco"));
        QCOMPARE(cardText(frm, "txtDataNasc"), QStringLiteral("5.5.65"));
    }

    // Typing: the code follows every change, and says what is missing.
    void calcolaTyping() {
        TfrmCalcolaCF w;
        w.show();
        // The focus checks and the key clicks need an active window: without one
        // QApplication::focusWidget() can be null, and the next lines dereference it. Activation
        // takes a while on some platforms, hence the wait.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* risultato = control<QLabel>(&w, QStringLiteral("lblCalcRisultato"));
        auto* avviso = control<QLabel>(&w, QStringLiteral("lblCalcAvviso"));
        auto* usa = control<QPushButton>(&w, QStringLiteral("btnCalcUsa"));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtCalcCognome"));
        // The hint names the first thing missing, in the order surname, name, sex, date, place.
        // With everything empty that is the surname, and the button stays disabled as long as
        // there is no code to hand over.
        QCOMPARE(avviso->text(), QStringLiteral("Indicare il cognome."));
        QVERIFY(!usa->isEnabled());

        // One step types into one field and states what the window must show right afterwards. An
        // empty code also means that the button is disabled.
        struct Step {
            const char* field;
            const char* typed;
            const char* code;
            const char* hint;
        };
        // The steps build on one another, each hint asking for the field the next step fills. The
        // place is typed in two parts: Abbadia alone is shared by two places and gives no code,
        // and the province added behind it settles the choice.
        const Step steps[] = {
            {"txtCalcCognome", "Bianchi", "", "Indicare il nome."},
            {"txtCalcNome", "Anna", "", "Indicare il sesso: M o F."},
            {"txtCalcSesso", "f", "", "Indicare la data di nascita, ad esempio 01/01/1980."},
            {"txtCalcData", "15/03/1992", "", "Indicare il comune o lo stato estero di nascita."},
            {"txtCalcComune", "Abbadia", "",
             "Pi\u00f9 comuni hanno questo nome: sceglierlo dall'elenco, con la provincia."},
            {"txtCalcComune", " (CO)", "BNCNNA92C55A002Z", "ABBADIA (CO), codice A002"},
        };
        for (const Step& s : steps) {
            auto* field = control<QLineEdit>(&w, QLatin1String(s.field));
            field->setFocus();
            // Puts the cursor at the end without selecting anything, so that the keys add to the
            // field. The last step relies on this: " (CO)" has to follow Abbadia and not replace
            // it.
            field->end(false);
            QTest::keyClicks(field, QString::fromUtf8(s.typed));
            QCOMPARE(risultato->text(), QString::fromUtf8(s.code));
            QCOMPARE(avviso->text(), QString::fromUtf8(s.hint));
            QCOMPARE(usa->isEnabled(), *s.code != 0);
        }
        // The small f typed above stands in the field as a capital.
        QCOMPARE(control<QLineEdit>(&w, QStringLiteral("txtCalcSesso"))->text(),
                 QStringLiteral("F"));
        QCOMPARE(CheckCF(risultato->text()), std::optional<bool>(true));
        // A screen reader hears the new code, and reads it by the result's
        // name, which Tab reaches between the fields and the button.
        QCOMPARE(Accessible::Announced(&w),
                 QStringLiteral("Codice fiscale calcolato: ") + risultato->text());
        QCOMPARE(risultato->accessibleName(), Accessible::Announced(&w));
        // Sets out from the last field as if Tab had brought the focus there. The result is a
        // label, and it has to take the focus for a screen reader to read it on the way to the
        // button.
        control<QLineEdit>(&w, QStringLiteral("txtCalcComune"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), risultato);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), usa);

        auto* comune = control<QLineEdit>(&w, QStringLiteral("txtCalcComune"));
        // The same field is emptied and typed anew for each place. Milano comes last because the
        // code checked after the loop is the one for F205, with surname, name, sex and date still
        // there from the steps above.
        const std::pair<const char*, const char*> places[] = {
            {"Francia", "FRANCIA (stato estero), codice Z110"},
            {"Atlantide", "Comune o stato estero non trovato nell'elenco."},
            {"Milano (MI)", "MILANO (MI), codice F205"},
        };
        for (const auto& [typed, hint] : places) {
            comune->clear();
            QTest::keyClicks(comune, QString::fromUtf8(typed));
            QCOMPARE(avviso->text(), QString::fromUtf8(hint));
        }
        QCOMPARE(risultato->text(), QStringLiteral("BNCNNA92C55F205Q"));
        // A date in the future is no birth date.
        auto* data = control<QLineEdit>(&w, QStringLiteral("txtCalcData"));
        // The year is written with four digits on purpose. With two, the century rule would move
        // tomorrow back a hundred years, and the window would find a valid birth date. The real
        // current date is used because the window is given no other day.
        data->setText(QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(risultato->text(), QString());
        // Losing the code is announced too, with the reason after it, so someone who cannot see
        // the empty label learns that the earlier code no longer holds.
        QCOMPARE(Accessible::Announced(&w),
                 QStringLiteral("Codice fiscale calcolato: nessuno. ") + avviso->text());

        // The completer offers the places with their provinces.
        QCompleter* completer = comune->completer();
        QVERIFY(completer);
        // Asks the completer directly, without its popup. The prefix in small letters finds
        // entries in capitals, and setCurrentRow returns false behind the last match, which ends
        // the loop.
        completer->setCompletionPrefix(QStringLiteral("abbadia ("));
        QStringList offered;
        for (int i = 0; completer->setCurrentRow(i); ++i)
            offered << completer->currentCompletion();
        QCOMPARE(offered, (QStringList{"ABBADIA (CO)", "ABBADIA (TO)"}));
        // Typing a name a ceased comune shared, the current one is offered first.
        completer->setCompletionPrefix(QStringLiteral("forli'"));
        QVERIFY(completer->setCurrentRow(0));
        QCOMPARE(completer->currentCompletion(), QStringLiteral("FORLI' (FC)"));
    }

    // "Usa questo codice" over a different code asks first; No keeps the card's.
    void calcolaReplaces() {
        TfrmClienti frm;
        frm.show();
        // The code on the card ends in X, while the one computed from the same data ends in U. The
        // two differ, so using the computed one would overwrite something and has to be confirmed.
        fillCard(frm, {"Rossi Mario", "01/01/1980", "M", "Roma", "RM", "RSSMRA80A01H501X"});
        Messages::MessageHook hook;
        // The answers are used up in the order of the questions, No and then Yes, which is also
        // the order of the loop, so `yes` tells what the user is taken to have said in each round.
        hook.answers = {false, true};
        for (const bool yes : {false, true}) {
            whileOpen<TfrmCalcolaCF>([&] { OpenCalcolaCF(&frm); },
                                     [&](TfrmCalcolaCF* w) {
                                         QTest::mouseClick(
                                             control<QPushButton>(w, QStringLiteral("btnCalcUsa")),
                                             Qt::LeftButton);
                                         // After No the compute window stays open, so the user can
                                         // go on or close it; whileOpen then closes it. After Yes
                                         // it has closed by itself.
                                         QCOMPARE(w->isVisible(), !yes);
                                     });
            QCOMPARE(hook.last(),
                     QStringLiteral("Il codice fiscale della scheda (RSSMRA80A01H501X) sar\u00e0 "
                                    "sostituito da RSSMRA80A01H501U. Continuare?"));
            QCOMPARE(cardText(frm, "txtCodFisc"),
                     yes ? QStringLiteral("RSSMRA80A01H501U") : QStringLiteral("RSSMRA80A01H501X"));
        }
        // The same code again: nothing to ask.
        hook.clear();
        whileOpen<TfrmCalcolaCF>([&] { OpenCalcolaCF(&frm); },
                                 [](TfrmCalcolaCF* w) {
                                     QTest::mouseClick(
                                         control<QPushButton>(w, QStringLiteral("btnCalcUsa")),
                                         Qt::LeftButton);
                                 });
        QVERIFY(hook.shown.isEmpty());
        // Chiudi leaves the card alone.
        control<QLineEdit>(&frm, QStringLiteral("txtCodFisc"))->clear();
        whileOpen<TfrmCalcolaCF>([&] { OpenCalcolaCF(&frm); },
                                 [](TfrmCalcolaCF* w) {
                                     QTest::mouseClick(
                                         control<QPushButton>(w, QStringLiteral("btnChiudi")),
                                         Qt::LeftButton);
                                     QVERIFY(!w->isVisible());
                                 });
        QCOMPARE(cardText(frm, "txtCodFisc"), QString());
    }

    // "Usa questo codice" also gives the card the birth place the code was
    // computed for, where the card lacks it: the comune in the card's case,
    // the province; a comune of the card's own that is not the place's keeps
    // its province field as it is.
    void calcolaFillsThePlace_data() {
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<QString>("comune");   // the card's, before
        QTest::addColumn<QString>("typed");    // into the calculator's place, if any
        QTest::addColumn<QString>("comuneAfter");
        QTest::addColumn<QString>("provAfter");
        // The comune on the card is the place the code was computed for, so its missing province
        // can be added. The comune's own text is left as it is.
        QTest::newRow("a comune without its province")
            << "Bianchi Anna" << "Milano" << "" << "Milano" << "MI";
        QTest::newRow("no comune, one typed in the window")
            << "Bianchi Anna" << "" << "reggio nell'emilia" << QStringLiteral("Reggio nell'Emilia")
            << "RE";
        // The client in capitals decides the case: the comune arrives as REGGIO NELL'EMILIA
        // although it was typed in mixed case. In the row before, the same place typed in small
        // letters becomes Reggio nell'Emilia.
        QTest::newRow("no comune, a card in capitals")
            << "BIANCHI ANNA" << "" << "Reggio nell'Emilia (RE)"
            << QStringLiteral("REGGIO NELL'EMILIA") << "RE";
        // The card's Milan is not a name of the place used. The comune is not overwritten, and the
        // province stays empty too, since MI beside a comune it was not found for would be a claim
        // about the wrong place.
        QTest::newRow("another comune on the card")
            << "Bianchi Anna" << "Milan" << "Milano (MI)" << "Milan" << "";
    }
    void calcolaFillsThePlace() {
        QFETCH(QString, cliente);
        QFETCH(QString, comune);
        QFETCH(QString, typed);
        QFETCH(QString, comuneAfter);
        QFETCH(QString, provAfter);
        TfrmClienti frm;
        frm.show();
        fillCard(frm, {cliente, "15/03/1992", "F", comune, "", ""});
        QString code;
        whileOpen<TfrmCalcolaCF>([&] { OpenCalcolaCF(&frm); },
                                 [&](TfrmCalcolaCF* w) {
                                     // An empty text means that the window keeps the place it took
                                     // over from the card. Otherwise the text replaces it, and the
                                     // code follows the change.
                                     if (!typed.isEmpty())
                                         control<QLineEdit>(w, QStringLiteral("txtCalcComune"))
                                             ->setText(typed);
                                     // Read before the click, which closes the window, so that the
                                     // card can be compared with what the window showed.
                                     code = w->Risultato();
                                     QTest::mouseClick(
                                         control<QPushButton>(w, QStringLiteral("btnCalcUsa")),
                                         Qt::LeftButton);
                                 });
        QVERIFY(!code.isEmpty());
        QCOMPARE(cardText(frm, "txtCodFisc"), code);
        QCOMPARE(cardText(frm, "txtComuneNasc"), comuneAfter);
        QCOMPARE(cardText(frm, "txtProvNasc"), provAfter);
    }

    // ---- A comune and its province on the card ---------------------------------------

    // A comune typed, or chosen from the completion, fills an empty province
    // field; a chosen one stands in its field without its province, in the
    // card's case. Names several current comuni share, or that the table
    // lacks, fill nothing; a province already there stays.
    void aComuneFillsItsProvince_data() {
        // The first four columns are the situation and the typing; `chosen` is the entry then
        // picked from the list, and when it is empty the typed text is left as it stands. The last
        // two are the fields afterwards. Birth and residence are covered by the same rows.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<QString>("province"); // before
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // from the completion, or empty
        QTest::addColumn<QString>("comuneAfter");
        QTest::addColumn<QString>("provAfter");
        const QString nasc = QStringLiteral("txtComuneNasc"), res = QStringLiteral("txtComuneRes");
        QTest::newRow("typed, birth") << nasc << "Rossi Mario" << "" << "Roma" << "" << "Roma"
                                      << "RM";
        // A typed comune keeps the case the user gave it, even all small letters; only its
        // province is added. Rewriting in the card's case happens to an entry chosen from the
        // list.
        QTest::newRow("typed, residence")
            << res << "Rossi Mario" << "" << "san giuliano terme" << "" << "san giuliano terme"
            << "PI";
        QTest::newRow("typed, the current comune of a name a ceased one shared")
            << nasc << "Rossi Mario" << "" << QStringLiteral("Forl\u00ec") << ""
            << QStringLiteral("Forl\u00ec") << "FC";
        QTest::newRow("typed, a foreign state") << nasc << "Rossi Mario" << "" << "Francia" << ""
                                                << "Francia" << "EE";
        QTest::newRow("typed, several comuni of that name")
            << nasc << "Rossi Mario" << "" << "Abbadia" << "" << "Abbadia" << "";
        QTest::newRow("typed, unknown") << res << "Rossi Mario" << "" << "Atlantide" << ""
                                        << "Atlantide" << "";
        // The province on the card is not the one of Roma, but it is something the user entered,
        // so it is neither replaced nor removed. The last row shows the same for a chosen entry.
        QTest::newRow("typed, a province there already")
            << res << "Rossi Mario" << "MI" << "Roma" << "" << "Roma" << "MI";
        QTest::newRow("chosen, a mixed-case card")
            << res << "Rossi Mario" << "" << "reggio nell" << "REGGIO NELL'EMILIA (RE)"
            << QStringLiteral("Reggio nell'Emilia") << "RE";
        // The entry from the table has an apostrophe for the accent. On a card in mixed case it
        // becomes a real accent, while on one in capitals the next row keeps the table's spelling.
        QTest::newRow("chosen, an accent")
            << nasc << "Rossi Mario" << "" << "forl" << "FORLI' (FC)" << QStringLiteral("Forl\u00ec")
            << "FC";
        QTest::newRow("chosen, a card in capitals")
            << nasc << "ROSSI MARIO" << "" << "forl" << "FORLI' (FC)" << "FORLI'" << "FC";
        // Typing this name fills nothing, since it does not say which Abbadia is meant. The chosen
        // entry carries the province with it, so the answer is known even though the field then
        // shows just the name.
        QTest::newRow("chosen, one of several of that name")
            << res << "Rossi Mario" << "" << "abbadia" << "ABBADIA (TO)" << "Abbadia" << "TO";
        QTest::newRow("chosen, a province there already")
            << nasc << "Rossi Mario" << "MI" << "roma" << "ROMA (RM)" << "Roma" << "MI";
    }
    void aComuneFillsItsProvince() {
        QFETCH(QString, field);
        QFETCH(QString, cliente);
        QFETCH(QString, province);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, comuneAfter);
        QFETCH(QString, provAfter);
        TfrmClienti frm;
        WireChecks(&frm);
        frm.show();
        QApplication::setActiveWindow(&frm);
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        // Each comune field has its own province field; the row names the comune and the other
        // follows from it.
        const QString provName =
            field == u"txtComuneNasc" ? QStringLiteral("txtProvNasc") : QStringLiteral("txtProvRes");
        // The client is filled in before anything is typed, because its letters decide whether a
        // chosen comune is written in capitals.
        control<QLineEdit>(&frm, QStringLiteral("txtCliente"))->setText(cliente);
        control<QComboBox>(&frm, provName)->setEditText(province);
        auto* comune = control<QLineEdit>(&frm, field);
        comune->setFocus();
        // Qt's key values for plain ASCII characters equal the codes of the capitals, so the key
        // is made from the upper-case letter while the text keeps the real one. A letter such as ì
        // has no key of that kind and travels as text alone.
        for (const QChar c : typed) // key by key, also keys QTest has no name for
            QTest::sendKeyEvent(QTest::KeyAction::Click, comune,
                                c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
        QCompleter* completer = comune->completer();
        QVERIFY(completer);
        if (!chosen.isEmpty()) {
            // Picked from the list the typing opened, with Enter.
            QTRY_VERIFY(completer->popup()->isVisible());
            // The completion model holds the entries left after filtering by what was typed, so
            // the row has to be looked up there and not in the full list of places.
            QAbstractItemModel* offered = completer->completionModel();
            int row = -1;
            for (int i = 0; i < offered->rowCount() && row < 0; ++i)
                if (offered->index(i, 0).data().toString() == chosen)
                    row = i;
            // Stops with the entry's name when the list did not offer it. Going on with row -1
            // would select nothing, and the Enter below would test something else.
            QVERIFY2(row >= 0, qPrintable(chosen));
            completer->popup()->setCurrentIndex(offered->index(row, 0));
            QTest::keyClick(completer->popup(), Qt::Key_Return);
            QVERIFY(!completer->popup()->isVisible());
            // The text may settle a moment after the popup has closed, hence the comparison with
            // retries. The province is tested here as well, before the focus moves: choosing an
            // entry fills it at once.
            QTRY_COMPARE(comune->text(), comuneAfter);
            QCOMPARE(cardText(frm, qPrintable(provName)), provAfter);
        } else {
            // The typing has opened the list in these rows too. It is put away without a choice,
            // so that leaving the field settles the typed text and not an entry of the list.
            completer->popup()->hide();
        }
        // Leaving the field settles what it holds.
        control<QLineEdit>(&frm, QStringLiteral("txtNote"))->setFocus();
        QCOMPARE(comune->text(), comuneAfter);
        QCOMPARE(cardText(frm, qPrintable(provName)), provAfter);
        // The card has to count as changed, whether or not a province was filled in.
        QVERIFY(frm.Edited());
    }

    // The small letters the table's names take on a card not written in
    // capitals.
    void placeInCase_data() {
        // The table holds capitals with apostrophes for accents, so more than a change of case is
        // needed: small words inside a name stay small, the word after an elision gets its
        // capital, and an accent goes back on its letter, grave in Agliè and acute in André.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("written");
        QTest::newRow("words") << "H501" << "Roma";
        QTest::newRow("small words inside") << "H919" << "San Giovanni in Fiore";
        QTest::newRow("elisions") << "H223" << "Reggio nell'Emilia";
        QTest::newRow("an elision at the start") << "A345" << "L'Aquila";
        QTest::newRow("an accent") << "D704" << QStringLiteral("Forl\u00ec");
        QTest::newRow("an accent on an e") << "A074" << QStringLiteral("Agli\u00e8");
        QTest::newRow("a French name of the Aosta valley") << "A305" << QStringLiteral("Antey-Saint-Andr\u00e9");
        QTest::newRow("a foreign state") << "Z404" << "Stati Uniti d'America";
    }
    void placeInCase() {
        QFETCH(QString, code);
        QFETCH(QString, written);
        const Place place = Places::ByCode(code);
        QVERIFY(!place.isNull());
        QCOMPARE(Places::InCase(place, false), written);
        // For a card in capitals the name of the table is used unchanged, apostrophe and all.
        QCOMPARE(Places::InCase(place, true), place.name);
        // Texts without a letter have no say: empty ones and numbers are passed over, and a set
        // with no small letter at all counts as capitals. One text with small letters, as ROSSI
        // Mario, is enough for mixed case.
        QVERIFY(Places::InCapitals({QStringLiteral("ROSSI MARIO"), QStringLiteral("VIA ROMA 1"), QString()}));
        QVERIFY(Places::InCapitals({QString(), QStringLiteral("06 123")}));
        QVERIFY(!Places::InCapitals({QStringLiteral("ROSSI Mario")}));
    }

    // ---- The menu entries -----------------------------------------------------------

    // Controlli: the four checks, then the two tax-code commands; each entry
    // runs its command.
    void menuEntries() {
        TfrmClienti frm;
        WireChecks(&frm);
        frm.show();
        QMenu* controlli = nullptr;
        // The text of an action can hold an ampersand that marks its shortcut letter, so it is
        // taken out before comparing. text() returns a copy, and the menu itself is not changed.
        for (QAction* a : frm.menuBar()->actions())
            if (a->text().remove(QLatin1Char('&')) == QLatin1String("Controlli"))
                controlli = a->menu();
        QVERIFY(controlli);
        QStringList entries;
        for (QAction* a : controlli->actions())
            entries << (a->isSeparator() ? QStringLiteral("-")
                                         : a->text().remove(QLatin1Char('&')));
        // Compares from the IBAN entry on, so the test fixes what follows the last check,
        // separator included, and that nothing comes after the two tax-code commands.
        QCOMPARE(
            entries.mid(entries.indexOf(QStringLiteral("IBAN"))),
            (QStringList{"IBAN", "-", "Calcola codice fiscale", "Compila dal codice fiscale"}));

        // The birth fields start empty and the code is there, so the first command has something
        // to fill. The second command then computes from what the first one filled in, which makes
        // the order of the two needed.
        fillCard(frm, {"Bianchi Anna", "", "", "", "", "BNCNNA92C55F205Q"});
        Messages::MessageHook hook;
        frm.Command(QStringLiteral("actCompilaCF"))->trigger();
        QCOMPARE(cardText(frm, "txtDataNasc"), QStringLiteral("15/03/1992"));
        QCOMPARE(hook.shown.size(), 1);

        // Set inside the lambda and tested afterwards, because a failure in whileOpen does not
        // stop this test by itself.
        bool opened = false;
        whileOpen<TfrmCalcolaCF>([&] { frm.Command(QStringLiteral("actCalcolaCF"))->trigger(); },
                                 [&](TfrmCalcolaCF* w) {
                                     opened = true;
                                     QCOMPARE(w->parent(), &frm);
                                     // The circle closes here: the birth data read out of the
                                     // code, together with the client's name, compute to the very
                                     // same code.
                                     QCOMPARE(w->Risultato(), QStringLiteral("BNCNNA92C55F205Q"));
                                 });
        QVERIFY(opened);
    }

    // ---- Filling the card from its code -------------------------------------------

    void compila_data() {
        // The list before the command has five entries, or six when the row also sets the client.
        // The client matters just for the case in which the comune is written; rows without one
        // get a name in mixed case.
        QTest::addColumn<QStringList>("before"); // date, sex, comune, province, code
        QTest::addColumn<QStringList>("after");  // date, sex, comune, province
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");
        const Kind I = Kind::Information, W = Kind::Warning;
        QTest::newRow("all empty")
            << QStringList{"", "", "", "", "bncnna92c55f205q"}
            << QStringList{"15/03/1992", "F", "Milano", "MI"} << I
            << "Compilati dal codice fiscale: Data di nascita, Sesso, Comune di nascita, Prov. "
               "di nascita.";
        // The comune in the case the card is written in.
        QTest::newRow("all empty, a card in capitals")
            << QStringList{"", "", "", "", "BNCNNA92C55F205Q", "BIANCHI ANNA"}
            << QStringList{"15/03/1992", "F", "MILANO", "MI"} << I
            << "Compilati dal codice fiscale: Data di nascita, Sesso, Comune di nascita, Prov. "
               "di nascita.";
        QTest::newRow("a name in two words, an accent")
            << QStringList{"", "", "", "", "RSSMRA80A01D704D", "Rossi Mario"}
            << QStringList{"01/01/1980", "M", QStringLiteral("Forl\u00ec"), "FC"} << I
            << "Compilati dal codice fiscale: Data di nascita, Sesso, Comune di nascita, Prov. "
               "di nascita.";
        // Only empty fields are filled, and the message names exactly those. The province MI is
        // added although the card says Milan: unlike the compute window in calcolaFillsThePlace,
        // this command treats each field by itself.
        QTest::newRow("filled fields kept")
            << QStringList{"15.3.92", "", "Milan", "", "BNCNNA92C55F205Q"}
            << QStringList{"15.3.92", "F", "Milan", "MI"} << I
            << "Compilati dal codice fiscale: Sesso, Prov. di nascita.";
        // When nothing is empty the card stays as it is even where it contradicts the code, here
        // in date, sex and place. Reporting such differences is the work of the check window, not
        // of this command.
        QTest::newRow("nothing empty")
            << QStringList{"1/1/1990", "M", "Torino", "TO", "BNCNNA92C55F205Q"}
            << QStringList{"1/1/1990", "M", "Torino", "TO"} << I
            << "Data di nascita, Sesso, Comune di nascita e Prov. di nascita sono gi\u00e0 "
               "compilati: la scheda non \u00e8 stata cambiata.";
        QTest::newRow("foreign state")
            << QStringList{"", "", "", "", "DPNJNE75L20Z110B"}
            << QStringList{"20/07/1975", "M", "Francia", "EE"} << I
            << "Compilati dal codice fiscale: Data di nascita, Sesso, Comune di nascita, Prov. "
               "di nascita.";
        // A place missing from the table does not hold up the rest: date and sex are filled, and a
        // second line of the message explains why comune and province stay empty. It is still
        // information and no warning.
        QTest::newRow("unknown place")
            << QStringList{"", "", "", "", "VRDGPP50R10X999Z"}
            << QStringList{"10/10/1950", "M", "", ""} << I
            << "Compilati dal codice fiscale: Data di nascita, Sesso.\nIl luogo di nascita "
               "(codice X999) non \u00e8 nell'elenco dei comuni e degli stati esteri.";
        QTest::newRow("unknown place, only the place empty")
            << QStringList{"10/10/1950", "M", "", "", "VRDGPP50R10X999Z"}
            << QStringList{"10/10/1950", "M", "", ""} << I
            << "La scheda non \u00e8 stata cambiata.\nIl luogo di nascita (codice X999) non "
               "\u00e8 nell'elenco dei comuni e degli stati esteri.";
        // A code of blanks counts as none and gets its own message, so the user is told that the
        // code is missing and not that it is wrong.
        QTest::newRow("no code")
            << QStringList{"", "", "", "", "  "} << QStringList{"", "", "", ""} << W
            << "Attenzione: per compilare i dati di nascita \u00e8 necessario indicare il codice "
               "fiscale della scheda.";
        const QString wrong = QStringLiteral("Attenzione: il codice fiscale della scheda \u00e8 "
                                             "ERRATO: i dati di nascita non possono esserne "
                                             "ricavati.");
        QTest::newRow("wrong check letter") << QStringList{"", "", "", "", "BNCNNA92C55F205X"}
                                            << QStringList{"", "", "", ""} << W << wrong;
        // Eleven digits, the form of a company's code, hold no birth data. It gets the same
        // message as a wrong code, and so does the last row, whose check letter is right but whose
        // year cannot be read.
        QTest::newRow("company's code") << QStringList{"", "", "", "", "00159560366"}
                                        << QStringList{"", "", "", ""} << W << wrong;
        QTest::newRow("valid check letter, no date")
            << QStringList{"", "", "", "", "RSSMRA8:A01H501U"} << QStringList{"", "", "", ""} << W
            << wrong;
    }
    void compila() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        TfrmClienti frm;
        frm.show();
        // The row lists the code last, as the card values do, but the client as an optional sixth
        // entry, so the order is rearranged here. The default, Cliente, is in mixed case and lets
        // the comune appear as Milano.
        fillCard(frm, {before.value(5, QStringLiteral("Cliente")), before[0], before[1], before[2],
                       before[3], before[4]});
        Messages::MessageHook hook;
        CompilaDaCodiceFiscale(&frm);
        // Comparing the whole list of texts proves that one message was shown and no other.
        QCOMPARE(hook.texts(), QStringList{message});
        QCOMPARE(hook.lastKind(), kind);
        const char* names[] = {"txtDataNasc", "txtSesso", "txtComuneNasc", "txtProvNasc"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(cardText(frm, names[i]), after[i]);
        // The command reads the code and does not tidy it: small letters, blanks and wrong codes
        // are still on the card as they were.
        QCOMPARE(cardText(frm, "txtCodFisc"), before[4]);
    }
};

// Supplies main() with the application object that the widgets need, and runs the slots. As the
// class with Q_OBJECT is defined in a .cpp, its generated meta-object code has to be included
// after it, or the link fails.
QTEST_MAIN(TestTaxCode)
#include "test_taxcode.moc"
