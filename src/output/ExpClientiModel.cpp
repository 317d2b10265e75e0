#include "output/ExpClientiModel.h"

#include "core/Progress.h"

#include "archive/Archivio.h"
#include "archive/FieldTable.h"
#include "core/CodePage.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace ExpClienti {
namespace {
constexpr int F(Campo c) {
    return static_cast<int>(c);
}
} // namespace

const std::array<Column, ColumnCount> Columns = {{
    {"colNum", NumeroHeading, 60, false, NoCampo, NoCampo, "", 0},
    {"colCliente", Nomi(Campo::Cliente).grid, 250, false, F(Campo::Cliente), NoCampo,
     Nomi(Campo::Cliente).sheet, 250},
    {"colDataNasc", Nomi(Campo::DataNasc).grid, 120, false, F(Campo::DataNasc), NoCampo,
     Nomi(Campo::DataNasc).sheet, 200},
    {"colComuneNasc", Nomi(Campo::ComuneNasc).grid, 250, false, F(Campo::ComuneNasc),
     F(Campo::ProvNasc), Nomi(Campo::ComuneNasc).sheet, 250},
    {"colRecapito", Nomi(Campo::Recapito).grid, 200, false, F(Campo::Recapito), NoCampo,
     Nomi(Campo::Recapito).sheet, 250},
    {"colIndirizzoRes", Nomi(Campo::IndirizzoRes).grid, 250, false, F(Campo::IndirizzoRes), NoCampo,
     Nomi(Campo::IndirizzoRes).sheet, 300},
    {"colComuneRes", Nomi(Campo::ComuneRes).grid, 250, true, F(Campo::ComuneRes), F(Campo::ProvRes),
     Nomi(Campo::ComuneRes).sheet, 250},
    {"colEstremi", Nomi(Campo::Estremi).grid, 250, false, F(Campo::Estremi), NoCampo,
     Nomi(Campo::Estremi).sheet, 250},
    {"colTelCasa", Nomi(Campo::TelCasa).grid, 200, false, F(Campo::TelCasa), NoCampo,
     Nomi(Campo::TelCasa).sheet, 250},
    {"colTelUff", Nomi(Campo::TelUff).grid, 200, false, F(Campo::TelUff), NoCampo,
     Nomi(Campo::TelUff).sheet, 250},
    {"colTelCel", Nomi(Campo::TelCel).grid, 200, false, F(Campo::TelCel), NoCampo,
     Nomi(Campo::TelCel).sheet, 250},
    {"colFax", Nomi(Campo::Fax).grid, 200, false, F(Campo::Fax), NoCampo, Nomi(Campo::Fax).sheet,
     250},
    {"colEmail", Nomi(Campo::Email).grid, 250, false, F(Campo::Email), NoCampo,
     Nomi(Campo::Email).sheet, 250},
    {"colCodFisc", Nomi(Campo::CodFisc).grid, 150, false, F(Campo::CodFisc), NoCampo,
     Nomi(Campo::CodFisc).sheet, 250},
    {"colPartitaIva", Nomi(Campo::PartitaIva).grid, 150, true, F(Campo::PartitaIva), NoCampo,
     Nomi(Campo::PartitaIva).sheet, 250},
    {"colCarta", Nomi(Campo::Carta).grid, 250, false, F(Campo::Carta), NoCampo,
     Nomi(Campo::Carta).sheet, 300},
    {"colScadeCarta", Nomi(Campo::ScadeCarta).grid, 160, true, F(Campo::ScadeCarta), NoCampo,
     Nomi(Campo::ScadeCarta).sheet, 150},
    {"colIban", Nomi(Campo::Iban).grid, 250, true, F(Campo::Iban), NoCampo, Nomi(Campo::Iban).sheet,
     300},
    {"colDocumento", Nomi(Campo::Documento).grid, 280, true, F(Campo::Documento), NoCampo,
     Nomi(Campo::Documento).sheet, 280},
    {"colOccupazione", Nomi(Campo::Occupazione).grid, 250, true, F(Campo::Occupazione), NoCampo,
     Nomi(Campo::Occupazione).sheet, 250},
    {"colCivile", Nomi(Campo::Civile).grid, 250, false, F(Campo::Civile), NoCampo,
     Nomi(Campo::Civile).sheet, 250},
    {"colTitoli", Nomi(Campo::Titoli).grid, 280, true, F(Campo::Titoli), NoCampo,
     Nomi(Campo::Titoli).sheet, 280},
    {"colProdotti", Nomi(Campo::Prodotti).grid, 300, false, F(Campo::Prodotti), NoCampo,
     Nomi(Campo::Prodotti).sheet, 300},
    {"colZona", Nomi(Campo::Zona).grid, 250, false, F(Campo::Zona), NoCampo,
     Nomi(Campo::Zona).sheet, 250},
    {"colQuestioni", Nomi(Campo::Questioni).grid, 300, true, F(Campo::Questioni), NoCampo,
     Nomi(Campo::Questioni).sheet, 300},
    {"colNote", Nomi(Campo::Note).grid, 350, true, F(Campo::Note), NoCampo, Nomi(Campo::Note).sheet,
     300},
}};

} // namespace ExpClienti

using ExpClienti::Columns;

namespace {

// The most a row can take: its lengths, every field at its full width, and
// the blank between the joined ones.
constexpr std::size_t MaxRowBytes = [] {
    std::size_t total = GridRows::Cells;
    for (const CampoDef& f : CampiScheda)
        total += std::size_t(f.width) + 1;
    return total;
}();

// A card's row into `out` (room for MaxRowBytes): the 25 cells' lengths, then
// each cell's bytes, the card fields trimmed, two joined by one blank.
std::size_t putRow(const TScheda& scheda, char* out) {
    auto* lengths = reinterpret_cast<unsigned char*>(out);
    char* at = out + GridRows::Cells;
    for (int c = 0; c < GridRows::Cells; ++c) {
        const ExpClienti::Column& col = Columns[c + 1];
        char* const cell = at;
        const QByteArrayView first = TrimmedField(scheda, static_cast<Campo>(col.campo));
        if (!first.isEmpty())
            std::memcpy(at, first.data(), std::size_t(first.size()));
        at += first.size();
        if (col.campoAfter != ExpClienti::NoCampo) {
            const QByteArrayView after = TrimmedField(scheda, static_cast<Campo>(col.campoAfter));
            *at++ = ' ';
            if (!after.isEmpty())
                std::memcpy(at, after.data(), std::size_t(after.size()));
            at += after.size();
        }
        lengths[c] = static_cast<unsigned char>(at - cell);
    }
    return std::size_t(at - out);
}

// One run of the load: the cards from `first` to `end`, read straight from
// the file a block at a time and made into rows. `failedAt` is the first card
// that could not be read, or -1.
struct Run {
    int first = 0;
    int end = 0;
    GridRows::Builder rows;
    std::vector<TScheda> cards; // the block of cards being read
    std::vector<int> erased;    // the cards of the run that are erased
    int failedAt = -1;
    std::atomic<long long>* read = nullptr; // the cards read by every run
    std::function<void()> tick;             // after each block (the first run only)
};

void loadRun(const TArchivio& archivio, Run& run) noexcept {
    int at = run.first;
    try {
        std::vector<TScheda>& cards = run.cards;
        cards.resize(GridRows::BlockRows);
        while (at < run.end) {
            const int wanted = std::min(run.end - at, GridRows::BlockRows);
            const long long got =
                archivio.ReadRecords(at, wanted, reinterpret_cast<unsigned char*>(cards.data()));
            // An erased card keeps its (empty) row in the blocks, which must
            // stay whole; the grid leaves it out.
            for (long long i = 0; i < got; ++i) {
                if (IsErased(cards[std::size_t(i)]))
                    run.erased.push_back(at + int(i));
                char* out = run.rows.Reserve(MaxRowBytes);
                run.rows.Commit(putRow(cards[std::size_t(i)], out));
            }
            at += int(std::max(got, 0LL));
            if (run.read)
                run.read->fetch_add(std::max(got, 0LL), std::memory_order_relaxed);
            if (run.tick)
                run.tick();
            if (got < wanted) {
                run.failedAt = at;
                return;
            }
        }
    } catch (...) {
        run.failedAt = at;
    }
}

// Runs of at least this many cards each; small archives load on one thread.
constexpr int RunCards = 8 * GridRows::BlockRows;
constexpr int MostRuns = 8;

} // namespace

ExpClientiModel::ExpClientiModel(QObject* parent) : QAbstractTableModel(parent) {}

ExpClientiModel::~ExpClientiModel() = default;

int ExpClientiModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowCount_;
}

int ExpClientiModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ExpClienti::ColumnCount;
}

int ExpClientiModel::stored(int row) const {
    // Before the i-th erased card (0-based) stand erased_[i] - i grid rows, so
    // grid row `row` comes after the erased cards with that many rows or
    // fewer before them, and its stored row is that many further on.
    int lo = 0, hi = int(erased_.size());
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (erased_[std::size_t(mid)] - mid <= row)
            lo = mid + 1;
        else
            hi = mid;
    }
    return row + lo;
}

QString ExpClientiModel::Text(int row, int column) const {
    if (column == 0)
        return row >= 0 && row < filledRows() ? QString::number(stored(row) + 1) : QString();
    const Cell cell = CellAt(row, column);
    return cell.edited ? *cell.edited : CodePage::FromWin1252(cell.win1252);
}
QVariant ExpClientiModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return Text(index.row(), index.column());
}

QVariant ExpClientiModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < ExpClienti::ColumnCount)
        return QString::fromUtf8(Columns[section].header);
    if (orientation == Qt::Vertical)
        return section + 1;
    return {};
}

Qt::ItemFlags ExpClientiModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Columns[index.column()].editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ExpClientiModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !Columns[index.column()].editable)
        return false;
    edits_.insert(key(index.row(), index.column()), value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void ExpClientiModel::BeginLoad(int count) {
    beginResetModel();
    edits_.clear();
    rows_.Clear();
    erased_.clear();
    filling_ = GridRows::Builder();
    rowCount_ = count;
    loadCount_ = count;
}

void ExpClientiModel::SetRow(int row, const TScheda& scheda) {
    if (row != rows_.Rows() + filling_.Rows() || row >= loadCount_)
        return; // rows come in order, one after the other
    if (IsErased(scheda))
        erased_.push_back(row);
    char* out = filling_.Reserve(MaxRowBytes);
    filling_.Commit(putRow(scheda, out));
}

void ExpClientiModel::EndLoad() {
    rows_.Append(std::move(filling_));
    rowCount_ = loadCount_ - int(erased_.size());
    if (rowCount_ <= 0)
        rowCount_ = ExpClienti::DesignedRows;
    endResetModel();
}

bool ExpClientiModel::Load(TArchivio& archivio, Progress* progress) {
    bool loading = false;
    bool ok = true;
    loadError_ = 0;
    try {
        const int count = archivio.Count();
        if (count > ExpClienti::MaxRows)
            return false;
        if (count > 0) {
            BeginLoad(count);
            loading = true;
            // One lock for the whole load: no card changes under it, and the
            // runs read the file side by side without locks of their own.
            TArchivio::ReadPass pass(archivio);
            const int threads =
                int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(MostRuns)));
            const int runs = std::clamp(count / RunCards, 1, threads);
            // Every run but the last covers whole blocks of rows.
            const long long perRun = (count / runs + GridRows::BlockRows - 1) /
                                     GridRows::BlockRows * GridRows::BlockRows;
            std::vector<Run> parts(static_cast<std::size_t>(runs));
            std::atomic<long long> read{0};
            for (int i = 0; i < runs; ++i) {
                parts[std::size_t(i)].first = int(std::min<long long>(count, i * perRun));
                parts[std::size_t(i)].end =
                    i + 1 == runs ? count : int(std::min<long long>(count, (i + 1) * perRun));
                if (progress)
                    parts[std::size_t(i)].read = &read;
                // A run's room is taken here, not on its thread: what a
                // thread's own heap is given back it keeps after the thread
                // ends, where the heap of this one gives it back to the
                // system once the window closes.
                parts[std::size_t(i)].cards.resize(GridRows::BlockRows);
                parts[std::size_t(i)].rows.Reserve(MaxRowBytes);
            }
            // The run done here tells the progress how far they all are.
            BeginStep(progress, QStringLiteral("Lettura delle schede dall'archivio..."), count,
                      false);
            if (progress)
                parts[0].tick = [&read, progress] {
                    progress->Advance(read.load(std::memory_order_relaxed));
                };
            // The first run here, each other one on a thread of its own; a
            // run that gets no thread is done here too.
            std::vector<std::thread> workers;
            std::vector<Run*> here{&parts[0]};
            for (std::size_t i = 1; i < parts.size(); ++i) {
                try {
                    workers.emplace_back(loadRun, std::cref(archivio), std::ref(parts[i]));
                } catch (const std::system_error&) {
                    here.push_back(&parts[i]);
                }
            }
            for (Run* run : here)
                loadRun(archivio, *run);
            for (std::thread& t : workers)
                t.join();
            // The rows up to the first card that could not be read, as a
            // load card by card would have left them.
            for (Run& run : parts) {
                rows_.Append(std::move(run.rows));
                erased_.insert(erased_.end(), run.erased.begin(), run.erased.end());
                if (run.failedAt >= 0) {
                    ok = false;
                    break;
                }
            }
        }
    } catch (const EArchivio& e) {
        ok = false;
        loadError_ = e.error();
    } catch (const std::bad_alloc&) {
        ok = false; // memory ran out part-way: as for any load that fails
    }
    if (loading)
        EndLoad();
    return ok;
}

const QString* ExpClientiModel::editedAt(int row, int column) const {
    if (edits_.isEmpty())
        return nullptr;
    auto it = edits_.constFind(key(row, column));
    return it == edits_.constEnd() ? nullptr : &it.value();
}

ExpClientiModel::Cell ExpClientiModel::CellAt(int row, int column) const {
    Cell cell;
    if (column <= 0 || column >= ExpClienti::ColumnCount || row < 0 || row >= rowCount())
        return cell;
    if ((cell.edited = editedAt(row, column)))
        return cell;
    if (row >= filledRows())
        return cell;
    const unsigned char* r = rows_.Row(stored(row));
    const char* at = reinterpret_cast<const char*>(r + GridRows::Cells);
    for (int c = 0; c < column - 1; ++c)
        at += r[c];
    cell.win1252 = QByteArrayView(at, r[column - 1]);
    return cell;
}

void ExpClientiModel::RowCells(int row, std::array<Cell, TextColumns>& cells) const {
    const bool filled = row >= 0 && row < filledRows();
    putCells(row, filled ? rows_.Row(stored(row)) : nullptr, cells);
}

void ExpClientiModel::RowCells(int row, std::array<Cell, TextColumns>& cells,
                               GridRows::Reader& reader) const {
    const bool filled = row >= 0 && row < filledRows();
    putCells(row, filled ? reader.Row(stored(row)) : nullptr, cells);
}

void ExpClientiModel::putCells(int row, const unsigned char* r,
                               std::array<Cell, TextColumns>& cells) const {
    const bool filled = r != nullptr;
    const char* at = filled ? reinterpret_cast<const char*>(r + GridRows::Cells) : nullptr;
    for (int c = 0; c < TextColumns; ++c) {
        cells[c].edited = editedAt(row, c + 1);
        cells[c].win1252 = filled ? QByteArrayView(at, r[c]) : QByteArrayView();
        if (filled)
            at += r[c];
    }
}

std::size_t ExpClientiModel::MemoryUsed() const {
    std::size_t edits = 0;
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it)
        edits += sizeof(qint64) + sizeof(QString) + std::size_t(it.value().size()) * 2;
    return rows_.MemoryUsed() + erased_.capacity() * sizeof(int) + edits;
}
