#include "search/IndiceRapido.h"

#include "archive/Archivio.h"
#include "core/Memory.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "search/ListLine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <time.h>

namespace Ricerca {
namespace {

// Cards read and taken in by one thread at a time.
constexpr long long RunRecords = 1024;
// The most threads that read, fold or look at the same time.
constexpr unsigned MostThreads = 8;
// Below this many cards a keystroke looks at them all on its own thread.
constexpr std::size_t CardsPerThread = 16384;

unsigned threadCount() {
    return Parallel::Threads(MostThreads);
}

// Text written back to back into pieces of memory mapped on their own, so
// that they go back to the system as soon as they are let go of.
class Arena {
public:
    // Room for `size` bytes (at most a piece) at the end.
    char* Room(std::size_t size) {
        if (pieces_.empty() || used_ + size > PieceSize) {
            pieces_.emplace_back(PieceSize);
            used_ = 0;
        }
        return pieces_.back().data() + used_;
    }
    void Used(std::size_t size) {
        used_ += size;
        bytes_ += size;
    }
    char* Put(const char* data, std::size_t size) {
        char* at = Room(size);
        std::memcpy(at, data, size);
        Used(size);
        return at;
    }
    std::size_t MemoryUsed() const { return pieces_.size() * PieceSize; }
    // The last piece keeps only its written pages.
    void Trim() {
        if (!pieces_.empty())
            pieces_.back().Shrink(used_);
    }

private:
    static constexpr std::size_t PieceSize = std::size_t(4) << 20;
    std::vector<Memory::Pages> pieces_;
    std::size_t used_ = 0;
    std::size_t bytes_ = 0;
};

static_assert(std::size_t(ListLine::MaxSize) < (std::size_t(4) << 20));

// A card's 64 bits: whether its bytes changed since the index read them.
std::uint64_t digest(const unsigned char* record) {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ULL;
    std::uint64_t lane[4] = {K, K ^ 1, K ^ 2, K ^ 3};
    std::size_t i = 0;
    for (; i + 32 <= std::size_t(SchedaSize); i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, record + i, 32);
        for (int l = 0; l < 4; ++l)
            lane[l] = (lane[l] ^ w[l]) * K;
    }
    std::uint64_t tail[4] = {};
    std::memcpy(tail, record + i, std::size_t(SchedaSize) - i);
    std::uint64_t h = 0;
    for (int l = 0; l < 4; ++l) {
        h = (h ^ ((lane[l] ^ tail[l]) * K)) * K;
        h ^= h >> 31;
    }
    return h;
}

// What tells whether the file changed since it was read: its length as the
// archive gives it (fresh on a shared folder), and the file system's view.
// A file system keeps a file's times in steps of a few milliseconds or more:
// a write in the same step as the one before leaves them as they were. So
// times this recent say nothing yet, and the file is read again whatever
// they say (a clock ahead of this one's, as a shared folder's may be, counts
// as recent until this clock has passed it).
constexpr long long SettledAfterNs = 1000000000LL;

struct Signature {
    long long count = -1;
    long long size = -1;
    long long modified = 0, changed = 0; // nanoseconds
    unsigned long long device = 0, inode = 0;
    bool settled = false; // the times are old enough to tell a change
    bool operator==(const Signature& o) const {
        return count == o.count && size == o.size && modified == o.modified &&
               changed == o.changed && device == o.device && inode == o.inode;
    }
};

long long nanoseconds(const timespec& t) {
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

Signature signatureOf(const TArchivio& archivio, const QByteArray& name) {
    Signature s;
    s.count = archivio.Count();
    struct stat st{};
    if (::stat(name.constData(), &st) == 0) {
        s.size = st.st_size;
        s.modified = nanoseconds(st.st_mtim);
        s.changed = nanoseconds(st.st_ctim);
        s.device = st.st_dev;
        s.inode = st.st_ino;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        s.settled = nanoseconds(now) - std::max(s.modified, s.changed) > SettledAfterNs;
    }
    return s;
}

constexpr std::uint32_t NoEntry = 0xFFFFFFFFu;

} // namespace

struct IndiceRapido::Data {
    // One card in the index: where its text and its line lie, and its number.
    struct Entry {
        const char* text;
        const char* line;
        std::uint32_t textSize;
        std::uint32_t lineSize;
        int position; // 1-based
    };
    // The lines of the cards, which lists made from the index point into:
    // each list keeps the store it points into alive, and a store keeps the
    // one before it while cards of it are still in the index.
    struct Lines {
        std::vector<Arena> arenas;
        std::shared_ptr<const Lines> older;
        std::size_t MemoryUsed() const {
            std::size_t n = 0;
            for (const Arena& a : arenas)
                n += a.MemoryUsed();
            return n;
        }
    };

    std::vector<Entry> entries; // in list order
    std::vector<Arena> texts;
    std::shared_ptr<const Lines> lines;
    std::vector<std::uint64_t> digests; // each record's, up to the end of the data read
    std::vector<std::uint32_t> entryOf; // each record's entry, NoEntry for an erased card
    long long records = 0;              // the archive's records when it was read
    Signature seen;
    bool built = false;
    // The last search, which the next one narrows when it can.
    std::optional<Rapida> last;
    std::vector<std::uint32_t> lastFound;
};

IndiceRapido::IndiceRapido(QString path) : path_(std::move(path)), data_(std::make_shared<Data>()) {}

IndiceRapido::~IndiceRapido() = default;

qsizetype IndiceRapido::Cards() const {
    return qsizetype(data_->entries.size());
}

std::size_t IndiceRapido::MemoryUsed() const {
    const Data& d = *data_;
    std::size_t n = d.entries.capacity() * sizeof(Data::Entry) +
                    d.digests.capacity() * sizeof(std::uint64_t) +
                    d.entryOf.capacity() * sizeof(std::uint32_t) +
                    d.lastFound.capacity() * sizeof(std::uint32_t);
    for (const Arena& a : d.texts)
        n += a.MemoryUsed();
    for (const Data::Lines* l = d.lines.get(); l; l = l->older.get())
        n += l->MemoryUsed();
    return n;
}

bool IndiceRapido::Refresh(Progress* progress) {
    using Entry = Data::Entry;
    Data& d = *data_;
    const QByteArray name = path_.toLocal8Bit();
    // What one thread took in: the cards new or changed since the index
    // read them, and their digests.
    struct Run {
        Arena lines, texts;
        std::vector<Entry> added;                                   // in file order
        std::vector<std::pair<std::uint32_t, std::uint64_t>> changed; // record, digest
    };
    std::vector<Run> runs;
    long long count = 0, dataEnd = 0;
    Signature now;
    try {
        TArchivio archivio;
        archivio.Open(path_);
        if (d.built && d.seen.settled && signatureOf(archivio, name) == d.seen)
            return true;
        // One shared lock for the whole reading: no card changes under it,
        // and the threads read the file side by side without locks of their
        // own.
        TArchivio::ReadPass pass(archivio);
        now = signatureOf(archivio, name);
        if (d.built && d.seen.settled && now == d.seen)
            return true;
        count = now.count;
        // Past the end of the file's data every record is an erased slot.
        dataEnd = std::min(count, archivio.DataEnd());
        if (dataEnd > (long long)NoEntry - 1)
            return false;

        const long long chunks = (dataEnd + RunRecords - 1) / RunRecords;
        const unsigned parts =
            unsigned(std::clamp<long long>(chunks, 1, (long long)threadCount()));
        runs.resize(parts);
        std::atomic<long long> read{0};
        std::atomic<bool> failed{false}, stopped{false};
        BeginStep(progress, QStringLiteral("Lettura delle schede dall'archivio..."), dataEnd,
                  true);
        const long long known = std::min<long long>(d.records, (long long)d.digests.size());
        // The threads' memory is taken here, from the pieces mapped on their
        // own and the heap of this thread, so that all of it goes back to the
        // system with the window (what a thread takes from its own heap
        // stays with the program).
        std::vector<Memory::Pages> buffers;
        for (unsigned p = 0; p < parts; ++p) {
            buffers.emplace_back(std::size_t(RunRecords) * SchedaSize);
            const std::size_t share = std::size_t(chunks / parts + 1) * RunRecords;
            runs[p].added.reserve(share);
            if (d.built)
                runs[p].changed.reserve(1024);
            else
                runs[p].changed.reserve(share);
        }
        Parallel::InParts(parts, [&](unsigned part) {
            Run& run = runs[part];
            unsigned char* const buffer = reinterpret_cast<unsigned char*>(buffers[part].data());
            char line[ListLine::MaxSize];
            try {
                // Every parts-th run of cards, so that its room is known.
                for (long long c = part; !failed && !stopped && c < chunks; c += parts) {
                    const long long first = c * RunRecords;
                    const long long n = std::min(RunRecords, dataEnd - first);
                    if (archivio.ReadRecords(first, n, buffer) != n) {
                        failed = true;
                        break;
                    }
                    for (long long i = 0; i < n; ++i) {
                        const unsigned char* bytes = buffer + std::size_t(i) * SchedaSize;
                        const long long record = first + i;
                        const std::uint64_t sum = digest(bytes);
                        if (record < known && d.digests[std::size_t(record)] == sum)
                            continue;
                        run.changed.emplace_back(std::uint32_t(record), sum);
                        const TScheda& scheda = *reinterpret_cast<const TScheda*>(bytes);
                        if (IsErased(scheda))
                            continue;
                        Entry e;
                        char* text = run.texts.Room(Rapida::FoldRoom);
                        e.textSize = std::uint32_t(Rapida::FoldCard(scheda, text));
                        run.texts.Used(e.textSize);
                        e.text = text;
                        const int size = ListLine::BuildInto(scheda, Campo::Note, line);
                        e.line = run.lines.Put(line, std::size_t(size));
                        e.lineSize = std::uint32_t(size);
                        e.position = int(record + 1);
                        run.added.push_back(e);
                    }
                    read += n;
                    // The progress is told here, on the thread of the windows.
                    if (part == 0 && !AdvanceStep(progress, read.load()))
                        stopped = true;
                }
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        });
        if (failed || stopped)
            return false;
    } catch (const EArchivio&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }

    try {
        // The records whose entry goes: changed ones, and those past a file
        // that was cut short.
        std::vector<bool> gone(d.entries.size(), false);
        auto drop = [&](long long record) {
            if (record < (long long)d.entryOf.size() && d.entryOf[std::size_t(record)] != NoEntry)
                gone[d.entryOf[std::size_t(record)]] = true;
        };
        for (const Run& run : runs)
            for (const auto& [record, sum] : run.changed)
                drop(record);
        for (long long r = dataEnd; r < (long long)d.entryOf.size(); ++r)
            drop(r);

        // The new entries in list order: runs took chunks in turn, so put
        // them back in file order first, as the lists keep equal lines.
        std::vector<Entry> added;
        for (const Run& run : runs)
            added.insert(added.end(), run.added.begin(), run.added.end());
        std::sort(added.begin(), added.end(),
                  [](const Entry& a, const Entry& b) { return a.position < b.position; });
        {
            std::vector<ListLine::Ref> refs(added.size());
            for (std::size_t i = 0; i < added.size(); ++i)
                refs[i] = {added[i].line, added[i].lineSize, int(i)};
            ListLine::Sort(refs);
            std::vector<Entry> sorted(added.size());
            for (std::size_t i = 0; i < refs.size(); ++i)
                sorted[i] = added[std::size_t(refs[i].position)];
            added.swap(sorted);
        }
        // Merged with the entries that stay.
        auto before = [](const Entry& a, const Entry& b) {
            const QByteArrayView la(a.line, a.lineSize), lb(b.line, b.lineSize);
            if (ListLine::Less(la, lb))
                return true;
            if (ListLine::Less(lb, la))
                return false;
            return a.position < b.position;
        };
        std::vector<Entry> merged;
        merged.reserve(d.entries.size() + added.size());
        std::size_t kept = 0;
        {
            std::size_t i = 0, j = 0;
            while (i < d.entries.size() || j < added.size()) {
                if (i < d.entries.size() && gone[i]) {
                    ++i;
                    continue;
                }
                if (j == added.size() || (i < d.entries.size() && !before(added[j], d.entries[i]))) {
                    merged.push_back(d.entries[i++]);
                    ++kept;
                } else {
                    merged.push_back(added[j++]);
                }
            }
        }

        // When most of the index is new, its texts are laid out again in list
        // order, so that a keystroke reads them one after the other.
        std::vector<Arena> texts;
        const bool relay = added.size() > kept;
        if (relay) {
            const unsigned parts = unsigned(std::clamp<std::size_t>(
                merged.size() / CardsPerThread, 1, threadCount()));
            texts.resize(parts);
            const std::size_t per = (merged.size() + parts - 1) / parts;
            Parallel::InParts(parts, [&](unsigned part) {
                const std::size_t from = std::min(merged.size(), part * per);
                const std::size_t to = std::min(merged.size(), from + per);
                for (std::size_t i = from; i < to; ++i)
                    merged[i].text = texts[part].Put(merged[i].text, merged[i].textSize);
                texts[part].Trim();
            });
        }

        auto store = std::make_shared<Data::Lines>();
        for (Run& run : runs) {
            run.lines.Trim();
            store->arenas.push_back(std::move(run.lines));
        }
        if (kept > 0)
            store->older = d.lines;

        std::vector<std::uint64_t> digests = d.digests;
        digests.resize(std::size_t(dataEnd), 0);
        for (const Run& run : runs)
            for (const auto& [record, sum] : run.changed)
                digests[record] = sum;
        std::vector<std::uint32_t> entryOf(std::size_t(dataEnd), NoEntry);
        for (std::size_t i = 0; i < merged.size(); ++i)
            entryOf[std::size_t(merged[i].position - 1)] = std::uint32_t(i);

        // Nothing can fail from here on.
        if (relay) {
            d.texts = std::move(texts);
        } else {
            for (Run& run : runs) {
                run.texts.Trim();
                d.texts.push_back(std::move(run.texts));
            }
        }
        d.entries = std::move(merged);
        d.lines = std::move(store);
        d.digests = std::move(digests);
        d.entryOf = std::move(entryOf);
        d.records = count;
        d.seen = now;
        d.built = true;
        d.last.reset();
        d.lastFound.clear();
        d.lastFound.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

Elenco IndiceRapido::Find(const Rapida& rapida) {
    Data& d = *data_;
    Elenco out;
    if (rapida.Empty()) {
        d.last.reset();
        d.lastFound.clear();
        return out;
    }
    // The cards looked at: those the last search listed when this one can
    // list none other, else every card; in list order, and so what is found.
    const bool narrow = d.last && rapida.Narrows(*d.last);
    const std::size_t candidates = narrow ? d.lastFound.size() : d.entries.size();
    auto entryAt = [&](std::size_t i) {
        return narrow ? d.lastFound[i] : std::uint32_t(i);
    };
    const unsigned parts =
        unsigned(std::clamp<std::size_t>(candidates / CardsPerThread, 1, threadCount()));
    const std::size_t per = (candidates + parts - 1) / parts;
    // Room taken here, as for the reading (a thread's own heap keeps what it
    // is given back).
    std::vector<std::vector<std::uint32_t>> found(parts);
    for (auto& f : found)
        f.reserve(parts == 1 ? 0 : per);
    Parallel::InParts(parts, [&](unsigned part) {
        const std::size_t from = std::min(candidates, part * per);
        const std::size_t to = std::min(candidates, from + per);
        std::vector<std::uint32_t>& mine = found[part];
        for (std::size_t i = from; i < to; ++i) {
            const std::uint32_t e = entryAt(i);
            const Data::Entry& entry = d.entries[e];
            if (i + 8 < to)
                __builtin_prefetch(d.entries[entryAt(i + 8)].text);
            if (rapida.MatchesFolded(QByteArrayView(entry.text, qsizetype(entry.textSize))))
                mine.push_back(e);
        }
    });
    std::vector<std::uint32_t> all;
    if (parts == 1) {
        all = std::move(found[0]);
    } else {
        std::size_t total = 0;
        for (const auto& f : found)
            total += f.size();
        all.reserve(total);
        for (const auto& f : found)
            all.insert(all.end(), f.begin(), f.end());
    }
    out.Share(d.lines);
    out.Reserve(qsizetype(all.size()));
    for (const std::uint32_t e : all) {
        const Data::Entry& entry = d.entries[e];
        out.AddShared({entry.line, entry.lineSize, entry.position});
    }
    d.last = rapida;
    d.lastFound = std::move(all);
    return out;
}

} // namespace Ricerca
