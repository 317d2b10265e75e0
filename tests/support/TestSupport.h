#pragma once
// Helpers shared by the test suites: a scratch program folder, hand-built
// records and archives (Record.h), and finding controls by name.

#include "support/Record.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// A temporary folder that stands in for the program folder while it lives.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return path() + name; }
    QByteArray read(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// The control named `name` inside `root`, failing the test when missing.
template <typename T> T* control(QObject* root, const QString& name) {
    T* w = root->findChild<T*>(name);
    if (!w)
        qWarning("no control named %s", qPrintable(name));
    return w;
}

class QLineEdit;
// The text a user types into the input field `name`: the field itself, or the
// edit line of a combo field; null when there is no such field.
QLineEdit* InputEdit(QObject* root, const QString& name);

class QAbstractItemView;
// A real double-click on line `row` of a list: the first click selects it, the
// second one double-clicks. A row of -1 clicks below the last line.
void DoubleClickLine(QAbstractItemView* list, int row);

// True when running as root.
bool RunningAsRoot();

// While one lives, file permissions hold for this process even when it runs as
// root (CI does): the capabilities that override them are dropped from the
// effective set and given back afterwards.
class PermissionsHold {
public:
    PermissionsHold();
    ~PermissionsHold();
    PermissionsHold(const PermissionsHold&) = delete;
    PermissionsHold& operator=(const PermissionsHold&) = delete;

private:
    bool changed_ = false;
    unsigned saved_[2] = {0, 0};
};

// The environment for a copy of a test that runs on a file system refusing
// `refusals` (a comma-separated list, see FileSystemShim.cpp): the shim is
// loaded into it. An empty list gives the environment as it is.
QProcessEnvironment ShimEnvironment(const QString& refusals);

// In such a copy: an empty text when the file system refuses what was asked,
// otherwise what it does not refuse (the shim failed to load).
QString ShimNotInForce();
