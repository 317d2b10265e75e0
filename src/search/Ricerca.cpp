#include "search/Ricerca.h"

#include "archive/Archivio.h"
#include "core/CodePage.h"
#include "core/TextRules.h"
#include "search/ListLine.h"

#include <QStringList>

#include <algorithm>
#include <string_view>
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

namespace {

// Every character of the code page folded as the quick search folds it: at
// most two bytes (ß to "ss"), none for an apostrophe; the folded characters
// all lie in the code page's lower half, but for the few letters whose
// accent-less form is not in ASCII (ð, þ), which fold to themselves.
struct RapidaFold {
    char bytes[256][2];
    unsigned char size[256];
    RapidaFold() {
        for (int b = 0; b < 256; ++b) {
            const char raw = char(b);
            const QString folded = Rapida::Fold(CodePage::FromWin1252(QByteArrayView(&raw, 1)));
            const QByteArray out = CodePage::ToWin1252(folded);
            size[b] = (unsigned char)std::min<qsizetype>(out.size(), 2);
            for (int i = 0; i < size[b]; ++i)
                bytes[b][i] = out[i];
        }
    }
};

const RapidaFold& rapidaFold() {
    static const RapidaFold table;
    return table;
}

constexpr Campo RapidaCampi[] = {Campo::Cliente, Campo::TelCasa,   Campo::TelUff,
                                 Campo::TelCel,  Campo::Fax,       Campo::Email,
                                 Campo::CodFisc, Campo::PartitaIva, Campo::ComuneRes,
                                 Campo::Note};

constexpr bool isPhoneCampo(Campo c) {
    return c == Campo::TelCasa || c == Campo::TelUff || c == Campo::TelCel || c == Campo::Fax;
}

// The most the folded fields take: two bytes a stored byte, a separator each,
// a phone's digits once more.
constexpr std::size_t RapidaRoom = [] {
    std::size_t room = 0;
    for (const Campo c : RapidaCampi)
        room += 2 * std::size_t(Def(c).width) + 1 +
                (isPhoneCampo(c) ? std::size_t(Def(c).width) + 1 : 0);
    return room;
}();

} // namespace

QString Rapida::Fold(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text.toString().normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        switch (c.unicode()) {
        case u'\'': case 0x2018: case 0x2019: case 0x201B: case u'`': case 0x00B4: case 0x02BC:
            continue; // apostrophes, straight and typographic
        case 0x00DF: out += QLatin1String("ss"); continue;
        case 0x00C6: case 0x00E6: out += QLatin1String("ae"); continue;
        case 0x0152: case 0x0153: out += QLatin1String("oe"); continue;
        case 0x00D8: case 0x00F8: out += u'o'; continue;
        default:
            out += c.toLower();
        }
    }
    return out;
}

Rapida::Rapida(QStringView typed) {
    for (const QString& word : Fold(typed).split(u' ', Qt::SkipEmptyParts)) {
        QByteArray bytes = CodePage::ToWin1252(word);
        if (!bytes.isEmpty())
            words_.push_back(std::move(bytes));
    }
    // The longest first: the word most likely to rule a card out.
    std::stable_sort(words_.begin(), words_.end(),
                     [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
}

const std::size_t Rapida::FoldRoom = RapidaRoom;

std::size_t Rapida::FoldCard(const TScheda& scheda, char* text) {
    const RapidaFold& fold = rapidaFold();
    std::size_t used = 0;
    for (const Campo c : RapidaCampi) {
        const QByteArrayView field = FieldBytes(scheda, c);
        for (const char b : field) {
            const unsigned char u = (unsigned char)b;
            for (int i = 0; i < fold.size[u]; ++i)
                text[used++] = fold.bytes[u][i];
        }
        text[used++] = '\n';
        if (isPhoneCampo(c)) {
            for (const char b : field)
                if (b >= '0' && b <= '9')
                    text[used++] = b;
            text[used++] = '\n';
        }
    }
    return used;
}

bool Rapida::Matches(const TScheda& scheda) const {
    if (words_.empty())
        return false;
    char text[RapidaRoom];
    return MatchesFolded(QByteArrayView(text, qsizetype(FoldCard(scheda, text))));
}

bool Rapida::MatchesFolded(QByteArrayView folded) const {
    if (words_.empty())
        return false;
    for (const QByteArray& w : words_)
        if (::memmem(folded.data(), std::size_t(folded.size()), w.constData(),
                     std::size_t(w.size())) == nullptr)
            return false;
    return true;
}

bool Rapida::Narrows(const Rapida& wider) const {
    if (words_.empty())
        return false;
    for (const QByteArray& w : wider.words_)
        if (std::none_of(words_.begin(), words_.end(),
                         [&w](const QByteArray& mine) { return mine.contains(w); }))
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
        // Mapped on its own, so that a list let go goes back to the system
        // at once; only the bytes written are ever touched.
        pieces_.emplace_back(PieceSize);
        pieceUsed_ = 0;
    }
    return pieces_.back().data() + pieceUsed_;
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

void Elenco::AddShared(ListLine::Ref line) {
    lines_.push_back(line);
    longest_ = std::max<qsizetype>(longest_, line.size);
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
