#pragma once
// How every output of the program reaches its file (the card's PDF, the
// spreadsheet export, the password file): written whole under a new name
// beside the final one, flushed to the disk and checked, and only then renamed
// over the final name. A write cut short (full disk, size limit, a folder gone
// away) leaves the earlier file as it was, and nothing behind it.
//
// A name is refused, and nothing is touched, when it resolves to one of the
// files the output must never replace (the archive, the password file), to
// anything but a regular file (a folder, a named pipe, a device), or to a
// file this user may not write. A symbolic link in its place is replaced by
// the new file; what it pointed to is never written.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

class SaveFile {
public:
    // `keepOff`: files this output must never replace, by any name.
    explicit SaveFile(const QString& path, const QStringList& keepOff = {});
    ~SaveFile(); // an output not committed leaves nothing behind
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Checks the name and creates the new file beside it. False when the name
    // is refused or the file cannot be created.
    bool Open();
    // Appends bytes. False once any write has failed; nothing more is written.
    bool Write(QByteArrayView bytes);
    // Flushes, checks that every byte is in the file, closes it and renames it
    // over the name. False when any step fails, the earlier file untouched.
    bool Commit();
    // The same, except that an existing file is never replaced: false, with
    // SystemError() EEXIST and nothing renamed, when the name is taken (two
    // safety copies made in the same second).
    bool CommitNew();

    // The cause of the last failure in Italian (Failure::Cause), and the
    // system's error number (Failure::NotAFile for a name that leads to no
    // file; 0 when the failure was not the system's).
    QString ErrorString() const { return error_; }
    int SystemError() const { return systemError_; }
    // The bytes written so far.
    qint64 Written() const { return written_; }

    // Writes `bytes` as the whole file in one go; on failure `error` gets
    // the cause and `systemError` the error number, where given.
    static bool Replace(const QString& path, QByteArrayView bytes, const QStringList& keepOff,
                        QString* error, int* systemError = nullptr);

private:
    bool commit(bool replace);
    bool failed(int error);
    bool failed(const QString& reason);

    QByteArray target_;
    QStringList keepOff_;
    QByteArray temp_;
    int fd_ = -1;
    qint64 written_ = 0;
    // Of a large output: the bytes sent on their way to the disk, and those
    // known to be there (and let go of by the cache).
    qint64 started_ = 0;
    qint64 settled_ = 0;
    static constexpr qint64 WritebackStretch = qint64(8) << 20;
    bool ok_ = true;
    QString error_;
    int systemError_ = 0;
};

// True when both names lead to one existing file, through links or by any
// name (a hard link included).
bool SameFile(const QString& a, const QString& b);

// Makes a write past the process's file-size limit fail with EFBIG, an
// ordinary write failure, instead of ending the program with SIGXFSZ. Every
// path that writes a file (this helper, the archive) calls it before writing.
void IgnoreFileSizeSignal();
