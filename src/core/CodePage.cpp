/*
 * Converts between Windows-1252 bytes and Unicode, with one 256-entry table as the source for both
 * directions. Decoding indexes the table by byte; encoding searches just its 0x80-0x9F part, since
 * elsewhere byte and code point are equal. The two UTF-8 writers each expand it into a table of
 * ready UTF-8 forms, built on first use and afterwards only read. They write through a raw pointer
 * into room for three bytes per input byte, then cut the array to what was written.
 */
#include "core/CodePage.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace CodePage {

// Each entry is a single UTF-16 unit and none is a surrogate, so a byte decodes to exactly one
// QChar and takes at most three bytes in UTF-8. The buffer sizes used below depend on this.
const char16_t Win1252ToUnicode[256] = {
    // 0x00-0x7F: ASCII
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A,
    0x000B, 0x000C, 0x000D, 0x000E, 0x000F, 0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015,
    0x0016, 0x0017, 0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F, 0x0020,
    0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036,
    0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041,
    0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C,
    0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062,
    0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D,
    0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078,
    0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,
    // 0x80-0x9F: the Windows block
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    // 0xA0-0xFF: as Latin-1
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA,
    0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5,
    0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB,
    0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6,
    0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1,
    0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC,
    0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

QString FromWin1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    // The cast matters where char is signed: byte 0x80 would otherwise index the table at -128.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(Win1252ToUnicode[static_cast<unsigned char>(bytes[i])]);
    return out;
}

namespace {

// Each byte's UTF-8 form: its length, then its bytes.
using Utf8Table = std::array<std::array<char, 4>, 256>;

// Works out the UTF-8 form of each byte once, so that the writers just copy. Byte 0xE8 (U+00E8)
// gives C3 A8 with length 2; byte 0x80 (U+20AC) gives E2 82 AC with length 3.
Utf8Table utf8Table(bool controlsAsQuestionMark) {
    Utf8Table t{};
    for (int b = 0; b < 256; ++b) {
        const char16_t c = Win1252ToUnicode[b];
        // Tested before the ranges, because C0 and DEL would otherwise pass as ASCII and the C1
        // block as two-byte forms.
        if (controlsAsQuestionMark && IsControl(c))
            t[b] = {1, '?'};
        else if (c < 0x80)
            t[b] = {1, char(c)};
        else if (c < 0x800)
            t[b] = {2, char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else
            t[b] = {3, char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                    char(0x80 | (c & 0x3F))};
    }
    return t;
}

// The bytes `asIs` admits go across unchanged, in runs (the ASCII of most
// texts); every other byte takes its form from `table`.
template <typename AsIs>
void appendUtf8(QByteArray& out, QByteArrayView win1252, const Utf8Table& table, AsIs asIs) {
    // Kept as an offset, not a pointer, since the resize may move the buffer. For the same reason
    // `win1252` must not view the bytes of `out` itself.
    const qsizetype start = out.size();
    out.resize(start + win1252.size() * 3);
    char* at = out.data() + start;
    const char* from = win1252.data();
    const char* const end = from + win1252.size();
    // Each round copies a run of admitted bytes, possibly empty, then translates bytes until the
    // next admitted one. One of the two steps always advances, so the loop ends.
    while (from < end) {
        const char* run = from;
        while (run < end && asIs(static_cast<unsigned char>(*run)))
            ++run;
        std::memcpy(at, from, std::size_t(run - from));
        at += run - from;
        for (from = run; from < end && !asIs(static_cast<unsigned char>(*from)); ++from) {
            const std::array<char, 4>& utf8 = table[static_cast<unsigned char>(*from)];
            for (int i = 0; i < utf8[0]; ++i)
                *at++ = utf8[1 + i];
        }
    }
    // Gives up the unused part of the worst-case room: three input bytes "a", 0xE8, "b" reserve
    // nine bytes and keep four.
    out.resize(at - out.constData());
}

} // namespace

void AppendUtf8(QByteArray& out, QByteArrayView win1252) {
    static const Utf8Table table = utf8Table(false);
    // Bytes below 0x80 are the same in UTF-8, so they can be copied without the table; control
    // characters therefore pass through unchanged.
    appendUtf8(out, win1252, table, [](unsigned char b) { return b < 0x80; });
}

void AppendPrintableUtf8(QByteArray& out, QByteArrayView win1252) {
    const qsizetype start = out.size();
    out.resize(start + win1252.size() * 3);
    char* const end = PrintableUtf8Into(out.data() + start, win1252);
    out.resize(end - out.constData());
}

char* PrintableUtf8Into(char* at, QByteArrayView win1252) {
    static const Utf8Table table = utf8Table(true);
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    // True when each of the eight bytes is printable ASCII (32 to 126): none
    // has its high bit, none is below 32, none is 127.
    auto printable = [](std::uint64_t w) {
        // Subtracting 0x20 sets a byte's high bit when it was smaller: 0x1F becomes 0xFF, while
        // 0x41 becomes 0x21. A borrow can spill into the next byte, but only when some byte really
        // was below 32, so the answer for the whole word still holds.
        const std::uint64_t below = (w - Ones * 0x20) & ~w & Highs;
        const std::uint64_t del = w ^ (Ones * 0x7F);
        // The XOR turns 127, and nothing else, into zero; the same borrow trick then finds a zero
        // byte.
        const std::uint64_t isDel = (del - Ones) & ~del & Highs;
        return ((w & Highs) | below | isDel) == 0;
    };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(win1252.data());
    const unsigned char* const end = p + win1252.size();
    while (p < end) {
        // Most of a line is printable ASCII: eight bytes at a time.
        for (std::uint64_t w; end - p >= 8 && (std::memcpy(&w, p, 8), printable(w)); p += 8, at += 8)
            std::memcpy(at, p, 8);
        // The word loop may have used up the input exactly, and the read below would then go past
        // its end.
        if (p == end)
            break;
        // Reached when the next eight bytes hold one that is not printable ASCII, or when fewer
        // than eight are left. One byte is handled, then words are tried again from the following
        // one.
        const unsigned char b = *p++;
        if (b >= 0x20 && b < 0x7F) {
            *at++ = char(b);
        } else {
            const std::array<char, 4>& utf8 = table[b];
            for (int i = 0; i < utf8[0]; ++i)
                *at++ = utf8[1 + i];
        }
    }
    return at;
}

int Win1252Byte(char32_t cp) {
    // U+0080 to U+009F are left to the search, because those bytes mostly stand for other
    // characters: U+0081 gives 0x81, but U+0080 gives -1, as byte 0x80 is U+20AC.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    if (cp > 0xFFFF)
        return -1;
    for (int b = 0x80; b < 0xA0; ++b)
        if (Win1252ToUnicode[b] == cp)
            return b;
    return -1;
}

QByteArray ToWin1252(QStringView text, qsizetype maxChars) {
    QByteArray out;
    out.reserve(text.size());
    qsizetype chars = 0;
    // The limit counts code points, not UTF-16 units; a negative limit means none and 0 gives an
    // empty result.
    for (qsizetype i = 0; i < text.size() && (maxChars < 0 || chars < maxChars); ++i, ++chars) {
        char32_t cp = text[i].unicode();
        // A valid pair is taken as one character, so it costs one "?" and one step of the limit:
        // "a", an emoji and "b" with a limit of 2 give "a?". A lone surrogate goes on as it is and
        // also becomes "?".
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const int b = Win1252Byte(cp);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

} // namespace CodePage
