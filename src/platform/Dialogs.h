#pragma once
// File dialogs through one seam, so that tests can answer them.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Dialogs {

// The open-file dialog: the chosen file's full path, or an empty text when
// the user cancelled.
QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter);

// While one exists, open-file dialogs are not shown: each records its title
// and filter and returns the next of `answers` (empty = cancelled).
class OpenFileHook {
public:
    OpenFileHook();
    ~OpenFileHook();
    OpenFileHook(const OpenFileHook&) = delete;
    OpenFileHook& operator=(const OpenFileHook&) = delete;

    QStringList answers;
    QString lastTitle;
    QString lastFilter;
    int calls = 0;

private:
    OpenFileHook* previous_;
};

} // namespace Dialogs
