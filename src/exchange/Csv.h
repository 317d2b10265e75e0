#pragma once
// Reading the text files other programs give us: the encoding as spreadsheet
// programs and phones save it, and the CSV format as LibreOffice and Excel
// write it (a header row, a separator of their choosing, quoted fields with
// doubled quotes and line breaks inside).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace TextFile {

// The text of a file's bytes: UTF-8 or UTF-16 after their byte-order mark,
// UTF-8 when the bytes are valid UTF-8, else Windows-1252 (what Excel on an
// Italian system saves). `encoding` names the one taken.
QString Decode(QByteArrayView bytes, QString* encoding = nullptr);

} // namespace TextFile

namespace Csv {

struct Row {
    int line = 0; // the file's line the row begins on, from 1
    QStringList cells;
};

// The most a table read holds. A file of Clienti stays far below both; a
// file past either is not a table to import (a log, a dump, a file made to
// exhaust memory), and reading stops there.
inline constexpr qsizetype MaxRows = 100000;
inline constexpr qsizetype MaxColumns = 1000;

struct Table {
    QStringList header;
    QList<Row> rows; // after the header, rows of blank cells left out
    QChar separator; // ',', ';' or tab
    QString encoding;

    // Where reading stopped short: a row past MaxRows, or a record with more
    // than MaxColumns cells (`overLine` is the line it begins on).
    enum class Over { None, Rows, Columns };
    Over over = Over::None;
    int overLine = 0;
};

// The separator of a table: the one of ',', ';' and tab that the first row
// holds most often outside quotes (Excel's "sep=" line, when there is one,
// says it outright).
Table Read(QByteArrayView bytes);
// The same a row at a time: `take` is handed each row after the header as it
// is read, and `table` keeps none of them (the header is in it by the first).
void Read(QByteArrayView bytes, Table& table, const std::function<void(Row&&)>& take);

} // namespace Csv
