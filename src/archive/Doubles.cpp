/*
 * Turns card fields into comparison keys and finds the cards whose keys are equal. A key is made
 * either from text, by the public key functions, or from a card's stored bytes, through buildKey;
 * the two must agree character for character, because Find looks up the one among the other. Index
 * gives each added card a position in cards_, and each table chains the positions that share a
 * key. Scan makes room, adds the cards and drops those past the archive's end, after which Find
 * and Groups read the result. FindCodeTwins needs no index: it compares stored bytes in one pass.
 */
#include "archive/Doubles.h"

#include "archive/Archivio.h"
#include "core/CodePage.h"
#include "core/FormatSettings.h"
#include "core/TextRules.h"

#include <QDate>
#include <QVarLengthArray>

#include <algorithm>
#include <iterator>

namespace Doubles {

// Blanks go wherever they stand, so "ab 12" and "AB12" give one key. codeKey and sameCode apply
// the same rule to stored bytes and have to change together with this one.
QString CodeKey(QStringView text) {
    QString key;
    key.reserve(text.size());
    for (const QChar c : text)
        if (!TextRules::IsBlank(c))
            key += QChar(TextRules::UpperAZ(c.unicode()));
    return key;
}

QString EmailKey(QStringView text) {
    return TextRules::Trim(text).toLower();
}

QString NameKey(QStringView text) {
    QString key;
    key.reserve(text.size());
    bool blank = false;
    for (const QChar c : TextRules::Trim(text)) {
        if (TextRules::IsBlank(c)) {
            blank = true;
            continue;
        }
        // The space is written only once another character follows, so a run of blanks gives one
        // space and the end of the text gives none.
        if (blank)
            key += u' ';
        blank = false;
        key += c;
    }
    return key.toUpper();
}

QString BirthKey(QStringView text) {
    const QDate date = FormatSettings::ParseDate(text);
    // Different spellings of one date meet here: 1/2/1980 and 01-02-1980 both become 01/02/1980.
    // Text that is no date is folded like a name, so equal entries still match.
    if (date.isValid())
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    return NameKey(text);
}

QString NameBirthKey(QStringView name, QStringView birth) {
    const QString n = NameKey(name);
    const QString b = BirthKey(birth);
    // With either part missing there is no key; otherwise all cards with the same name and no
    // birth date would count as doubles.
    if (n.isEmpty() || b.isEmpty())
        return QString();
    return n + u'\n' + b;
}

QString PhoneKey(QStringView text) {
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // The length test protects numbers that merely begin with 39: "3912345678" has ten digits and
    // stays whole, while "00393331234567" has fourteen and becomes "3331234567".
    if (digits.startsWith(QLatin1String("0039")) && digits.size() >= 14)
        digits.remove(0, 4);
    else if (digits.startsWith(QLatin1String("39")) && digits.size() >= 12)
        digits.remove(0, 2);
    return digits;
}

namespace {

// A key as it is built, on the stack for every field the archive can hold.
using KeyBuffer = QVarLengthArray<char16_t, 256>;

// The case of each code-page character as QString folds it, up to the two
// characters of a capital sharp s. Folding a text is folding each character
// of it, so a key built from the stored bytes through these tables is the
// key the text rules give for the decoded field.
struct Fold {
    char16_t units[3];
    int size;
};
struct FoldTables {
    Fold upper[256];
    Fold lower[256];
};

const FoldTables& foldTables() {
    // Built on the first call and shared from then on; the language makes this initialisation run
    // once even with several threads.
    static const FoldTables tables = [] {
        FoldTables t{};
        auto fill = [](Fold& fold, const QString& folded) {
            fold.size = int(std::min<qsizetype>(folded.size(), 3));
            std::copy_n(folded.utf16(), fold.size, fold.units);
        };
        for (int b = 0; b < 256; ++b) {
            const QString c = QChar(CodePage::Win1252ToUnicode[b]);
            fill(t.upper[b], c.toUpper());
            fill(t.lower[b], c.toLower());
        }
        return t;
    }();
    return tables;
}

void append(KeyBuffer& out, const Fold& fold) {
    out.append(fold.units, fold.size);
}

void codeKey(QByteArrayView bytes, KeyBuffer& out) {
    // The cast matters where char is signed: an accented letter's byte would be negative, taken
    // for a blank, and could not index the table.
    for (const char c : bytes)
        if (uchar(c) > 32)
            out.append(TextRules::UpperAZ(CodePage::Win1252ToUnicode[uchar(c)]));
}

void emailKey(QByteArrayView trimmed, KeyBuffer& out) {
    const FoldTables& t = foldTables();
    for (const char c : trimmed)
        append(out, t.lower[uchar(c)]);
}

// Expects trimmed bytes: a leading blank would put a space at the front of the key.
void nameKey(QByteArrayView trimmed, KeyBuffer& out) {
    const FoldTables& t = foldTables();
    bool blank = false;
    for (const char c : trimmed) {
        if (uchar(c) <= 32) {
            blank = true;
            continue;
        }
        if (blank)
            out.append(u' ');
        blank = false;
        append(out, t.upper[uchar(c)]);
    }
}

// Reads `min`..`max` digits at `at`; -1 when there are fewer.
int digits(QByteArrayView text, qsizetype& at, int min, int max) {
    int value = 0, n = 0;
    // Stopping at `max` is what splits "19800201" into year, month and day. Digits beyond it stay
    // unread, so in "123/4/1980" the day is read as 12 and the 3 then fails the separator test.
    while (n < max && at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++n;
    }
    return n < min ? -1 : value;
}

// A trimmed field that FormatSettings::ParseDate reads as a real date, as
// dd/mm/yyyy; false for any other.
bool dateKey(QByteArrayView text, KeyBuffer& out) {
    auto dayFirst = [&](int& d, int& m, int& y) {
        qsizetype at = 0;
        d = digits(text, at, 1, 2);
        if (d < 0 || at >= text.size())
            return false;
        const char sep = text[at++];
        if (sep != '/' && sep != '.' && sep != '-')
            return false;
        m = digits(text, at, 1, 2);
        // Both separators must be the same, so "1/2.1980" is refused.
        if (m < 0 || at >= text.size() || text[at++] != sep)
            return false;
        y = digits(text, at, 4, 4);
        return y >= 0 && at == text.size();
    };
    // Takes 1980-02-01 and 19800201, with both dashes or neither, and month and day in two digits
    // each.
    auto yearFirst = [&](int& d, int& m, int& y) {
        qsizetype at = 0;
        y = digits(text, at, 4, 4);
        if (y < 0)
            return false;
        const bool dashes = at < text.size() && text[at] == '-';
        at += dashes;
        m = digits(text, at, 2, 2);
        if (m < 0)
            return false;
        if (dashes && (at >= text.size() || text[at++] != '-'))
            return false;
        d = digits(text, at, 2, 2);
        return d >= 0 && at == text.size();
    };
    int d = 0, m = 0, y = 0;
    // The second form is tried only when the first fails, and overwrites whatever the first had
    // read. "1980-02-01" fails the first because 19 is followed by 8.
    if (!dayFirst(d, m, y) && !yearFirst(d, m, y))
        return false;
    if (!QDate(y, m, d).isValid())
        return false;
    // Four digits at most were read for the year, so y / 1000 is a single digit; a day of 7 is
    // written as 0 and 7. Nothing reaches `out` before this point, which lets birthKey fall back
    // to nameKey on a clean buffer end.
    const char16_t written[] = {
        char16_t(u'0' + d / 10),   char16_t(u'0' + d % 10),       u'/',
        char16_t(u'0' + m / 10),   char16_t(u'0' + m % 10),       u'/',
        char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
        char16_t(u'0' + y % 10)};
    out.append(written, std::size(written));
    return true;
}

void birthKey(QByteArrayView trimmed, KeyBuffer& out) {
    if (!dateKey(trimmed, out))
        nameKey(trimmed, out);
}

void phoneKey(QByteArrayView stored, KeyBuffer& out) {
    // The buffer may already hold a name and its newline, so the digits are counted, and the
    // country code sought and removed, from here.
    const qsizetype start = out.size();
    for (const char c : stored)
        if (c >= '0' && c <= '9')
            out.append(char16_t(c));
    const qsizetype n = out.size() - start;
    auto startsWith = [&](const char* prefix) {
        for (qsizetype i = 0; prefix[i]; ++i)
            if (start + i >= out.size() || out[start + i] != char16_t(prefix[i]))
                return false;
        return true;
    };
    qsizetype drop = 0;
    if (n >= 14 && startsWith("0039"))
        drop = 4;
    else if (n >= 12 && startsWith("39"))
        drop = 2;
    if (drop)
        out.remove(start, drop);
}

// Appends to `out`, which must come in empty: the combined kinds take its size as the length of
// the name and clear all of it when the second part is missing. The codes are passed untrimmed
// because codeKey drops every blank itself.
void buildKey(Kind kind, const TScheda& scheda, KeyBuffer& out) {
    switch (kind) {
    case Kind::CodFisc:
        return codeKey(FieldBytes(scheda, Campo::CodFisc), out);
    case Kind::PartitaIva:
        return codeKey(FieldBytes(scheda, Campo::PartitaIva), out);
    case Kind::Email:
        return emailKey(TrimmedField(scheda, Campo::Email), out);
    case Kind::Nome:
        return nameKey(TrimmedField(scheda, Campo::Cliente), out);
    case Kind::NomeNascita: {
        nameKey(TrimmedField(scheda, Campo::Cliente), out);
        const qsizetype name = out.size();
        if (name == 0)
            return;
        // nameKey treats bytes up to 32 as blanks, so neither part can contain a newline and the
        // two cannot run into each other.
        out.append(u'\n');
        birthKey(TrimmedField(scheda, Campo::DataNasc), out);
        // Only the newline was added, so there is no birth date and the name alone must not match.
        if (out.size() == name + 1)
            out.clear();
        return;
    }
    case Kind::NomeCellulare: {
        nameKey(TrimmedField(scheda, Campo::Cliente), out);
        const qsizetype name = out.size();
        if (name == 0)
            return;
        out.append(u'\n');
        phoneKey(TrimmedField(scheda, Campo::TelCel), out);
        if (out.size() == name + 1)
            out.clear();
        return;
    }
    }
}

// Valid only while the buffer lives and is not changed.
QStringView view(const KeyBuffer& key) {
    return QStringView(key.constData(), key.size());
}

// A code key in the code page, as the stored bytes would hold it; false when
// it holds a character the code page lacks, which no stored card can give.
bool codeBytes(QStringView key, QByteArray& out) {
    out.clear();
    for (const QChar c : key) {
        const int b = CodePage::Win1252Byte(c.unicode());
        if (b < 0)
            return false;
        out.append(char(b));
    }
    return true;
}

// The stored code gives the key: its bytes with the blanks left out and a-z
// as A-Z are the key's bytes.
bool sameCode(QByteArrayView stored, QByteArrayView key) {
    qsizetype k = 0;
    for (const char c : stored) {
        if (uchar(c) <= 32)
            continue;
        const char upper = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        // The length is tested first so that a longer stored code does not read past the key.
        if (k == key.size() || key[k] != upper)
            return false;
        ++k;
    }
    // A stored code that is only the beginning of the key is refused here.
    return k == key.size();
}

} // namespace

QString KeyOf(Kind kind, const TScheda& scheda) {
    KeyBuffer key;
    buildKey(kind, scheda, key);
    return view(key).toString();
}

Index::Index(std::initializer_list<Kind> kinds) {
    for (const Kind k : kinds) {
        wanted_[int(k)] = true;
        // The size must be a power of two, since place and lookup use size - 1 as a mask. A table
        // left without places marks a kind that was not asked for.
        tables_[int(k)].places.resize(1024);
    }
}

void Index::Scan(TArchivio& archivio) {
    // Room for every card at once: growing the tables would place each key
    // again at every doubling.
    const std::size_t count = std::size_t(archivio.Count());
    cards_.reserve(cards_.size() + count);
    for (Table& t : tables_) {
        if (t.places.empty())
            continue;
        std::size_t places = t.places.size();
        // Doubling keeps the power of two: 3000 cards in a new index need 6000 places, so 1024
        // grows to 8192.
        while (places < 2 * (t.entries.size() + count))
            places *= 2;
        if (places > t.places.size())
            grow(t, places);
        t.entries.reserve(t.entries.size() + count);
        t.next.reserve(t.next.size() + count);
    }
    archivio.Seek(0);
    archivio.Scan([this](const TScheda& scheda, int number) {
        if (!IsErased(scheda))
            Add(scheda, number);
    });
    // A file cut short under the scan: the cards past its new end are gone.
    dropAfter(archivio.Position());
}

void Index::Add(const TScheda& scheda, int number) {
    const QByteArrayView name = TrimmedField(scheda, Campo::Cliente);
    const int card = int(cards_.size());
    cards_.push_back(Stored{number, qsizetype(names_.size()), int(name.size())});
    names_.insert(names_.end(), name.begin(), name.end());
    KeyBuffer key;
    for (int k = 0; k < KindCount; ++k) {
        if (!wanted_[k])
            continue;
        // `next` is indexed by card position, so it gets a slot for every card, even one that
        // gives no key of this kind.
        tables_[k].next.push_back(-1);
        key.clear();
        buildKey(Kind(k), scheda, key);
        if (!key.isEmpty())
            insert(k, view(key), card);
    }
}

void Index::insert(int kind, QStringView key, int card) {
    Table& t = tables_[kind];
    const size_t hash = qHash(key);
    if (const int found = lookup(kind, key, hash); found >= 0) {
        Entry& e = t.entries[std::size_t(found)];
        // The former last card now points to this one, which keeps the chain in the order added
        // without walking it.
        t.next[std::size_t(e.last)] = card;
        e.last = card;
        ++e.count;
        return;
    }
    const int entry = int(t.entries.size());
    // The key is recorded as an offset, not a pointer, because `keys` may move as it grows. The
    // offset is its size before the characters are appended.
    t.entries.push_back(Entry{qsizetype(t.keys.size()), int(key.size()), card, card, 1});
    t.keys.insert(t.keys.end(), key.utf16(), key.utf16() + key.size());
    // Kept under half full, so that a free place is always near.
    if (t.entries.size() * 2 > t.places.size())
        grow(t, t.places.size() * 2);
    place(t, Place{hash, entry});
}

// Reuses the stored hashes, so no key is read again. `places` must be a power of two.
void Index::grow(Table& t, std::size_t places) {
    std::vector<Place> old(places);
    old.swap(t.places);
    for (const Place& p : old)
        if (p.entry >= 0)
            place(t, p);
}

// Steps to the next place until one is free, wrapping from the last to the first. It compares no
// keys: the caller has already made sure that the entry is new, and that a free place exists.
void Index::place(Table& t, const Place& p) {
    const std::size_t mask = t.places.size() - 1;
    std::size_t s = p.hash & mask;
    while (t.places[s].entry >= 0)
        s = (s + 1) & mask;
    t.places[s] = p;
}

int Index::lookup(int kind, QStringView key, size_t hash) const {
    const Table& t = tables_[kind];
    // A kind not asked for has no places, and the mask below would be meaningless.
    if (t.places.empty())
        return -1;
    const std::size_t mask = t.places.size() - 1;
    // A free place ends the search. This holds because entries are never removed singly; dropAfter
    // rebuilds the tables instead.
    for (std::size_t s = hash & mask; t.places[s].entry >= 0; s = (s + 1) & mask) {
        const Place& p = t.places[s];
        if (p.hash == hash && keyOf(kind, t.entries[std::size_t(p.entry)]) == key)
            return p.entry;
    }
    return -1;
}

// The view points into `keys` and must not be kept across an insert.
QStringView Index::keyOf(int kind, const Entry& e) const {
    return QStringView(tables_[kind].keys.data() + e.keyAt, e.keyLength);
}

Card Index::cardAt(int card, bool name) const {
    const Stored& s = cards_[std::size_t(card)];
    if (!name)
        return Card{s.number, QString()};
    return Card{s.number,
                CodePage::FromWin1252(QByteArrayView(names_.data() + s.nameAt, s.nameLength))};
}

void Index::dropAfter(int number) {
    std::size_t kept = cards_.size();
    // Looks back from the last card added and stops at the first number within the limit.
    while (kept > 0 && cards_[kept - 1].number > number)
        --kept;
    if (kept == cards_.size())
        return;
    // Rare enough to rebuild: every key again with the cards that stay, in
    // the order they were added.
    for (int k = 0; k < KindCount; ++k) {
        if (!wanted_[k])
            continue;
        // Moved out first, because insert fills tables_[k] while the keys and chains are still
        // being read from the old table.
        const Table old = std::move(tables_[k]);
        tables_[k] = Table{};
        tables_[k].places.resize(1024);
        tables_[k].next.assign(kept, -1);
        for (const Entry& e : old.entries) {
            const QStringView key(old.keys.data() + e.keyAt, e.keyLength);
            for (int c = e.first; c >= 0; c = old.next[std::size_t(c)])
                if (std::size_t(c) < kept)
                    insert(k, key, c);
        }
    }
    // The first dropped card's name starts where the kept names end; this has to be read before
    // cards_ is cut.
    names_.resize(std::size_t(cards_[kept].nameAt));
    cards_.resize(kept);
}

std::optional<Card> Index::Find(Kind kind, QStringView key) const {
    if (key.isEmpty())
        return std::nullopt;
    const int found = lookup(int(kind), key, qHash(key));
    if (found < 0)
        return std::nullopt;
    return cardAt(tables_[int(kind)].entries[std::size_t(found)].first);
}

std::vector<Index::Group> Index::Groups(bool names) const {
    std::vector<Group> groups;
    for (int k = 0; k < KindCount; ++k) {
        // Marks where this kind's groups begin, so that the sort orders keys within the kind and
        // leaves the kinds in their own order.
        const std::size_t first = groups.size();
        for (const Entry& e : tables_[k].entries) {
            if (e.count < 2)
                continue;
            Group g{Kind(k), keyOf(k, e).toString(), {}};
            g.cards.reserve(e.count);
            for (int c = e.first; c >= 0; c = tables_[k].next[std::size_t(c)])
                g.cards.append(cardAt(c, names));
            groups.push_back(std::move(g));
        }
        std::sort(groups.begin() + std::ptrdiff_t(first), groups.end(),
                  [](const Group& a, const Group& b) { return a.key < b.key; });
    }
    return groups;
}

CodeTwins FindCodeTwins(TArchivio& archivio, QStringView codFisc, QStringView partitaIva) {
    CodeTwins twins;
    QByteArray cf, iva;
    // A key that cannot be written in the code page is treated as not asked.
    const bool askCf = !codFisc.isEmpty() && codeBytes(codFisc, cf);
    const bool askIva = !partitaIva.isEmpty() && codeBytes(partitaIva, iva);
    if (!askCf && !askIva)
        return twins;
    archivio.Seek(0);
    archivio.Scan([&](const TScheda& scheda, int number) {
        // Once a twin is found its code is no longer compared, so the first match stands.
        const bool cfHere =
            askCf && !twins.codFisc && sameCode(FieldBytes(scheda, Campo::CodFisc), cf);
        const bool ivaHere =
            askIva && !twins.partitaIva && sameCode(FieldBytes(scheda, Campo::PartitaIva), iva);
        // An erased card is passed over without being recorded, so a later card with the same code
        // can still be found.
        if ((!cfHere && !ivaHere) || IsErased(scheda))
            return;
        const Card card{number, GetField(scheda, Campo::Cliente)};
        if (cfHere)
            twins.codFisc = card;
        if (ivaHere)
            twins.partitaIva = card;
    });
    // A file cut short under the scan: the cards past its new end are gone.
    const int last = archivio.Position();
    for (std::optional<Card>* twin : {&twins.codFisc, &twins.partitaIva})
        if (*twin && (*twin)->number > last)
            twin->reset();
    return twins;
}

} // namespace Doubles
