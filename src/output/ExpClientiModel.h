#pragma once
// The rows of the export window's grid: every card of the archive, one row
// each, held as the archive's own Windows-1252 bytes, compressed in blocks of
// rows (GridRows) so that a large archive costs a fraction of its texts.
// Cells the user edits are kept apart, as typed; the archive never sees them.

#include "archive/Scheda.h"
#include "output/GridRows.h"

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ExpClienti {

inline constexpr int NoCampo = -1;

struct Column {
    const char* name;   // the grid column
    const char* header; // its header in the grid
    int width;          // its width in the grid
    bool editable;
    int campo;               // the card field shown, or NoCampo for the position
    int campoAfter;          // a second field after one blank, or NoCampo
    const char* sheetHeader; // the header cell in the spreadsheet
    int sheetWidth;          // and its width there
};

inline constexpr int ColumnCount = 26;
inline constexpr int DesignedRows = 10;
// The most cards the grid holds. An archive claiming more (a damaged or
// sparse file of terabytes) cannot be held whole, and its loading fails as
// any other would.
inline constexpr int MaxRows = 4'000'000;

// Column 0 is the card's position; columns 1 to 25 are also the columns of
// the spreadsheet, whose headers and widths are not the grid's.
extern const std::array<Column, ColumnCount> Columns;

} // namespace ExpClienti

class Progress;
class TArchivio;

class ExpClientiModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ExpClientiModel(QObject* parent = nullptr);
    ~ExpClientiModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Loading: BeginLoad(count) makes `count` empty rows, SetRow fills them
    // with the archive's cards in order from the first, EndLoad tells the
    // views. Rows not reached stay empty. An erased card takes no row: the
    // rows after it move up, each showing its own card's number, and when
    // every card is erased the designed empty rows stay.
    void BeginLoad(int count);
    void SetRow(int row, const TScheda& scheda);
    void EndLoad();
    // The whole load from an open archive: one row per card counted at the
    // start that is not erased, in archive order; an empty archive keeps the
    // designed empty rows.
    // A card added meanwhile waits for the next load, and one gone since fails
    // the read. False when the archive failed: the rows before the first card
    // that could not be read stay. The cards are read under one shared lock
    // for the whole load, in runs on several threads at once; `progress`, if
    // any, is told of the cards read (the load cannot stop).
    bool Load(TArchivio& archivio, Progress* progress = nullptr);
    // The system's error number of the last load that failed in the archive
    // (0 when it gave none).
    int LoadError() const { return loadError_; }

    // One cell as the export writes it: either the card's bytes in
    // Windows-1252, or, for a cell the user edited, the text as typed. The
    // bytes stay valid until the next call for a row of another block.
    struct Cell {
        QByteArrayView win1252;
        const QString* edited = nullptr;
    };
    Cell CellAt(int row, int column) const;
    // The cells of columns 1 to 25 of a row, in one pass.
    void RowCells(int row, std::array<Cell, ExpClienti::ColumnCount - 1>& cells) const;
    // The same through `reader` (one of this grid's rows' readers), so that
    // several threads may read the grid at once, each with its own reader.
    void RowCells(int row, std::array<Cell, ExpClienti::ColumnCount - 1>& cells,
                  GridRows::Reader& reader) const;
    GridRows::Reader RowReader() const { return GridRows::Reader(rows_); }
    QString Text(int row, int column) const;

    // The bytes the rows take (texts, block table, edits), for the benchmark.
    std::size_t MemoryUsed() const;

private:
    static constexpr int TextColumns = ExpClienti::ColumnCount - 1;
    static_assert(TextColumns == GridRows::Cells);

    const QString* editedAt(int row, int column) const;
    // The cells of grid row `row` from its stored bytes `r` (null: none).
    void putCells(int row, const unsigned char* r, std::array<Cell, TextColumns>& cells) const;
    static qint64 key(int row, int column) {
        return qint64(row) * ExpClienti::ColumnCount + column;
    }

    // The stored row (the card's index in the archive) of a grid row below
    // filledRows().
    int stored(int row) const;
    int filledRows() const { return rows_.Rows() - int(erased_.size()); }

    int rowCount_ = ExpClienti::DesignedRows;
    int loadCount_ = 0;         // the cards counted when the load began
    int loadError_ = 0;
    GridRows rows_;             // a row for every card read, erased ones included
    GridRows::Builder filling_; // rows given by SetRow, until EndLoad
    std::vector<int> erased_;   // the stored rows of the erased cards, in order
    QHash<qint64, QString> edits_;
};
