#pragma once
// The spreadsheet file: an HTML page holding one table, with the namespaces
// and the XML island by which spreadsheet programs open it as a worksheet.
// The page is one run of pieces with no separator anywhere, in Windows-1252,
// the charset it declares.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class ExpClientiModel;
class Progress;
class QIODevice;

namespace ExcelWriter {

// Appends a cell's text as the page holds it: "&", "<" and ">" as character
// references, so that the table stays intact whatever a card says, a
// character Windows-1252 lacks as a numeric character reference, and in a
// run of blanks every blank after the first as "&nbsp;", so that a
// spreadsheet keeps the run (it would make it one blank).
void AppendText(QByteArray& out, QByteArrayView win1252);
void AppendText(QByteArray& out, QStringView text);

// Writes the page for every row of the grid (its cells trimmed, the position
// column left out) to `path`. The page is written beside `path` and renamed
// over it only once complete, so a failure leaves the earlier file, if any,
// as it was. False when the page could not be written, or when `progress`
// (told of the rows written) was asked to stop. `error`, if given, gets the
// system's error number of a failed write (0 for none).
bool Export(const QString& path, const ExpClientiModel& grid, Progress* progress = nullptr,
            int* error = nullptr);

// The same page written to `out`, which is left open. False when a write
// failed.
bool Write(QIODevice& out, const ExpClientiModel& grid);

} // namespace ExcelWriter
