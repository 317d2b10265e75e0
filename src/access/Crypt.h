#pragma once
// The cipher of the access password. Each character travels as one byte: the
// byte is xor-ed with the high byte of a 16-bit key register, written as two
// hexadecimal digits, and fed back into the register, so a changed byte also
// changes the key for everything after it.

#include <QString>
#include <QStringView>

#include <stdexcept>

// A stored value that cannot be deciphered (a digit pair that is not hexadecimal).
class ECrypt : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TCrypt {
public:
    TCrypt() = delete;

    // The low 8 bits of every character, enciphered: two upper-case
    // hexadecimal digits per character.
    static QString Encripta(QStringView plain);

    // The reverse of Encripta. Digits may be in either case; a final odd
    // character is ignored. Throws ECrypt when a pair is not hexadecimal.
    static QString Desencripta(QStringView cipher);
};
