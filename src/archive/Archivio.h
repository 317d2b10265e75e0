#pragma once
// The archive file: fixed 3372-byte records, no header. A TArchivio lives for
// one user action: open, a few reads or writes, close. Nothing is cached
// between actions; every action sees the file as it is at that moment.

#include "archive/ArchiveLock.h"
#include "archive/Scheda.h"

#include <QByteArrayView>
#include <QString>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;

// Raised by every archive operation whose file operation fails. Callers never
// show what it carries: each one replaces it with its own message.
class EArchivio : public std::runtime_error {
public:
    EArchivio(const char* what, int error, int written = 0)
        : std::runtime_error(what), error_(error), written_(written) {}
    int error() const { return error_; }
    // When the card's bytes went into the file and only getting them to the
    // disk failed: its 1-based number, so that a second try overwrites it
    // rather than adding it twice. 0 otherwise.
    int written() const { return written_; }

private:
    int error_;
    int written_;
};

// The causes of a write refused on a shared folder, as EArchivio::error():
// the file system's locks are seen by one machine only and no lock file can
// be made beside the archive;
inline constexpr int LockNotShared = ENOLCK;
// the file system gives no current length of the archive, or a record
// written there did not read back where and as it was written;
inline constexpr int SizeNotShared = ESTALE;
// the lock file was taken over by another copy while this one was stopped.
inline constexpr int LockLost = ETIMEDOUT;

// ProgramFolder + "Clienti.rbc".
QString ArchivePath();

// The message every card-window action shows when the archive cannot be used.
extern const QString AccessFailureText;

class TArchivio {
public:
    TArchivio() = default;
    ~TArchivio();
    TArchivio(const TArchivio&) = delete;
    TArchivio& operator=(const TArchivio&) = delete;

    // Opens an existing file for reading and writing, or creates a missing one
    // empty (mode 0666 less the umask). An existing file is never truncated
    // or replaced. The current index is 0.
    void Open(const QString& path);
    // Opens an existing file for reading only, for a reader that must neither
    // create a missing archive nor need the right to write it (a copy on
    // read-only media). Every write then fails.
    void OpenForReading(const QString& path);

    // Whole records in the file: its length div 3372.
    int Count() const;
    // The current 0-based index; after reading or writing record i it is i + 1.
    int Position() const { return position_; }
    void Seek(int index);
    bool AtEnd() const;

    // Reads the record at the current index and advances. Fails past the end.
    // A record that another copy of the program is writing at that moment is
    // read whole, as it was before or as it is after the write.
    void Read(TScheda& scheda);

    // Writes the record at the current index and advances; at index Count it
    // adds a record, and past Count it fails (no blank cards in a gap). The
    // record is on stable storage before this returns; when only that last
    // step fails, the failure's written() names the record.
    void Write(const TScheda& scheda);

    // Adds a record at the end, taking its place from the file length under an
    // exclusive lock (ArchiveLock), so that copies of the program sharing one
    // archive never append over each other. Returns the new card's 1-based
    // number; the current index is then that number.
    int Append(const TScheda& scheda);

    // Adds `cards` at the end, all under one exclusive lock, and flushes them
    // once. Returns the first new card's number. `written` counts the cards
    // whose bytes went into the file, also when a failure cut the rest short
    // (the failure is raised after it is set); the ones written are flushed
    // all the same. `carryOn`, if given, is told the bytes written so far
    // after each piece; when it says false, the archive is put back as it
    // was, byte for byte, still under the lock, and `written` is 0.
    int AppendAll(const std::vector<TScheda>& cards, int& written,
                  const std::function<bool(long long bytes)>& carryOn = {});
    // The same for `count` cards that need not be in memory all at once:
    // `piece(from, n)` gives cards from..from+n-1 (0-based among the new
    // ones), whole in memory until it is asked again. A piece may be asked
    // for twice (to read the cards back where the file system needs it).
    using Pieces = std::function<const TScheda*(long long from, int n)>;
    int AppendAll(long long count, const Pieces& piece, int& written,
                  const std::function<bool(long long bytes)>& carryOn = {});

    // Reads on from the 0-based `index` in the direction `step` (+1 or -1)
    // until a card that is not erased, into `scheda`. Returns its 1-based
    // number, or 0 when the archive holds no such card that way.
    int FindCard(int index, int step, TScheda& scheda);

    // Erases card `number` (1-based): under the exclusive lock its whole
    // record is read into `erased` and overwritten with an empty record,
    // then flushed. The slot stays, so every other card keeps its number.
    void Erase(int number, TScheda& erased);

    // Overwrites card `number` (1-based) with `scheda` only while its record
    // is still, byte for byte, `loaded`, the record the card was read from:
    // under the exclusive lock the record on disk is read and compared, and
    // written (and flushed) only when it is the same, so that a card shown
    // before another copy of the program edited, erased or restored it never
    // goes over what that copy wrote. `found`, when given, receives the
    // record as it was on disk (an empty record when the archive no longer
    // reaches that far). An erase is the empty record written this way; an
    // undo of an erase, the card written back over the empty record.
    enum class Outcome { Written, Changed, Missing };
    Outcome WriteIfUnchanged(int number, const TScheda& loaded, const TScheda& scheda,
                             TScheda* found = nullptr);
    Outcome EraseIfUnchanged(int number, const TScheda& loaded, TScheda* found = nullptr) {
        return WriteIfUnchanged(number, loaded, TScheda{}, found);
    }

    // Hands every byte of the archive, in pieces, to `write` under the shared
    // lock, so that no write of another copy of the program tears the copy.
    // A piece `write` refuses fails the copy.
    void CopyTo(const std::function<bool(QByteArrayView bytes)>& write);

    // Replaces the whole archive with the bytes of `source`, under the
    // exclusive lock taken without waiting: false, with nothing done, when
    // another copy of the program is using the archive at that moment.
    // `keepCurrent` runs first, under the same lock (CopyTo inside it reads
    // what is there); if it throws, the archive is left as it was.
    bool Replace(QIODevice& source, const std::function<void()>& keepCurrent);

    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Reads held whole for the length of a pass over many records: while one
    // lives no other copy of the program writes the archive, and the reads
    // inside it take no lock of their own. A write inside one fails; it ends
    // before its handle is closed.
    class ReadPass {
    public:
        explicit ReadPass(TArchivio& archivio);
        ~ReadPass();
        ReadPass(const ReadPass&) = delete;
        ReadPass& operator=(const ReadPass&) = delete;

    private:
        struct Held;
        TArchivio& archivio_;
        std::unique_ptr<Held> held_;
    };

    // Hands every whole record from the current index on to `visit`, in file
    // order, with its 1-based number, where its bytes lie (except records
    // wholly in a stretch the file system keeps as a hole: all zeros, erased
    // slots, which are stepped over): the file mapped a
    // window at a time (read into memory where the file system maps
    // nothing), each window under a shared lock of its own, so that no record
    // is copied and none comes out half written. A record another copy adds
    // meanwhile is handed too. Afterwards Position() is the number of records
    // read whole: when the file was cut short under the scan, the records
    // past its new end may have been handed as zeros, and the caller drops
    // what it took from them (those numbered above Position()).
    void Scan(const std::function<void(const TScheda&, int)>& visit);
    // A scan maps this many records at a time (about 64 MiB): few enough
    // windows that unmapping them costs nothing to speak of, small enough
    // that a writer in another copy waits only for the one being read.
    static constexpr long long ScanWindowRecords = (64 << 20) / SchedaSize;

    // Copies up to `count` whole records from index `first` on into `out`
    // (room for count x 3372 bytes), without moving the current index.
    // Returns how many whole records the file held there, or -1 when the read
    // failed. Several threads may read one handle at once this way; call it
    // inside a ReadPass, so that no record comes out half written.
    long long ReadRecords(long long first, long long count, unsigned char* out) const noexcept;

    // Where the file's data ends, in records: every record from there up to
    // Count() lies wholly in a stretch the file system keeps as a hole (all
    // zeros: erased slots), so a reader can leave them unread. Count() where
    // the file system cannot say.
    long long DataEnd() const;

private:
    void readAt(long long index, TScheda& scheda);
    bool holeAt(long long offset, long long length) const;
    bool openExisting(const QByteArray& name, int flags);
    bool scanWindow(long long first, long long end,
                    const std::function<void(const TScheda&, int)>& visit);
    void adopt(int fd, const QByteArray& name);
    void requireOpen() const;
    void writeAt(long long index, const TScheda& scheda);
    void sync(long long index);
    void putBack(long long end, const std::vector<char>& stray);
    void putRecords(const ArchiveLock& lock, long long first, long long count,
                    const unsigned char* bytes, bool atEnd);
    void confirmWritten(long long first, long long count, const unsigned char* bytes, bool atEnd);
    void confirmWritten(long long first, long long count, const Pieces& piece, bool atEnd);
    long long fileSize() const;
    long long storedLength() const;
    void storeLength(long long length);

    int fd_ = -1;
    int position_ = 0;
    int passes_ = 0; // ReadPass objects alive on this handle
    ArchiveLock::Target lock_;
    const ArchiveLock* exclusive_ = nullptr; // inside Replace: no other lock is taken

    // Read-ahead for scans within one action; dropped by every write and seek
    // outside it.
    std::vector<unsigned char> buffer_;
    long long bufferFirst_ = 0;
    int bufferRecords_ = 0;
};
