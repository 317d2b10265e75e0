#pragma once
// The fixed-column line that stands for one card in the client lists, the
// order the lists keep, and the folded "contains" both lists search with.
//
// A line is built from the stored bytes: every character of Windows-1252 is
// one character of the line, so padding and cutting by bytes is padding and
// cutting by characters, and bytes of code 32 or less are exactly the blanks
// the text rules trim. Decoding is left for the lines that are shown.

#include "archive/Scheda.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace ListLine {

// The columns before the last one: 26 + 7 + 15 + 2 + 25 + 8 + 30 + 2.
inline constexpr int FixedWidth = 115;

// Bytes of code 32 or less removed at both ends.
QByteArrayView Trimmed(QByteArrayView bytes);

// The line of a card in Windows-1252, into `out` (reused between cards):
// Cliente (26), "  Tel. ", Recapito (15), two spaces, Occupazione (25),
// "  Prod. ", Prodotti (30), two spaces, then `last` trimmed and whole.
void Build(const TScheda& scheda, Campo last, QByteArray& out);

// The same line as text.
QString Text(const TScheda& scheda, Campo last);

// The lists' order: character codes compared after a-z became A-Z (nothing
// else changes); a line that begins another comes first.
bool Less(QStringView a, QStringView b);

// True when `needle` (already lowered A-Z to a-z) occurs in `text` lowered
// the same way. An empty needle is found nowhere.
bool ContainsLowered(QStringView text, QStringView needle);

} // namespace ListLine
