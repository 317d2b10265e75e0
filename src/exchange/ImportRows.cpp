#include "exchange/ImportRows.h"

ImportRows::ImportRows(Import::Source source, Doubles::Index archive)
    : source_(std::move(source)), archive_(std::move(archive)) {
    fields_.push_back(int(Campo::Cliente));
    for (int f = 1; f < Import::FieldCount; ++f) {
        bool used = false;
        for (const Import::Row& r : source_.rows) {
            const QString& v = r.values[std::size_t(f)];
            used = used || (!v.isEmpty() && !(Campo(f) == Campo::Ricontatta && v == u"No"));
        }
        if (used)
            fields_.push_back(f);
    }
    checkAll();
    ticked_.resize(std::size_t(source_.rows.size()));
    for (qsizetype i = 0; i < source_.rows.size(); ++i)
        ticked_[std::size_t(i)] = !verdicts_[i].noName && !verdicts_[i].Double();
}

void ImportRows::checkAll() {
    verdicts_ = Import::CheckAll(source_.rows, archive_);
}

bool ImportRows::SetTicked(int row, bool tick) {
    if (verdicts_[row].noName)
        return false;
    changed_ = changed_ || tick != ticked_[std::size_t(row)];
    ticked_[std::size_t(row)] = tick;
    return true;
}

bool ImportRows::SetValue(int row, int field, const QString& value) {
    QString& stored = source_.rows[row].values[std::size_t(field)];
    if (stored == value)
        return false; // an edit left as it was changes nothing
    stored = value;
    changed_ = true;
    // A change can make or undo a double anywhere below: every row is
    // checked again.
    const QList<Import::Verdict> before = verdicts_;
    checkAll();
    for (qsizetype i = 0; i < verdicts_.size(); ++i) {
        const Import::Verdict& now = verdicts_[i];
        if (now.Double() != before[i].Double() || now.noName != before[i].noName)
            ticked_[std::size_t(i)] = !now.noName && !now.Double();
    }
    return true;
}

ImportRows::Counts ImportRows::Tally() const {
    Counts c;
    c.rows = Count();
    for (int i = 0; i < c.rows; ++i) {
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

std::vector<TScheda> ImportRows::TickedCards() const {
    auto taken = [this](int i) { return ticked_[std::size_t(i)] && !verdicts_[i].noName; };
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
