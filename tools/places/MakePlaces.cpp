// Turns a public list of Italian comuni and foreign states into the program's
// table of birth places (resources/places/places.tsv).
//
//   make_places <source list> <output table> <source name>
//
// The source is a list of rows ['H501', 'RM', 'ROMA', 1]: the cadastral code,
// the province ("EE" for a foreign state), the name, and 1 while the place
// still exists (0 for a ceased comune or a former state). Only these facts are
// read; everything else in the file is skipped. A code appears once per name
// it has had.
//
// The table has one line per code and name, sorted by code (a code's names in
// the order of the source): code, province, 1 or 0, name, separated by tabs,
// after a few comment lines that name the source and its licence.
//
// Some names carry two names in one: "RUSSIA=FEDERAZIONE RUSSA", or a spelling
// correction "BOIANO (corr. BOJANO)". Each becomes a name of its own, so that
// every one of them finds the code.

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

struct Row {
    QString code;
    QString province;
    bool active = false;
    QString name;
};

QString simplified(const QString& name) {
    return name.simplified().toUpper();
}

// The names one source name stands for.
QStringList namesOf(const QString& raw) {
    static const QRegularExpression correction(
        QStringLiteral(R"(^(.*?)\(\s*(?:corr\.|corretto)\s*(.*?)\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    if (const auto m = correction.match(raw); m.hasMatch()) {
        out << simplified(m.captured(1)) << simplified(m.captured(2));
    } else {
        for (const QString& part : raw.split(QLatin1Char('=')))
            out << simplified(part);
    }
    out.removeAll(QString());
    return out;
}

QList<Row> readSource(const QByteArray& text) {
    static const QRegularExpression row(QStringLiteral(
        R"re(\[\s*'([A-Z][0-9]{3})'\s*,\s*'([A-Z]{2})'\s*,\s*(?:'([^']*)'|"([^"]*)")\s*,\s*([01])\s*\])re"));
    QList<Row> rows;
    const QString source = QString::fromUtf8(text);
    for (auto it = row.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        const QString raw = m.captured(3).isEmpty() ? m.captured(4) : m.captured(3);
        for (const QString& name : namesOf(raw))
            rows.append({m.captured(1), m.captured(2), m.captured(5) == QLatin1String("1"), name});
    }
    // One line per code, province and name; it counts as active when any of
    // its source rows is.
    QList<Row> unique;
    QHash<QString, qsizetype> seen;
    for (const Row& r : rows) {
        const QString key = r.code + r.province + r.name;
        if (const auto at = seen.constFind(key); at != seen.constEnd()) {
            unique[*at].active = unique[*at].active || r.active;
            continue;
        }
        seen.insert(key, unique.size());
        unique.append(r);
    }
    std::stable_sort(unique.begin(), unique.end(),
                     [](const Row& a, const Row& b) { return a.code < b.code; });
    return unique;
}

QByteArray writeTable(const QList<Row>& rows, const QString& sourceName) {
    QByteArray out;
    out += "# Italian comuni (current and ceased) and foreign states with their cadastral codes.\n";
    out += "# Facts taken from " + sourceName.toUtf8() + ", licensed under CC BY-SA 4.0\n";
    out += "# (https://creativecommons.org/licenses/by-sa/4.0/); this table is under the same\n";
    out += "# licence. Changed from the source: sorted by code, double names split.\n";
    out += "# code\tprovince\tactive\tname\n";
    for (const Row& r : rows) {
        out += r.code.toLatin1() + '\t' + r.province.toLatin1() + '\t' + (r.active ? '1' : '0') +
               '\t' + r.name.toUtf8() + '\n';
    }
    return out;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <source list> <output table> <source name>\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const QList<Row> rows = readSource(in.readAll());
    if (rows.isEmpty()) {
        std::fprintf(stderr, "%s: no place found in %s\n", argv[0], argv[1]);
        return 1;
    }
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(writeTable(rows, QString::fromLocal8Bit(argv[3]))) < 0 || !out.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    std::printf("%lld places written to %s\n", static_cast<long long>(rows.size()), argv[2]);
    return 0;
}
