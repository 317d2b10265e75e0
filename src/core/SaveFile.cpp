#include "core/SaveFile.h"
#include "core/Failure.h"
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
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
            return failed(Failure::NotAFile); // a named pipe, a device, a socket
        for (const QString& other : keepOff_)
            if (SameFile(other, QFile::decodeName(target_)))
                return failed(EPERM);
        // An existing file this user may not write stays as it is: replacing
        // it through the folder would get round its permissions.
        const int probe = ::open(target_.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0)
            return failed(errno);
        // The file to be replaced leaves the system's cache now, so that the
        // new one's pages take its room rather than pushing out others while
        // both are held (its bytes stay on the disk as they are).
        ::posix_fadvise(probe, 0, 0, POSIX_FADV_DONTNEED);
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

namespace {
constexpr qsizetype WritePiece = qsizetype(64) << 10;
} // namespace

bool SaveFile::Write(QByteArrayView bytes) {
    if (!ok_ || fd_ < 0)
        return false;
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // In pieces: on this system a write of megabytes at once into the
        // file's cache takes many times as long as the same bytes written a
        // piece at a time.
        const ssize_t n = ::write(fd_, at, std::size_t(std::min<qsizetype>(left, WritePiece)));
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
    // A large output goes to the disk as it is written, a stretch at a time:
    // each stretch is sent on its way when it is complete, and the one
    // before it, once there, leaves the system's cache. The disk works
    // while the rest is made, the flush at the end waits for the last
    // stretch alone, and a file of gigabytes never crowds the cache.
    if (written_ - started_ >= WritebackStretch) {
        ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
        if (started_ > 0) {
            ::sync_file_range(fd_, settled_, started_ - settled_,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
            ::posix_fadvise(fd_, settled_, started_ - settled_, POSIX_FADV_DONTNEED);
            settled_ = started_;
        }
        started_ = written_;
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
