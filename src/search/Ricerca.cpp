#include "search/Ricerca.h"

#include "archive/Archivio.h"
#include "core/TextRules.h"
#include "search/ListLine.h"

#include <algorithm>
#include <cstring>

namespace Ricerca {

void Filtri::Add(Campo campo, QStringView typed) {
    if (TextRules::Trim(typed).isEmpty())
        return;
    Used used{campo, {}};
    possible_ = ListLine::Needle(typed, used.needle) && possible_;
    used_.push_back(std::move(used));
}

bool Filtri::Matches(const TScheda& scheda) const {
    // The stored bytes are tested as they are: no card is decoded to be
    // tested.
    if (!possible_)
        return false;
    for (const Used& f : used_)
        if (!ListLine::ContainsLowered(ListLine::Trimmed(FieldBytes(scheda, f.campo)), f.needle))
            return false;
    return true;
}

bool DaRicontattare(const TScheda& scheda) {
    // "Sì" with blanks trimmed, like GetFlag, read as its bytes so that a
    // scan decodes nothing.
    static constexpr char FlagSiBytes[] = {'S', char(0xEC)};
    return ListLine::Trimmed(FieldBytes(scheda, Campo::Ricontatta)) ==
           QByteArrayView(FlagSiBytes, 2);
}

namespace {
// Lines are written into pieces of this size; a line never spans two.
constexpr std::size_t PieceSize = std::size_t(1) << 20;
static_assert(std::size_t(ListLine::MaxSize) <= PieceSize);
} // namespace

char* Elenco::room(std::size_t size) {
    if (pieces_.empty() || pieceUsed_ + size > PieceSize) {
        // Not zeroed: only the bytes written are ever touched.
        pieces_.emplace_back(new char[PieceSize]);
        pieceUsed_ = 0;
    }
    return pieces_.back().get() + pieceUsed_;
}

void Elenco::added(const char* at, int size, int position) {
    pieceUsed_ += std::size_t(size);
    lines_.push_back({at, std::uint32_t(size), position});
    longest_ = std::max<qsizetype>(longest_, size);
}

void Elenco::Add(const TScheda& scheda, Campo last, int position) {
    char* at = room(ListLine::MaxSize);
    added(at, ListLine::BuildInto(scheda, last, at), position);
}

void Elenco::AddLine(QByteArrayView line, int position) {
    const int size = int(std::min<qsizetype>(line.size(), ListLine::MaxSize));
    char* at = room(std::size_t(size));
    if (size > 0)
        std::memcpy(at, line.data(), std::size_t(size));
    added(at, size, position);
}

void Elenco::Sort() {
    ListLine::Sort(lines_);
}

void Elenco::Arrange(const std::vector<qsizetype>& order) {
    std::vector<ListLine::Ref> arranged;
    arranged.reserve(order.size());
    longest_ = 0;
    for (const qsizetype i : order) {
        arranged.push_back(lines_[std::size_t(i)]);
        longest_ = std::max<qsizetype>(longest_, arranged.back().size);
    }
    lines_.swap(arranged);
}

void Elenco::DropAfter(int position) {
    bool dropped = false;
    while (!lines_.empty() && lines_.back().position > position) {
        lines_.pop_back();
        dropped = true;
    }
    if (dropped) {
        longest_ = 0;
        for (const ListLine::Ref& line : lines_)
            longest_ = std::max<qsizetype>(longest_, line.size);
    }
}

bool Elenca(TArchivio& archivio, const std::function<bool(const TScheda&)>& listed, Campo last,
            Elenco& out) {
    return Elenca(
        archivio, [&listed](const TScheda& scheda, int) { return listed(scheda); }, last, out);
}

bool Elenca(TArchivio& archivio, const std::function<bool(const TScheda&, int position)>& listed,
            Campo last, Elenco& out) {
    bool ok = true;
    try {
        // Each card tested where its bytes lie; a card appended meanwhile by
        // another copy of the program is read too; an erased card is never
        // listed. The test comes first: it reads one field, where the erased
        // card's name may lie on a page of the file not read otherwise.
        archivio.Scan([&](const TScheda& scheda, int position) {
            if (listed(scheda, position) && !IsErased(scheda))
                out.Add(scheda, last, position);
        });
    } catch (const EArchivio&) {
        ok = false;
    }
    // A file cut short under the scan: the cards past its new end are gone.
    out.DropAfter(archivio.Position());
    // Sorted once: inserting line by line into a sorted list costs far more
    // on a large archive.
    out.Sort();
    return ok;
}

} // namespace Ricerca
