/*
 * Presents the rows of an import as a Qt table. The model keeps no row data of its own: ticks,
 * verdicts, texts and values are asked of rows_ each time, so there is one state to keep right.
 * data() answers by role, showing a field as the archive will store it but handing the editor the
 * value as read. Ticks and edits come in through setData(), which lets rows_ accept or refuse them
 * and then emits dataChanged for the views and countsChanged for whoever shows totals.
 */
#include "exchange/ImportModel.h"

#include "core/Plural.h"
#include <QBrush>
#include <QColor>

#include <algorithm>

namespace {

// The marks' colours: a code that fails its check, and a value the archive
// will hold otherwise than written (cut, or with "?").
const QColor WrongFill(0xF8, 0xC8, 0xC4);
const QColor ChangedFill(0xFC, 0xE1, 0xB0);
const QColor DoubleFill(0xFF, 0xF4, 0xB8);
const QColor NoNameFill(0xDD, 0xDD, 0xDD);
// Rows received from an address book: the archive's card beside a change,
// the values the change brings, and a card deleted there.
const QColor ArchiveFill(0xE4, 0xE8, 0xEE);
const QColor DiffersFill(0xC8, 0xDC, 0xF8);
const QColor DeletedFill(0xF2, 0xDC, 0xDC);

using Kind = Import::Row::Kind;

// Whether a Changed row alters this field; the list holds few entries, so a plain search does.
bool differs(const Import::Row& r, int field) {
    return std::find(r.differs.begin(), r.differs.end(), field) != r.differs.end();
}

// A field's text as the archive will hold it.
QString stored(int field, const QString& value) {
    // The value goes into an empty card and is read back, so it is cut and converted by the same
    // PutField that fills a real card. The re-contact flag is not stored through PutField and is
    // returned as it stands.
    TScheda s{};
    if (Campo(field) == Campo::Ricontatta)
        return value;
    PutField(s, Campo(field), value);
    return GetField(s, Campo(field));
}

// One line for each mark set, nothing when there is none. Marks combine as bits: a value with 3
// (Cut and Unstorable) gets two lines, both quoting the value as read.
QString fieldTexts(const Import::Verdict& v, int field, const QString& value) {
    const unsigned m = v.marks[std::size_t(field)];
    QStringList out;
    if (m & Import::Wrong)
        out << QStringLiteral("Valore non valido.");
    if (m & Import::Cut)
        out << QStringLiteral("Tagliato a %1; nel file: %2")
                   .arg(Italian::Count(Def(Campo(field)).width, "carattere", "caratteri"))
                   .arg(value);
    if (m & Import::Unstorable)
        out << QStringLiteral("Caratteri non archiviabili, salvati come ?; nel file: %1")
                   .arg(value);
    return out.join(u'\n');
}

} // namespace

// The columns are settled here for good: ImportRows works out its fields once, when it is built. A
// later edit never adds or removes a column or a row, which is why setData() needs dataChanged and
// no model reset.
ImportModel::ImportModel(Import::Source source, Doubles::Index archive, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(source), std::move(archive)) {}

int ImportModel::rowCount(const QModelIndex& parent) const {
    // A cell of a table has no children, so a valid parent must answer 0; otherwise Qt would take
    // each cell for a branch with the whole table under it.
    return parent.isValid() ? 0 : rows_.Count();
}

int ImportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FirstField + int(rows_.Fields().size());
}

int ImportModel::FieldOf(int column) const {
    // Column 3 is the first field, the name; columns 0 to 2 give a negative index and so -1, as
    // does a column past the last field.
    const int i = column - FirstField;
    const std::vector<int>& fields = rows_.Fields();
    return i >= 0 && i < int(fields.size()) ? fields[std::size_t(i)] : -1;
}

QVariant ImportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row(), column = index.column();
    const Import::Source& source = rows_.Source();
    const Import::Row& r = source.rows[row];
    const Import::Verdict& v = rows_.VerdictOf(row);
    const int field = FieldOf(column);
    switch (role) {
    case Qt::CheckStateRole:
        // The archive's card beside a change is shown, never imported: no box.
        if (column == TickColumn && r.kind != Import::Row::Kind::Archive)
            return rows_.Ticked(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DisplayRole:
        // A new contact from an address book has no card number yet, only a running count, so it
        // reads "nuova 1"; the other rows of that source show the number of their card.
        if (column == SourceColumn)
            return source.format == Import::Source::Format::CardDav && r.kind == Kind::New
                       ? QVariant(QStringLiteral("nuova %1").arg(r.source))
                       : QVariant(r.source);
        if (column == TextsColumn)
            return TextsOf(row).join(QStringLiteral("; "));
        if (field >= 0)
            return stored(field, r.values[std::size_t(field)]);
        return {};
    case Qt::AccessibleTextRole:
        // A screen reader reads the tick with its row and the customer's
        // name, and every other cell after its column's name.
        if (column == TickColumn) {
            const QString name = r.values[std::size_t(Campo::Cliente)].trimmed();
            return (rows_.Ticked(row) ? QStringLiteral("Importa: s\u00ec, ")
                                      : QStringLiteral("Importa: no, ")) +
                   headerData(SourceColumn, Qt::Horizontal).toString() + QLatin1Char(' ') +
                   data(index.siblingAtColumn(SourceColumn)).toString() +
                   (name.isEmpty() ? QString() : QStringLiteral(", ") + name);
        }
        return headerData(column, Qt::Horizontal).toString() + QStringLiteral(": ") +
               data(index).toString();
    case Qt::EditRole:
        // The editor starts from the full value, not the cut one, so that a text too long for its
        // field can be shortened by hand without losing its end first.
        return field >= 0 ? QVariant(r.values[std::size_t(field)]) : QVariant();
    case Qt::ToolTipRole:
        if (column == TextsColumn)
            return TextsOf(row).join(u'\n');
        // The archive's row stands directly above its change, so row - 1 holds the old value. This
        // tip takes the place of the one for the marks.
        if (field >= 0 && r.kind == Kind::Changed && differs(r, field) && row > 0)
            return QStringLiteral("Nell'archivio: %1")
                .arg(stored(field, source.rows[row - 1].values[std::size_t(field)]));
        if (field >= 0) {
            const QString tip = fieldTexts(v, field, r.values[std::size_t(field)]);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        return {};
    case Qt::BackgroundRole:
        // The first match wins: the kind of row, then the field's own marks, then the state of the
        // whole row. In a double with a tax code that fails its check, that one cell gets
        // WrongFill and the unmarked cells DoubleFill.
        if (r.kind == Kind::Archive)
            return QBrush(ArchiveFill);
        if (r.kind == Kind::Deleted)
            return QBrush(DeletedFill);
        if (field >= 0) {
            const unsigned m = v.marks[std::size_t(field)];
            if (m & Import::Wrong)
                return QBrush(WrongFill);
            if (m & (Import::Cut | Import::Unstorable))
                return QBrush(ChangedFill);
            if (r.kind == Kind::Changed && differs(r, field))
                return QBrush(DiffersFill);
        }
        if (v.noName)
            return QBrush(NoNameFill);
        if (v.Double())
            return QBrush(DoubleFill);
        return {};
    default:
        return {};
    }
}

QVariant ImportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case TickColumn:
        return QStringLiteral("Importa");
    case SourceColumn:
        return rows_.Source().format == Import::Source::Format::Csv      ? QStringLiteral("Riga")
               : rows_.Source().format == Import::Source::Format::CardDav ? QStringLiteral("Scheda")
                                                                   : QStringLiteral("Contatto");
    case TextsColumn:
        return QStringLiteral("Da controllare");
    default:
        return FieldOf(section) >= 0 ? QVariant(Import::Label(FieldOf(section))) : QVariant();
    }
}

Qt::ItemFlags ImportModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == TickColumn && Importable(index.row()))
        f |= Qt::ItemIsUserCheckable;
    // setData() tests this same flag before it takes an edit, so the rule for what can be edited
    // stands in one place.
    if (FieldOf(index.column()) >= 0 && rows_.Editable(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool ImportModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    const int row = index.row();
    if (index.column() == TickColumn && role == Qt::CheckStateRole) {
        // A tick the row cannot have is refused before any signal goes out. Any state other than
        // Qt::Checked, a partial one included, counts as unticked.
        if (!rows_.SetTicked(row, value.toInt() == Qt::Checked))
            return false;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit countsChanged();
        return true;
    }
    const int field = FieldOf(index.column());
    if (field < 0 || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (!rows_.SetValue(row, field, value.toString()))
        return true; // an edit left as it was changes nothing
    // A change can make or undo a double anywhere: every row may show anew.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    // The totals must follow as well, since the new check can change ticks and doubles in rows
    // other than the edited one.
    emit countsChanged();
    return true;
}
