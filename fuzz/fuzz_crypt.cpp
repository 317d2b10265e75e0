// The password cipher on arbitrary text, as a damaged or hand-edited password
// file may hold: deciphering either fails cleanly on a pair that is not
// hexadecimal or gives one character of code 0..255 per pair, which enciphers
// back to the same digits; and any text enciphers to digits that decipher to
// its characters' low bytes.

#include "FuzzSupport.h"

#include "access/Crypt.h"

namespace {
bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

void decipher(const QString& cipher) {
    const qsizetype pairs = cipher.size() / 2;
    const QString digits = cipher.left(2 * pairs);
    bool allHex = true;
    for (QChar c : digits)
        allHex = allHex && isHex(c);
    try {
        const QString plain = TCrypt::Desencripta(cipher);
        FUZZ_CHECK(allHex);
        FUZZ_CHECK(plain.size() == pairs);
        for (QChar c : plain)
            FUZZ_CHECK(c.unicode() <= 0xFF);
        FUZZ_CHECK(TCrypt::Encripta(plain) == digits.toUpper());
    } catch (const ECrypt&) {
        FUZZ_CHECK(!allHex);
    }
}

void encipher(const QString& plain) {
    const QString cipher = TCrypt::Encripta(plain);
    FUZZ_CHECK(cipher.size() == 2 * plain.size());
    for (QChar c : cipher)
        FUZZ_CHECK(isHex(c) && !(c >= u'a' && c <= u'f'));
    QString low;
    for (QChar c : plain)
        low += QChar(char16_t(c.unicode() & 0xFF));
    FUZZ_CHECK(TCrypt::Desencripta(cipher) == low);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString latin1 = QString::fromLatin1(bytes);
    const QString utf8 = QString::fromUtf8(bytes);
    decipher(latin1);
    decipher(utf8);
    encipher(latin1);
    encipher(utf8);
    return 0;
}
