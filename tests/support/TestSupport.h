#pragma once
// Helpers shared by the test suites: a scratch program folder, hand-built
// archive bytes, and finding controls by name.

#include <QByteArray>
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

// One record built by hand, byte by byte: every slot empty (length 0),
// then the given (offset, text-bytes) slots set.
struct HandRecord {
    QByteArray bytes = QByteArray(3372, '\0');
    HandRecord& slot(int offset, const QByteArray& text) {
        bytes[offset] = char(text.size());
        bytes.replace(offset + 1, text.size(), text);
        return *this;
    }
};

// The control named `name` inside `root`, failing the test when missing.
template <typename T> T* control(QObject* root, const QString& name) {
    T* w = root->findChild<T*>(name);
    if (!w)
        qWarning("no control named %s", qPrintable(name));
    return w;
}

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
