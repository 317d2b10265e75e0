#pragma once
// The PDF export of a prepared report: no dialog, no progress window, an
// existing file replaced without asking, no passwords, and the document
// information (title, subject, author, creator) filled in.

#include <QString>
#include <QStringList>

namespace Report {

class TReport;

struct PdfExport {
    QString FileName;
    QString Title;
    QString Subject;
    QString Author;
    QString Creator;
    // Files the export must never replace, whatever FileName resolves to.
    QStringList KeepOff;

    // Writes the report's prepared sheets to FileName through SaveFile. On
    // failure returns false and sets `reason` to the cause (Failure::Cause);
    // an earlier file stays as it was.
    bool Export(const TReport& report, QString* reason) const;
};

} // namespace Report
