#pragma once
// File dialogs through one seam, so that tests can answer them.

#include <QIdentityProxyModel>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

namespace Dialogs {

// The open-file dialog: the chosen file's full path, or an empty text when
// the user cancelled. It opens at `start`, a folder, or a file that it shows
// selected in its folder. It is always Qt's own dialog, so that it speaks
// Italian like the rest of the program (a desktop's native dialog would follow
// the system's language), and its sizes and dates are written the Italian way
// whatever the system locale.
QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& start);

// The save-file dialog: the full path the user chose to save under, or an
// empty text when the user cancelled. It opens at `start`, a folder, or a
// file name in a folder that it offers; it asks before replacing a file.
// Qt's own dialog, in Italian, as the open-file dialog.
QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& start);

// The file dialog's view of its files with sizes and dates written the Italian
// way ("1,5 KiB", "07/03/26 09:05"); Qt's own file model writes them in the
// system locale.
class ItalianFileDetails : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// Has a file dialog (Qt's own, not a desktop's) show its files through
// ItalianFileDetails, with columns wide enough to read them whole. Does
// nothing to a dialog that has a view model of its own already.
void UseItalianFileDetails(QFileDialog* dialog);

// While one exists, no open-file or save-file dialog is shown: each records
// its title, filter, start and kind and returns the next of `answers`
// (empty = cancelled).
class OpenFileHook {
public:
    OpenFileHook();
    ~OpenFileHook();
    OpenFileHook(const OpenFileHook&) = delete;
    OpenFileHook& operator=(const OpenFileHook&) = delete;

    QStringList answers;
    QString lastTitle;
    QString lastFilter;
    QString lastStart;
    bool lastSave = false; // the last dialog was a save-file dialog
    int calls = 0;

private:
    OpenFileHook* previous_;
};

} // namespace Dialogs
