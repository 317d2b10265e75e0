#pragma once
// The rows of the export window's grid: every card of the archive, one row
// each, held as the archive's own Windows-1252 bytes so that a large archive
// costs little more memory than its texts. Cells the user edits are kept
// apart, as typed; the archive never sees them.

#include "archive/Scheda.h"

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

// Column 0 is the card's position; columns 1 to 25 are also the columns of
// the spreadsheet, whose headers and widths are not the grid's.
extern const std::array<Column, ColumnCount> Columns;

} // namespace ExpClienti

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
    // in order with each card and its number in the archive, EndLoad tells
    // the views. Rows not reached stay empty; EndLoad(filled) drops them
    // (erased cards take no row), keeping the designed empty rows when no
    // row was filled.
    void BeginLoad(int count);
    void SetRow(int row, const TScheda& scheda, int number);
    void EndLoad(int filled = -1);
    // The whole load from an open archive: one row per card counted at the
    // start that is not erased, in archive order, each with its number; an
    // archive without such cards keeps the designed empty rows. A card added
    // meanwhile waits for the next load, and one gone since fails the read.
    // False when the archive failed: the rows filled so far stay.
    bool Load(TArchivio& archivio);

    // One cell as the export writes it: either the card's bytes in
    // Windows-1252, or, for a cell the user edited, the text as typed.
    struct Cell {
        QByteArrayView win1252;
        const QString* edited = nullptr;
    };
    Cell CellAt(int row, int column) const;
    // The cells of columns 1 to 25 of a row, in one pass.
    void RowCells(int row, std::array<Cell, ExpClienti::ColumnCount - 1>& cells) const;
    QString Text(int row, int column) const;

    // The bytes the rows take (texts, row table, edits), for the benchmark.
    std::size_t MemoryUsed() const;

private:
    static constexpr int TextColumns = ExpClienti::ColumnCount - 1;

    struct Row {
        const char* text = nullptr; // the 25 cells back to back
        int number = 0;             // the card's number in the archive; 0 for an empty row
        std::array<std::uint8_t, TextColumns> length{};
    };

    char* reserveText(std::size_t bytes);
    const QString* editedAt(int row, int column) const;
    static qint64 key(int row, int column) {
        return qint64(row) * ExpClienti::ColumnCount + column;
    }

    std::vector<Row> rows_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    QHash<qint64, QString> edits_;
};
