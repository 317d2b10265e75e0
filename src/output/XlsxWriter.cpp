#include "output/XlsxWriter.h"

#include "archive/Archivio.h"
#include "archive/FieldTable.h"
#include "core/CodePage.h"
#include "core/Failure.h"
#include "core/Progress.h"
#include "core/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace XlsxWriter {

const std::array<Colonna, ColonneCount> Colonne = {{
    {Nomi(Campo::Cliente).xlsx, Campo::Cliente},
    {Nomi(Campo::DataNasc).xlsx, Campo::DataNasc},
    {Nomi(Campo::ComuneNasc).xlsx, Campo::ComuneNasc},
    {Nomi(Campo::ProvNasc).xlsx, Campo::ProvNasc},
    {Nomi(Campo::Sesso).xlsx, Campo::Sesso},
    {Nomi(Campo::Recapito).xlsx, Campo::Recapito},
    {Nomi(Campo::IndirizzoRes).xlsx, Campo::IndirizzoRes},
    {Nomi(Campo::ComuneRes).xlsx, Campo::ComuneRes},
    {Nomi(Campo::ProvRes).xlsx, Campo::ProvRes},
    {Nomi(Campo::CapRes).xlsx, Campo::CapRes},
    {Nomi(Campo::Estremi).xlsx, Campo::Estremi},
    {Nomi(Campo::TelCasa).xlsx, Campo::TelCasa},
    {Nomi(Campo::TelUff).xlsx, Campo::TelUff},
    {Nomi(Campo::TelCel).xlsx, Campo::TelCel},
    {Nomi(Campo::Fax).xlsx, Campo::Fax},
    {Nomi(Campo::Email).xlsx, Campo::Email},
    {Nomi(Campo::CodFisc).xlsx, Campo::CodFisc},
    {Nomi(Campo::Carta).xlsx, Campo::Carta},
    {Nomi(Campo::ScadeCarta).xlsx, Campo::ScadeCarta},
    {Nomi(Campo::PartitaIva).xlsx, Campo::PartitaIva},
    {Nomi(Campo::Iban).xlsx, Campo::Iban},
    {Nomi(Campo::Documento).xlsx, Campo::Documento},
    {Nomi(Campo::Occupazione).xlsx, Campo::Occupazione},
    {Nomi(Campo::Civile).xlsx, Campo::Civile},
    {Nomi(Campo::Titoli).xlsx, Campo::Titoli},
    {Nomi(Campo::Prodotti).xlsx, Campo::Prodotti},
    {Nomi(Campo::Zona).xlsx, Campo::Zona},
    {Nomi(Campo::Questioni).xlsx, Campo::Questioni},
    {Nomi(Campo::Note).xlsx, Campo::Note},
    {Nomi(Campo::Ricontatta).xlsx, Campo::Ricontatta},
    {Nomi(Campo::File01).xlsx, Campo::File01},
    {Nomi(Campo::Desc01).xlsx, Campo::Desc01},
    {Nomi(Campo::File02).xlsx, Campo::File02},
    {Nomi(Campo::Desc02).xlsx, Campo::Desc02},
    {Nomi(Campo::File03).xlsx, Campo::File03},
    {Nomi(Campo::Desc03).xlsx, Campo::Desc03},
}};

namespace {

// Column widths in the spreadsheet's unit (about one character): room for
// the longest text of the column and a little more, the header's included,
// within bounds that keep a column of long notes from filling the screen.
constexpr double MinWidth = 6;
constexpr double MaxWidth = 60;
constexpr double Margin = 2;

constexpr qint64 CopyChunk = qint64(1) << 20;

const QString NotWritten = QStringLiteral("il foglio di calcolo non si pu\u00f2 scrivere");

// The cause of a failure of the library: the system's, when a file of its
// own could not be written (a full disk, a size limit), else its own words.
QString cause(lxw_error error, int system = 0) {
    switch (system) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EACCES:
    case EROFS:
    case EIO:
        return Failure::Cause(system);
    default:
        return NotWritten + QStringLiteral(" (%1)").arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

// The workbook under construction, in a folder of this user's alone (the
// cards are the customers' data): libxlsxwriter writes its file and its
// working files there, and the folder goes with everything in it.
class Workbook {
public:
    bool open(QString* error) {
        if (!dir_.isValid()) {
            *error = NotWritten + QStringLiteral(" (") + dir_.errorString() + u')';
            return false;
        }
        path_ = QFile::encodeName(dir_.filePath(QLatin1String(FileName)));
        tmpdir_ = QFile::encodeName(dir_.path());
        lxw_workbook_options options{};
        // Only the row being written is held in memory; the cells go to a
        // working file as they come, so any archive fits.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir_.data();
        workbook_ = workbook_new_opt(path_.constData(), &options);
        if (!workbook_) {
            *error = NotWritten;
            return false;
        }
        sheet_ = workbook_add_worksheet(workbook_, SheetName);
        bold_ = workbook_add_format(workbook_);
        if (!sheet_ || !bold_) {
            *error = NotWritten;
            return false;
        }
        format_set_bold(bold_);
        for (int c = 0; c < ColonneCount; ++c) {
            const QString header = QString::fromUtf8(Colonne[c].header);
            widths_[c] = double(header.size()) + Margin;
            if (!put(0, c, Colonne[c].header, bold_, error))
                return false;
        }
        return true;
    }

    bool addCard(const TScheda& scheda, QString* error) {
        if (row_ + 1 >= MaxSheetRows) {
            *error = QStringLiteral("l'archivio contiene pi\u00f9 schede di quante ne tenga un "
                                    "foglio di calcolo (%1)")
                         .arg(MaxSheetRows - 1);
            return false;
        }
        ++row_;
        for (int c = 0; c < ColonneCount; ++c) {
            const QByteArrayView stored = TrimmedField(scheda, Colonne[c].campo);
            if (stored.isEmpty())
                continue; // an empty field is a cell left empty
            utf8_.resize(0);
            CodePage::AppendUtf8(utf8_, stored);
            // One byte of the code page is one character.
            widths_[c] = std::max(widths_[c], double(stored.size()) + Margin);
            if (!put(row_, c, utf8_.constData(), nullptr, error))
                return false;
        }
        return true;
    }

    // Ends the sheet and writes the workbook's file.
    bool close(QString* error) {
        for (int c = 0; c < ColonneCount; ++c)
            worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c),
                                 std::clamp(widths_[c], MinWidth, MaxWidth), nullptr);
        worksheet_freeze_panes(sheet_, 1, 0);
        worksheet_autofilter(sheet_, 0, 0, lxw_row_t(row_), lxw_col_t(ColonneCount - 1));
        errno = 0;
        const lxw_error closed = workbook_close(workbook_);
        const int system = errno;
        workbook_ = nullptr;
        if (closed != LXW_NO_ERROR) {
            *error = cause(closed, system);
            return false;
        }
        return true;
    }

    ~Workbook() {
        if (workbook_)
            workbook_close(workbook_); // its file goes with the folder
    }

    QString path() const { return QFile::decodeName(path_); }

private:
    bool put(int row, int column, const char* utf8, lxw_format* format, QString* error) {
        // A string cell: never read as a number, a date or a formula.
        errno = 0;
        const lxw_error e =
            worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(column), utf8, format);
        const int system = errno;
        if (e != LXW_NO_ERROR) {
            *error = cause(e, system);
            return false;
        }
        return true;
    }

    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/rubricora-xlsx-XXXXXX")};
    QByteArray path_;
    QByteArray tmpdir_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    int row_ = 0;
    std::array<double, ColonneCount> widths_{};
    QByteArray utf8_;
};

// The workbook of the archive's cards, built in `book`.
bool build(TArchivio& archivio, Workbook& book, QString* error, Progress* progress) {
    if (!book.open(error))
        return false;
    {
        // Each read takes its own shared lock (a card being written comes
        // whole, as it was or as it is), not one for the whole pass: the
        // workbook takes seconds on a large archive, and another copy's save
        // must not wait for it, nor give up on a lock file held that long.
        const int count = archivio.Count();
        BeginStep(progress, QStringLiteral("Esportazione delle schede nel foglio di calcolo..."),
                  count, true);
        TScheda scheda;
        for (int n = 0; n < count; ++n) {
            if (n % 1024 == 0 && !AdvanceStep(progress, n))
                return false;
            archivio.Read(scheda);
            if (!IsErased(scheda) && !book.addCard(scheda, error))
                return false;
        }
    }
    // The library compresses the sheet into the workbook in one go.
    BeginStep(progress, QStringLiteral("Compressione del foglio di calcolo..."), 0, false);
    AdvanceStep(progress, 0);
    return book.close(error);
}

// The built workbook's bytes, piece by piece, to `write`.
bool copyOut(const QString& path, const std::function<bool(QByteArrayView)>& write,
             QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = NotWritten + QStringLiteral(" (") + file.errorString() + u')';
        return false;
    }
    QByteArray piece;
    while (!file.atEnd()) {
        piece = file.read(CopyChunk);
        if (piece.isEmpty() && file.error() != QFileDevice::NoError) {
            *error = NotWritten + QStringLiteral(" (") + file.errorString() + u')';
            return false;
        }
        if (!write(piece))
            return false;
    }
    return true;
}

} // namespace

bool Export(TArchivio& archivio, const QString& path, const QStringList& keepOff,
            QString* error, Progress* progress) {
    QString cause;
    if (!error)
        error = &cause;
    Workbook book;
    if (!build(archivio, book, error, progress))
        return false;
    BeginStep(progress, QStringLiteral("Salvataggio del file sul disco..."), 0, false);
    AdvanceStep(progress, 0);
    SaveFile save(path, keepOff);
    if (!save.Open()) {
        *error = save.ErrorString();
        return false;
    }
    if (!copyOut(
            book.path(), [&](QByteArrayView bytes) { return save.Write(bytes); }, error)) {
        if (!save.ErrorString().isEmpty())
            *error = save.ErrorString();
        return false;
    }
    if (!save.Commit()) {
        *error = save.ErrorString();
        return false;
    }
    return true;
}

bool Write(TArchivio& archivio, QIODevice& out, QString* error, Progress* progress) {
    QString cause;
    if (!error)
        error = &cause;
    Workbook book;
    if (!build(archivio, book, error, progress))
        return false;
    return copyOut(
        book.path(),
        [&](QByteArrayView bytes) {
            if (out.write(bytes.data(), bytes.size()) == bytes.size())
                return true;
            *error = out.errorString();
            return false;
        },
        error);
}

} // namespace XlsxWriter
