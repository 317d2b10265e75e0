#pragma once
// The rows of the import preview: one per row of the file, a tick for the
// rows to import, where each comes from, what is wrong with it, and its
// fields as the archive will hold them. A value can be put right in the
// preview; the row is checked again, and so are the doubles of every row.

#include "archive/Doubles.h"
#include "exchange/Import.h"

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
    const Import::Source& Source() const { return source_; }
    const Import::Verdict& VerdictOf(int row) const { return verdicts_[std::size_t(row)]; }
    bool Ticked(int row) const { return ticked_[std::size_t(row)]; }
    // Whether the user has put a value right or changed a tick since the
    // file was read: what closing the preview would throw away.
    bool Changed() const { return changed_; }

    // Rows received from an address book count their changes and deletions
    // too; the archive's card shown beside a change is no row of its own.
    struct Counts {
        int rows = 0, ticked = 0, doubles = 0, marked = 0, noName = 0, changed = 0, deleted = 0;
    };
    Counts Count() const;

    // Whether a row can be ticked at all.
    bool Importable(int row) const;
    // What the preview says of a row, one text a point.
    QStringList TextsOf(int row) const;
    // The rows as the preview holds them (values put right included).
    const QList<Import::Row>& Rows() const { return source_.rows; }

    // The cards of the ticked new rows, in the file's order.
    std::vector<TScheda> TickedCards() const;

signals:
    void countsChanged();

private:
    void checkAll();
    bool defaultTick(int row) const;

    Import::Source source_;
    Doubles::Index archive_;
    std::vector<int> fields_; // the field of each column from FirstField on
    QList<Import::Verdict> verdicts_;
    std::vector<bool> ticked_;
    bool changed_ = false;
};
