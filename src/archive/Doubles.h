#pragma once
// Doubles: cards that look like the same customer. Two cards are doubles by
// tax code, by VAT number or by e-mail address when these are equal and not
// empty, by name when their names are equal folded to capitals with blanks
// collapsed, and by name and birth date together. The save, the import
// preview and the doubles list all ask the same index.

#include "archive/Scheda.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

class TArchivio;

namespace Doubles {

// NomeCellulare: the name and the mobile number together (the import takes a
// row with a card's name and mobile for that card).
enum class Kind { CodFisc, PartitaIva, Email, Nome, NomeNascita, NomeCellulare };
inline constexpr int KindCount = 6;

// The key a text gives for a kind; empty when the text gives none (an empty
// field never makes a double). A tax code or VAT number without its blanks
// and with a-z as A-Z; an e-mail address trimmed and in small letters; a
// name in capitals with every run of blanks as one space; a birth date
// written d/m/yyyy (or with dots or dashes) as dd/mm/yyyy, any other as typed.
QString CodeKey(QStringView text);
QString EmailKey(QStringView text);
QString NameKey(QStringView text);
QString BirthKey(QStringView text);
QString NameBirthKey(QStringView name, QStringView birth);
// A phone number's digits, without the Italian country code (+39, 0039)
// before a number of ten digits or more: "+39 333 1234567" is "3331234567".
QString PhoneKey(QStringView text);

// The key of a card for a kind.
QString KeyOf(Kind kind, const TScheda& scheda);

struct Card {
    int number = 0; // 1-based, in the archive
    QString name;
};

// The cards of an archive by their keys, for the kinds asked for. The keys
// are made from each card's stored bytes with per-byte tables drawn from the
// text rules above, so that a pass over a large archive builds no text for
// the cards that share nothing.
class Index {
public:
    explicit Index(std::initializer_list<Kind> kinds);

    // Every card of the open archive, from the first, tested where its bytes
    // lie; erased cards are left out.
    void Scan(TArchivio& archivio);
    // One card (a card that is not in the archive has number 0).
    void Add(const TScheda& scheda, int number);

    // The first card added with this key, if any.
    std::optional<Card> Find(Kind kind, QStringView key) const;

    // The keys of a kind shared by two cards or more, each with its cards in
    // the order they were added; the keys in order. Without `names` the
    // cards' names are left empty, which saves decoding them.
    struct Group {
        Kind kind;
        QString key;
        QList<Card> cards;
    };
    std::vector<Group> Groups(bool names = true) const;

private:
    // A key and its cards: `first` and `last` index cards_, chained in the
    // order added through the table's `next`.
    struct Entry {
        qsizetype keyAt;
        int keyLength;
        int first;
        int last;
        int count;
    };
    // Open addressing over entries: a place holds an entry's index (-1 when
    // free) beside its key's hash, so that a probe reads the entry only when
    // the hash matches.
    struct Place {
        size_t hash = 0;
        int entry = -1;
    };
    struct Table {
        std::vector<Entry> entries;
        std::vector<Place> places;
        std::vector<char16_t> keys;
        std::vector<int> next;
    };
    struct Stored {
        int number;
        qsizetype nameAt;
        int nameLength;
    };

    void insert(int kind, QStringView key, int card);
    static void place(Table& t, const Place& p);
    static void grow(Table& t, std::size_t places);
    int lookup(int kind, QStringView key, size_t hash) const; // an entry, or -1
    void dropAfter(int number);
    QStringView keyOf(int kind, const Entry& e) const;
    Card cardAt(int card, bool name = true) const;

    bool wanted_[KindCount] = {};
    Table tables_[KindCount];
    std::vector<Stored> cards_;
    std::vector<char> names_; // the cards' names, trimmed, as stored
};

// Before a new card is stored: the first card of the archive whose tax code
// gives `codFisc` and the first whose VAT number gives `partitaIva` (keys as
// CodeKey makes them; an empty one finds nothing), in one pass over the
// stored bytes that builds no text.
struct CodeTwins {
    std::optional<Card> codFisc, partitaIva;
};
CodeTwins FindCodeTwins(TArchivio& archivio, QStringView codFisc, QStringView partitaIva);

} // namespace Doubles
