/*
 * Builds and reads the archive's fixed-size records byte by byte, so that tests have their own
 * view of the format to compare with the program's. A record is a row of slots, each a length byte
 * followed by a fixed width of Windows-1252 text. HandRecord writes slots, Record reads them back,
 * and Tagged derives a whole card from a short tag. Since the same tag gives the same card in
 * every process, TagOf and Mismatch can rebuild the expected card from the tag in Cliente and
 * compare it field by field.
 */
#include "support/Record.h"

#include <QTest>

#include <algorithm>

namespace Record {
namespace {

// The record's slots as the file format lists them: name, offset, width.
constexpr Slot Slots[FieldCount] = {
    {"Cliente", 0, 50},         {"DataNasc", 51, 30},       {"ComuneNasc", 82, 50},
    {"ProvNasc", 133, 2},       {"Sesso", 136, 1},          {"Recapito", 138, 50},
    {"IndirizzoRes", 189, 50},  {"ProvRes", 240, 2},        {"ComuneRes", 243, 50},
    {"CapRes", 294, 5},         {"Estremi", 300, 250},      {"TelCasa", 551, 30},
    {"TelUff", 582, 30},        {"TelCel", 613, 30},        {"Fax", 644, 30},
    {"Email", 675, 50},         {"CodFisc", 726, 16},       {"Carta", 743, 30},
    {"ScadeCarta", 774, 30},    {"PartitaIva", 805, 11},    {"Iban", 817, 27},
    {"Documento", 845, 120},    {"Occupazione", 966, 50},   {"Civile", 1017, 50},
    {"Titoli", 1068, 120},      {"Prodotti", 1189, 120},    {"Zona", 1310, 50},
    {"Questioni", 1361, 250},   {"Note", 1612, 250},        {"Ricontatta", 1863, 2},
    {"File01", 1866, 250},      {"File02", 2117, 250},      {"File03", 2368, 250},
    {"Desc01", 2619, 250},      {"Desc02", 2870, 250},      {"Desc03", 3121, 250},
};

// A slip in the table above would make every suite build wrong records.
constexpr bool slotsFillTheRecord() {
    // Each slot takes its width plus the length byte: Cliente at 0 with width 50 puts DataNasc at
    // 51, and Desc03 at 3121 with width 250 ends the record at 3372, which has to equal Size.
    int next = 0;
    for (const Slot& s : Slots) {
        if (s.offset != next)
            return false;
        next += s.width + 1;
    }
    return next == Size;
}
static_assert(slotsFillTheRecord());

// Bytes 0x80 to 0x9F of Windows-1252; the five it leaves undefined stand for
// the control characters of the same code. Every other byte is the Latin-1
// character of its code.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// The field's number is the index into Slots, so the order of the Field enumerators and of the
// table must stay the same.
const Slot& Of(Field field) { return Slots[int(field)]; }

QList<Field> AllFields() {
    QList<Field> out;
    for (int i = 0; i < FieldCount; ++i)
        out << Field(i);
    return out;
}

// The cast to unsigned comes first because char may be signed, and 0x80 would then be negative.
// Byte 0x80 becomes High[0], the euro sign; 0xE0 is its own code.
QString FromWin1252(const QByteArray& bytes) {
    QString out;
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out += QChar(u >= 0x80 && u < 0xA0 ? High[u - 0x80] : char16_t(u));
    }
    return out;
}

// High is searched first, so the five undefined codes return to their own bytes and whatever
// FromWin1252 gives converts back unchanged. The other codes from 0x80 to 0x9F have no byte and
// become a question mark, as does a whole surrogate pair.
QByteArray ToWin1252(const QString& text) {
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character beyond the first plane
        const char16_t* found = std::find(std::begin(High), std::end(High), c);
        if (found != std::end(High))
            out += char(0x80 + (found - std::begin(High)));
        else if (c < 0x100 && !(c >= 0x80 && c < 0xA0))
            out += char(c);
        else
            out += '?';
    }
    return out;
}

// The length byte is capped at the slot's width: a length of 200 in a slot of 50 gives 50 bytes
// and never runs into the next slot. The record must reach at least to the slot's length byte.
QByteArray Stored(const QByteArray& record, Field field) {
    const Slot& s = Of(field);
    const int length = std::min<int>(static_cast<unsigned char>(record.at(s.offset)), s.width);
    return record.mid(s.offset + 1, length);
}

QString Text(const QByteArray& record, Field field) { return FromWin1252(Stored(record, field)); }

QByteArray CardAt(const QByteArray& file, int n) { return file.mid(CardOffset(n), Size); }

} // namespace Record

// Sets length and text together; bytes of the slot beyond the new text keep what they held. Text
// too long ends the test run instead of being cut, so a mistake in a test cannot pass unnoticed.
HandRecord& HandRecord::slot(Field field, const QByteArray& stored) {
    const Record::Slot& s = Record::Of(field);
    if (stored.size() > s.width)
        qFatal("HandRecord: %d bytes do not fit the %s slot", int(stored.size()), s.name);
    bytes[s.offset] = char(stored.size());
    bytes.replace(s.offset + 1, stored.size(), stored);
    return *this;
}

// Changes the length byte alone, so a test can make it disagree with the text or exceed the width.
// Only the low eight bits are kept: 256 stores 0.
HandRecord& HandRecord::length(Field field, int value) {
    bytes[Record::Of(field).offset] = char(value);
    return *this;
}

// Changes the text alone and leaves the length byte as it was. The cut at the width keeps the next
// slot's length byte intact.
HandRecord& HandRecord::content(Field field, const QByteArray& text) {
    const Record::Slot& s = Record::Of(field);
    const QByteArray cut = text.left(s.width);
    bytes.replace(s.offset + 1, cut.size(), cut);
    return *this;
}

QByteArray HandArchive(const QList<QByteArray>& records) {
    QByteArray file;
    for (const QByteArray& r : records)
        file += r;
    return file;
}

namespace Tagged {
namespace {
// FNV-1a: the same in every process (qHash is seeded per process).
quint32 stableHash(const QString& text, quint32 salt) {
    // The salt changes the starting state, so one tag gives unrelated values for different fields.
    quint32 h = 2166136261u ^ salt;
    for (QChar c : text)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

// Digits of a number drawn from the tag, `count` of them.
QString digits(const QString& tag, Field field, int count) {
    QString out;
    quint32 h = stableHash(tag, quint32(field) + 1000u);
    for (int i = 0; i < count; ++i) {
        // Each digit reads the hash five bits further on, starting over after six. The remix comes
        // before the sixth digit is drawn, so digits 0 to 4 use the first hash and 5 to 10 the
        // next.
        if (i % 6 == 5)
            h = h * 16777619u + 2166136261u;
        out += QChar(u'0' + int((h >> (5 * (i % 6))) % 10));
    }
    return out;
}

// The Luhn check digit of `number`, as card numbers and VAT numbers end.
QChar luhn(const QString& number) {
    // The check digit will follow, so the doubling starts at the last digit given. For "18": 8
    // doubles to 16 and counts 7, plus 1 is 8, so the check digit is 2. The outer remainder turns
    // 10 into 0.
    int sum = 0;
    for (int i = 0; i < number.size(); ++i) {
        int d = number[number.size() - 1 - i].unicode() - u'0';
        if (i % 2 == 0 && (d *= 2) > 9)
            d -= 9;
        sum += d;
    }
    return QChar(u'0' + (10 - sum % 10) % 10);
}

// The values the program's checks judge: well-formed ones, still drawn
// from the tag, so that a tagged card is saved without a question about
// data to check.
QString wellFormed(const QString& tag, Field field) {
    const quint32 h = stableHash(tag, quint32(field));
    switch (field) {
    case Field::DataNasc:
        // Days stop at 28 so that the date exists in every month; years run from 1930 to 1999. A
        // hash of 100 gives 17/04/1930.
        return QStringLiteral("%1/%2/%3")
            .arg(1 + h % 28, 2, 10, QLatin1Char('0'))
            .arg(1 + (h >> 5) % 12, 2, 10, QLatin1Char('0'))
            .arg(1930 + (h >> 9) % 70);
    case Field::Email: {
        QString name;
        for (int i = 0; i < 8; ++i)
            name += QChar(u'a' + int((h >> (3 * i)) % 26));
        return name + QStringLiteral("@esempio.it");
    }
    case Field::CodFisc: // a firm's code, which names no birth data
    case Field::PartitaIva: {
        // One digit from 1 to 9, six drawn, three fixed and the check digit make eleven, exactly
        // the width of PartitaIva.
        const QString base = QChar(u'1' + int(h % 9)) + digits(tag, field, 6) +
                             QStringLiteral("001");
        return base + luhn(base);
    }
    case Field::Carta: {
        const QString base = QStringLiteral("4") + digits(tag, field, 14);
        return base + luhn(base);
    }
    case Field::Iban: {
        // A letter and 22 digits, with the country and two check digits, fill the 27 bytes of the
        // slot.
        const QString bban = QChar(u'A' + int(h % 26)) + digits(tag, field, 22);
        // ISO 7064 mod 97-10 over the BBAN, the country and "00".
        int rest = 0;
        for (QChar c : bban + QStringLiteral("IT00")) {
            const int v = c.isDigit() ? c.unicode() - u'0' : c.unicode() - u'A' + 10;
            // A letter counts as two digits (A is 10), hence the factor 100. If the remainder
            // before "IT00" is 5, it goes on to 33, 31, 19 and 93, and the check digits are 98 -
            // 93, written "05".
            rest = (rest * (v > 9 ? 100 : 10) + v) % 97;
        }
        return QStringLiteral("IT%1").arg(98 - rest, 2, 10, QLatin1Char('0')) + bban;
    }
    default:
        return QString();
    }
}
} // namespace

// Fields with no checked form get the tag, a slash and the field's number, so "rossi" gives
// "rossi/0" in Cliente. TagOf cuts at the first slash, so a tag must hold none and must fit
// Cliente along with "/0".
QString Value(const QString& tag, Field field) {
    if (const QString value = wellFormed(tag, field); !value.isEmpty())
        return value;
    const int width = Record::Of(field).width;
    if (width >= 11)
        return (tag + QLatin1Char('/') + QString::number(int(field))).left(width);
    const quint32 h = stableHash(tag, quint32(field));
    QString out;
    for (int i = 0; i < width; ++i) {
        // Slots too narrow for the tag get characters from the hash, five bits apart: 27 in a slot
        // of two gives "BA".
        const quint32 part = h >> (5 * i);
        out += field == Field::CapRes ? QChar(u'0' + int(part % 10)) : QChar(u'A' + int(part % 26));
    }
    return out;
}

bool Flag(const QString& tag) { return stableHash(tag, 99u) % 2 == 0; }

QByteArray Card(const QString& tag) {
    HandRecord r;
    for (Field f : Record::AllFields())
        if (f != Field::Ricontatta)
            r.text(f, Value(tag, f));
    return r.flag(Flag(tag)).bytes;
}

QByteArray Archive(const QStringList& tags) {
    QByteArray file;
    for (const QString& tag : tags)
        file += Card(tag);
    return file;
}

// Gives an empty string unless the size is right and every field, Ricontatta included, matches the
// card rebuilt from the tag. Only stored text is compared, so leftover bytes beyond a slot's
// length do not matter.
QString TagOf(const QByteArray& record) {
    if (record.size() != Record::Size)
        return QString();
    const QString tag = Record::Text(record, Field::Cliente).section(u'/', 0, 0);
    const QByteArray expected = Card(tag);
    for (Field f : Record::AllFields())
        if (Record::Stored(record, f) != Record::Stored(expected, f))
            return QString();
    return tag;
}

// The same comparison as TagOf, but it names the first field that differs, for a failure message;
// empty means that all agree. It needs a record of full size.
QString Mismatch(const QByteArray& record) {
    const QString tag = Record::Text(record, Field::Cliente).section(u'/', 0, 0);
    const QByteArray expected = Card(tag);
    for (Field f : Record::AllFields())
        if (Record::Stored(record, f) != Record::Stored(expected, f))
            return QStringLiteral("%1: %2 of %3")
                .arg(QLatin1String(Record::Of(f).name), Record::Text(record, f), tag);
    return QString();
}

QStringList TagsOf(const QByteArray& file) {
    QStringList out;
    for (int n = 1; n <= Record::Cards(file); ++n) {
        const QString tag = TagOf(Record::CardAt(file, n));
        out << (tag.isEmpty() ? QStringLiteral("?") : tag);
    }
    // Bytes beyond whole records show as a last entry: a file of 6754 bytes leaves 10 over 3372,
    // so the list ends in "+10".
    if (file.size() % Record::Size)
        out << QStringLiteral("+%1").arg(file.size() % Record::Size);
    return out;
}

} // namespace Tagged
