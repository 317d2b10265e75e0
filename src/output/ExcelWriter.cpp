#include "output/ExcelWriter.h"

#include "archive/CodePage.h"
#include "output/ExpClientiModel.h"
#include "platform/TextRules.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr QByteArrayView HeaderCellOpen = "<td style=\"text-align: left; font-weight: bold;\" width=";
constexpr QByteArrayView DataCellOpen = "<td style=\"text-align: left;\">";
constexpr QByteArrayView CellClose = "</td>";
constexpr QByteArrayView RowOpen = "<tr>";
constexpr QByteArrayView RowClose = "</tr>";

// Pieces collect in memory and reach the file in large writes.
constexpr qsizetype FlushAt = qsizetype(1) << 18;

bool isBlank(unsigned char b) { return b <= 32; }

void appendReference(QByteArray& out, char32_t codePoint) {
    out.append("&#").append(QByteArray::number(quint32(codePoint))).append(';');
}

// A file written under a temporary name beside its final one and renamed
// over it once complete; removed again if it never gets there.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString& target) : target_(finalName(target)) {}
    ~ReplacingFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temp_.isEmpty())
            ::unlink(temp_.constData());
    }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open() {
        // An existing file we may not write stays as it is: replacing it
        // through the folder would get round its permissions.
        struct stat old{};
        const bool exists = ::stat(target_.constData(), &old) == 0;
        if (exists) {
            const int probe = ::open(target_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (probe < 0)
                return false;
            ::close(probe);
        }
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            const QByteArray name =
                target_ + ".tmp" +
                QByteArray::number(QRandomGenerator::global()->generate(), 36);
            fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0)
                temp_ = name;
            else if (errno != EEXIST)
                return false;
        }
        if (fd_ < 0)
            return false;
        if (exists)
            ::fchmod(fd_, old.st_mode & 0777);
        return true;
    }

    bool write(QByteArrayView bytes) {
        const char* at = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, at, std::size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            at += n;
            left -= n;
        }
        return true;
    }

    bool commit() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            return false;
        if (::rename(temp_.constData(), target_.constData()) != 0)
            return false;
        temp_.clear();
        return true;
    }

private:
    // Through a symbolic link the file it points to is the one replaced.
    static QByteArray finalName(const QString& target) {
        const QFileInfo info(target);
        const QString real = info.isSymLink() ? info.canonicalFilePath() : QString();
        return QFile::encodeName(real.isEmpty() ? target : real);
    }

    QByteArray target_;
    QByteArray temp_;
    int fd_ = -1;
};

} // namespace

void AppendText(QByteArray& out, QByteArrayView win1252) {
    for (const char c : win1252) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        default: out.append(c);
        }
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
        switch (cp) {
        case U'&': out.append("&amp;"); continue;
        case U'<': out.append("&lt;"); continue;
        case U'>': out.append("&gt;"); continue;
        default: break;
        }
        const int b = CodePage::Win1252Byte(cp);
        if (b < 0)
            appendReference(out, cp);
        else
            out.append(char(b));
    }
}

bool Export(const QString& path, const ExpClientiModel& grid) {
    ReplacingFile file(path);
    if (!file.open())
        return false;

    QByteArray out;
    out.reserve(FlushAt + 64 * 1024);
    auto flushIfFull = [&]() {
        if (out.size() < FlushAt)
            return true;
        const bool ok = file.write(out);
        out.clear();
        return ok;
    };

    for (const char* piece : Opening)
        out.append(piece);

    out.append(RowOpen);
    for (int c = 1; c < ExpClienti::ColumnCount; ++c) {
        const ExpClienti::Column& col = ExpClienti::Columns[c];
        out.append(HeaderCellOpen).append(QByteArray::number(col.sheetWidth)).append('>');
        AppendText(out, QString::fromUtf8(col.sheetHeader));
        out.append(CellClose);
    }
    out.append(RowClose);

    const int rows = grid.rowCount();
    for (int r = 0; r < rows; ++r) {
        out.append(RowOpen);
        for (int c = 1; c < ExpClienti::ColumnCount; ++c) {
            out.append(DataCellOpen);
            const ExpClientiModel::Cell cell = grid.CellAt(r, c);
            if (cell.edited) {
                AppendText(out, TextRules::Trim(*cell.edited));
            } else {
                QByteArrayView bytes = cell.win1252;
                while (!bytes.isEmpty() && isBlank(static_cast<unsigned char>(bytes.front())))
                    bytes = bytes.sliced(1);
                while (!bytes.isEmpty() && isBlank(static_cast<unsigned char>(bytes.back())))
                    bytes.chop(1);
                AppendText(out, bytes);
            }
            out.append(CellClose);
        }
        out.append(RowClose);
        if (!flushIfFull())
            return false;
    }

    for (const char* piece : Closing)
        out.append(piece);
    return file.write(out) && file.commit();
}

} // namespace ExcelWriter
