#include "search/ListLine.h"

#include "archive/CodePage.h"
#include "platform/TextRules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace ListLine {
namespace {

void appendColumn(QByteArray& out, QByteArrayView field, qsizetype width) {
    const QByteArrayView trimmed = Trimmed(field);
    const QByteArrayView text = trimmed.first(std::min(trimmed.size(), width));
    out.append(text);
    out.append(width - text.size(), ' ');
}

// Each byte's sort key: the code of its character, a-z taken as A-Z.
std::array<char16_t, 256> sortKeys() {
    std::array<char16_t, 256> keys{};
    for (int b = 0; b < 256; ++b)
        keys[b] = TextRules::UpperAZ(CodePage::Win1252ToUnicode[b]);
    return keys;
}

inline unsigned char lowerAZ(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

} // namespace

void Build(const TScheda& scheda, Campo last, QByteArray& out) {
    // Emptied but not released: a scan builds one line per card in the same
    // buffer, and the longest line fits every card.
    out.resize(0);
    out.reserve(FixedWidth + 255);
    appendColumn(out, FieldBytes(scheda, Campo::Cliente), 26);
    out.append("  Tel. ");
    appendColumn(out, FieldBytes(scheda, Campo::Recapito), 15);
    out.append("  ");
    appendColumn(out, FieldBytes(scheda, Campo::Occupazione), 25);
    out.append("  Prod. ");
    appendColumn(out, FieldBytes(scheda, Campo::Prodotti), 30);
    out.append("  ");
    out.append(Trimmed(FieldBytes(scheda, last)));
}

QString Decode(QByteArrayView line) {
    return CodePage::FromWin1252(line);
}

QString Text(const TScheda& scheda, Campo last) {
    QByteArray bytes;
    Build(scheda, last, bytes);
    return Decode(bytes);
}

bool Less(QByteArrayView a, QByteArrayView b) {
    static const std::array<char16_t, 256> keys = sortKeys();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = keys[static_cast<unsigned char>(a[i])];
        const char16_t y = keys[static_cast<unsigned char>(b[i])];
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool Needle(QStringView typed, QByteArray& out) {
    out.clear();
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // Unit by unit: a surrogate (half of a character beyond the first
        // plane) is outside the code page like the character it belongs to.
        const int b = CodePage::Win1252Byte(typed[i].unicode());
        if (b < 0)
            return false;
        out.append(char(lowerAZ(static_cast<unsigned char>(b))));
    }
    return true;
}

bool ContainsLowered(QByteArrayView text, QByteArrayView needle) {
    if (needle.isEmpty() || needle.size() > text.size())
        return false;
    // Fold into a buffer and let memmem do the searching: fields and lines
    // are a few hundred bytes, so the buffer is almost always on the stack.
    const std::size_t n = std::size_t(text.size());
    auto search = [&](char* folded) {
        for (std::size_t i = 0; i < n; ++i)
            folded[i] = char(lowerAZ(static_cast<unsigned char>(text[qsizetype(i)])));
        return ::memmem(folded, n, needle.data(), std::size_t(needle.size())) != nullptr;
    };
    if (n <= 512) {
        char local[512];
        return search(local);
    }
    std::vector<char> heap(n);
    return search(heap.data());
}

} // namespace ListLine
