/*
 * Reads and writes single fields of a customer card directly in its byte record. Def gives each
 * slot's offset and width, PutField encodes text into the slot, and FieldBytes is the bounded view
 * on which GetField and TrimmedField rest. The re-contact flag is an ordinary text field compared
 * with two fixed words.
 */
#include "archive/Scheda.h"

#include "core/CodePage.h"
#include "core/TextRules.h"

#include <algorithm>

namespace {
constexpr qsizetype MaxChars = 255;
}

void PutField(TScheda& scheda, Campo campo, QStringView text) {
    const CampoDef& def = Def(campo);
    const QStringView trimmed = TextRules::TrimmedView(text);
    // One byte a character (a pair of surrogates is one), "?" for those
    // the code page lacks, up to the field's width.
    unsigned char* slot = scheda.bytes.data() + def.offset;
    // The widest slot in the table is 250, so the length always fits the single length byte.
    const qsizetype most = std::min<qsizetype>(MaxChars, def.width);
    qsizetype length = 0;
    for (qsizetype i = 0; i < trimmed.size() && length < most; ++i) {
        char32_t cp = trimmed[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < trimmed.size() && trimmed[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(trimmed[i], trimmed[i + 1]);
            ++i;
        }
        const int b = CodePage::Win1252Byte(cp);
        slot[1 + length++] = static_cast<unsigned char>(b < 0 ? '?' : b);
    }
    slot[0] = static_cast<unsigned char>(length);
}

QByteArrayView FieldBytes(const TScheda& scheda, Campo campo) {
    const CampoDef& def = Def(campo);
    const unsigned char* slot = scheda.bytes.data() + def.offset;
    const int length = std::min<int>(slot[0], def.width);
    return QByteArrayView(reinterpret_cast<const char*>(slot + 1), length);
}

QByteArrayView TrimmedBytes(QByteArrayView bytes) {
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    // Without the cast a signed char would make accented letters negative, and a leading 0xEC
    // would be trimmed as a blank.
    while (begin < end && static_cast<unsigned char>(bytes[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(bytes[end - 1]) <= 32)
        --end;
    return bytes.sliced(begin, end - begin);
}

QString GetField(const TScheda& scheda, Campo campo) {
    return TextRules::Trim(CodePage::FromWin1252(FieldBytes(scheda, campo)));
}

bool IsErased(const TScheda& scheda) {
    return TrimmedField(scheda, Campo::Cliente).isEmpty();
}

// The slot is 2 bytes wide, and "Sì" just fits: 0x53 and 0xEC, one byte a letter.
void PutFlag(TScheda& scheda, bool ricontatta) {
    PutField(scheda, Campo::Ricontatta, ricontatta ? FlagSi : FlagNo);
}

Flag GetFlag(const TScheda& scheda) {
    const QString value = GetField(scheda, Campo::Ricontatta);
    if (value == FlagSi)
        return Flag::Si;
    if (value == FlagNo)
        return Flag::No;
    return Flag::Neither;
}
