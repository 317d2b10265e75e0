#pragma once
// The fixed-column line that stands for one card in the client lists, the
// order the lists keep, and the folded "contains" both lists search with.
//
// Lines are built, kept, sorted and searched as the archive's bytes: every
// character of Windows-1252 is one byte and one character of the line, so
// padding and cutting by bytes is padding and cutting by characters, and the
// bytes of code 32 or less are exactly the blanks the text rules trim. Only
// the lines on screen (and a printed list) are turned into text.

#include "archive/Scheda.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace ListLine {

// The columns before the last one: 26 + 7 + 15 + 2 + 25 + 8 + 30 + 2.
inline constexpr int FixedWidth = 115;
// The longest line: the fixed columns and the widest last field whole.
inline constexpr int MaxSize = FixedWidth + 250;

// Bytes of code 32 or less removed at both ends.
inline QByteArrayView Trimmed(QByteArrayView bytes) {
    return TrimmedBytes(bytes);
}

// The line of a card, into `out` (reused from card to card): Cliente (26),
// "  Tel. ", Recapito (15), two spaces, Occupazione (25), "  Prod. ",
// Prodotti (30), two spaces, then `last` trimmed and whole.
void Build(const TScheda& scheda, Campo last, QByteArray& out);
// The same into `out`, which has room for MaxSize bytes; returns the length.
int BuildInto(const TScheda& scheda, Campo last, char* out);

// A line as text.
QString Decode(QByteArrayView line);

// A line as a screen reader says it: what each column holds, after its
// caption only where a value stands ("Rossi Mario, telefono 06 1234567"),
// without the padding; the last column after `lastCaption`. A line that is
// not a card's (shorter than the fixed columns) is said as it stands.
QString Spoken(QStringView line, const QString& lastCaption);
QString Text(const TScheda& scheda, Campo last);

// The lists' order: the characters' codes compared after a-z became A-Z
// (nothing else changes); a line that begins another comes first.
bool Less(QByteArrayView a, QByteArrayView b);

// A line kept in a list's own buffer, and the number of its card.
struct Ref {
    const char* data;
    std::uint32_t size;
    int position;
    QByteArrayView view() const { return QByteArrayView(data, size); }
};

// Puts the lines in the lists' order, as Less compares them; lines that are
// equal in it (equal but for the case of their letters) keep the order they
// had.
void Sort(std::vector<Ref>& lines);

// A typed text with A-Z lowered to a-z, in the archive's code page, to look
// for with ContainsLowered. False when the text holds a character the code
// page lacks: no card or line can contain it.
bool Needle(QStringView typed, QByteArray& out);

// True when `needle` occurs as one piece in `text` with A-Z lowered to a-z.
// An empty needle is found nowhere.
bool ContainsLowered(QByteArrayView text, QByteArrayView needle);

} // namespace ListLine
