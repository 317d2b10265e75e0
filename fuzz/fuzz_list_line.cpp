// An arbitrary record as a line of the client lists: fixed columns of the
// trimmed fields, padded or cut to their widths, then the last field whole;
// the lists' order and the folded "contains" keep their rules on any line.

#include "FuzzSupport.h"

#include "search/ListLine.h"

#include <QList>

#include <algorithm>
#include <vector>

namespace {

QString column(const TScheda& s, Campo c, int width) {
    return GetField(s, c).left(width).leftJustified(width, u' ');
}

QString expectedLine(const TScheda& s, Campo last) {
    return column(s, Campo::Cliente, 26) + QStringLiteral("  Tel. ") +
           column(s, Campo::Recapito, 15) + QStringLiteral("  ") +
           column(s, Campo::Occupazione, 25) + QStringLiteral("  Prod. ") +
           column(s, Campo::Prodotti, 30) + QStringLiteral("  ") + GetField(s, last);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TScheda a = Fuzz::RecordFrom(data, size);
    // A second record from the input read backwards, for the order.
    std::vector<uint8_t> reversed(data, data + size);
    std::reverse(reversed.begin(), reversed.end());
    const TScheda b = Fuzz::RecordFrom(reversed.data(), reversed.size());

    QList<QByteArray> lines;
    for (Campo last : {Campo::Note, Campo::Questioni}) {
        for (const TScheda* s : {&a, &b}) {
            const QString line = ListLine::Text(*s, last);
            FUZZ_CHECK(line == expectedLine(*s, last));
            QByteArray bytes;
            ListLine::Build(*s, last, bytes);
            FUZZ_CHECK(ListLine::Decode(bytes) == line);
            lines << bytes;
        }
    }

    // The list's sort gives the order of Less, lines equal in it in their
    // first order.
    // With each line also cut short and in capitals: enough lines to be
    // sorted in rounds rather than whole.
    QList<QByteArray> many = lines;
    for (const QByteArray& x : lines) {
        many << x.left(qsizetype(size % std::size_t(x.size() + 1)));
        many << x.toUpper();
    }
    std::vector<ListLine::Ref> refs;
    for (int i = 0; i < many.size(); ++i)
        refs.push_back({many[i].constData(), std::uint32_t(many[i].size()), i});
    std::vector<ListLine::Ref> expected = refs;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ListLine::Ref& x, const ListLine::Ref& y) {
                         return ListLine::Less(x.view(), y.view());
                     });
    ListLine::Sort(refs);
    for (std::size_t i = 0; i < refs.size(); ++i)
        FUZZ_CHECK(refs[i].position == expected[i].position);

    for (const QByteArray& x : lines) {
        FUZZ_CHECK(!ListLine::Less(x, x));
        for (const QByteArray& y : lines) {
            if (ListLine::Less(x, y))
                FUZZ_CHECK(!ListLine::Less(y, x));
        }
        // A piece of a line, typed in any case, is found in it.
        const QString piece = ListLine::Decode(x).mid(int(size % 40), 1 + int(size % 7));
        QByteArray needle;
        FUZZ_CHECK(ListLine::Needle(piece, needle));
        if (!piece.isEmpty())
            FUZZ_CHECK(ListLine::ContainsLowered(x, needle));
        FUZZ_CHECK(!ListLine::ContainsLowered(x, QByteArrayView()));
    }
    return 0;
}
