#include "output/ExcelWriter.h"

#include "archive/CodePage.h"
#include "archive/Scheda.h"
#include "output/ExpClientiModel.h"
#include "platform/ProgramFolder.h"
#include "platform/SaveFile.h"
#include "platform/TextRules.h"

#include <QIODevice>

#include <array>
#include <cstring>
#include <functional>
#include <memory>

namespace ExcelWriter {
namespace {

// The page before the header row. The namespaces and the island make
// spreadsheet programs read it as one worksheet named "Riepilogo Clienti".
constexpr const char* Opening[] = {
    "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
    "xmlns=\"http://www.w3.org/TR/REC-html40\">",
    "<head>",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
    "<!--[if gte mso 9]><xml>",
    "<x:ExcelWorkbook>",
    "<x:ExcelWorksheets>",
    "<x:ExcelWorksheet>",
    "<x:Name>Riepilogo Clienti</x:Name>",
    "<x:WorksheetOptions>",
    "<x:Selected/>",
    "<x:Panes>",
    "<x:Pane>",
    "<x:Number>1</x:Number>",
    "<x:ActiveRow>3</x:ActiveRow>",
    "</x:Pane>",
    "</x:Panes>",
    "<x:ProtectContents>False</x:ProtectContents>",
    "<x:ProtectObjects>False</x:ProtectObjects>",
    "<x:ProtectScenarios>False</x:ProtectScenarios>",
    "</x:WorksheetOptions>",
    "</x:ExcelWorksheet>",
    "</x:ExcelWorksheets>",
    "</x:ExcelWorkbook>",
    "</xml><![endif]-->",
    "</head>",
    "<body>",
    "<table x:str>",
};
constexpr const char* Closing[] = {"</table>", "</body>", "</html>"};

constexpr QByteArrayView HeaderCellOpen =
    "<td style=\"text-align: left; font-weight: bold;\" width=";
// A data cell is marked as text twice over, since "x:str" on the table is
// read by Excel alone: Excel takes the text number format of the style,
// LibreOffice the text format of "sdnum" (Italian, format "@"). Without them
// LibreOffice drops leading zeros, turns long card numbers into powers of ten
// and runs a text that starts with "=" as a formula.
constexpr QByteArrayView DataCellOpen =
    "<td style=\"text-align: left; mso-number-format:\\@;\" sdnum=\"1040;0;@\">";
constexpr QByteArrayView CellClose = "</td>";
constexpr QByteArrayView RowOpen = "<tr>";
constexpr QByteArrayView RowClose = "</tr>";

constexpr std::array<bool, 256> IsMarkup = [] {
    std::array<bool, 256> t{};
    t['&'] = t['<'] = t['>'] = true;
    return t;
}();

// The character reference standing for a markup character, or nothing.
QByteArrayView markupReference(char c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return {};
    }
}

// Where the page goes: a file, or any device. False when a write failed.
using Sink = std::function<bool(QByteArrayView)>;

// The page on its way out: pieces collect in a buffer that reaches the sink
// in large writes. After a failed write nothing more is written.
class PageBuffer {
public:
    explicit PageBuffer(const Sink& sink) : sink_(sink), buffer_(new char[Capacity]) {}

    void put(const char* bytes, std::size_t n) {
        if (n == 0) // an empty cell's view may have no data pointer at all
            return;
        if (used_ + n > Capacity) [[unlikely]] {
            flush();
            if (n > Capacity) {
                ok_ = ok_ && sink_(QByteArrayView(bytes, qsizetype(n)));
                return;
            }
        }
        std::memcpy(buffer_.get() + used_, bytes, n);
        used_ += n;
    }
    void put(QByteArrayView bytes) { put(bytes.data(), std::size_t(bytes.size())); }
    void put(char c) { put(&c, 1); }

    // The text of a cell: "&", "<" and ">" as character references.
    void putText(QByteArrayView win1252) {
        const char* run = win1252.data();
        const char* const end = run + win1252.size();
        for (const char* p = run; p < end; ++p) {
            if (IsMarkup[static_cast<unsigned char>(*p)]) {
                put(run, std::size_t(p - run));
                put(markupReference(*p));
                run = p + 1;
            }
        }
        put(run, std::size_t(end - run));
    }

    bool finish() {
        flush();
        return ok_;
    }

private:
    static constexpr std::size_t Capacity = std::size_t(1) << 18;

    void flush() {
        if (used_ > 0)
            ok_ = ok_ && sink_(QByteArrayView(buffer_.get(), qsizetype(used_)));
        used_ = 0;
    }

    const Sink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool ok_ = true;
};

} // namespace

void AppendText(QByteArray& out, QByteArrayView win1252) {
    for (const char c : win1252) {
        const QByteArrayView reference = markupReference(c);
        if (reference.isEmpty())
            out.append(c);
        else
            out.append(reference);
    }
}

void AppendText(QByteArray& out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = QChar::ReplacementCharacter;
        }
        const int b = CodePage::Win1252Byte(cp);
        if (b < 0)
            out.append("&#").append(QByteArray::number(quint32(cp))).append(';');
        else
            AppendText(out, QByteArrayView(std::array<char, 1>{char(b)}));
    }
}

namespace {

// The whole page, piece after piece.
bool writePage(const Sink& sink, const ExpClientiModel& grid) {
    PageBuffer page(sink);

    for (const char* piece : Opening)
        page.put(QByteArrayView(piece));

    QByteArray text;
    page.put(RowOpen);
    for (int c = 1; c < ExpClienti::ColumnCount; ++c) {
        const ExpClienti::Column& col = ExpClienti::Columns[c];
        page.put(HeaderCellOpen);
        page.put(QByteArray::number(col.sheetWidth));
        page.put('>');
        text.clear();
        AppendText(text, QString::fromUtf8(col.sheetHeader));
        page.put(text);
        page.put(CellClose);
    }
    page.put(RowClose);

    std::array<ExpClientiModel::Cell, ExpClienti::ColumnCount - 1> cells;
    const int rows = grid.rowCount();
    for (int r = 0; r < rows; ++r) {
        grid.RowCells(r, cells);
        page.put(RowOpen);
        for (const ExpClientiModel::Cell& cell : cells) {
            page.put(DataCellOpen);
            if (cell.edited) {
                text.clear();
                AppendText(text, TextRules::Trim(*cell.edited));
                page.put(text);
            } else {
                page.putText(TrimmedBytes(cell.win1252));
            }
            page.put(CellClose);
        }
        page.put(RowClose);
    }

    for (const char* piece : Closing)
        page.put(QByteArrayView(piece));
    return page.finish();
}


} // namespace

bool Write(QIODevice& out, const ExpClientiModel& grid) {
    return writePage(
        [&out](QByteArrayView bytes) { return out.write(bytes.data(), bytes.size()) == bytes.size(); },
        grid);
}

bool Export(const QString& path, const ExpClientiModel& grid) {
    SaveFile file(path, ProgramDataFiles());
    if (!file.Open())
        return false;
    return writePage([&file](QByteArrayView bytes) { return file.Write(bytes); }, grid) &&
           file.Commit();
}

} // namespace ExcelWriter
