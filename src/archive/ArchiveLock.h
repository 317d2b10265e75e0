#pragma once
// Keeping copies of the program that share one archive out of each other's
// way: a writer holds the archive alone for the length of one write, readers
// share it for the length of one read, so that no append lands on another
// and no read sees half of a write.
//
// The lock is taken the best way the file system offers, tried in order:
//   1. flock on the whole file;
//   2. a byte-range lock over the whole file (fcntl, open-file-description
//      locks where the kernel has them, which network file systems map onto
//      their own lock protocol), when flock is refused;
//   3. a lock file beside the archive, created exclusively, when no kind of
//      lock is offered: one holder at a time, readers included. The holder
//      rewrites its lock file at short intervals for as long as it holds it,
//      so that a lock file left behind by a copy that died is told apart: it
//      is taken away once it has stayed unchanged for a bounded time.
// Where not even a lock file can be made (a folder this user may not write),
// a write is refused rather than risk another copy overwriting it; a read
// goes ahead unlocked.
//
// Some file systems take flock and byte-range locks without complaint but
// keep them on the machine that took them (FUSE mounts such as sshfs, 9p, a
// network share mounted with local locks): two machines would both hold the
// archive. There the lock file is the lock from the start, and, since such
// file systems also keep a file's length cached for a while after another
// machine wrote it, the archive's length is asked of the file system afresh
// (TArchivio checks every write it makes there against it). A holder of a
// lock file checks that it is still its own before each write (Confirm): one
// that was stopped past the stale bound has lost it to another copy, and
// writes nothing. On a read-only medium readers take no lock at all: nobody
// writes there, and a lock file left on it could never be taken away.

#include <QByteArray>

#include <chrono>
#include <memory>

class ArchiveLock {
public:
    // How a handle locks; it starts at flock and moves on as each kind is
    // refused, and remembers it for its next lock.
    enum class Method { Flock, RangeOfd, RangeProcess, LockFile };

    struct Target {
        int fd = -1;
        QByteArray lockFile; // the archive's path + ".lock"
        Method method = Method::Flock;
        // The file system's cached length of the file can be old: lengths
        // are asked of it afresh, and what is read is read afresh.
        bool freshSizes = false;
        bool readOnlyMedium = false;
        // The archive's own name: a lock taken on a file that is no longer
        // there under it (a restore put another file in its place) is let go,
        // and the descriptor made to open the file now there.
        QByteArray path;
    };

    // How to lock the archive open on `fd`: its file system looked at once.
    static Target For(int fd, const QByteArray& path);
    // True for the file systems that keep locks on the machine that took
    // them (by the type statfs gives; a network share mounted with local
    // locks is told by its mount options).
    static bool LocksStayLocal(int fd);

    enum class Wait { Yes, No };

    // Blocks until the lock is held. Raises EArchivio when the file system
    // reports an error, when a writer can have no lock at all, or when a lock
    // file stays held by a live copy past the waiting bound. With Wait::No it
    // does not wait: a lock another copy holds leaves it not Held().
    ArchiveLock(Target& target, bool exclusive, Wait wait = Wait::Yes);
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    // Before a write: fails (EArchivio, LockLost) when the lock file this
    // holder made is no longer its own, because it was stopped for longer
    // than the stale bound and another copy took the lock over.
    void Confirm() const;

    // False only when, not waiting, another copy held the lock (a reader on a
    // folder where no lock file can be made reads unlocked, and is Held()).
    bool Held() const { return !busy_; }

    // A lock file unchanged for this long belongs to a copy that died while
    // holding it: a live holder rewrites it every BeatEvery (a fifth of it),
    // however long it holds the lock (a restore or an export of a large
    // archive).
    static std::chrono::milliseconds StaleAfter();
    static std::chrono::milliseconds BeatEvery();
    // How long a copy waits for a lock file before the action fails.
    static std::chrono::milliseconds GiveUpAfter();
    static constexpr std::chrono::milliseconds DefaultStaleAfter{5000};
    static constexpr std::chrono::milliseconds DefaultGiveUpAfter{8000};
    // Tests shorten both bounds, so that a lock file's life takes
    // milliseconds; zero for either puts its default back.
    static void SetBounds(std::chrono::milliseconds staleAfter,
                          std::chrono::milliseconds giveUpAfter);

private:
    class Heartbeat;

    void release();

    bool takeLockFile(const QByteArray& path, bool exclusive, bool wait, bool localOnly);

    int fd_ = -1;
    Method held_ = Method::Flock;
    bool locked_ = false;
    bool busy_ = false;
    QByteArray lockFile_;
    QByteArray token_; // what this holder wrote into its lock file
    std::unique_ptr<Heartbeat> heartbeat_; // while it holds one
};
