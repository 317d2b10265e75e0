#pragma once
// Windows-1252, the single-byte code page of the archive. Bytes 0x80-0x9F
// decode as Windows does (the five unassigned ones to the C1 controls of the
// same value); a character the code page cannot hold encodes as "?".

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace CodePage {

// The Unicode character of each byte.
extern const char16_t Win1252ToUnicode[256];

QString FromWin1252(QByteArrayView bytes);

// At most maxChars characters (code points) of text, each unrepresentable one as "?".
QByteArray ToWin1252(QStringView text, qsizetype maxChars = -1);

// Appends the bytes as UTF-8, without going through a QString.
void AppendUtf8(QByteArray& out, QByteArrayView win1252);

// A control character: C0, DEL or the C1 block (where the code page's five
// unassigned bytes decode).
constexpr bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// As AppendUtf8, with every control character written as "?": text bound for
// a terminal, where such bytes would be taken as commands.
void AppendPrintableUtf8(QByteArray& out, QByteArrayView win1252);
// The same written at `at`, which has room for 3 bytes a byte of `win1252`;
// returns the end of what was written.
char* PrintableUtf8Into(char* at, QByteArrayView win1252);

// The byte for one Unicode code point, or -1 when the code page lacks it.
int Win1252Byte(char32_t codePoint);

} // namespace CodePage
