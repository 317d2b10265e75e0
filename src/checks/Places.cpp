#include "checks/Places.h"

#include <QRegularExpression>

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// A code as a number: the letter's index times 1000 plus the three digits,
// so that codes sort and compare as integers. -1 for what is not a code.
int codeKey(QStringView code) {
    if (code.size() != 4 || code[0] < u'A' || code[0] > u'Z')
        return -1;
    int n = 0;
    for (int i = 1; i < 4; ++i) {
        if (code[i] < u'0' || code[i] > u'9')
            return -1;
        n = n * 10 + (code[i].unicode() - u'0');
    }
    return (code[0].unicode() - u'A') * 1000 + n;
}

struct Entry {
    int key = -1;
    bool active = false;
    QString code;
    QString province;
    QString name;
    QString folded;

    Place place() const { return {code, name, province, active}; }
};

// The table as read from the resource: one entry per code and name, sorted by
// code, and an index from each folded name to its entries.
class Table {
public:
    static const Table& instance() {
        static const Table table;
        return table;
    }

    // The entries of one code, in the table's order; empty for an unknown code.
    std::pair<const Entry*, const Entry*> range(QStringView code) const {
        const int key = codeKey(code);
        const auto [from, to] = std::equal_range(entries_.begin(), entries_.end(), key, Less{});
        if (key < 0 || from == to)
            return {nullptr, nullptr};
        return {&*from, &*from + (to - from)};
    }

    const QList<int>& named(const QString& folded) const {
        static const QList<int> none;
        const auto it = byName_.constFind(folded);
        return it == byName_.constEnd() ? none : *it;
    }

    const Entry& at(int i) const { return entries_[size_t(i)]; }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    struct Less {
        bool operator()(const Entry& e, int key) const { return e.key < key; }
        bool operator()(int key, const Entry& e) const { return key < e.key; }
    };

    Table() {
        QFile file(QStringLiteral(":/places/places.tsv"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        entries_.reserve(size_t(bytes.count('\n')));
        qsizetype from = 0;
        while (from < bytes.size()) {
            qsizetype to = bytes.indexOf('\n', from);
            if (to < 0)
                to = bytes.size();
            read(QByteArrayView(bytes).sliced(from, to - from));
            from = to + 1;
        }
        // The table is written sorted; a hand-edited one still works.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
        byName_.reserve(qsizetype(entries_.size()));
        for (size_t i = 0; i < entries_.size(); ++i)
            byName_[entries_[i].folded].append(int(i));
    }

    // One line: code, province, 1 or 0, name, separated by tabs. Comments
    // and lines that are not such a row are skipped.
    void read(QByteArrayView line) {
        if (line.startsWith('#'))
            return;
        const qsizetype t1 = line.indexOf('\t');
        const qsizetype t2 = t1 < 0 ? -1 : line.indexOf('\t', t1 + 1);
        const qsizetype t3 = t2 < 0 ? -1 : line.indexOf('\t', t2 + 1);
        if (t3 < 0)
            return;
        Entry e;
        e.code = QString::fromLatin1(line.first(t1));
        e.key = codeKey(e.code);
        e.province = QString::fromLatin1(line.sliced(t1 + 1, t2 - t1 - 1));
        e.active = line.sliced(t2 + 1, t3 - t2 - 1) == "1";
        e.name = QString::fromUtf8(line.sliced(t3 + 1)).trimmed();
        e.folded = Places::Fold(e.name);
        if (e.key < 0 || e.province.size() != 2 || e.folded.isEmpty())
            return;
        entries_.push_back(std::move(e));
    }

    std::vector<Entry> entries_;
    QHash<QString, QList<int>> byName_;
};

// Whether another code also has this entry's name in the same province: the
// source lists some names under a neighbouring code as well, always as ceased.
bool sharedWithOtherCode(const Table& table, const Entry& e) {
    for (int i : table.named(e.folded)) {
        const Entry& other = table.at(i);
        if (other.key != e.key && other.province == e.province)
            return true;
    }
    return false;
}

} // namespace

namespace Places {

QString Fold(QStringView name) {
    const QString decomposed = name.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    bool blank = false;
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const bool separator = c.unicode() <= 32 || c.isSpace() || c == u'\'' || c == u'\u2019' ||
                               c == u'`' || c == u'\u00b4' || c == u'-' || c == u'\u2010' ||
                               c == u'\u2013';
        if (separator) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += c.toUpper();
    }
    return out;
}

Place ByCode(QStringView code) {
    const Table& table = Table::instance();
    const auto [from, to] = table.range(code);
    if (from == to)
        return {};
    // The current name first; among former names one that is this code's
    // alone; else the first listed.
    for (const Entry* e = from; e != to; ++e)
        if (e->active)
            return e->place();
    for (const Entry* e = from; e != to; ++e)
        if (!sharedWithOtherCode(table, *e))
            return e->place();
    return from->place();
}

QList<Place> NamesOf(QStringView code) {
    QList<Place> out;
    const auto [from, to] = Table::instance().range(code);
    for (const Entry* e = from; e != to; ++e)
        out.append(e->place());
    return out;
}

bool HasName(QStringView code, QStringView name) {
    const QString folded = Fold(name);
    const auto [from, to] = Table::instance().range(code);
    return std::any_of(from, to, [&](const Entry& e) { return e.folded == folded; });
}

bool HasProvince(QStringView code, QStringView province) {
    const QString wanted = province.trimmed().toString().toUpper();
    const auto [from, to] = Table::instance().range(code);
    return std::any_of(from, to, [&](const Entry& e) { return e.province == wanted; });
}

Found ByName(QStringView name, QStringView province) {
    const Table& table = Table::instance();
    const QString wanted = province.trimmed().toString().toUpper();
    // The candidates, one per code: an active entry stands for its code.
    QList<const Entry*> codes;
    for (int i : table.named(Fold(name))) {
        const Entry& e = table.at(i);
        if (!wanted.isEmpty() && e.province != wanted)
            continue;
        auto same = std::find_if(codes.begin(), codes.end(),
                                 [&](const Entry* c) { return c->key == e.key; });
        if (same == codes.end())
            codes.append(&e);
        else if (e.active && !(*same)->active)
            *same = &e;
    }
    if (codes.isEmpty())
        return {};
    if (codes.size() == 1)
        return {Found::Unique, codes.first()->place()};
    const Entry* active = nullptr;
    for (const Entry* c : codes) {
        if (!c->active)
            continue;
        if (active)
            return {Found::Ambiguous, {}};
        active = c;
    }
    if (active)
        return {Found::Unique, active->place()};
    return {Found::Ambiguous, {}};
}

const QStringList& Completions() {
    static const QStringList list = [] {
        // One offer per name and province. Where a current comune and a
        // ceased one go by the same name, the current one comes first: it is
        // the one almost every user means ("FORLI' (FC)" before the former
        // name of Forli' del Sannio, "FORLI' (CB)").
        struct Offer {
            QString name;
            QString text;
            bool active;
        };
        std::vector<Offer> offers;
        QHash<QString, std::size_t> at;
        for (const Entry& e : Table::instance().entries()) {
            const QString text = e.name + QStringLiteral(" (") + e.province + QLatin1Char(')');
            if (const auto it = at.constFind(text); it != at.cend()) {
                offers[*it].active = offers[*it].active || e.active;
            } else {
                at.insert(text, offers.size());
                offers.push_back({e.name, text, e.active});
            }
        }
        std::sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) {
            if (const int c = a.name.compare(b.name, Qt::CaseInsensitive); c != 0)
                return c < 0;
            if (a.active != b.active)
                return a.active;
            return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
        });
        QStringList out;
        out.reserve(qsizetype(offers.size()));
        for (Offer& o : offers)
            out.append(std::move(o.text));
        return out;
    }();
    return list;
}

NameAndProvince SplitCompletion(QStringView text) {
    const QStringView t = text.trimmed();
    const qsizetype n = t.size();
    if (n >= 4 && t[n - 1] == u')' && t[n - 4] == u'(' && t[n - 3].isLetter() &&
        t[n - 2].isLetter())
        return {t.first(n - 4).trimmed().toString(), t.sliced(n - 3, 2).toString().toUpper()};
    return {t.toString(), QString()};
}

namespace {

// Words written small inside a name ("Castiglione del Lago", "Cassano
// d'Adda"); the first word of a name is always written with a capital.
bool smallWord(const QString& word) {
    static const QStringList small = {
        "A",    "AD",    "AGLI",  "AI",    "AL",    "ALLA", "ALLE", "ALLO", "CON",   "DA",
        "DAL",  "DALLA", "DE",    "DEGLI", "DEI",   "DEL",  "DELLA", "DELLE", "DELLO", "DI",
        "E",    "ED",    "IN",    "NEI",   "NEL",   "NELLA", "NELLE", "SU",  "SUL",   "SULLA",
        "SULLE", "ALL",  "DALL",  "DELL",  "D",     "NELL", "SULL", "DEGL"};
    return small.contains(word);
}

bool romanNumeral(const QString& word) {
    static const QRegularExpression roman(QStringLiteral("^(X{0,3})(IX|IV|V?I{0,3})$"));
    return word.size() >= 2 && roman.match(word).hasMatch();
}

// The table writes an accented last letter as the letter and an apostrophe
// (FORLI', CANTU', AGLIE'): in small letters it is the accented letter, é in
// the French names of the Aosta valley (ANDRE', TRINITE'), else the grave
// accent. Words of two letters keep their apostrophe: CA' (casa), DE' (dei).
QString accented(QChar vowel, bool acute) {
    switch (vowel.unicode()) {
    case 'A': return QStringLiteral("\u00e0");
    case 'E': return acute ? QStringLiteral("\u00e9") : QStringLiteral("\u00e8");
    case 'I': return QStringLiteral("\u00ec");
    case 'O': return QStringLiteral("\u00f2");
    case 'U': return QStringLiteral("\u00f9");
    default: return {};
    }
}

QString capitalised(const QString& word) {
    return word.left(1) + word.mid(1).toLower();
}

// One word of letters, with the apostrophes in it.
QString wordInCase(const QString& word, bool first, bool acute) {
    const qsizetype apostrophe = word.indexOf(u'\'');
    if (apostrophe > 0 && apostrophe < word.size() - 1) {
        // An elision: SANT'ANGELO, NELL'EMILIA, D'ADDA.
        const QString before = word.left(apostrophe);
        const QString head = !first && smallWord(before) ? before.toLower() : capitalised(before);
        return head + u'\'' + wordInCase(word.mid(apostrophe + 1), true, acute);
    }
    if (word.endsWith(u'\'') && word.size() >= 4) {
        const QString accent = accented(word.at(word.size() - 2), acute);
        if (!accent.isEmpty())
            return capitalised(word.left(word.size() - 2)) + accent;
    }
    const QString bare = word.endsWith(u'\'') ? word.chopped(1) : word;
    if (romanNumeral(bare))
        return word;
    if (!first && smallWord(bare))
        return word.toLower();
    return capitalised(word);
}

} // namespace

QString InCase(const Place& place, bool capitals) {
    if (capitals)
        return place.name;
    const bool acute = place.province == QLatin1String("AO");
    QString out;
    QString word;
    bool first = true;
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        out += wordInCase(word, first, acute);
        first = false;
        word.clear();
    };
    for (const QChar c : place.name) {
        if (c.isLetter() || c == u'\'') {
            word += c;
            continue;
        }
        flush();
        out += c;
        // After a hyphen or a slash a new name begins: ANTEY-SAINT-ANDRE',
        // BOLZANO/BOZEN.
        if (c == u'-' || c == u'/')
            first = true;
    }
    flush();
    return out;
}

bool InCapitals(const QStringList& texts) {
    for (const QString& text : texts)
        for (const QChar c : text)
            if (c.isLower())
                return false;
    return true;
}

} // namespace Places
