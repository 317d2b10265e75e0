#include "search/ListLine.h"

#include "core/CodePage.h"
#include "core/TextRules.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace ListLine {
namespace {

// Each byte's place in the lists' order: the code of its character, a-z
// taken as A-Z, numbered from 1 up in that order (bytes of one character
// share a number). 0 stands for the end of a line, which comes before any
// character. The code page's upper half does not keep the order of its bytes
// (the euro sign, 0x80, comes after y with diaeresis, 0xFF), hence a table.
std::array<std::uint8_t, 256> ranks() {
    std::array<char16_t, 256> keys{};
    for (int b = 0; b < 256; ++b)
        keys[b] = TextRules::UpperAZ(CodePage::Win1252ToUnicode[b]);
    std::array<char16_t, 256> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    const auto end = std::unique(sorted.begin(), sorted.end());
    std::array<std::uint8_t, 256> rank{};
    for (int b = 0; b < 256; ++b)
        rank[b] =
            std::uint8_t(1 + (std::lower_bound(sorted.begin(), end, keys[b]) - sorted.begin()));
    return rank;
}

const std::array<std::uint8_t, 256> Rank = ranks();

inline std::uint8_t rankOf(char c) {
    return Rank[static_cast<unsigned char>(c)];
}

// The sort works on the lines' order numbers KeyBytes bytes at a time: the
// bytes from `depth` packed into integers (0 past the end), so that most
// lines are told apart by comparing a few integers, without going back to
// the lines. Lines that agree there are sorted again on the next KeyBytes
// bytes, and so on; lines that agree to their end are equal and keep their
// first order (their index). Each pass reads the lines once, in the order
// of the pass before: that reading, scattered over the whole list, is what
// a long key saves.
constexpr int KeyWords = 4;
constexpr std::uint32_t KeyBytes = 8 * KeyWords;

struct Item {
    std::uint64_t key[KeyWords];
    const char* data; // the line itself, so that no pass goes back to the list
    std::uint32_t size;
    std::uint32_t index;
};

inline bool keyLess(const Item& a, const Item& b) {
    for (int w = 0; w < KeyWords; ++w)
        if (a.key[w] != b.key[w])
            return a.key[w] < b.key[w];
    return a.index < b.index;
}

inline bool sameKey(const Item& a, const Item& b) {
    for (int w = 0; w < KeyWords; ++w)
        if (a.key[w] != b.key[w])
            return false;
    return true;
}

inline void setKey(Item& item, std::uint32_t depth) {
    const auto* p = reinterpret_cast<const unsigned char*>(item.data);
    std::uint32_t i = depth;
    for (int w = 0; w < KeyWords; ++w) {
        std::uint64_t key = 0;
        if (i + 8 <= item.size) {
            for (int b = 0; b < 8; ++b)
                key = (key << 8) | Rank[p[i + b]];
        } else {
            for (int b = 0; b < 8; ++b)
                key = (key << 8) | (i + b < item.size ? Rank[p[i + b]] : 0u);
        }
        item.key[w] = key;
        i += 8;
    }
}

// Compares two lines in the lists' order from byte `from` on (both are at
// least that long).
inline int compareFrom(const Item& a, const Item& b, std::uint32_t from) {
    const std::uint32_t n = std::min(a.size, b.size);
    for (std::uint32_t i = from; i < n; ++i) {
        const int x = rankOf(a.data[i]), y = rankOf(b.data[i]);
        if (x != y)
            return x - y;
    }
    return int(a.size) - int(b.size);
}

// Few lines: compared whole from `depth`, by insertion.
void insertionSort(Item* first, Item* last, std::uint32_t depth) {
    for (Item* i = first + 1; i < last; ++i) {
        const Item item = *i;
        Item* j = i;
        while (j > first) {
            const int c = compareFrom(item, *(j - 1), depth);
            if (c > 0 || (c == 0 && item.index > (j - 1)->index))
                break;
            *j = *(j - 1);
            --j;
        }
        *j = item;
    }
}

void sortFrom(Item* first, Item* last, std::uint32_t depth) {
    constexpr std::ptrdiff_t Few = 8;
    if (last - first <= Few) {
        insertionSort(first, last, depth);
        return;
    }
    // The lines of a deeper pass lie all over the list: ask for each a few
    // lines ahead, so that the waits for memory overlap.
    constexpr std::ptrdiff_t Ahead = 32;
    for (Item* i = first; i < last; ++i) {
        if (last - i > Ahead)
            __builtin_prefetch((i + Ahead)->data + depth);
        setKey(*i, depth);
    }
    std::sort(first, last, keyLess);
    for (Item* run = first; run < last;) {
        Item* end = run + 1;
        while (end < last && sameKey(*end, *run))
            ++end;
        // A key ending in 0 means the lines of the run ended inside it: they
        // are equal, already in their first order.
        if (end - run > 1 && (run->key[KeyWords - 1] & 0xFF) != 0)
            sortFrom(run, end, depth + KeyBytes);
        run = end;
    }
}

inline unsigned char lowerAZ(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

} // namespace

QString Spoken(QStringView line, const QString& lastCaption) {
    if (line.size() < FixedWidth)
        return line.trimmed().toString();
    struct Column {
        qsizetype from, width;
        const char* caption;
    };
    // Where Build puts each field, and what the line calls it.
    const Column columns[] = {{0, 26, ""}, {33, 15, "telefono "}, {50, 25, ""},
                              {83, 30, "prodotti "}};
    QStringList said;
    for (const Column& c : columns)
        if (const QStringView value = line.mid(c.from, c.width).trimmed(); !value.isEmpty())
            said << QString::fromUtf8(c.caption) + value.toString();
    if (const QStringView value = line.mid(FixedWidth).trimmed(); !value.isEmpty())
        said << (lastCaption.isEmpty() ? QString() : lastCaption + QLatin1Char(' ')) +
                    value.toString();
    return said.join(QStringLiteral(", "));
}

int BuildInto(const TScheda& scheda, Campo last, char* out) {
    char* at = out;
    auto column = [&at](QByteArrayView field, qsizetype width) {
        const QByteArrayView trimmed = Trimmed(field);
        const qsizetype n = std::min(trimmed.size(), width);
        if (n > 0)
            std::memcpy(at, trimmed.data(), std::size_t(n));
        std::memset(at + n, ' ', std::size_t(width - n));
        at += width;
    };
    auto literal = [&at](QByteArrayView text) {
        std::memcpy(at, text.data(), std::size_t(text.size()));
        at += text.size();
    };
    column(FieldBytes(scheda, Campo::Cliente), 26);
    literal("  Tel. ");
    column(FieldBytes(scheda, Campo::Recapito), 15);
    literal("  ");
    column(FieldBytes(scheda, Campo::Occupazione), 25);
    literal("  Prod. ");
    column(FieldBytes(scheda, Campo::Prodotti), 30);
    literal("  ");
    const QByteArrayView tail = Trimmed(FieldBytes(scheda, last));
    if (!tail.isEmpty())
        literal(tail);
    return int(at - out);
}

void Build(const TScheda& scheda, Campo last, QByteArray& out) {
    // Sized but not released: a scan builds one line per card in the same
    // buffer, and the longest line fits every card.
    out.resize(MaxSize);
    out.resize(BuildInto(scheda, last, out.data()));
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
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint8_t x = rankOf(a[i]), y = rankOf(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void Sort(std::vector<Ref>& lines) {
    std::vector<Item> items(lines.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].data = lines[i].data;
        items[i].size = lines[i].size;
        items[i].index = std::uint32_t(i);
    }
    sortFrom(items.data(), items.data() + items.size(), 0);
    std::vector<Ref> sorted;
    sorted.reserve(lines.size());
    for (const Item& item : items)
        sorted.push_back(lines[item.index]);
    lines.swap(sorted);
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
