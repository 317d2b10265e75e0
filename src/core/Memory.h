#pragma once
// Memory the program has freed, given back to the system.

#include <cstddef>

namespace Memory {

// Hands the free memory of the program's heap back to the system. A large
// list or grid is freed in pieces that the allocator keeps for later; a
// window that held one calls this when it lets it go, so that the program
// shrinks back to what it needs once the window closes. Costs a few
// milliseconds at most.
void GiveBack();

// A piece of memory mapped on its own, not taken from the heap: it goes
// back to the system the moment it is freed, whatever the heap holds around
// it. For the large pieces of a list or a grid (a megabyte or more). Its
// bytes start as zeros; only the pages written take memory.
class Pages {
public:
    Pages() = default;
    explicit Pages(std::size_t size); // throws std::bad_alloc
    ~Pages();
    Pages(Pages&& other) noexcept;
    Pages& operator=(Pages&& other) noexcept;
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;

    char* data() const { return data_; }
    // The bytes kept (whole pages).
    std::size_t size() const { return size_; }
    // Keeps the first `bytes` (rounded up to whole pages) in place and gives
    // the rest back.
    void Shrink(std::size_t bytes);

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace Memory
