#pragma once
// The archive as an Office Open XML workbook (.xlsx), written through
// libxlsxwriter: one sheet "Clienti", a bold header row frozen at the top
// with an autofilter over the table, column widths that fit what the
// columns hold, and one row per card (erased cards left out), one column per
// card field, the attachments included. Every cell is a text cell holding
// the field's stored text, trimmed: a leading zero, a "+", a date or a text
// that begins as a formula does (= + - @) reaches the spreadsheet as typed,
// and no cell is ever a formula.
//
// Qt Core only, so that the command line writes the very same file.

#include "archive/Scheda.h"

#include <QString>
#include <QStringList>

#include <array>

class Progress;
class QIODevice;
class TArchivio;

namespace XlsxWriter {

struct Colonna {
    const char* header; // UTF-8
    Campo campo;
};
inline constexpr int ColonneCount = CampiCount;
// The columns in their order: every card field once.
extern const std::array<Colonna, ColonneCount> Colonne;

// The name of the sheet, and the file name the windows offer.
inline constexpr char SheetName[] = "Clienti";
inline constexpr char FileName[] = "Clienti.xlsx";

// A sheet holds at most this many rows, the header included.
inline constexpr int MaxSheetRows = 1'048'576;

// Writes every card of the open archive counted at the start, each read whole
// under a shared lock of its own, to `path` through the save-file helper: the workbook is
// put in its place only once complete, never over a file of `keepOff`. False,
// with the cause in `error` (in Italian) and any earlier file as it was, when
// the workbook could not be written. An archive that fails to read raises
// EArchivio, nothing written. `progress` hears how far the work has come;
// stopped there (while the cards are read), nothing is written and any
// earlier file stays as it was.
bool Export(TArchivio& archivio, const QString& path, const QStringList& keepOff,
            QString* error, Progress* progress = nullptr);

// The same workbook written to `out` (standard output, for the command
// line), which is left open.
bool Write(TArchivio& archivio, QIODevice& out, QString* error, Progress* progress = nullptr);

} // namespace XlsxWriter
