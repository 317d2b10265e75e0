#include "exchange/Csv.h"

#include "core/CodePage.h"

#include <QStringDecoder>

#include <string>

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
template <typename Unit>
QChar detectSeparator(const Unit* text, qsizetype size) {
    int tabs = 0, semicolons = 0, commas = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < size; ++i) {
        const Unit c = text[i];
        if (c == Unit('"'))
            quoted = !quoted;
        else if (!quoted && (c == Unit('\n') || c == Unit('\r')))
            break;
        else if (!quoted && c == Unit('\t'))
            ++tabs;
        else if (!quoted && c == Unit(';'))
            ++semicolons;
        else if (!quoted && c == Unit(','))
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

// The records of `text` (after Excel's separator line, which begins on
// `line`), each cell's units turned into its text by `decode`: the bytes of
// a UTF-8 or Windows-1252 file, whose separators, quotes and line ends are
// the same bytes in both, are parsed as they are and only the cells decoded.
template <typename Unit, typename Decode>
void parse(const Unit* text, qsizetype size, int line, Table& table, const Decode& decode,
           const std::function<void(Row&&)>& take) {
    const Unit sep = Unit(table.separator.unicode());
    QStringList cells;
    std::basic_string<Unit> cell;
    bool quoted = false; // inside a quoted part of a cell
    bool any = false;    // the record holds anything yet
    int recordLine = line;
    qsizetype rows = 0;
    auto stop = [&](Table::Over over) {
        table.over = over;
        table.overLine = recordLine;
    };
    auto endRecord = [&] {
        cells << decode(cell.data(), qsizetype(cell.size()));
        cell.clear();
        if (table.header.isEmpty() && !blank(cells)) {
            table.header = cells;
        } else if (!blank(cells)) {
            if (rows == MaxRows) {
                stop(Table::Over::Rows);
            } else {
                ++rows;
                take(Row{recordLine, std::move(cells)});
            }
        }
        cells.clear();
        any = false;
    };
    auto ordinary = [sep](Unit c) {
        return c != sep && c != Unit('"') && c != Unit('\r') && c != Unit('\n');
    };
    for (qsizetype i = 0; i < size && table.over == Table::Over::None;) {
        if (quoted) {
            // To the next quote, its line ends counted.
            qsizetype end = i;
            while (end < size && text[end] != Unit('"')) {
                if (text[end] == Unit('\n'))
                    ++line;
                ++end;
            }
            cell.append(text + i, std::size_t(end - i));
            if (end == size)
                break;
            if (end + 1 < size && text[end + 1] == Unit('"')) {
                cell += Unit('"');
                i = end + 2;
            } else {
                quoted = false;
                i = end + 1;
            }
            continue;
        }
        const Unit c = text[i];
        if (c == Unit('"') && cell.empty()) {
            // A quote opens a quoted cell only at its start; elsewhere it is
            // an ordinary character, as spreadsheet programs read it.
            quoted = true;
            any = true;
            ++i;
        } else if (c == sep) {
            if (cells.size() + 1 == MaxColumns) {
                stop(Table::Over::Columns);
                break;
            }
            cells << decode(cell.data(), qsizetype(cell.size()));
            cell.clear();
            any = true;
            ++i;
        } else if (c == Unit('\r') || c == Unit('\n')) {
            if (c == Unit('\r') && i + 1 < size && text[i + 1] == Unit('\n'))
                ++i;
            ++i;
            endRecord();
            ++line;
            recordLine = line;
        } else {
            qsizetype end = i + 1;
            while (end < size && (ordinary(text[end]) || text[end] == Unit('"')))
                ++end;
            cell.append(text + i, std::size_t(end - i));
            any = true;
            i = end;
        }
    }
    if (table.over == Table::Over::None && (any || !cell.empty()))
        endRecord();
}

// Excel's own line naming the separator: the separator, and where the
// records begin after it (0 without one).
template <typename Unit>
qsizetype separatorLine(const Unit* text, qsizetype size, QChar* separator) {
    auto lower = [](Unit c) { return c >= Unit('A') && c <= Unit('Z') ? Unit(c + 32) : c; };
    if (size <= 4 || lower(text[0]) != Unit('s') || lower(text[1]) != Unit('e') ||
        lower(text[2]) != Unit('p') || text[3] != Unit('=') || text[4] == Unit('\r') ||
        text[4] == Unit('\n'))
        return 0;
    *separator = QChar(char16_t(std::make_unsigned_t<Unit>(text[4])));
    qsizetype end = 5;
    while (end < size && text[end] != Unit('\n'))
        ++end;
    return std::min(end + 1, size);
}

} // namespace

void Read(QByteArrayView bytes, Table& table, const std::function<void(Row&&)>& take) {
    // A UTF-8 or Windows-1252 file, its separator one of the plain ASCII
    // characters: its bytes parsed as they are.
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16) {
        const QByteArrayView rest = utf8Mark ? bytes.sliced(3) : bytes;
        const bool utf8 = utf8Mark || rest.isValidUtf8();
        QChar separator;
        const qsizetype start = separatorLine(rest.data(), rest.size(), &separator);
        if (start == 0 || separator.unicode() < 128) {
            table.encoding = utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252");
            const QByteArrayView records = rest.sliced(start);
            table.separator = start > 0 ? separator
                                        : detectSeparator(records.data(), records.size());
            if (utf8)
                parse(records.data(), records.size(), start > 0 ? 2 : 1, table,
                      [](const char* p, qsizetype n) { return QString::fromUtf8(p, n); }, take);
            else
                parse(records.data(), records.size(), start > 0 ? 2 : 1, table,
                      [](const char* p, qsizetype n) {
                          return CodePage::FromWin1252(QByteArrayView(p, n));
                      },
                      take);
            return;
        }
    }
    const QString text = TextFile::Decode(bytes, &table.encoding);
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    QChar separator;
    const qsizetype start = separatorLine(units, text.size(), &separator);
    table.separator =
        start > 0 ? separator : detectSeparator(units + start, text.size() - start);
    parse(units + start, text.size() - start, start > 0 ? 2 : 1, table,
          [](const char16_t* p, qsizetype n) { return QString(reinterpret_cast<const QChar*>(p), n); },
          take);
}

Table Read(QByteArrayView bytes) {
    Table table;
    Read(bytes, table, [&table](Row&& row) { table.rows.append(std::move(row)); });
    return table;
}

} // namespace Csv
