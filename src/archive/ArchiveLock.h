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
    };

    enum class Wait { Yes, No };

    // Blocks until the lock is held. Raises EArchivio when the file system
    // reports an error, when a writer can have no lock at all, or when a lock
    // file stays held by a live copy past the waiting bound. With Wait::No it
    // does not wait: a lock another copy holds leaves it not Held().
    ArchiveLock(Target& target, bool exclusive, Wait wait = Wait::Yes);
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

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

    bool takeLockFile(const QByteArray& path, bool exclusive, bool wait);

    int fd_ = -1;
    Method held_ = Method::Flock;
    bool locked_ = false;
    bool busy_ = false;
    QByteArray lockFile_;
    QByteArray token_; // what this holder wrote into its lock file
    std::unique_ptr<Heartbeat> heartbeat_; // while it holds one
};
