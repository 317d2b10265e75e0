#pragma once
// The printed card: one A4 page showing the card as the card window holds it
// at that moment (saved or not), previewed, printed or written to PDF.

#include "archive/Scheda.h"
#include "platform/PdfExport.h"
#include "platform/Report.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>

class TfrmClienti;

// The template `repScheda`: page `Page1` with the title, 24 rows of a title
// box and a value box, and the footer.
class TRepScheda {
public:
    static constexpr int Rows = 24;

    TRepScheda();

    Report::TReport& report() { return report_; }
    const Report::TReport& report() const { return report_; }

    // Writes every text of the template from the fields (each trimmed) and
    // the moment of the request, then prepares the report afresh.
    void Fill(const std::function<QString(Campo)>& field, const QDateTime& now);
    void Fill(const TfrmClienti& card, const QDateTime& now = QDateTime::currentDateTime());

    // The name of row n's title and value boxes (n = 1..24).
    static QString TitleName(int n);
    static QString ValueName(int n);

private:
    Report::TReport report_;
};

// The folder picture of the card's top-left corner (82 x 68, drawn at four
// times that for print).
QImage FolderPicture();

// The document information of the card's PDF.
Report::PdfExport SchedaPdfExport(const QString& fileName);

// The three output commands of the card window.
namespace CardOutput {

// The card in the print preview; returns when the preview is closed.
void cmdAnteprimaClick(TfrmClienti& card);
// What the preview tells a screen reader of its page (a picture): whose card
// it is and where its text can be read.
QString PreviewDescription(const QString& cliente);

// The card to the printer, after the print dialog (cancel prints nothing).
void cmdStampaClick(TfrmClienti& card);

// The card to ProgramFolder + "Cliente.pdf", replacing an earlier file; then
// the question whether to open it, and `open` with the file unless the
// answer is No. A file that cannot be written is reported and ends the
// command before the question.
void cmdPDFClick(TfrmClienti& card, const std::function<void(const QString&)>& open);

} // namespace CardOutput
