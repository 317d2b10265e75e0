#pragma once
// The search itself, without a window: which cards a set of typed filters
// lists, the re-contact flag as the re-contact list reads it, and the scan
// that turns the listed cards into list lines in list order. The search and
// re-contact windows and the command-line program all list cards through it,
// so the three give the same lines in the same order.

#include "archive/Scheda.h"
#include "core/Memory.h"
#include "search/ListLine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

class TArchivio;

namespace Ricerca {

// The filters of one search. A card is listed when each used filter's text
// occurs as one piece in its field, A-Z lowered on both sides and nothing
// else folded; with no filter used, every card is listed.
class Filtri {
public:
    // Uses `typed` on `campo` as typed (not trimmed); a text of blanks only is
    // not used.
    void Add(Campo campo, QStringView typed);
    bool Matches(const TScheda& scheda) const;

private:
    struct Used {
        Campo campo;
        QByteArray needle; // lowered, in the archive's code page
    };
    std::vector<Used> used_;
    bool possible_ = true; // false when a filter holds what no card can
};

// The quick search: a card is listed when every typed word occurs, in any
// order, in its name, phones, e-mail address, tax code, VAT number, comune
// of residence or notes, with case (accented capitals included), accents and
// apostrophes (straight and typographic) folded on both sides; a word of
// digits also occurs in a phone number written with blanks, dots or dashes
// ("3331234" finds "333 1234567"). With no word typed, no card is listed.
class Rapida {
public:
    explicit Rapida(QStringView typed);
    bool Empty() const { return words_.empty(); }
    bool Matches(const TScheda& scheda) const;

    // The text a card is searched in: its fields folded one after another, a
    // line break after each (no word holds one), each phone once more as its
    // digits only. `out` has room for FoldRoom bytes; returns the length.
    static std::size_t FoldCard(const TScheda& scheda, char* out);
    static const std::size_t FoldRoom;
    // True when every word occurs in `folded`, a text made by FoldCard.
    bool MatchesFolded(QByteArrayView folded) const;
    // True when each word of `wider` occurs in one of this search's words:
    // every card this search lists, `wider` lists too.
    bool Narrows(const Rapida& wider) const;

    // A text as the quick search compares it: small letters without accents,
    // no apostrophes, "ß" as "ss", "æ" as "ae", "œ" as "oe".
    static QString Fold(QStringView text);

private:
    std::vector<QByteArray> words_; // folded, one byte a character
};

// True when the re-contact flag, trimmed, is exactly "Sì".
bool DaRicontattare(const TScheda& scheda);

// The lines of a list, in the archive's code page, each with the 1-based
// number of its card. They are kept back to back in large pieces of memory,
// so a list of a million lines costs little more than its bytes.
class Elenco {
public:
    Elenco() = default;
    Elenco(Elenco&&) noexcept = default;
    Elenco& operator=(Elenco&&) noexcept = default;

    qsizetype size() const { return qsizetype(lines_.size()); }
    bool empty() const { return lines_.empty(); }
    QByteArrayView line(qsizetype i) const { return lines_[std::size_t(i)].view(); }
    int position(qsizetype i) const { return lines_[std::size_t(i)].position; }
    // The length of the longest line.
    qsizetype longest() const { return longest_; }

    // Adds the line of a card (`last` its last column) at the end.
    void Add(const TScheda& scheda, Campo last, int position);
    // Adds a line made elsewhere (at most ListLine::MaxSize bytes are kept);
    // `position` 0 for a line that stands for no card.
    void AddLine(QByteArrayView line, int position);
    // Adds a line that stays where it is, in memory `Share` keeps alive.
    void AddShared(ListLine::Ref line);
    // Keeps `owner` (what holds the lines added by AddShared) alive as long
    // as the list.
    void Share(std::shared_ptr<const void> owner) { shared_ = std::move(owner); }
    void Reserve(qsizetype lines) { lines_.reserve(std::size_t(lines)); }
    // Puts the lines in list order, those equal but for the case of their
    // letters in the order they were added.
    void Sort();
    // Lets go of the lines added last whose card is numbered above `position`.
    void DropAfter(int position);
    // Puts the lines in `order`, given as their places now: a place given
    // twice shows its line twice, one left out drops it. No line is copied.
    void Arrange(const std::vector<qsizetype>& order);

private:
    // Room for `size` bytes at the end of the last piece.
    char* room(std::size_t size);
    void added(const char* at, int size, int position);

    std::vector<Memory::Pages> pieces_;
    std::size_t pieceUsed_ = 0;
    std::vector<ListLine::Ref> lines_;
    qsizetype longest_ = 0;
    std::shared_ptr<const void> shared_;
};

// Scans every card of the open archive in file order, from its current index,
// and adds each one that `listed` accepts and is not erased as its line
// (`last` the last column); `listed` sees every card, once, in file order.
// Then puts the lines in list order, those equal but for the case of their
// letters in archive order. False when the archive failed part-way: `out`
// then holds, in order, the cards read before the failure.
bool Elenca(TArchivio& archivio, const std::function<bool(const TScheda&)>& listed, Campo last,
            Elenco& out);
// The same, `listed` told each card's 1-based number as well.
bool Elenca(TArchivio& archivio, const std::function<bool(const TScheda&, int position)>& listed,
            Campo last, Elenco& out);

} // namespace Ricerca
