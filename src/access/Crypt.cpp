/*
 * Turns a password into hexadecimal text and back with a running 16-bit key. Both directions start
 * from the same value and advance the key with the cipher byte, not the plain one, so they pass
 * through the same keys. The pairs must therefore be read from the first one on, in order.
 */
#include "access/Crypt.h"

#include "BuildSettings.h"

#include <cstdint>

namespace {

static_assert(BuildSettings::CryptStart <= 0xFFFF && BuildSettings::CryptMult <= 0xFFFF &&
                  BuildSettings::CryptAdd <= 0xFFFF,
              "the cipher's constants are 16-bit values");

constexpr std::uint16_t Start = BuildSettings::CryptStart;

// The register after one cipher byte; only its low 16 bits are kept.
std::uint16_t advance(std::uint16_t key, std::uint8_t cipherByte) {
    // The 32-bit unsigned arithmetic may wrap for large constants, which leaves the low 16 bits
    // right.
    return static_cast<std::uint16_t>((std::uint32_t(cipherByte) + key) * BuildSettings::CryptMult +
                                      BuildSettings::CryptAdd);
}

std::uint8_t highByte(std::uint16_t key) {
    return static_cast<std::uint8_t>(key >> 8);
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

QString TCrypt::Encripta(QStringView plain) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString result;
    result.reserve(plain.size() * 2);
    std::uint16_t key = Start;
    for (QChar c : plain) {
        // With a key of 0x1234, 'A' gives 0x41 ^ 0x12 = 0x53, written as "53". A character above
        // 255 loses its upper bits, so callers must refuse it first.
        const auto cipherByte = static_cast<std::uint8_t>((c.unicode() & 0xFF) ^ highByte(key));
        result += QLatin1Char(Digits[cipherByte >> 4]);
        result += QLatin1Char(Digits[cipherByte & 0x0F]);
        key = advance(key, cipherByte);
    }
    return result;
}

QString TCrypt::Desencripta(QStringView cipher) {
    const qsizetype count = cipher.size() / 2;
    QString result;
    result.reserve(count);
    std::uint16_t key = Start;
    for (qsizetype i = 0; i < count; ++i) {
        const int high = hexDigit(cipher[2 * i]);
        const int low = hexDigit(cipher[2 * i + 1]);
        // The -1 of hexDigit has to be caught before the two digits are joined into a byte.
        if (high < 0 || low < 0)
            throw ECrypt("not a hexadecimal pair: " +
                         cipher.mid(2 * i, 2).toString().toStdString());
        const auto cipherByte = static_cast<std::uint8_t>(high * 16 + low);
        result += QChar(char16_t(cipherByte ^ highByte(key)));
        key = advance(key, cipherByte);
    }
    return result;
}
