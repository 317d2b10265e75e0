#include "search/ListLine.h"

#include "archive/CodePage.h"

#include <algorithm>

namespace ListLine {
namespace {

void appendColumn(QByteArray& out, QByteArrayView field, qsizetype width) {
    const QByteArrayView trimmed = Trimmed(field);
    const QByteArrayView text = trimmed.first(std::min(trimmed.size(), width));
    out.append(text);
    out.append(width - text.size(), ' ');
}

inline char16_t upperAZ(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
inline char16_t lowerAZ(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

} // namespace

QByteArrayView Trimmed(QByteArrayView bytes) {
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && static_cast<unsigned char>(bytes[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(bytes[end - 1]) <= 32)
        --end;
    return bytes.sliced(begin, end - begin);
}

void Build(const TScheda& scheda, Campo last, QByteArray& out) {
    out.clear();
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

QString Text(const TScheda& scheda, Campo last) {
    QByteArray bytes;
    Build(scheda, last, bytes);
    return CodePage::FromWin1252(bytes);
}

bool Less(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = upperAZ(a[i].unicode());
        const char16_t y = upperAZ(b[i].unicode());
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool ContainsLowered(QStringView text, QStringView needle) {
    const qsizetype n = needle.size();
    if (n == 0 || n > text.size())
        return false;
    const char16_t first = needle[0].unicode();
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        if (lowerAZ(text[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < n && lowerAZ(text[i + k].unicode()) == needle[k].unicode())
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

} // namespace ListLine
