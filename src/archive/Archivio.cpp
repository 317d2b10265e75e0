#include "archive/Archivio.h"

#include "archive/MappedWindow.h"
#include "core/Failure.h"
#include "core/ProgramFolder.h"
#include "core/SaveFile.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int ReadAheadRecords = 64;

[[noreturn]] void fail(const char* what, int error = errno) { throw EArchivio(what, error); }

// Reads up to `size` bytes at `at`, fewer only where the file ends; -1 when
// the read fails (errno says why).
long long readUpTo(int fd, void* data, std::size_t size, off_t at) noexcept {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, static_cast<char*>(data) + got, size - got, at + off_t(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return (long long)got;
}

void writeFully(int fd, const void* data, std::size_t size, off_t at) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(fd, static_cast<const char*>(data) + done, size - done, at + off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write");
        }
        if (n == 0)
            fail("short write", ENOSPC);
        done += std::size_t(n);
    }
}

// Copies run in pieces of this size: large enough to be quick, small enough
// to keep a large archive out of memory.
constexpr std::size_t CopyChunk = std::size_t(1) << 20;

} // namespace

QString ArchivePath() { return ProgramFolder() + QLatin1String(ArchiveFileName); }

const QString AccessFailureText =
    QStringLiteral("Attenzione: il sistema non permette di accedere all'archivio.") +
    QStringLiteral("\n\r\n\r") +
    QStringLiteral("Accertarsi di possedere i privilegi di scrittura nella cartella di "
                   "installazione del programma.");

TArchivio::~TArchivio() { Close(); }

// False when the file does not exist; fails when it cannot be opened or is
// not a regular file.
bool TArchivio::openExisting(const QByteArray& name, int flags) {
    const int fd = ::open(name.constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        fail("open");
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // The cause: fstat's, a folder, or anything else that is no file
        // (errno holds no cause of its own then).
        const int error = st.st_mode == 0          ? errno
                          : S_ISDIR(st.st_mode) ? EISDIR
                                                : Failure::NotAFile;
        ::close(fd);
        fail("not a regular file", error);
    }
    adopt(fd, name);
    return true;
}

void TArchivio::OpenForReading(const QString& path) {
    Close();
    // Without waiting: a read-only open of a named pipe would wait for a
    // writer. (A regular file reads the same either way.)
    if (!openExisting(path.toLocal8Bit(), O_RDONLY | O_NONBLOCK))
        fail("open", ENOENT);
}

void TArchivio::Open(const QString& path) {
    Close();
    IgnoreFileSizeSignal(); // a write past a size limit fails instead of ending the program
    const QByteArray name = path.toLocal8Bit();
    // Open without creating first: an existing archive is never emptied or
    // replaced. Only when it is missing, create it exclusively, and if another
    // copy of the program created it meanwhile, open that one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (openExisting(name, O_RDWR))
            return;
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            adopt(fd, name);
            return;
        }
        if (errno != EEXIST)
            fail("create");
        // Either another copy just created it, or the name is a dangling link:
        // try opening again, and give up after a few rounds.
    }
    fail("open", ENOENT);
}

void TArchivio::adopt(int fd, const QByteArray& name) {
    fd_ = fd;
    position_ = 0;
    lock_ = ArchiveLock::For(fd, name);
}

void TArchivio::requireOpen() const {
    if (fd_ < 0)
        fail("not open", EBADF);
}

long long TArchivio::fileSize() const {
    requireOpen();
    if (lock_.freshSizes) {
        // The file system's length may be from before another machine added
        // to the file: the length the last writer left beside the archive
        // counts too, whichever is larger.
        struct statx sx{};
        if (::statx(fd_, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &sx) != 0) {
            if (errno == ENOSYS || errno == EINVAL)
                fail("no current length", SizeNotShared);
            fail("stat");
        }
        if (!(sx.stx_mask & STATX_SIZE))
            fail("no current length", SizeNotShared);
        return std::max(static_cast<long long>(sx.stx_size), storedLength());
    }
    struct stat st{};
    if (::fstat(fd_, &st) != 0)
        fail("stat");
    return static_cast<long long>(st.st_size);
}

int TArchivio::Count() const {
    const long long records = fileSize() / SchedaSize;
    if (records > INT_MAX)
        fail("too many records", EOVERFLOW);
    return static_cast<int>(records);
}

bool TArchivio::AtEnd() const {
    // A record already read ahead is in the file: no need to ask for its size.
    // (Cards are never removed, so the file cannot have shrunk below it.)
    if (position_ >= bufferFirst_ && position_ < bufferFirst_ + bufferRecords_)
        return false;
    return position_ >= Count();
}

void TArchivio::Seek(int index) {
    requireOpen();
    if (index < 0)
        fail("negative index", EINVAL);
    position_ = index;
}

void TArchivio::Read(TScheda& scheda) {
    requireOpen();
    const long long index = position_;
    if (index < bufferFirst_ || index >= bufferFirst_ + bufferRecords_) {
        // Read ahead only while reading on from the last read (a scan); a
        // read after Open or Seek fetches its one record.
        const bool sequential = bufferRecords_ > 0 && index == bufferFirst_ + bufferRecords_;
        buffer_.resize(std::size_t(sequential ? ReadAheadRecords : 1) * SchedaSize);
        bufferFirst_ = index;
        bufferRecords_ = 0;
        std::optional<ArchiveLock> lock;
        if (passes_ == 0 && !exclusive_)
            lock.emplace(lock_, false);
        const long long got =
            ReadRecords(index, (long long)(buffer_.size() / SchedaSize), buffer_.data());
        if (got < 0)
            fail("read");
        bufferRecords_ = int(got);
        if (bufferRecords_ == 0)
            fail("read past the end", 0);
    }
    std::memcpy(scheda.bytes.data(),
                buffer_.data() + std::size_t(index - bufferFirst_) * SchedaSize, SchedaSize);
    ++position_;
}

void TArchivio::Scan(const std::function<void(const TScheda&, int)>& visit) {
    requireOpen();
    bufferRecords_ = 0;
    for (;;) {
        std::optional<ArchiveLock> lock;
        if (passes_ == 0)
            lock.emplace(lock_, false);
        const long long records = fileSize() / SchedaSize;
        if (records > INT_MAX)
            fail("too many records", EOVERFLOW);
        // Sized afresh for each window: a card added meanwhile is scanned too.
        if (position_ >= records)
            return;
        long long end = std::min(records, position_ + ScanWindowRecords);
        // A stretch the file system keeps as a hole holds only zeros: erased
        // slots, which no scan hands on. Records wholly inside one are
        // stepped over, so that a sparse archive of a terabyte scans in the
        // time its data takes. (Where the file system cannot say, all of it
        // counts as data.)
        const off_t from = off_t(position_) * SchedaSize;
        const off_t data = ::lseek(fd_, from, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            position_ = int(records); // a hole to the end
            return;
        }
        if (data > from) {
            const long long first = std::min<long long>(data / SchedaSize, records);
            if (first > position_) {
                position_ = int(first);
                continue;
            }
        }
        if (data >= 0) {
            const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
            if (hole > data)
                end = std::min(end, std::max<long long>(position_ + 1,
                                                        (hole + SchedaSize - 1) / SchedaSize));
        }
        if (!scanWindow(position_, end, visit))
            return;
    }
}

// One window of a scan, under its lock. False when the file was cut short
// under it; the position is then the records read whole.
bool TArchivio::scanWindow(long long first, long long end,
                           const std::function<void(const TScheda&, int)>& visit) {
    MappedWindow window(fd_, off_t(first) * SchedaSize, std::size_t(end - first) * SchedaSize);
    if (window.Ok()) {
        for (long long i = first; i < end; ++i) {
            visit(*reinterpret_cast<const TScheda*>(window.At(off_t(i) * SchedaSize)), int(i + 1));
            if (window.Faulted())
                break;
            position_ = int(i + 1);
        }
    } else {
        // No mapping here: the read-ahead buffer, a piece at a time.
        buffer_.resize(std::size_t(ReadAheadRecords) * SchedaSize);
        for (long long at = first; at < end;) {
            const long long got =
                ReadRecords(at, std::min<long long>(ReadAheadRecords, end - at), buffer_.data());
            if (got < 0)
                fail("read");
            for (long long i = 0; i < got; ++i) {
                visit(*reinterpret_cast<const TScheda*>(buffer_.data() + i * SchedaSize),
                      int(at + i + 1));
                position_ = int(at + i + 1);
            }
            if (got == 0)
                break;
            at += got;
        }
    }
    // A file cut short inside a page reads as zeros there, without a fault:
    // its size afterwards tells which records were still in it.
    const long long now = fileSize() / SchedaSize;
    if (now < end || position_ < end) {
        position_ = int(std::min<long long>(position_, now));
        return false;
    }
    return true;
}

long long TArchivio::ReadRecords(long long first, long long count,
                                 unsigned char* out) const noexcept {
    if (fd_ < 0 || first < 0 || count < 0)
        return -1;
    const long long got =
        readUpTo(fd_, out, std::size_t(count) * SchedaSize, off_t(first) * SchedaSize);
    return got < 0 ? -1 : got / SchedaSize;
}

long long TArchivio::DataEnd() const {
    const long long records = fileSize() / SchedaSize;
    const off_t size = off_t(records) * SchedaSize;
    off_t end = 0;
    // Data and holes in turn, from the start: a file with no hole is one
    // stretch of data. Past many stretches, the rest counts as data.
    for (int stretch = 0; end < size; ++stretch) {
        const off_t data = ::lseek(fd_, end, SEEK_DATA);
        if (data < 0)
            return errno == ENXIO ? (end + SchedaSize - 1) / SchedaSize : records;
        const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
        if (hole < 0 || stretch > 4096)
            return records;
        end = std::max(hole, data + 1);
    }
    return records;
}

struct TArchivio::ReadPass::Held {
    explicit Held(ArchiveLock::Target& target) : lock(target, false) {}
    ArchiveLock lock;
};

TArchivio::ReadPass::ReadPass(TArchivio& archivio) : archivio_(archivio) {
    archivio_.requireOpen();
    // Only the outermost pass locks: one unlock would end every lock the
    // handle holds.
    if (archivio_.passes_ == 0)
        held_ = std::make_unique<Held>(archivio_.lock_);
    ++archivio_.passes_;
}

TArchivio::ReadPass::~ReadPass() {
    --archivio_.passes_;
}

void TArchivio::writeAt(long long index, const TScheda& scheda) {
    bufferRecords_ = 0;
    writeFully(fd_, scheda.bytes.data(), SchedaSize, off_t(index) * SchedaSize);
}

// The record at `index` is in the file; a failure to get it to the disk says
// so, so that the caller can keep the card's number.
void TArchivio::sync(long long index) {
    if (::fdatasync(fd_) != 0)
        throw EArchivio("sync", errno, int(index) + 1);
}

// Writes `count` records from `bytes` at `first` under the exclusive lock
// `lock`, once the lock is confirmed to be still this copy's. Where lengths
// are asked afresh (a file system whose cached length can be old), the
// records are flushed under the lock and read back: they must stand whole
// where they were written, and records added at the end must end the file.
// Elsewhere the caller flushes after the lock, so that readers in other
// copies are held up as briefly as possible.
void TArchivio::putRecords(const ArchiveLock& lock, long long first, long long count,
                           const unsigned char* bytes, bool atEnd) {
    lock.Confirm();
    bufferRecords_ = 0;
    writeFully(fd_, bytes, std::size_t(count) * SchedaSize, off_t(first) * SchedaSize);
    if (!lock_.freshSizes)
        return;
    sync(first + count - 1);
    confirmWritten(first, count, bytes, atEnd);
}

void TArchivio::confirmWritten(long long first, long long count, const unsigned char* bytes,
                               bool atEnd) {
    confirmWritten(
        first, count,
        [bytes](long long from, int) {
            return reinterpret_cast<const TScheda*>(bytes + from * SchedaSize);
        },
        atEnd);
}

void TArchivio::confirmWritten(long long first, long long count, const Pieces& piece,
                               bool atEnd) {
    const long long size = fileSize();
    if (size < (first + count) * SchedaSize || (atEnd && size > (first + count) * SchedaSize + SchedaSize))
        fail("length not current", SizeNotShared);
    ::posix_fadvise(fd_, off_t(first) * SchedaSize, off_t(count) * SchedaSize,
                    POSIX_FADV_DONTNEED);
    constexpr long long PieceCards = CopyChunk / SchedaSize;
    std::vector<unsigned char> back(std::size_t(PieceCards) * SchedaSize);
    for (long long at = 0; at < count;) {
        const int n = int(std::min(PieceCards, count - at));
        const std::size_t bytes = std::size_t(n) * SchedaSize;
        const long long got = readUpTo(fd_, back.data(), bytes, off_t(first + at) * SchedaSize);
        if (got < 0)
            fail("read back");
        if (std::size_t(got) != bytes || std::memcmp(back.data(), piece(at, n), bytes) != 0)
            fail("not read back as written", SizeNotShared);
        at += n;
    }
    storeLength(std::max(size, (first + count) * SchedaSize));
}

// The length file: the archive's length as its last writer left it, in a
// few bytes that never change size (a file system that keeps a file's length
// cached still reads its bytes afresh at each opening).
namespace {
constexpr int LengthBytes = 32;
QByteArray lengthFile(const QByteArray& archive) { return archive + ".len"; }
} // namespace

long long TArchivio::storedLength() const {
    const int fd = ::open(lengthFile(lock_.path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    char text[LengthBytes + 1] = {};
    const long long got = readUpTo(fd, text, LengthBytes, 0);
    ::close(fd);
    if (got <= 0)
        return 0;
    return std::max(0LL, std::atoll(text));
}

void TArchivio::storeLength(long long length) {
    if (length == storedLength())
        return;
    const int fd = ::open(lengthFile(lock_.path).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        fail("length file", SizeNotShared);
    QByteArray text = QByteArray::number(length).rightJustified(LengthBytes - 1, ' ') + '\n';
    const bool ok = ::pwrite(fd, text.constData(), LengthBytes, 0) == LengthBytes &&
                    ::fdatasync(fd) == 0;
    ::close(fd);
    if (!ok)
        fail("length file", SizeNotShared);
}

void TArchivio::Write(const TScheda& scheda) {
    requireOpen();
    if (passes_ > 0)
        fail("write inside a read pass", EDEADLK);
    {
        ArchiveLock lock(lock_, true);
        // A record is replaced or added at the end, never written past it:
        // that would leave blank cards in the gap.
        const long long records = fileSize() / SchedaSize;
        if (position_ > records)
            fail("write past the end", EINVAL);
        putRecords(lock, position_, 1, scheda.bytes.data(), position_ == records);
    }
    ++position_;
    if (!lock_.freshSizes)
        sync(position_ - 1);
}

int TArchivio::Append(const TScheda& scheda) {
    requireOpen();
    if (passes_ > 0)
        fail("write inside a read pass", EDEADLK);
    long long index = 0;
    {
        ArchiveLock lock(lock_, true);
        index = fileSize() / SchedaSize;
        if (index >= INT_MAX)
            fail("too many records", EOVERFLOW);
        putRecords(lock, index, 1, scheda.bytes.data(), true);
    }
    position_ = int(index) + 1;
    if (!lock_.freshSizes)
        sync(index);
    return position_;
}

int TArchivio::AppendAll(const std::vector<TScheda>& cards, int& written,
                         const std::function<bool(long long bytes)>& carryOn) {
    static_assert(sizeof(TScheda) == SchedaSize, "records lie back to back in memory");
    return AppendAll(
        (long long)cards.size(),
        [&cards](long long from, int) { return cards.data() + from; }, written, carryOn);
}

int TArchivio::AppendAll(long long count, const Pieces& piece, int& written,
                         const std::function<bool(long long bytes)>& carryOn) {
    requireOpen();
    written = 0;
    if (passes_ > 0)
        fail("write inside a read pass", EDEADLK);
    static_assert(sizeof(TScheda) == SchedaSize, "records lie back to back in memory");
    long long first = 0;
    int failedWith = 0;
    bool flushed = false;
    {
        ArchiveLock lock(lock_, true);
        const long long size = fileSize();
        first = size / SchedaSize;
        if (first + count > INT_MAX)
            fail("too many records", EOVERFLOW);
        lock.Confirm();
        bufferRecords_ = 0;
        // The stray bytes of a record cut short at the end, which the first
        // new card goes over: kept, for a stop to put them back.
        std::vector<char> stray(carryOn ? std::size_t(size - first * SchedaSize) : 0);
        if (!stray.empty() && readUpTo(fd_, stray.data(), stray.size(),
                                       off_t(first) * SchedaSize) != (long long)stray.size())
            fail("read");
        // In pieces of whole cards; a write cut short counts the whole cards
        // it wrote, and a part of one after them is stray bytes past the
        // last card, which the next card added goes over.
        constexpr long long PieceCards = CopyChunk / SchedaSize;
        const off_t base = off_t(first) * SchedaSize;
        std::size_t done = 0;
        for (long long at = 0; at < count && failedWith == 0;) {
            const int n = int(std::min(PieceCards, count - at));
            const auto* bytes = reinterpret_cast<const char*>(piece(at, n));
            const std::size_t end = std::size_t(at + n) * SchedaSize;
            while (done < end && failedWith == 0) {
                const ssize_t w = ::pwrite(fd_, bytes + (done - std::size_t(at) * SchedaSize),
                                           end - done, base + off_t(done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    failedWith = w < 0 ? errno : ENOSPC;
                else
                    done += std::size_t(w);
            }
            at += n;
            if (failedWith == 0 && carryOn && !carryOn((long long)done)) {
                putBack(first * SchedaSize, stray);
                position_ = 0;
                return int(first) + 1;
            }
        }
        written = int(done / SchedaSize);
        if (lock_.freshSizes && written > 0) {
            // Flushed and read back under the lock; a card that does not
            // read back as written counts as not written.
            flushed = true;
            if (::fdatasync(fd_) != 0) {
                if (failedWith == 0)
                    failedWith = errno;
            } else {
                try {
                    confirmWritten(first, written, piece, true);
                } catch (const EArchivio& e) {
                    written = 0;
                    failedWith = e.error();
                }
            }
        }
    }
    position_ = int(first) + written;
    if (!flushed && written > 0 && ::fdatasync(fd_) != 0 && failedWith == 0)
        failedWith = errno;
    if (failedWith)
        fail("append", failedWith);
    return int(first) + 1;
}

// A stretch of the file the file system keeps as a hole holds only zero
// bytes: erased slots, which need not be read. (Where the file system cannot
// say, every byte counts as data and is read.)
bool TArchivio::holeAt(long long offset, long long length) const {
    const off_t data = ::lseek(fd_, off_t(offset), SEEK_DATA);
    if (data < 0)
        return errno == ENXIO; // no data from there to the end
    return data >= off_t(offset + length);
}

int TArchivio::FindCard(int index, int step, TScheda& scheda) {
    requireOpen();
    if (step != 1 && step != -1)
        fail("bad step", EINVAL);
    if (step > 0) {
        // Forwards is a scan: the read-ahead serves it.
        Seek(std::max(index, 0));
        while (!AtEnd()) {
            Read(scheda);
            if (!IsErased(scheda))
                return position_;
            const long long next = (long long)position_ * SchedaSize;
            if (holeAt(next, SchedaSize)) {
                const off_t data = ::lseek(fd_, off_t(next), SEEK_DATA);
                if (data < 0)
                    return 0;
                Seek(int(std::min<long long>(data / SchedaSize, INT_MAX)));
            }
        }
        return 0;
    }
    for (long long i = std::min(index, Count() - 1); i >= 0;) {
        const long long end = (i + 1) * SchedaSize;
        if (holeAt(i * SchedaSize, SchedaSize)) {
            // Where the hole begins: the records wholly inside it are skipped.
            long long lo = 0, hi = i * SchedaSize;
            while (lo < hi) {
                const long long mid = lo + (hi - lo) / 2;
                if (holeAt(mid, end - mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            i = (lo + SchedaSize - 1) / SchedaSize - 1;
            continue;
        }
        Seek(int(i));
        Read(scheda);
        if (!IsErased(scheda))
            return position_;
        --i;
    }
    return 0;
}

void TArchivio::readAt(long long index, TScheda& scheda) {
    bufferRecords_ = 0;
    const long long got = readUpTo(fd_, scheda.bytes.data(), SchedaSize, off_t(index) * SchedaSize);
    if (got < 0)
        fail("read");
    if (got < SchedaSize)
        fail("read past the end", 0);
}

void TArchivio::Erase(int number, TScheda& erased) {
    requireOpen();
    if (passes_ > 0)
        fail("write inside a read pass", EDEADLK);
    if (number < 1)
        fail("bad card number", EINVAL);
    {
        std::optional<ArchiveLock> own;
        if (!exclusive_)
            own.emplace(lock_, true);
        const ArchiveLock& lock = exclusive_ ? *exclusive_ : *own;
        // What is erased is the card as it is in the file at this moment,
        // which another copy of the program may have changed since it was shown.
        readAt(number - 1, erased);
        const TScheda empty{};
        putRecords(lock, number - 1, 1, empty.bytes.data(), false);
    }
    position_ = number;
    if (!lock_.freshSizes)
        sync(number - 1);
}

TArchivio::Outcome TArchivio::WriteIfUnchanged(int number, const TScheda& loaded,
                                               const TScheda& scheda, TScheda* found) {
    requireOpen();
    if (passes_ > 0)
        fail("write inside a read pass", EDEADLK);
    if (number < 1)
        fail("bad card number", EINVAL);
    TScheda onDisk;
    {
        std::optional<ArchiveLock> own;
        if (!exclusive_)
            own.emplace(lock_, true);
        const ArchiveLock& lock = exclusive_ ? *exclusive_ : *own;
        bufferRecords_ = 0;
        const long long got =
            readUpTo(fd_, onDisk.bytes.data(), SchedaSize, off_t(number - 1) * SchedaSize);
        if (got < 0)
            fail("read");
        if (got < SchedaSize) {
            if (found)
                *found = TScheda{};
            return Outcome::Missing;
        }
        if (found)
            *found = onDisk;
        if (onDisk.bytes != loaded.bytes)
            return Outcome::Changed;
        putRecords(lock, number - 1, 1, scheda.bytes.data(), false);
    }
    position_ = number;
    if (!lock_.freshSizes)
        sync(number - 1);
    return Outcome::Written;
}

void TArchivio::putBack(long long end, const std::vector<char>& stray) {
    // The file as it was before an append that stopped: cut back to where the
    // new cards began, and the stray bytes there written again.
    if (::ftruncate(fd_, off_t(end)) != 0)
        fail("truncate");
    if (!stray.empty())
        writeFully(fd_, stray.data(), stray.size(), off_t(end));
    if (::fdatasync(fd_) != 0)
        fail("sync");
    if (lock_.freshSizes)
        storeLength(end + (long long)stray.size());
}

void TArchivio::CopyTo(const std::function<bool(QByteArrayView bytes)>& write) {
    requireOpen();
    std::optional<ArchiveLock> lock;
    if (passes_ == 0 && !exclusive_)
        lock.emplace(lock_, false);
    std::vector<char> chunk(CopyChunk);
    for (off_t at = 0;;) {
        const long long got = readUpTo(fd_, chunk.data(), chunk.size(), at);
        if (got < 0)
            fail("read");
        const std::size_t n = std::size_t(got);
        if (n > 0 && !write(QByteArrayView(chunk.data(), qsizetype(n))))
            fail("copy write", EIO);
        if (n < chunk.size())
            break;
        at += off_t(n);
    }
}

bool TArchivio::Replace(QIODevice& source, const std::function<void()>& keepCurrent) {
    requireOpen();
    if (passes_ > 0)
        fail("write inside a read pass", EDEADLK);
    {
        ArchiveLock lock(lock_, true, ArchiveLock::Wait::No);
        if (!lock.Held())
            return false;
        struct Held {
            const ArchiveLock*& held;
            Held(const ArchiveLock*& h, const ArchiveLock& lock) : held(h) { held = &lock; }
            ~Held() { held = nullptr; }
        } held(exclusive_, lock);
        if (keepCurrent)
            keepCurrent();
        bufferRecords_ = 0;
        // The new archive is written whole beside the archive, flushed, and
        // only then renamed over it: stopped at any moment, the archive is
        // either as it was or the new one, whole, and never a mix of the two.
        const QString path = QFile::decodeName(lock_.path);
        SaveFile out(path);
        auto failed = [&out](const char* what) {
            fail(what, out.SystemError() ? out.SystemError() : EIO);
        };
        if (!out.Open())
            failed("replace");
        std::vector<char> chunk(CopyChunk);
        for (;;) {
            const qint64 n = source.read(chunk.data(), qint64(chunk.size()));
            if (n < 0)
                fail("copy read", EIO);
            if (n == 0)
                break;
            if (!out.Write(QByteArrayView(chunk.data(), qsizetype(n))))
                failed("replace write");
        }
        lock.Confirm();
        const qint64 length = out.Written();
        if (!out.Commit())
            failed("replace commit");
        if (lock_.freshSizes)
            storeLength(length);
        // This handle now reads the archive in place. (Other copies that
        // opened the old one find out when they next lock it.)
        const int flags = ::fcntl(fd_, F_GETFL);
        const int fresh = ::open(lock_.path.constData(), (flags & O_ACCMODE) | O_CLOEXEC);
        if (fresh >= 0) {
            ::dup3(fresh, fd_, O_CLOEXEC);
            ::close(fresh);
        }
    }
    position_ = 0;
    return true;
}

void TArchivio::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    bufferRecords_ = 0;
    buffer_.clear();
    buffer_.shrink_to_fit();
}
