#include "output/ExcelWriter.h"

#include "core/CodePage.h"
#include "core/Parallel.h"
#include "archive/Scheda.h"
#include "output/ExpClientiModel.h"
#include "core/ProgramFolder.h"
#include "core/Progress.h"
#include "core/SaveFile.h"
#include "core/TextRules.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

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

// The first markup character ("&", "<" or ">") from `p` on, or `end`. Eight
// bytes are looked at in one go: a cell seldom holds one, and the search over
// every cell of a large archive shows in the export's time.
const char* findMarkup(const char* p, const char* const end) {
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    auto holds = [](std::uint64_t word, unsigned char byte) {
        const std::uint64_t x = word ^ (Ones * byte); // a zero byte where `byte` was
        return ((x - Ones) & ~x & Highs) != 0;
    };
    auto clean = [&holds](const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        return !holds(word, '&') && !holds(word, '<') && !holds(word, '>');
    };
    const char* const start = p;
    while (end - p >= 8 && clean(p))
        p += 8;
    // The last few bytes as the word that ends with them, when there is one.
    if (end - p < 8 && end - start >= 8 && clean(end - 8))
        return end;
    while (p < end && !IsMarkup[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

// In a run of blanks, every blank after the first as "&nbsp;": a spreadsheet
// reading the page would make the run one blank. Every other byte as
// AppendText writes it.
char* escapeBlanksInto(char* at, QByteArrayView win1252) {
    char previous = 0;
    for (const char c : win1252) {
        QByteArrayView reference = markupReference(c);
        if (c == ' ' && previous == ' ')
            reference = "&nbsp;";
        if (reference.isEmpty()) {
            *at++ = c;
        } else {
            std::memcpy(at, reference.data(), std::size_t(reference.size()));
            at += reference.size();
        }
        previous = c;
    }
    return at;
}

bool holdsBlankRun(QByteArrayView win1252) {
    return std::string_view(win1252.data(), std::size_t(win1252.size())).find("  ") !=
           std::string_view::npos;
}

// A cell's text at `at`, "&", "<" and ">" as character references, and the
// blanks of a run after its first as "&nbsp;"; returns the end of what was
// written (at most 6 bytes for each byte of the text).
char* escapeInto(char* at, QByteArrayView win1252) {
    if (holdsBlankRun(win1252))
        return escapeBlanksInto(at, win1252);
    const char* p = win1252.data();
    const char* const end = p + win1252.size();
    while (p < end) {
        const char* const run = p;
        p = findMarkup(p, end);
        std::memcpy(at, run, std::size_t(p - run));
        at += p - run;
        if (p == end)
            break;
        const QByteArrayView reference = markupReference(*p++);
        std::memcpy(at, reference.data(), std::size_t(reference.size()));
        at += reference.size();
    }
    return at;
}

inline char* copyInto(char* at, QByteArrayView piece) {
    std::memcpy(at, piece.data(), std::size_t(piece.size()));
    return at + piece.size();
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

    // Room for `n` more bytes (at most the capacity), written in place and
    // then taken by Used.
    char* Room(std::size_t n) {
        if (used_ + n > Capacity) [[unlikely]]
            flush();
        return buffer_.get() + used_;
    }
    void Used(std::size_t n) { used_ += n; }

    static constexpr std::size_t Capacity = std::size_t(1) << 18;

    bool finish() {
        flush();
        return ok_;
    }
    // False once a write failed.
    bool ok() const { return ok_; }

private:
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
    char previous = 0;
    for (const char c : win1252) {
        const QByteArrayView reference =
            c == ' ' && previous == ' ' ? QByteArrayView("&nbsp;") : markupReference(c);
        if (reference.isEmpty())
            out.append(c);
        else
            out.append(reference);
        previous = c;
    }
}

void AppendText(QByteArray& out, QStringView text) {
    bool blank = false; // the character before was a blank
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
        else if (b == ' ' && blank)
            out.append("&nbsp;");
        else
            AppendText(out, QByteArrayView(std::array<char, 1>{char(b)}));
        blank = b == ' ';
    }
}

namespace {

// Room for text that is written before it is read: nothing in it is set
// beforehand, so only the pages written take memory.
struct TextRoom {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    // At least `n` bytes, what the first `used` held kept.
    char* Grow(std::size_t used, std::size_t n) {
        if (size < n) {
            const std::size_t bigger = std::max(n, size * 2);
            std::unique_ptr<char[]> more(new char[bigger]);
            if (used > 0)
                std::memcpy(more.get(), bytes.get(), used);
            bytes = std::move(more);
            size = bigger;
        }
        return bytes.get();
    }
};

// Rows `from` to `to` (not included) of the grid as the page's text, in
// `out` (reused from call to call): each cell trimmed, markup as character
// references, the blanks of a run after its first as "&nbsp;".
QByteArrayView rowsText(const ExpClientiModel& grid, GridRows::Reader& reader, int from, int to,
                        TextRoom& out) {
    // A row of cards' bytes goes straight into the buffer, with room made
    // once for the longest it can be.
    constexpr std::size_t LongestCell = std::size_t(DataCellOpen.size()) + 6 * 255 + 5;
    constexpr std::size_t LongestRow = 9 + (ExpClienti::ColumnCount - 1) * LongestCell;
    std::array<ExpClientiModel::Cell, ExpClienti::ColumnCount - 1> cells;
    std::size_t used = 0;
    QByteArray edited;
    auto room = [&](std::size_t n) { return out.Grow(used, used + n) + used; };
    for (int r = from; r < to; ++r) {
        grid.RowCells(r, cells, reader);
        // A cell edited in the grid is written from its text; its room is
        // made for it.
        std::size_t longest = LongestRow;
        for (const ExpClientiModel::Cell& cell : cells)
            if (cell.edited)
                longest += std::size_t(cell.edited->size()) * 16;
        char* const start = room(longest);
        char* at = copyInto(start, RowOpen);
        for (const ExpClientiModel::Cell& cell : cells) {
            at = copyInto(at, DataCellOpen);
            if (cell.edited) {
                edited.clear();
                AppendText(edited, TextRules::Trim(*cell.edited));
                at = copyInto(at, edited);
            } else {
                at = escapeInto(at, TrimmedBytes(cell.win1252));
            }
            at = copyInto(at, CellClose);
        }
        at = copyInto(at, RowClose);
        used += std::size_t(at - start);
    }
    return QByteArrayView(out.bytes.get(), qsizetype(used));
}

// The whole page, piece after piece.
bool writePage(const Sink& sink, const ExpClientiModel& grid, Progress* progress = nullptr) {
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

    const int rows = grid.rowCount();
    BeginStep(progress, QStringLiteral("Esportazione delle schede nel foglio di calcolo..."),
              rows, true);
    // Stretches of rows are turned into the page's text on several threads,
    // each into a buffer of a ring, while this thread writes the ones done,
    // in order, and tells the progress.
    constexpr int Stretch = 1024;
    const int stretches = (rows + Stretch - 1) / Stretch;
    // Stretch s is turned into place s % places once the stretch that held
    // the place before is written.
    const int threads = int(Parallel::Threads());
    const int places = Parallel::Places(stretches, threads);
    std::vector<TextRoom> texts(static_cast<std::size_t>(places));
    std::vector<QByteArrayView> done(texts.size());
    // Every thread's memory is taken here, so that it goes back to the
    // system once the page is written (a thread's own heap keeps what it is
    // given back): the places' buffers, and a reader of the grid for each
    // thread and one for this thread.
    if (places > 1)
        for (TextRoom& text : texts)
            text.Grow(0, std::size_t(Stretch) * 4096);
    std::vector<GridRows::Reader> readers;
    for (int i = 0; i <= (places > 1 ? threads : 0); ++i)
        readers.push_back(grid.RowReader());
    const bool ok = Parallel::InOrder(
        stretches, threads,
        [&](int place, long long s, int maker) {
            GridRows::Reader& reader = readers[std::min(std::size_t(maker), readers.size() - 1)];
            const int first = int(s) * Stretch;
            done[std::size_t(place)] = rowsText(grid, reader, first, std::min(rows, first + Stretch),
                                                texts[std::size_t(place)]);
        },
        [&](int place, long long s) {
            page.put(done[std::size_t(place)]);
            return page.ok() && AdvanceStep(progress, qint64(s + 1) * Stretch);
        });
    if (!ok)
        return false;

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

bool Export(const QString& path, const ExpClientiModel& grid, Progress* progress, int* error) {
    SaveFile file(path, ProgramDataFiles());
    const auto failed = [&] {
        if (error)
            *error = file.SystemError();
        return false;
    };
    if (!file.Open())
        return failed();
    if (!writePage([&file](QByteArrayView bytes) { return file.Write(bytes); }, grid, progress))
        return failed();
    // The flush to the disk takes a good part of the time on a large file.
    BeginStep(progress, QStringLiteral("Salvataggio del file sul disco..."), 0, false);
    AdvanceStep(progress, 0);
    return file.Commit() || failed();
}

} // namespace ExcelWriter
