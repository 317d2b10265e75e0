#include "exchange/Csv.h"

#include "core/CodePage.h"

#include <QStringDecoder>

namespace TextFile {

QString Decode(QByteArrayView bytes, QString* encoding) {
    auto named = [encoding](const char* name) {
        if (encoding)
            *encoding = QLatin1String(name);
    };
    struct Mark {
        QByteArrayView bom;
        QStringDecoder::Encoding encoding;
        const char* name;
    };
    const Mark marks[] = {{"\xEF\xBB\xBF", QStringDecoder::Utf8, "UTF-8"},
                          {"\xFF\xFE", QStringDecoder::Utf16LE, "UTF-16"},
                          {"\xFE\xFF", QStringDecoder::Utf16BE, "UTF-16"}};
    for (const Mark& m : marks)
        if (bytes.startsWith(m.bom)) {
            named(m.name);
            QStringDecoder decoder(m.encoding);
            return decoder(bytes.sliced(m.bom.size()));
        }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        named("UTF-8");
        return text;
    }
    named("Windows-1252");
    return CodePage::FromWin1252(bytes);
}

} // namespace TextFile

namespace Csv {
namespace {

// The separator the first record uses most outside quotes; tab, then ';'
// win a tie, being the ones a text never holds by chance.
QChar detectSeparator(QStringView text) {
    int tabs = 0, semicolons = 0, commas = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u'\t')
            ++tabs;
        else if (!quoted && c == u';')
            ++semicolons;
        else if (!quoted && c == u',')
            ++commas;
    }
    if (tabs > 0 && tabs >= semicolons && tabs >= commas)
        return u'\t';
    if (semicolons > 0 && semicolons >= commas)
        return u';';
    return u',';
}

bool blank(const QStringList& cells) {
    for (const QString& c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

Table Read(QByteArrayView bytes) {
    Table table;
    QString text = TextFile::Decode(bytes, &table.encoding);
    QStringView rest(text);
    int line = 1;
    // Excel's own line naming the separator.
    if (rest.startsWith(u"sep=", Qt::CaseInsensitive) && rest.size() > 4 && rest[4] != u'\r' &&
        rest[4] != u'\n') {
        table.separator = rest[4];
        qsizetype end = 5;
        while (end < rest.size() && rest[end] != u'\n')
            ++end;
        rest = rest.sliced(std::min(end + 1, rest.size()));
        line = 2;
    } else {
        table.separator = detectSeparator(rest);
    }

    const QChar sep = table.separator;
    QStringList cells;
    QString cell;
    bool quoted = false; // inside a quoted part of a cell
    bool any = false;    // the record holds anything yet
    int recordLine = line;
    auto stop = [&](Table::Over over) {
        table.over = over;
        table.overLine = recordLine;
    };
    auto endRecord = [&] {
        cells << cell;
        cell.clear();
        if (table.header.isEmpty() && !blank(cells)) {
            table.header = cells;
        } else if (!blank(cells)) {
            if (table.rows.size() == MaxRows)
                stop(Table::Over::Rows);
            else
                table.rows.append(Row{recordLine, cells});
        }
        cells.clear();
        any = false;
    };
    for (qsizetype i = 0; i < rest.size() && table.over == Table::Over::None; ++i) {
        const QChar c = rest[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < rest.size() && rest[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        if (c == u'"' && cell.isEmpty()) {
            // A quote opens a quoted cell only at its start; elsewhere it is
            // an ordinary character, as spreadsheet programs read it.
            quoted = true;
            any = true;
        } else if (c == sep) {
            if (cells.size() + 1 == MaxColumns) {
                stop(Table::Over::Columns);
                break;
            }
            cells << cell;
            cell.clear();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < rest.size() && rest[i + 1] == u'\n')
                ++i;
            endRecord();
            ++line;
            recordLine = line;
        } else {
            cell += c;
            any = true;
        }
    }
    if (table.over == Table::Over::None && (any || !cell.isEmpty()))
        endRecord();
    return table;
}

} // namespace Csv
