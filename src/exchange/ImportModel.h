#pragma once
// The import preview's table: the rows of the import (exchange/ImportRows.h)
// with a tick for the rows to import, where each comes from, what is wrong
// with it (coloured), and its fields as the archive will hold them. A value
// can be put right in the preview; the rows are checked again.

#include "archive/Doubles.h"
#include "exchange/Import.h"
#include "exchange/ImportRows.h"

#include <QAbstractTableModel>

#include <vector>

class ImportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Column 0 the tick, 1 the row's place in the file, 2 what is wrong; then
    // the name and every field some row fills.
    static constexpr int TickColumn = 0, SourceColumn = 1, TextsColumn = 2, FirstField = 3;

    ImportModel(Import::Source source, Doubles::Index archive, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The card field of a column, or -1.
    int FieldOf(int column) const;
    const Import::Source& Source() const { return rows_.Source(); }
    const Import::Verdict& VerdictOf(int row) const { return rows_.VerdictOf(row); }
    bool Ticked(int row) const { return rows_.Ticked(row); }
    // Whether the user has put a value right or changed a tick since the
    // file was read: what closing the preview would throw away.
    bool Changed() const { return rows_.Changed(); }

    using Counts = ImportRows::Counts;
    Counts Count() const { return rows_.Tally(); }

    // Whether a row can be ticked at all.
    bool Importable(int row) const { return rows_.Importable(row); }
    // What the preview says of a row, one text a point.
    QStringList TextsOf(int row) const { return rows_.TextsOf(row); }
    // The rows as the preview holds them (values put right included).
    const QList<Import::Row>& Rows() const { return rows_.Rows(); }

    // The cards of the ticked new rows, in the file's order.
    std::vector<TScheda> TickedCards() const { return rows_.TickedCards(); }
    Import::Cards TickedPieces() const { return rows_.TickedPieces(); }

signals:
    void countsChanged();

private:
    ImportRows rows_; // the field of each column from FirstField on: rows_.Fields()
};
