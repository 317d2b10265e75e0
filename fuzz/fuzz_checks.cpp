// The four check routines on arbitrary text, as the card window hands over
// whatever a card holds: none may fail, each keeps to the range of answers it
// has, and the IBAN remainder agrees with a plain digit-by-digit remainder.
// The tax code read from such a text, and compared with a card holding it,
// keeps to real dates within a hundred years.

#include "FuzzSupport.h"

#include "checks/Checks.h"
#include "checks/TaxCode.h"
#include "checks/Verdetti.h"

#include <QStringList>

namespace {

// The IBAN rearranged as the check reads it: upper case, an "IBAN" before it
// dropped, the first four characters moved to the end, letters as numbers.
QString rearranged(const QString& text) {
    QString t;
    for (QChar c : text)
        t += (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
    if (t.startsWith(QLatin1String("IBAN")))
        t.remove(0, 4);
    t = t.mid(4) + t.left(4);
    QString out;
    for (QChar c : t) {
        if (c >= u'A' && c <= u'Z')
            out += QString::number(c.unicode() - u'A' + 10);
        else
            out += c;
    }
    return out;
}

// Its remainder modulo 97, one digit at a time; 0 when it is not all digits.
int remainder97(const QString& digits) {
    int r = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        r = (r * 10 + (c.unicode() - u'0')) % 97;
    }
    return r;
}

void check(const QString& text) {
    const std::optional<bool> cf = CheckCF(text);
    FUZZ_CHECK(cf.has_value() == (text.size() == 16));
    if (cf)
        FUZZ_CHECK(*cf == (CheckLetterCF(text) == std::optional<QChar>(text[15])));

    const QDate today(2024, 6, 15);
    if (const std::optional<BirthData> data = DecodeCF(text, today)) {
        FUZZ_CHECK(data->born.isValid() && data->born <= today &&
                   data->born > today.addYears(-100));
        FUZZ_CHECK(data->sex == u'M' || data->sex == u'F');
        FUZZ_CHECK(data->placeCode.size() == 4);
        FUZZ_CHECK(!BirthLine(*data).isEmpty());
        const QString half = text.left(text.size() / 2);
        (void)CompareWithCard(*data, {text, half, text, half});
    }
    const SplitName split = SplitCliente(text);
    const QString computed =
        ComputeCF({split.surname, split.name, u'F', today, QStringLiteral("H501")});
    if (!computed.isEmpty()) {
        FUZZ_CHECK(CheckCF(computed) == std::optional<bool>(true));
        const std::optional<BirthData> back = DecodeCF(computed, today);
        FUZZ_CHECK(back && back->born == today && back->sex == u'F');
    }
    if (const std::optional<CardDate> date = ParseCardDate(text)) {
        FUZZ_CHECK(date->month >= 1 && date->month <= 12 && date->day >= 1 && date->day <= 31);
        FUZZ_CHECK(ResolveCardDate(*date, today).isValid() || date->twoDigits);
    }

    const bool piva = CheckPIVA(text);
    if (piva) {
        FUZZ_CHECK(text.size() == 11);
        for (QChar c : text)
            FUZZ_CHECK(c >= u'0' && c <= u'9');
    }
    (void)UfficioIva(text.left(3));

    const int card = CheckCard(text);
    FUZZ_CHECK(card >= -2 && card <= 7);
    // A number is its digits, whatever blanks or dashes part its groups;
    // anything else in it, or more than 19 digits, and it fails.
    QString digits;
    bool onlyGroups = true;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (c != u' ' && c != u'-' && c != u'\t' && c != QChar(0x00A0) && c.unicode() > 32)
            onlyGroups = false;
    }
    if (onlyGroups && digits.size() <= 19)
        FUZZ_CHECK(CheckCard(digits) == card || card == 0);
    if (!onlyGroups || digits.isEmpty() || digits.size() > 19)
        FUZZ_CHECK(card == 0);
    const CardVerdict verdict = JudgeCard(text);
    // A failed check is wrong, but for the MasterCard series that starts
    // with a 2 (whose code is 0 too).
    if (card == 0)
        FUZZ_CHECK(verdict.kind == CardVerdict::Wrong ||
                   (verdict.brand == QLatin1String("MasterCard") && digits.startsWith(u'2')));
    if (verdict.kind == CardVerdict::Valid)
        FUZZ_CHECK(!verdict.brand.isEmpty());

    // The verdicts every entry point shares: a valid value is one.
    const Verdetto cfVerdict = VerdettoCodFisc(text);
    if (cfVerdict.esito == Verdetto::Valido) {
        const QString code = NormaleCodFisc(text);
        FUZZ_CHECK(CheckCF(code) == std::optional<bool>(true) && LayoutFaultCF(code).isEmpty());
    }
    if (VerdettoPartitaIva(text).esito == Verdetto::Valido)
        FUZZ_CHECK(CheckPIVA(NormalePartitaIva(text)));
    if (VerdettoIban(text).esito == Verdetto::Valido)
        FUZZ_CHECK(CalculateDigits(NormaleIban(text)) == 1);

    const QString alpha = ChangeAlpha(text);
    for (QChar c : alpha)
        FUZZ_CHECK(!(c >= u'A' && c <= u'Z'));

    const int mod = CalculateDigits(text);
    FUZZ_CHECK(mod >= 0 && mod < 97);
    FUZZ_CHECK(mod == remainder97(rearranged(text)));
    QString noBlanks = text;
    noBlanks.remove(u' ');
    FUZZ_CHECK(CheckIBAN(text) == (CalculateDigits(noBlanks) == 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    check(QString::fromLatin1(bytes));
    check(QString::fromUtf8(bytes));
    return 0;
}
