#include "core/SaveFile.h"
#include "core/Failure.h"
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void IgnoreFileSizeSignal() {
    // Cheap enough to ask at every opening, and it stays right even after
    // something else has set the signal back.
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool SameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sameFile(sa, sb);
}

SaveFile::SaveFile(const QString& path, const QStringList& keepOff)
    : target_(QFile::encodeName(path)), keepOff_(keepOff) {}

SaveFile::~SaveFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.isEmpty())
        ::unlink(temp_.constData());
}

bool SaveFile::failed(int error) {
    systemError_ = error;
    return failed(Failure::Cause(error));
}

bool SaveFile::failed(const QString& reason) {
    ok_ = false;
    error_ = reason;
    return false;
}

bool SaveFile::Open() {
    IgnoreFileSizeSignal();
    struct stat old {};
    const bool exists = ::stat(target_.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return failed(errno); // a link loop, a path through something not a folder...
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return failed(EISDIR);
        if (!S_ISREG(old.st_mode))
            return failed(EINVAL); // a named pipe, a device, a socket
        for (const QString& other : keepOff_)
            if (SameFile(other, QFile::decodeName(target_)))
                return failed(EPERM);
        // An existing file this user may not write stays as it is: replacing
        // it through the folder would get round its permissions.
        const int probe = ::open(target_.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0)
            return failed(errno);
        ::close(probe);
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name =
            target_ + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = name;
            if (exists)
                ::fchmod(fd_, old.st_mode & 07777);
            return true;
        }
        if (errno != EEXIST)
            return failed(errno);
    }
    return failed(EEXIST);
}

bool SaveFile::Write(QByteArrayView bytes) {
    if (!ok_ || fd_ < 0)
        return false;
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        if (n == 0)
            return failed(ENOSPC);
        at += n;
        left -= n;
        written_ += n;
    }
    return true;
}

bool SaveFile::Commit() { return commit(true); }
bool SaveFile::CommitNew() { return commit(false); }

namespace {

// Renames `from` to `to` unless `to` exists: atomically where the file system
// can say so, by a hard link where it cannot, and by a look first where it
// has neither (a file system without links).
bool renameNew(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    struct stat st{};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

bool SaveFile::commit(bool replace) {
    if (!ok_ || fd_ < 0)
        return false;
    struct stat st {};
    if (::fdatasync(fd_) != 0)
        return failed(errno);
    if (::fstat(fd_, &st) != 0)
        return failed(errno);
    if (st.st_size != written_)
        return failed(EIO);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return failed(errno);
    if (replace ? ::rename(temp_.constData(), target_.constData()) != 0
                : !renameNew(temp_, target_))
        return failed(errno);
    temp_.clear();
    // The new name on the disk too; a folder that cannot say so still holds
    // the complete file under one of the two names.
    const QByteArray folder =
        QFile::encodeName(QFileInfo(QFile::decodeName(target_)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool SaveFile::Replace(const QString& path, QByteArrayView bytes, const QStringList& keepOff,
                       QString* error, int* systemError) {
    SaveFile file(path, keepOff);
    const bool ok = file.Open() && file.Write(bytes) && file.Commit();
    if (!ok && error)
        *error = file.ErrorString();
    if (systemError)
        *systemError = ok ? 0 : file.SystemError();
    return ok;
}
