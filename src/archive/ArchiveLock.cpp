#include "archive/ArchiveLock.h"

#include "archive/Archivio.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <system_error>
#include <sys/file.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::atomic<long long> staleAfterMs{ArchiveLock::DefaultStaleAfter.count()};
std::atomic<long long> giveUpAfterMs{ArchiveLock::DefaultGiveUpAfter.count()};

[[noreturn]] void fail(const char* what, int error = errno) { throw EArchivio(what, error); }

// The answers of a file system that keeps no locks of that kind (ENOTSUP is
// EOPNOTSUPP on this system).
bool refused(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

bool rangeLock(int fd, int command, short type) {
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0; // to the end of the file, however long it grows
    range.l_pid = 0;
    return ::fcntl(fd, command, &range) == 0;
}

// A text no other holder writes: host, process and a random number.
QByteArray newToken() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::random_device device;
    const unsigned long long r = (static_cast<unsigned long long>(device()) << 32) ^ device();
    return QByteArray(host) + ' ' + QByteArray::number(qint64(::getpid())) + ' ' +
           QByteArray::number(r, 16);
}

// What a lock file holds, or an empty text when it cannot be read (gone, or
// created and not written yet): its holder's token, then a count of the
// holder's beats once it has beaten.
QByteArray tokenIn(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return QByteArray();
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

struct Seen {
    ino_t inode = 0;
    QByteArray token;
    bool operator==(const Seen&) const = default;
};

bool look(const QByteArray& path, Seen* seen) {
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    seen->inode = st.st_ino;
    seen->token = tokenIn(path);
    return true;
}

// Takes away a lock file that has stayed as `stale` for too long. It is moved
// aside first and looked at there, so that a lock file another copy has just
// created in its place is put back instead of removed.
void breakStale(const QByteArray& path, const Seen& stale, const QByteArray& token) {
    const QByteArray aside = path + ".stale-" + QByteArray::number(qHash(token), 16);
    if (::rename(path.constData(), aside.constData()) != 0)
        return; // gone already, or another copy moved it
    Seen moved;
    if (look(aside, &moved) && !(moved == stale))
        ::link(aside.constData(), path.constData()); // a fresh one: back in its place
    ::unlink(aside.constData());
}

bool heldWith(const QByteArray& text, const QByteArray& token) {
    return text.startsWith(token) && (text.size() == token.size() || text[token.size()] == ' ');
}

// File systems whose locks are kept by the machine that takes them. (FUSE
// covers sshfs, rclone and the like, whatever their server knows of locks.)
bool localLockType(long type) {
    constexpr long Fuse = 0x65735546, NineP = 0x01021997, Coda = 0x73757245,
                   OldSmb = 0x517B, Ncp = 0x564C;
    return type == Fuse || type == NineP || type == Coda || type == OldSmb || type == Ncp;
}

// A network share whose mount options keep locks local ("local_lock=" other
// than "none" for NFS, "nolock" for older mounts), from the mount table line
// of the file system holding `dev`.
bool mountedWithLocalLocks(dev_t dev) {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray id = QByteArray::number(major(dev)) + ':' + QByteArray::number(minor(dev));
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[2] != id)
            continue;
        const qsizetype dash = fields.indexOf("-");
        if (dash < 0 || dash + 3 >= fields.size())
            return false;
        if (!fields[dash + 1].startsWith("nfs"))
            return false;
        for (const QByteArray& option : fields[dash + 3].split(','))
            if ((option.startsWith("local_lock=") && option != "local_lock=none") ||
                option == "nolock")
                return true;
        return false;
    }
    return false;
}

// When the name of `target` now leads to another file than its descriptor
// (a restore renamed the restored archive over it while this copy waited),
// the descriptor is made to lead to the file now there, opened the same way,
// and true is returned: the lock must be taken again, on that file.
bool reopenIfReplaced(ArchiveLock::Target& target) {
    if (target.path.isEmpty())
        return false;
    struct stat named{}, open{};
    if (::stat(target.path.constData(), &named) != 0 || ::fstat(target.fd, &open) != 0)
        return false;
    if (named.st_dev == open.st_dev && named.st_ino == open.st_ino)
        return false;
    if (!S_ISREG(named.st_mode))
        return false;
    const int flags = ::fcntl(target.fd, F_GETFL);
    if (flags < 0)
        return false;
    const int fresh = ::open(target.path.constData(), (flags & O_ACCMODE) | O_NONBLOCK | O_CLOEXEC);
    if (fresh < 0)
        return false;
    const bool moved = ::dup3(fresh, target.fd, O_CLOEXEC) >= 0;
    ::close(fresh);
    return moved;
}

} // namespace

ArchiveLock::Target ArchiveLock::For(int fd, const QByteArray& path) {
    Target target;
    target.fd = fd;
    target.lockFile = path + ".lock";
    target.path = path;
    if (LocksStayLocal(fd)) {
        target.method = Method::LockFile;
        target.freshSizes = true;
    }
    struct statvfs vfs{};
    target.readOnlyMedium = ::fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
    return target;
}

bool ArchiveLock::LocksStayLocal(int fd) {
    struct statfs fs{};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    if (localLockType(long(fs.f_type)))
        return true;
    struct stat st{};
    return long(fs.f_type) == NFS_SUPER_MAGIC && ::fstat(fd, &st) == 0 &&
           mountedWithLocalLocks(st.st_dev);
}

void ArchiveLock::Confirm() const {
    if (!locked_ || held_ != Method::LockFile)
        return;
    if (!heldWith(tokenIn(lockFile_), token_))
        throw EArchivio("lock lost", LockLost);
}

// Shows that the holder of a lock file lives: every BeatEvery the file it
// created is written over with its token and the count of beats so far, so
// that a waiting copy sees it change. It writes through the descriptor the
// file was created with, never by its name: a file another copy put in its
// place after taking the lock over is not touched.
class ArchiveLock::Heartbeat {
public:
    Heartbeat(int fd, const QByteArray& token) : fd_(fd), token_(token) {
        thread_ = std::thread([this] { beat(); });
    }
    ~Heartbeat() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            stop_ = true;
        }
        stopped_.notify_one();
        thread_.join();
        ::close(fd_);
    }
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

private:
    void beat() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (unsigned long long n = 1; !stopped_.wait_for(lock, BeatEvery(), [this] { return stop_; });
             ++n) {
            // The text only grows, so nothing of the one before stays behind.
            // Flushed, so that a copy on another machine of a network share
            // sees it too; a beat that fails is tried again at the next one.
            const QByteArray text = token_ + ' ' + QByteArray::number(n);
            if (::pwrite(fd_, text.constData(), size_t(text.size()), 0) == text.size())
                ::fdatasync(fd_);
        }
    }

    const int fd_;
    const QByteArray token_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_;
};

milliseconds ArchiveLock::StaleAfter() { return milliseconds(staleAfterMs.load()); }
milliseconds ArchiveLock::BeatEvery() { return std::max(StaleAfter() / 5, milliseconds(1)); }
milliseconds ArchiveLock::GiveUpAfter() { return milliseconds(giveUpAfterMs.load()); }

void ArchiveLock::SetBounds(milliseconds staleAfter, milliseconds giveUpAfter) {
    staleAfterMs = (staleAfter.count() > 0 ? staleAfter : DefaultStaleAfter).count();
    giveUpAfterMs = (giveUpAfter.count() > 0 ? giveUpAfter : DefaultGiveUpAfter).count();
}

ArchiveLock::ArchiveLock(Target& target, bool exclusive, Wait wait) : fd_(target.fd) {
    using M = Method;
    const bool waits = wait == Wait::Yes;
    for (;;) {
        bool ok = false;
        switch (target.method) {
        case M::Flock:
            ok = ::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | (waits ? 0 : LOCK_NB)) == 0;
            break;
        case M::RangeOfd:
            ok = rangeLock(fd_, waits ? F_OFD_SETLKW : F_OFD_SETLK, exclusive ? F_WRLCK : F_RDLCK);
            break;
        case M::RangeProcess:
            ok = rangeLock(fd_, waits ? F_SETLKW : F_SETLK, exclusive ? F_WRLCK : F_RDLCK);
            break;
        case M::LockFile:
            held_ = M::LockFile;
            if (!exclusive && target.readOnlyMedium)
                return; // nobody writes here: read as it is
            locked_ = takeLockFile(target.lockFile, exclusive, waits, target.freshSizes);
            if (locked_ && reopenIfReplaced(target)) {
                release();
                continue;
            }
            if (locked_ && target.freshSizes) {
                // What this machine read of the archive before may have been
                // written over by another machine since: read it afresh.
                ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
            }
            busy_ = !locked_ && !waits && errno == EWOULDBLOCK;
            return;
        }
        if (ok) {
            held_ = target.method;
            locked_ = true;
            if (reopenIfReplaced(target)) {
                release();
                continue;
            }
            return;
        }
        if (errno == EINTR)
            continue;
        if (!waits && (errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES)) {
            busy_ = true;
            return;
        }
        if (target.method == M::RangeProcess && errno == EDEADLK) {
            // Process-wide locks can see a cycle through other files of other
            // copies; it clears when they finish.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (!refused(errno))
            fail("lock");
        target.method = M(int(target.method) + 1);
    }
}

bool ArchiveLock::takeLockFile(const QByteArray& path, bool exclusive, bool wait,
                               bool localOnly) {
    token_ = newToken();
    const Clock::time_point start = Clock::now();
    Seen seen;
    Clock::time_point seenSince = start;
    std::chrono::microseconds pause(500);
    for (;;) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            const ssize_t n = ::write(fd, token_.constData(), size_t(token_.size()));
            int error = n < 0 ? errno : ENOSPC;
            if (n == token_.size()) {
                try {
                    heartbeat_ = std::make_unique<Heartbeat>(fd, token_);
                    lockFile_ = path;
                    return true;
                } catch (const std::system_error& e) {
                    error = e.code().value(); // no thread to be had
                }
            }
            ::close(fd);
            ::unlink(path.constData());
            fail("lock file", error);
        }
        if (errno == EINTR)
            continue;
        // A network file system may answer a name already taken with a
        // plainer failure (sftp has no code for it): the name is there, so
        // it is taken.
        struct stat st{};
        if (errno != EEXIST && ::lstat(path.constData(), &st) == 0)
            errno = EEXIST;
        if (errno != EEXIST) {
            // No lock file can be made here: a writer stops, since another
            // copy could write over what it writes; a reader reads as it is.
            if (exclusive)
                fail("no lock", localOnly ? LockNotShared : errno);
            return false;
        }
        if (!wait) {
            errno = EWOULDBLOCK;
            return false;
        }
        const Clock::time_point now = Clock::now();
        Seen current;
        if (!look(path, &current))
            continue; // released meanwhile: try again at once
        if (!(current == seen)) {
            seen = current;
            seenSince = now;
        } else if (now - seenSince >= StaleAfter()) {
            breakStale(path, seen, token_);
            seen = Seen();
            continue;
        }
        if (now - start >= GiveUpAfter())
            fail("lock file held", EWOULDBLOCK);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(16000));
    }
}

ArchiveLock::~ArchiveLock() { release(); }

void ArchiveLock::release() {
    if (!locked_)
        return;
    locked_ = false;
    switch (held_) {
    case Method::Flock:
        ::flock(fd_, LOCK_UN);
        break;
    case Method::RangeOfd:
        rangeLock(fd_, F_OFD_SETLK, F_UNLCK);
        break;
    case Method::RangeProcess:
        rangeLock(fd_, F_SETLK, F_UNLCK);
        break;
    case Method::LockFile:
        heartbeat_.reset();
        // Only our own: after a holder stalled past the bound, another copy
        // may have taken the lock over, and its file is not ours to remove.
        if (heldWith(tokenIn(lockFile_), token_))
            ::unlink(lockFile_.constData());
        break;
    }
}
