// The card window's export button: a new export window each time, owned by
// the card window, shown modally and destroyed when it closes. And the
// archive as a workbook (.xlsx), into a file the user names.

#include "app/WindowSet.h"

#include "archive/Archivio.h"
#include "attach/Misc.h"
#include "card/TfrmClienti.h"
#include "output/TfrmExpClienti.h"
#include "output/XlsxWriter.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "core/Failure.h"
#include "core/ProgramFolder.h"
#include "platform/ProgressWindow.h"
#include "platform/Window.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

void openExport(TfrmClienti* frmClienti) {
    TfrmExpClienti window(frmClienti);
    window.SetGuide(ExportGuideOpener());
    window.SetOpenFile([&window](const QString& path) { TMisc::OpenFile(path, &window); });
    window.exec();
}

// Where the save dialog opens: the documents folder, or the home folder on a
// desktop that has none.
QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Esporta foglio di calcolo (.xlsx): every card of the archive into a
// workbook the user names, offered as Clienti.xlsx in the documents folder.
void esportaXlsx(TfrmClienti* card) {
    QString path = Dialogs::GetSaveFileName(
        card, QStringLiteral("Esporta foglio di calcolo"),
        QStringLiteral("Cartella di lavoro di Excel (*.xlsx)"),
        documentsFolder() + u'/' + QLatin1String(XlsxWriter::FileName));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    QString error;
    bool written;
    try {
        Window::WaitCursor wait;
        TArchivio archivio;
        archivio.Open(ArchivePath());
        ProgressWindow progress(card, QStringLiteral(" Esporta foglio di calcolo"));
        written = XlsxWriter::Export(archivio, path, ProgramDataFiles(), &error, &progress);
        archivio.Close();
        // Stopped: nothing written, any earlier file as it was, nothing more said.
        if (progress.Stopped())
            return;
    } catch (const EArchivio& e) {
        Messages::Error(AccessFailureText, Failure::Informative(e.error()), card);
        return;
    }
    const QString shown = QDir::toNativeSeparators(path);
    if (!written) {
        Messages::Error(QStringLiteral("Attenzione: il sistema non permette di scrivere il file ") +
                            shown + u'.',
                        Failure::Informative(error), card);
        return;
    }
    if (Messages::Confirm(QStringLiteral("Le schede in archivio sono state esportate nel file ") +
                              shown + QStringLiteral(".\r\n\r\nSi vuole aprire il file?"),
                          card))
        TMisc::OpenFile(path, card);
}

} // namespace

void WireExport(TfrmClienti* frmClienti) {
    QObject::connect(frmClienti, &TfrmClienti::cmdEsportaClicked, frmClienti,
                     [frmClienti] { openExport(frmClienti); });
    QAction* xlsx = frmClienti->AddCommand(
        {.name = "actEsportaXlsx",
         .hint = "Esporta le schede in archivio in un foglio di calcolo (.xlsx), per ogni "
                 "programma di fogli di calcolo.",
         .menu = "Archivio",
         .entry = "Esporta foglio di calcolo (.xlsx)...",
         .after = "cmdEsporta"});
    QObject::connect(xlsx, &QAction::triggered, frmClienti,
                     [frmClienti] { esportaXlsx(frmClienti); });
}
