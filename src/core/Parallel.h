#pragma once
// Work shared among a few threads: parts that each thread does on its own,
// and pieces made on several threads but used in their order on this one
// (the lines of a search or the rows of an export written to a file as they
// are made, a few pieces ahead at the most).

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Parallel {

// How many threads to use: as many as the machine runs at once, at most
// `most`, at least one.
inline unsigned Threads(unsigned most = 8) {
    return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(most, 1u));
}

// Runs `work(i)` for every i below `parts`: the first on this thread, each
// other one on a thread of its own (on this thread too when no thread is to
// be had).
template <typename Work> void InParts(unsigned parts, const Work& work) {
    std::vector<std::thread> workers;
    std::vector<unsigned> here{0};
    for (unsigned p = 1; p < parts; ++p) {
        try {
            workers.emplace_back([&work, p] { work(p); });
        } catch (const std::system_error&) {
            here.push_back(p);
        }
    }
    for (const unsigned p : here)
        work(p);
    for (std::thread& t : workers)
        t.join();
}

// How many places InOrder keeps pieces in for `count` pieces on `threads`
// threads: piece p is made into place p % Places(...).
inline int Places(long long count, int threads) {
    return count <= 1 || threads <= 1 ? 1 : 2 * threads;
}

// Makes pieces 0 .. count - 1 and hands each to `take`, in order, on this
// thread. `make(place, piece, maker)` makes a piece into its place; it runs
// on up to `threads` threads, maker 0 .. threads - 1 being the thread, and
// maker `threads` this thread when no thread is to be had (or one is all
// that is asked for). A place is made again only once its piece was taken.
// `take(place, piece)` returns false to stop: no piece is taken after it,
// the makers stop, and InOrder returns false.
template <typename Make, typename Take>
bool InOrder(long long count, int threads, const Make& make, const Take& take) {
    const int places = Places(count, threads);
    if (places == 1) {
        for (long long p = 0; p < count; ++p) {
            make(0, p, threads);
            if (!take(0, p))
                return false;
        }
        return true;
    }
    std::vector<long long> ready(std::size_t(places), -1);
    std::mutex mutex;
    std::condition_variable changed;
    long long taken = 0;
    bool stop = false;
    std::atomic<long long> next{0};
    auto work = [&](int maker) {
        for (long long p; (p = next++) < count;) {
            const int place = int(p % places);
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || taken > p - places; });
                if (stop)
                    return;
            }
            make(place, p, maker);
            {
                const std::lock_guard lock(mutex);
                ready[std::size_t(place)] = p;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        try {
            workers.emplace_back(work, i);
        } catch (const std::system_error&) {
            break; // the threads there are do it
        }
    }
    bool ok = true;
    for (long long p = 0; p < count && ok; ++p) {
        const int place = int(p % places);
        if (workers.empty()) {
            make(place, p, threads); // no thread to be had: here
        } else {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ready[std::size_t(place)] == p; });
        }
        ok = take(place, p);
        {
            const std::lock_guard lock(mutex);
            taken = p + 1;
            stop = !ok;
        }
        changed.notify_all();
    }
    for (std::thread& t : workers)
        t.join();
    return ok;
}

} // namespace Parallel
