/*
 * Asks the user for a file to open or to save under, through one function that both public calls
 * share. If a hook is installed, that function records the request and returns a prepared answer
 * without building a dialog. Otherwise it sets up Qt's own dialog, puts a proxy over its file
 * model to rewrite sizes and dates, and runs it modally. The current hook is a single static
 * pointer, and each hook remembers the one it replaced.
 */
#include "platform/Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

namespace Dialogs {
namespace {
OpenFileHook*& currentHook() {
    static OpenFileHook* hook = nullptr;
    return hook;
}

// Outside Windows the pattern "*.*" admits only names that contain a dot, so
// an "all files" entry would hide files without an extension; there "*" is
// what the entry means.
QString portableFilter(const QString& filter) {
#ifdef Q_OS_WIN
    return filter;
#else
    // "Tutti (*.*)" becomes "Tutti (*)"; only a pattern alone in its parentheses is replaced, so
    // "(*.txt *.*)" stays as it is.
    QString result = filter;
    return result.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
#endif
}
} // namespace

namespace {

QString askFile(QWidget* parent, const QString& title, const QString& filter, const QString& start,
                bool save) {
    if (OpenFileHook* hook = currentHook()) {
        ++hook->calls;
        hook->lastTitle = title;
        hook->lastFilter = filter;
        hook->lastStart = start;
        hook->lastSave = save;
        // Each call uses up one answer, so a test queues them in the order the dialogs will come;
        // a drained list counts as cancelled.
        return hook->answers.isEmpty() ? QString() : hook->answers.takeFirst();
    }
    QFileDialog dialog(parent, title, QString(), portableFilter(filter));
    // This has to come before UseItalianFileDetails, which looks for the tree view that only Qt's
    // own dialog contains.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    UseItalianFileDetails(&dialog);
    dialog.resize(820, 500);
    // A path that is not an existing folder is split: "/dati/lista.csv" opens "/dati" with
    // "lista.csv" selected. The file need not exist, which is how a save dialog gets its suggested
    // name.
    const QFileInfo at(start);
    if (at.isDir()) {
        dialog.setDirectory(at.absoluteFilePath());
    } else {
        dialog.setDirectory(at.absolutePath());
        dialog.selectFile(at.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& start) {
    return askFile(parent, title, filter, start, false);
}

QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& start) {
    return askFile(parent, title, filter, start, true);
}

void UseItalianFileDetails(QFileDialog* dialog) {
    // A second call on the same dialog stops here, as the first one has set the proxy; the dialog
    // owns that proxy as its parent.
    if (dialog->proxyModel())
        return;
    dialog->setProxyModel(new ItalianFileDetails(dialog));
    // Columns of the detail view: name, size, type, date modified.
    if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const int widths[] = {300, 100, 170, 130};
        for (int column = 0; column < 4; ++column)
            view->header()->resizeSection(column, widths[column]);
    }
}

QVariant ItalianFileDetails::data(const QModelIndex& index, int role) const {
    // The columns of Qt's file model: name, size, type, date modified.
    enum { SizeColumn = 1, DateColumn = 3 };
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role == Qt::DisplayRole && files &&
        (index.column() == SizeColumn || index.column() == DateColumn)) {
        // The file model knows only its own indexes, so the proxy's index is translated before
        // asking for the raw date or size. Folders get an empty size, and other columns and roles
        // pass through unchanged.
        const QModelIndex source = mapToSource(index);
        const QLocale italian(QLocale::Italian, QLocale::Italy);
        if (index.column() == DateColumn)
            return italian.toString(files->lastModified(source), QLocale::ShortFormat);
        return files->isDir(source) ? QString() : italian.formattedDataSize(files->size(source));
    }
    return QIdentityProxyModel::data(index, role);
}

// The initialiser saves the current hook before the body replaces it, so hooks nest: an inner one
// answers until it is destroyed, then the outer one again. They must therefore be destroyed in
// reverse order.
OpenFileHook::OpenFileHook() : previous_(currentHook()) { currentHook() = this; }
OpenFileHook::~OpenFileHook() { currentHook() = previous_; }

} // namespace Dialogs
