#pragma once
// Card records and archive files built and read by hand, byte by byte, for
// every suite. The layout below is written out from the file format on its
// own, never taken from the program, so that a slot the program puts in the
// wrong place is caught rather than copied.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>

// The 36 fields of a record, in the order they are stored.
enum class Field : int {
    Cliente, DataNasc, ComuneNasc, ProvNasc, Sesso, Recapito, IndirizzoRes, ProvRes,
    ComuneRes, CapRes, Estremi, TelCasa, TelUff, TelCel, Fax, Email, CodFisc, Carta,
    ScadeCarta, PartitaIva, Iban, Documento, Occupazione, Civile, Titoli, Prodotti, Zona,
    Questioni, Note, Ricontatta, File01, File02, File03, Desc01, Desc02, Desc03,
};

namespace Record {

inline constexpr int Size = 3372;
inline constexpr int FieldCount = 36;

struct Slot {
    const char* name; // the field's name, also its control's name after "txt"
    int offset;       // of the length byte, from the start of the record
    int width;        // the most text bytes; the slot is width + 1 bytes
};

// The slot of a field.
const Slot& Of(Field field);
// Every field, in stored order.
QList<Field> AllFields();

// Byte offset of card n (1-based) in the archive file.
inline qsizetype CardOffset(int n) { return qsizetype(n - 1) * Size; }

// Windows-1252, written out from the code page's table: every byte to its
// character and back. Characters outside it encode as "?".
QString FromWin1252(const QByteArray& bytes);
QByteArray ToWin1252(const QString& text);

// ---- Reading ---------------------------------------------------------------

// The stored text bytes of a slot: the bytes the length byte counts, never
// past the slot's width.
QByteArray Stored(const QByteArray& record, Field field);
// The same decoded, as stored (not trimmed).
QString Text(const QByteArray& record, Field field);
// Card n (1-based) of an archive file: its 3372 bytes, or fewer when the file
// ends inside it.
QByteArray CardAt(const QByteArray& file, int n);
// Whole cards in an archive file.
inline int Cards(const QByteArray& file) { return int(file.size() / Size); }

} // namespace Record

// One record built by hand: every slot empty (length 0, all zero), then the
// slots set one by one.
struct HandRecord {
    QByteArray bytes = QByteArray(Record::Size, '\0');

    // Stores `stored` as the slot's text bytes, its size as the length byte.
    // A text longer than the slot is a fault of the test.
    HandRecord& slot(Field field, const QByteArray& stored);
    // Stores a text in Windows-1252.
    HandRecord& text(Field field, const QString& text) {
        return slot(field, Record::ToWin1252(text));
    }
    // The re-contact flag as the program writes it: "Sì" or "No".
    HandRecord& flag(bool ricontatta) {
        return slot(Field::Ricontatta, ricontatta ? QByteArray("S\xEC") : QByteArray("No"));
    }

    // For damaged records: the length byte set to any value, and bytes
    // written into the slot's text area (from its first text byte, at most
    // its width) without touching the length byte.
    HandRecord& length(Field field, int value);
    HandRecord& content(Field field, const QByteArray& bytes);

    operator QByteArray() const { return bytes; }
};

// An archive file of the given records, back to back.
QByteArray HandArchive(const QList<QByteArray>& records);

// The program's own record type (any type with a `bytes` array of 3372)
// from hand-built bytes, and back.
template <typename Card> Card AsCard(const QByteArray& bytes) {
    Card card{};
    static_assert(sizeof(card.bytes) == Record::Size);
    std::memcpy(card.bytes.data(), bytes.constData(), std::min<qsizetype>(bytes.size(), Record::Size));
    return card;
}
template <typename Card> QByteArray BytesOf(const Card& card) {
    static_assert(sizeof(card.bytes) == Record::Size);
    return QByteArray(reinterpret_cast<const char*>(card.bytes.data()), Record::Size);
}

// ---- Tagged cards ----------------------------------------------------------
// Every field of a tagged card is derived from its tag, so that a card made
// of two writers' halves, or shifted off its record boundary, is seen at once.
namespace Tagged {

// The text of `field` on the card tagged `tag`: "tag/n" (cut to the width)
// in wide slots; letters (or digits for the postal code) drawn from the tag in
// slots narrower than 11, upper case so that the card window's own
// normalising leaves them as they are. The fields the program's checks judge
// (birth date, e-mail, tax code, card number, VAT number, IBAN) hold
// well-formed values drawn from the tag instead, so that saving a tagged card
// raises no question about data to check. The flag is "Sì" or "No" by the tag.
QString Value(const QString& tag, Field field);
bool Flag(const QString& tag);

// The record of a tagged card.
QByteArray Card(const QString& tag);
// An archive of tagged cards.
QByteArray Archive(const QStringList& tags);

// The tag of a record that is one whole tagged card, or an empty text when it
// is not one. Only the fields' values count: the bytes after each text are
// whatever the writer's record held before.
QString TagOf(const QByteArray& record);
// The first field where a record differs from the tagged card its name
// names, as "field: value of tag"; empty when none does.
QString Mismatch(const QByteArray& record);

// The tags of an archive's cards, one per whole record ("?" for a card that
// is not a whole tagged card, "+k" for k stray bytes at the end).
QStringList TagsOf(const QByteArray& file);

} // namespace Tagged
