// An arbitrary record as one row of the export: each cell holds its card
// field's trimmed text (two fields joined by one blank where a column shows
// two), and the spreadsheet page written for it keeps every cell inside its
// own table cell, whatever the card says. An erased card takes no row.

#include "FuzzSupport.h"

#include "output/ExcelWriter.h"
#include "output/ExpClientiModel.h"

namespace {
QString path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = Fuzz::ScratchFile("Clienti.xls");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TScheda s = Fuzz::RecordFrom(data, size);
    ExpClientiModel grid;
    grid.BeginLoad(1);
    grid.SetRow(0, s);
    grid.EndLoad();
    // A card without a name is an erased slot: it takes no row.
    if (IsErased(s)) {
        FUZZ_CHECK(ExcelWriter::Export(path, grid));
        return 0;
    }

    FUZZ_CHECK(grid.Text(0, 0) == QStringLiteral("1"));
    for (int c = 1; c < ExpClienti::ColumnCount; ++c) {
        const ExpClienti::Column& col = ExpClienti::Columns[c];
        QString expected = GetField(s, Campo(col.campo));
        if (col.campoAfter != ExpClienti::NoCampo)
            expected += QLatin1Char(' ') + GetField(s, Campo(col.campoAfter));
        FUZZ_CHECK(grid.Text(0, c) == expected);

        QByteArray cell;
        ExcelWriter::AppendText(cell, grid.CellAt(0, c).win1252);
        FUZZ_CHECK(!cell.contains('<') && !cell.contains('>'));
    }

    FUZZ_CHECK(ExcelWriter::Export(path, grid));
    const QByteArray page = Fuzz::ReadFile(path);
    // The header row and the one card row, 25 cells each, and nothing more.
    FUZZ_CHECK(page.count("<tr>") == 2 && page.count("</tr>") == 2);
    FUZZ_CHECK(page.count("<td") == 50 && page.count("</td>") == 50);
    return 0;
}
