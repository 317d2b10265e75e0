#pragma once
// A stretch of the archive file mapped into memory for one pass over it, so
// that a scan tests each record where its bytes already are, with no copy.
//
// A mapped file that another program cuts short under the mapping would
// raise SIGBUS on the first touch of a page past its new end. While a window
// lives, such a fault inside it is caught: the page is replaced by one of
// zeros, the read goes on, and Faulted() tells the scan, which then drops
// what it took from the records past the file's new end. Faults anywhere else
// go to whatever handled SIGBUS before.

#include <cstddef>
#include <sys/types.h>

class MappedWindow {
public:
    // Maps `length` bytes of `fd` from byte `start` (any offset) for reading.
    // Ok() is false when the file system offers no mapping: read it instead.
    MappedWindow(int fd, off_t start, std::size_t length);
    ~MappedWindow();
    MappedWindow(const MappedWindow&) = delete;
    MappedWindow& operator=(const MappedWindow&) = delete;

    bool Ok() const { return bytes_ != nullptr; }
    // The byte at `offset` of the file (inside the window).
    const unsigned char* At(off_t offset) const { return bytes_ + (offset - start_); }
    // True once a page of the window was gone when touched.
    bool Faulted() const;

private:
    const unsigned char* bytes_ = nullptr;
    off_t start_ = 0;
    void* map_ = nullptr;
    std::size_t mapLength_ = 0;
    int slot_ = -1; // this window's place in the table the fault handler reads
};
