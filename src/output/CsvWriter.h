#pragma once
// The cards as a CSV file for spreadsheet programs set up for Italy: UTF-8
// with a byte-order mark (so that accented letters read right), ";" between
// cells, every cell in double quotes (a quote inside doubled) so that it is
// read as text, and one that begins as a formula does (= + - @) after an
// apostrophe so that it is never run, each row ended by CR LF. One column per card field, each
// field on its own (the birth place apart from its province, the postal code,
// the sex and the re-contact flag included), the attachments left out: the
// file holds all a card says about its customer, and imports back into the
// same cards.

#include "archive/Scheda.h"

#include <QByteArray>

#include <array>

namespace CsvWriter {

struct Colonna {
    const char* header; // UTF-8
    Campo campo;
};
inline constexpr int ColonneCount = 30;
// The columns in their order.
extern const std::array<Colonna, ColonneCount> Colonne;
// A numbered file starts with the card number's column, headed NumeroHeading
// (archive/FieldTable.h).

// Whether a value goes out after an apostrophe: it begins as a formula does
// (= + - @), after any apostrophes of its own. The import takes one
// apostrophe off a cell whose rest is such a value, so that every value,
// one that begins with apostrophes included, comes back as it was.
template <typename Text>
bool TakesTextMark(const Text& value) {
    qsizetype at = 0;
    while (at < value.size() && value[at] == u'\'')
        ++at;
    return at < value.size() && (value[at] == u'=' || value[at] == u'+' || value[at] == u'-' ||
                                 value[at] == u'@');
}

// Appends the byte-order mark and the header row; `numbered` puts the card
// number's column first.
void AppendHeader(QByteArray& out, bool numbered);

// Appends a card's row, each field trimmed; with a `number` above 0, that
// number first.
void AppendRow(QByteArray& out, const TScheda& scheda, int number = 0);

} // namespace CsvWriter
