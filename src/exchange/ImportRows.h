#pragma once
// The rows of an import before it is made: one per row of the file (or of an
// address book's changes), a tick for the rows to import, what is wrong with
// each, and the fields some row fills. A value can be put right; the rows are
// checked again, and so are the doubles of every row. The preview window shows
// these rows in a table (exchange/ImportModel.h); the command line's import
// ticks them the same way.

#include "archive/Doubles.h"
#include "exchange/Import.h"

#include <QStringList>

#include <vector>

class ImportRows {
public:
    ImportRows(Import::Source source, Doubles::Index archive);

    int Count() const { return int(source_.rows.size()); }
    // The name, then every field some row fills, in the card's order.
    const std::vector<int>& Fields() const { return fields_; }
    const Import::Source& Source() const { return source_; }
    // The rows as they are now (values put right included).
    const QList<Import::Row>& Rows() const { return source_.rows; }
    const Import::Verdict& VerdictOf(int row) const { return verdicts_[std::size_t(row)]; }
    bool Ticked(int row) const { return ticked_[std::size_t(row)]; }
    // Whether a value was put right or a tick changed since the file was read.
    bool Changed() const { return changed_; }

    // Whether a row can be ticked at all.
    bool Importable(int row) const;
    // Whether a row's values can be put right (not the archive's card shown
    // beside a change, nor a card deleted in the address book).
    bool Editable(int row) const;
    // What the preview says of a row, one text a point.
    QStringList TextsOf(int row) const;

    // False for a row that cannot be ticked.
    bool SetTicked(int row, bool tick);
    // Puts a value right; the rows are checked again, and a row whose double
    // or name changed gets its default tick back (the user's ticks stay on
    // every other row). False when the value was already that.
    bool SetValue(int row, int field, const QString& value);

    // Rows received from an address book count their changes and deletions
    // too; the archive's card shown beside a change is no row of its own.
    struct Counts {
        int rows = 0, ticked = 0, doubles = 0, marked = 0, noName = 0, changed = 0, deleted = 0;
    };
    Counts Tally() const;

    // The cards of the ticked new rows, in the file's order.
    std::vector<TScheda> TickedCards() const;
    // The same cards made a piece at a time as the import writes them; the
    // rows must stay as they are while it runs.
    Import::Cards TickedPieces() const;

private:
    void checkAll();
    bool defaultTick(int row) const;
    bool taken(int row) const; // a ticked new row with a name: a card to append

    Import::Source source_;
    Doubles::Index archive_;
    std::vector<int> fields_;
    QList<Import::Verdict> verdicts_;
    std::vector<bool> ticked_;
    bool changed_ = false;
};
