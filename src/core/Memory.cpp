/*
 * Returns memory to the system, by trimming the heap under glibc or by unmapping blocks that Pages
 * owns alone. A Pages object is either empty, with a null pointer and size 0, or holds one mapping
 * of whole pages.
 */
#include "core/Memory.h"

#include <cstdlib> // names the C library, for the test below
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Memory {

namespace {

std::size_t pageRounded(std::size_t bytes) {
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

} // namespace

void GiveBack() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

Pages::Pages(std::size_t size) : size_(pageRounded(size)) {
    // mmap refuses a length of zero, so this stays an empty object.
    if (size_ == 0)
        return;
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        size_ = 0;
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(p);
}

Pages::~Pages() {
    if (data_)
        ::munmap(data_, size_);
}

Pages::Pages(Pages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Pages& Pages::operator=(Pages&& other) noexcept {
    // Without this test, a self-move would unmap the very block being kept.
    if (this != &other) {
        if (data_)
            ::munmap(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void Pages::Shrink(std::size_t bytes) {
    // With 4096-byte pages, Shrink(5000) on 12288 bytes keeps 8192; the kept bytes do not move.
    const std::size_t kept = pageRounded(bytes);
    if (!data_ || kept >= size_)
        return;
    ::munmap(data_ + kept, size_ - kept);
    size_ = kept;
    // Nothing is mapped any more, so the destructor must not unmap again.
    if (kept == 0)
        data_ = nullptr;
}

} // namespace Memory
