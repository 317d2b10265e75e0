/*
 * Holds the rows of an import with a verdict and a tick for each, in lists that share the row's
 * index. The constructor picks the fields to show, checks the rows and then sets the default
 * ticks, in that order because a default tick is read from the verdict. SetValue repeats the check
 * after an edit and resets only the ticks whose grounds changed. Tally, TickedCards and
 * TickedPieces read the lists as they then stand; the cards they make come only from rows that
 * taken() accepts.
 */
#include "exchange/ImportRows.h"

#include <array>
#include <memory>
#include <utility>

namespace {
using Kind = Import::Row::Kind;
}

ImportRows::ImportRows(Import::Source source, Doubles::Index archive)
    : source_(std::move(source)), archive_(std::move(archive)) {
    fields_.push_back(int(Campo::Cliente));
    // One look at each row, every field of it at once.
    std::array<bool, Import::FieldCount> used{};
    for (const Import::Row& r : std::as_const(source_.rows)) {
        if (r.kind == Kind::Archive || r.kind == Kind::Deleted)
            continue; // what the archive holds already
        for (int f = 1; f < Import::FieldCount; ++f) {
            const QStringView v = r.values.View(std::size_t(f));
            // A re-contact flag of "No" does not count as filled: its column appears only if some
            // row says otherwise.
            used[std::size_t(f)] = used[std::size_t(f)] ||
                                   (!v.isEmpty() && !(Campo(f) == Campo::Ricontatta && v == u"No"));
        }
    }
    // A second pass, so that the columns follow the card's order whichever row filled a field
    // first.
    for (int f = 1; f < Import::FieldCount; ++f)
        if (used[std::size_t(f)])
            fields_.push_back(f);
    checkAll();
    ticked_.resize(std::size_t(source_.rows.size()));
    for (qsizetype i = 0; i < source_.rows.size(); ++i)
        ticked_[std::size_t(i)] = defaultTick(int(i));
}

void ImportRows::checkAll() {
    verdicts_ = Import::CheckAll(source_.rows, archive_);
}

bool ImportRows::defaultTick(int row) const {
    switch (source_.rows[row].kind) {
    case Kind::Archive:
        return false;
    case Kind::Deleted:
        return false; // erasing a customer's card is asked, never assumed
    case Kind::Changed:
        // Being a double does not untick a change: it goes into a card that exists already and
        // adds none.
        return !verdicts_[row].noName;
    case Kind::New:
        break;
    }
    return !verdicts_[row].noName && !verdicts_[row].Double();
}

bool ImportRows::Importable(int row) const {
    const Import::Row& r = source_.rows[row];
    // A deletion needs no name, since none of its values are written. A double can be ticked too;
    // it merely starts unticked.
    return r.kind == Kind::Deleted || (r.kind != Kind::Archive && !verdicts_[row].noName);
}

bool ImportRows::Editable(int row) const {
    const Kind kind = source_.rows[row].kind;
    return kind != Kind::Archive && kind != Kind::Deleted;
}

QStringList ImportRows::TextsOf(int row) const {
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

bool ImportRows::SetTicked(int row, bool tick) {
    if (!Importable(row))
        return false;
    // Once set, this stays set: ticking a row and unticking it again still counts as a change,
    // while setting the tick it already has does not.
    changed_ = changed_ || tick != ticked_[std::size_t(row)];
    ticked_[std::size_t(row)] = tick;
    return true;
}

bool ImportRows::SetValue(int row, int field, const QString& value) {
    Import::Values& values = source_.rows[row].values;
    if (values.View(std::size_t(field)) == value)
        return false; // an edit left as it was changes nothing
    values.Set(std::size_t(field), value);
    changed_ = true;
    // A change can make or undo a double anywhere below: every row is
    // checked again.
    const QList<Import::Verdict> before = verdicts_;
    checkAll();
    for (qsizetype i = 0; i < verdicts_.size(); ++i) {
        const Import::Verdict& now = verdicts_[i];
        // Say row 8 is unticked because it shares a tax code with row 3. Putting right the code in
        // row 3 ends the double, and row 8 gets its default tick back; a row whose double and name
        // state stayed the same keeps what the user chose.
        if (now.Double() != before[i].Double() || now.noName != before[i].noName)
            ticked_[std::size_t(i)] = defaultTick(int(i));
    }
    return true;
}

ImportRows::Counts ImportRows::Tally() const {
    Counts c;
    for (int i = 0; i < Count(); ++i) {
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
        // A row counts once however much is wrong with it: two marked fields and a note still add
        // 1. The tallies overlap, so a marked double is in both.
        c.marked += marked || !r.notes.isEmpty() ? 1 : 0;
    }
    return c;
}

bool ImportRows::taken(int row) const {
    // Ticked changes and deletions are left out here, because they act on cards already in the
    // archive and must not be appended as new ones.
    return ticked_[std::size_t(row)] && !verdicts_[row].noName &&
           source_.rows[row].kind == Kind::New;
}

Import::Cards ImportRows::TickedPieces() const {
    auto rows = std::make_shared<std::vector<int>>();
    for (int i = 0; i < Count(); ++i)
        if (taken(i))
            rows->push_back(i);
    auto piece = std::make_shared<std::vector<TScheda>>();
    // The choice of rows is fixed now, but their values are read at each call through this, so the
    // ImportRows object must outlive the result and stay where it is. With rows 0, 2 and 5 taken,
    // piece(1, 2) makes the cards of rows 2 and 5. Each call overwrites the shared buffer, so a
    // returned pointer holds only until the next one.
    return {(long long)rows->size(), [this, rows, piece](long long from, int n) {
                piece->resize(std::size_t(n));
                for (int k = 0; k < n; ++k)
                    (*piece)[std::size_t(k)] =
                        Import::ToScheda(source_.rows[(*rows)[std::size_t(from + k)]]);
                return piece->data();
            }};
}

std::vector<TScheda> ImportRows::TickedCards() const {
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        count += taken(i);
    // Sized once: each card is 3372 bytes, and growing the vector would copy
    // them all again and again.
    std::vector<TScheda> cards;
    cards.reserve(std::size_t(count));
    for (int i = 0; i < Count(); ++i)
        if (taken(i))
            cards.push_back(Import::ToScheda(source_.rows[i]));
    return cards;
}
