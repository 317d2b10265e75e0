#pragma once
// The print dialog and the print preview through one seam, so that tests can
// answer them and nothing reaches a real printer or blocks on a window.

#include <QList>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace PrintDialogs {

// The print dialog (printer, pages, copies) for `printer`, pages 1 to
// `pageCount` offered; true when the user chose to print.
bool ExecPrintDialog(QPrinter& printer, int pageCount, QWidget* parent);

// The print preview: a modal, maximised window at 100 % showing what `paint`
// draws on the printer it is handed; it can print from there too. Returns
// when the user closes it. The page is a picture: `description` tells a
// screen reader what it holds. Its tool bar is reached by Tab, each tool and
// field with its Italian name.
void ExecPreview(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint,
                 const QString& description = QString());

// What the hook's last preview told a screen reader of its page.
QString LastPreviewDescription();

// While one exists, neither window is shown:
//  - a print dialog records itself and answers with the next of `answers`
//    (true = print; none left = cancel); when it answers print, the printer
//    writes a PDF to `printFile` instead of reaching a real printer;
//  - a preview records itself and has `paint` draw on a printer that writes a
//    PDF to `previewFile`.
// Both files default to files in a folder of the hook's own.
class PrintHook {
public:
    PrintHook();
    ~PrintHook();
    PrintHook(const PrintHook&) = delete;
    PrintHook& operator=(const PrintHook&) = delete;

    QList<bool> answers;
    int printDialogs = 0;
    int previews = 0;
    int lastPageCount = 0; // pages offered by the last print dialog
    QString printFile;
    QString previewFile;

private:
    PrintHook* previous_;
    struct Folder;
    Folder* folder_;
};

} // namespace PrintDialogs
