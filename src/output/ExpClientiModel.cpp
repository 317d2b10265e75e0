#include "output/ExpClientiModel.h"

#include "archive/Archivio.h"
#include "archive/CodePage.h"

#include <cstring>

namespace ExpClienti {
namespace {
constexpr int F(Campo c) {
    return static_cast<int>(c);
}
} // namespace

const std::array<Column, ColumnCount> Columns = {{
    {"colNum", "N.", 60, false, NoCampo, NoCampo, "", 0},
    {"colCliente", "Cognome e nome Cliente", 250, false, F(Campo::Cliente), NoCampo,
     "Cognome e nome Cliente", 250},
    {"colDataNasc", "Data di nascita", 120, false, F(Campo::DataNasc), NoCampo, "Data di nascita",
     200},
    {"colComuneNasc", "Comune / Stato estero di nascita", 250, false, F(Campo::ComuneNasc),
     F(Campo::ProvNasc), "Comune di nascita", 250},
    {"colRecapito", "Recapito preferenziale", 200, false, F(Campo::Recapito), NoCampo,
     "Recapito preferenziale", 250},
    {"colIndirizzoRes", "Indirizzo di residenza", 250, false, F(Campo::IndirizzoRes), NoCampo,
     "Indirizzo di residenza", 300},
    {"colComuneRes", "Comune di residenza", 250, true, F(Campo::ComuneRes), F(Campo::ProvRes),
     "Comune di residenza", 250},
    {"colEstremi", "Modalit\u00e0 di pagamento", 250, false, F(Campo::Estremi), NoCampo,
     "Modalit\u00e0 di pagamento", 250},
    {"colTelCasa", "Tel. casa", 200, false, F(Campo::TelCasa), NoCampo, "Tel. casa", 250},
    {"colTelUff", "Tel. ufficio", 200, false, F(Campo::TelUff), NoCampo, "Tel. ufficio", 250},
    {"colTelCel", "Tel. cellulare", 200, false, F(Campo::TelCel), NoCampo, "Tel. cellulare", 250},
    {"colFax", "Fax", 200, false, F(Campo::Fax), NoCampo, "Fax", 250},
    {"colEmail", "E-mail", 250, false, F(Campo::Email), NoCampo, "E-mail", 250},
    {"colCodFisc", "Codice fiscale", 150, false, F(Campo::CodFisc), NoCampo, "Codice fiscale", 250},
    {"colPartitaIva", "Partita IVA", 150, true, F(Campo::PartitaIva), NoCampo, "Partita IVA", 250},
    {"colCarta", "Carta di credito n.", 250, false, F(Campo::Carta), NoCampo, "Carta di credito n.",
     300},
    {"colScadeCarta", "Scadenza", 160, true, F(Campo::ScadeCarta), NoCampo, "Scadenza", 150},
    {"colIban", "IBAN", 250, true, F(Campo::Iban), NoCampo, "IBAN", 300},
    {"colDocumento", "Estremi documento", 280, true, F(Campo::Documento), NoCampo,
     "Estremi documento", 280},
    {"colOccupazione", "Occupazione", 250, true, F(Campo::Occupazione), NoCampo, "Occupazione",
     250},
    {"colCivile", "Stato civile", 250, false, F(Campo::Civile), NoCampo, "Stato civile", 250},
    {"colTitoli", "Titoli e qualifiche", 280, true, F(Campo::Titoli), NoCampo,
     "Titoli e qualifiche", 280},
    {"colProdotti", "Prodotti e servizi di interesse", 300, false, F(Campo::Prodotti), NoCampo,
     "Prodotti e servizi di interesse", 300},
    {"colZona", "Zona di appartenenza", 250, false, F(Campo::Zona), NoCampo, "Zona di appartenenza",
     250},
    {"colQuestioni", "Questioni in sospeso", 300, true, F(Campo::Questioni), NoCampo,
     "Questioni in sospeso", 300},
    {"colNote", "Note", 350, true, F(Campo::Note), NoCampo, "Note", 300},
}};

} // namespace ExpClienti

using ExpClienti::Columns;

namespace {

// Texts are stored in blocks that never move, so a large archive grows the
// store without copying what is already there.
constexpr std::size_t BlockSize = std::size_t(1) << 20;

// The most a row can take: every field at its full width, and the blank
// between the joined ones.
constexpr std::size_t MaxRowBytes = [] {
    std::size_t total = 0;
    for (const CampoDef& f : CampiScheda)
        total += std::size_t(f.width) + 1;
    return total;
}();
static_assert(MaxRowBytes <= BlockSize);

// A slot's trimmed text, in the code page.
QByteArrayView trimmedBytes(const TScheda& scheda, int campo) {
    return TrimmedField(scheda, static_cast<Campo>(campo));
}

} // namespace

ExpClientiModel::ExpClientiModel(QObject* parent) : QAbstractTableModel(parent) {
    rows_.resize(ExpClienti::DesignedRows);
}

ExpClientiModel::~ExpClientiModel() = default;

int ExpClientiModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ExpClientiModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ExpClienti::ColumnCount;
}

QString ExpClientiModel::Text(int row, int column) const {
    if (column == 0) {
        const int number = row >= 0 && row < rowCount() ? rows_[std::size_t(row)].number : 0;
        return number > 0 ? QString::number(number) : QString();
    }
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
    blocks_.clear();
    blockUsed_ = BlockSize;
    rows_.assign(std::size_t(count), Row{});
}

void ExpClientiModel::EndLoad(int filled) {
    if (filled >= 0 && std::size_t(filled) < rows_.size())
        rows_.resize(filled > 0 ? std::size_t(filled) : std::size_t(ExpClienti::DesignedRows));
    endResetModel();
}

bool ExpClientiModel::Load(TArchivio& archivio) {
    bool loading = false;
    int filled = -1; // rows filled, once the whole archive was read
    try {
        const int count = archivio.Count();
        if (count > 0) {
            BeginLoad(count);
            loading = true;
            TScheda scheda;
            int row = 0;
            for (int i = 0; i < count; ++i) {
                archivio.Read(scheda);
                if (!IsErased(scheda))
                    SetRow(row++, scheda, archivio.Position());
            }
            filled = row;
        }
    } catch (const EArchivio&) {
    }
    if (loading)
        EndLoad(filled);
    return !loading || filled >= 0;
}

char* ExpClientiModel::reserveText(std::size_t bytes) {
    if (blockUsed_ + bytes > BlockSize) {
        blocks_.emplace_back(new char[BlockSize]);
        blockUsed_ = 0;
    }
    char* at = blocks_.back().get() + blockUsed_;
    blockUsed_ += bytes;
    return at;
}

void ExpClientiModel::SetRow(int row, const TScheda& scheda, int number) {
    // Room for the longest row; what the row leaves unused goes back.
    char* const start = reserveText(MaxRowBytes);
    char* out = start;
    Row& r = rows_[std::size_t(row)];
    for (int c = 0; c < TextColumns; ++c) {
        const ExpClienti::Column& col = Columns[c + 1];
        char* const cell = out;
        const QByteArrayView first = trimmedBytes(scheda, col.campo);
        std::memcpy(out, first.data(), std::size_t(first.size()));
        out += first.size();
        if (col.campoAfter != ExpClienti::NoCampo) {
            const QByteArrayView after = trimmedBytes(scheda, col.campoAfter);
            *out++ = ' ';
            std::memcpy(out, after.data(), std::size_t(after.size()));
            out += after.size();
        }
        r.length[c] = std::uint8_t(out - cell);
    }
    r.text = start;
    blockUsed_ -= MaxRowBytes - std::size_t(out - start);
    r.number = number;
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
    const Row& r = rows_[std::size_t(row)];
    if (!r.text)
        return cell;
    const char* at = r.text;
    for (int c = 0; c < column - 1; ++c)
        at += r.length[c];
    cell.win1252 = QByteArrayView(at, r.length[column - 1]);
    return cell;
}

void ExpClientiModel::RowCells(int row, std::array<Cell, TextColumns>& cells) const {
    const Row& r = rows_[std::size_t(row)];
    const char* at = r.text;
    for (int c = 0; c < TextColumns; ++c) {
        cells[c].edited = editedAt(row, c + 1);
        cells[c].win1252 = at ? QByteArrayView(at, r.length[c]) : QByteArrayView();
        if (at)
            at += r.length[c];
    }
}

std::size_t ExpClientiModel::MemoryUsed() const {
    std::size_t edits = 0;
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it)
        edits += sizeof(qint64) + sizeof(QString) + std::size_t(it.value().size()) * 2;
    return rows_.capacity() * sizeof(Row) + blocks_.size() * BlockSize + edits;
}
