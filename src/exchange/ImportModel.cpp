#include "exchange/ImportModel.h"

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

bool differs(const Import::Row& r, int field) {
    return std::find(r.differs.begin(), r.differs.end(), field) != r.differs.end();
}

// A field's text as the archive will hold it.
QString stored(int field, const QString& value) {
    TScheda s{};
    if (Campo(field) == Campo::Ricontatta)
        return value;
    PutField(s, Campo(field), value);
    return GetField(s, Campo(field));
}

QString fieldTexts(const Import::Verdict& v, int field, const QString& value) {
    const unsigned m = v.marks[std::size_t(field)];
    QStringList out;
    if (m & Import::Wrong)
        out << QStringLiteral("Valore non valido.");
    if (m & Import::Cut)
        out << QStringLiteral("Tagliato a %1 caratteri; nel file: %2")
                   .arg(Def(Campo(field)).width)
                   .arg(value);
    if (m & Import::Unstorable)
        out << QStringLiteral("Caratteri non archiviabili, salvati come ?; nel file: %1")
                   .arg(value);
    return out.join(u'\n');
}

} // namespace

ImportModel::ImportModel(Import::Source source, Doubles::Index archive, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)), archive_(std::move(archive)) {
    // The name first, then the fields the file fills, in the card's order.
    fields_.push_back(int(Campo::Cliente));
    for (int f = 1; f < Import::FieldCount; ++f) {
        bool used = false;
        for (const Import::Row& r : source_.rows) {
            if (r.kind == Kind::Archive || r.kind == Kind::Deleted)
                continue; // what the archive holds already
            const QString& v = r.values[std::size_t(f)];
            used = used || (!v.isEmpty() && !(Campo(f) == Campo::Ricontatta && v == u"No"));
        }
        if (used)
            fields_.push_back(f);
    }
    checkAll();
    ticked_.resize(std::size_t(source_.rows.size()));
    for (qsizetype i = 0; i < source_.rows.size(); ++i)
        ticked_[std::size_t(i)] = defaultTick(int(i));
}

bool ImportModel::defaultTick(int row) const {
    switch (source_.rows[row].kind) {
    case Kind::Archive:
        return false;
    case Kind::Deleted:
        return false; // erasing a customer's card is asked, never assumed
    case Kind::Changed:
        return !verdicts_[row].noName;
    case Kind::New:
        break;
    }
    return !verdicts_[row].noName && !verdicts_[row].Double();
}

bool ImportModel::Importable(int row) const {
    const Import::Row& r = source_.rows[row];
    return r.kind == Kind::Deleted || (r.kind != Kind::Archive && !verdicts_[row].noName);
}

QStringList ImportModel::TextsOf(int row) const {
    const Import::Row& r = source_.rows[row];
    switch (r.kind) {
    case Kind::Archive:
        return {QStringLiteral("Nell'archivio: la scheda n. %1 com'\u00e8 ora").arg(r.card)};
    case Kind::Deleted:
        return {QStringLiteral("Eliminato dalla rubrica: eliminare anche la scheda n. %1? "
                               "(spuntato: s\u00ec)")
                    .arg(r.card)};
    case Kind::Changed: {
        QStringList fields;
        for (const int f : r.differs)
            fields << Import::Label(f);
        QStringList out{QStringLiteral("Cambiato nella rubrica: %1 della scheda n. %2")
                            .arg(fields.join(QStringLiteral(", ")))
                            .arg(r.card)};
        return out + verdicts_[row].Texts(source_, row);
    }
    case Kind::New:
        break;
    }
    return verdicts_[row].Texts(source_, row);
}

void ImportModel::checkAll() {
    verdicts_ = Import::CheckAll(source_.rows, archive_);
}

int ImportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(source_.rows.size());
}

int ImportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FirstField + int(fields_.size());
}

int ImportModel::FieldOf(int column) const {
    const int i = column - FirstField;
    return i >= 0 && i < int(fields_.size()) ? fields_[std::size_t(i)] : -1;
}

QVariant ImportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row(), column = index.column();
    const Import::Row& r = source_.rows[row];
    const Import::Verdict& v = verdicts_[row];
    const int field = FieldOf(column);
    switch (role) {
    case Qt::CheckStateRole:
        if (column == TickColumn)
            return ticked_[std::size_t(row)] ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DisplayRole:
        if (column == SourceColumn)
            return source_.format == Import::Source::Format::CardDav && r.kind == Kind::New
                       ? QVariant(QStringLiteral("nuova %1").arg(r.source))
                       : QVariant(r.source);
        if (column == TextsColumn)
            return TextsOf(row).join(QStringLiteral("; "));
        if (field >= 0)
            return stored(field, r.values[std::size_t(field)]);
        return {};
    case Qt::EditRole:
        return field >= 0 ? QVariant(r.values[std::size_t(field)]) : QVariant();
    case Qt::ToolTipRole:
        if (column == TextsColumn)
            return TextsOf(row).join(u'\n');
        if (field >= 0 && r.kind == Kind::Changed && differs(r, field) && row > 0)
            return QStringLiteral("Nell'archivio: %1")
                .arg(stored(field, source_.rows[row - 1].values[std::size_t(field)]));
        if (field >= 0) {
            const QString tip = fieldTexts(v, field, r.values[std::size_t(field)]);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        return {};
    case Qt::BackgroundRole:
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
        return source_.format == Import::Source::Format::Csv      ? QStringLiteral("Riga")
               : source_.format == Import::Source::Format::CardDav ? QStringLiteral("Scheda")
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
    const Kind kind = source_.rows[index.row()].kind;
    if (index.column() == TickColumn && Importable(index.row()))
        f |= Qt::ItemIsUserCheckable;
    if (FieldOf(index.column()) >= 0 && kind != Kind::Archive && kind != Kind::Deleted)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ImportModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    const int row = index.row();
    if (index.column() == TickColumn && role == Qt::CheckStateRole) {
        if (!Importable(row))
            return false;
        const bool tick = value.toInt() == Qt::Checked;
        changed_ = changed_ || tick != ticked_[std::size_t(row)];
        ticked_[std::size_t(row)] = tick;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit countsChanged();
        return true;
    }
    const int field = FieldOf(index.column());
    if (field < 0 || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    QString& stored = source_.rows[row].values[std::size_t(field)];
    if (stored == value.toString())
        return true; // an edit left as it was changes nothing
    stored = value.toString();
    changed_ = true;
    // A change can make or undo a double anywhere below: every row is
    // checked again. A row whose double or name changed gets its default
    // tick back; the user's ticks stay on every other row.
    const QList<Import::Verdict> before = verdicts_;
    checkAll();
    for (qsizetype i = 0; i < verdicts_.size(); ++i) {
        const Import::Verdict& now = verdicts_[i];
        if (now.Double() != before[i].Double() || now.noName != before[i].noName)
            ticked_[std::size_t(i)] = defaultTick(int(i));
    }
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    emit countsChanged();
    return true;
}

ImportModel::Counts ImportModel::Count() const {
    Counts c;
    for (int i = 0; i < rowCount(); ++i) {
        const Import::Row& r = source_.rows[i];
        if (r.kind == Kind::Archive)
            continue;
        ++c.rows;
        c.changed += r.kind == Kind::Changed ? 1 : 0;
        c.deleted += r.kind == Kind::Deleted ? 1 : 0;
        const Import::Verdict& v = verdicts_[i];
        c.ticked += ticked_[std::size_t(i)] ? 1 : 0;
        c.doubles += v.Double() ? 1 : 0;
        c.noName += v.noName ? 1 : 0;
        bool marked = false;
        for (const unsigned m : v.marks)
            marked = marked || m != 0;
        c.marked += marked || !source_.rows[i].notes.isEmpty() ? 1 : 0;
    }
    return c;
}

std::vector<TScheda> ImportModel::TickedCards() const {
    auto taken = [this](int i) {
        return ticked_[std::size_t(i)] && !verdicts_[i].noName &&
               source_.rows[i].kind == Kind::New;
    };
    int count = 0;
    for (int i = 0; i < rowCount(); ++i)
        count += taken(i);
    // Sized once: each card is 3372 bytes, and growing the vector would copy
    // them all again and again.
    std::vector<TScheda> cards;
    cards.reserve(std::size_t(count));
    for (int i = 0; i < rowCount(); ++i)
        if (taken(i))
            cards.push_back(Import::ToScheda(source_.rows[i]));
    return cards;
}
