/*
 * Runs the print dialog and the preview, or stands in for both while a PrintHook exists. Each of
 * the two entry points looks at currentHook(): with a hook it records the call, sends any output
 * to a PDF file and returns without a window; otherwise it builds the Qt dialog and runs it
 * modally. Hooks are chained through previous_ with the newest in force, so they must be destroyed
 * in reverse order of creation.
 */
#include "platform/PrintDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace PrintDialogs {
namespace {
// Returned by reference so that the hook's constructor and destructor can assign to the one static
// pointer; null means real windows.
PrintHook*& currentHook() {
    static PrintHook* hook = nullptr;
    return hook;
}
} // namespace

struct PrintHook::Folder {
    QTemporaryDir dir;
};

bool ExecPrintDialog(QPrinter& printer, int pageCount, QWidget* parent) {
    // Set before the hook is looked at, so that both routes start from the same range. A pageCount
    // of 0 gives pages 1 to 1, because QPrinter reads 0 to 0 as no range set.
    printer.setFromTo(1, qMax(1, pageCount));
    if (PrintHook* hook = currentHook()) {
        ++hook->printDialogs;
        hook->lastPageCount = pageCount;
        // The empty test must come first, since takeFirst needs an element. A false answer is used
        // up too, and leaves the printer's output as it was.
        const bool print = !hook->answers.isEmpty() && hook->answers.takeFirst();
        if (print) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(hook->printFile);
        }
        return print;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Stampa"));
    dialog.setMinMax(1, qMax(1, pageCount));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    return dialog.exec() == QDialog::Accepted;
}

namespace {
QString& lastDescription() {
    static QString text;
    return text;
}

// The preview's tool bar for the keyboard and a screen reader: every tool
// takes the focus by Tab and says what it does; the zoom and page fields say
// what they hold.
void openToolBar(QPrintPreviewDialog& dialog, const QString& description) {
    for (QToolBar* bar : dialog.findChildren<QToolBar*>()) {
        bar->setAccessibleName(QStringLiteral("Strumenti dell'anteprima"));
        for (QToolButton* tool : bar->findChildren<QToolButton*>()) {
            tool->setFocusPolicy(Qt::TabFocus);
            if (QAction* a = tool->defaultAction())
                tool->setAccessibleName(QString(a->text()).remove(QLatin1Char('&')));
        }
        for (QComboBox* zoom : bar->findChildren<QComboBox*>())
            zoom->setAccessibleName(QStringLiteral("Ingrandimento"));
        // An editable combo box holds a QLineEdit of its own, which this search also finds; the
        // parent test keeps it from being named as the page field.
        for (QLineEdit* field : bar->findChildren<QLineEdit*>())
            if (!qobject_cast<QComboBox*>(field->parentWidget()))
                field->setAccessibleName(QStringLiteral("Pagina"));
    }
    if (auto* widget = dialog.findChild<QPrintPreviewWidget*>()) {
        widget->setAccessibleName(QStringLiteral("Pagina in anteprima"));
        widget->setAccessibleDescription(description);
        widget->setFocusPolicy(Qt::StrongFocus);
    }
    dialog.setAccessibleDescription(description);
}
} // namespace

QString LastPreviewDescription() {
    return lastDescription();
}

void ExecPreview(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint,
                 const QString& description) {
    // Stored ahead of the hook branch, so that LastPreviewDescription can answer after either
    // route.
    lastDescription() = description;
    if (PrintHook* hook = currentHook()) {
        ++hook->previews;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(hook->previewFile);
        paint(&printer);
        return;
    }
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Anteprima di stampa"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* p) { paint(p); });
    // Opens at 100 %, not fitted to the window.
    if (auto* widget = dialog.findChild<QPrintPreviewWidget*>()) {
        widget->setZoomMode(QPrintPreviewWidget::CustomZoom);
        widget->setZoomFactor(1.0);
    }
    // The fit buttons are checkable and would otherwise still show a fitted mode, at odds with the
    // zoom just set.
    for (const char* fit : {"fitWidthAction", "fitPageAction"})
        if (auto* action = dialog.findChild<QAction*>(QLatin1String(fit)))
            action->setChecked(false);
    openToolBar(dialog, description);
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.exec();
}

PrintHook::PrintHook() : previous_(currentHook()), folder_(new Folder) {
    printFile = folder_->dir.filePath(QStringLiteral("printed.pdf"));
    previewFile = folder_->dir.filePath(QStringLiteral("preview.pdf"));
    currentHook() = this;
}

PrintHook::~PrintHook() {
    currentHook() = previous_;
    // Takes the temporary directory and the PDFs in it along, so a test must read them while the
    // hook is alive.
    delete folder_;
}

} // namespace PrintDialogs
