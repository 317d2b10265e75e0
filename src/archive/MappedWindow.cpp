#include "archive/MappedWindow.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The windows alive, for the fault handler: a fixed table it can read at any
// moment without locking or allocating.
struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<int> faulted{0};
    std::atomic<bool> used{false};
};
constexpr int SlotCount = 16;
Slot slots[SlotCount];

std::uintptr_t pageSize = 4096;
struct sigaction previous {};
std::once_flag installed;

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end)
            continue;
        // The page is gone from the file: a page of zeros in its place lets
        // the read go on, and the window knows.
        void* page = reinterpret_cast<void*>(at & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            slot.faulted.store(1, std::memory_order_release);
            return;
        }
    }
    // Not a window's fault: whatever handled it before does.
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // Going back to the faulting access ends the program, as it would have.
    ::signal(signal, SIG_DFL);
}

void install() {
    pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previous);
}

} // namespace

MappedWindow::MappedWindow(int fd, off_t start, std::size_t length) : start_(start) {
    std::call_once(installed, install);
    if (length == 0)
        return;
    const off_t aligned = start & ~off_t(pageSize - 1);
    mapLength_ = length + std::size_t(start - aligned);
    void* map = ::mmap(nullptr, mapLength_, PROT_READ, MAP_SHARED, fd, aligned);
    if (map == MAP_FAILED)
        return;
    for (int i = 0; i < SlotCount && slot_ < 0; ++i) {
        bool free = false;
        if (slots[i].used.compare_exchange_strong(free, true)) {
            slot_ = i;
            slots[i].faulted.store(0);
            slots[i].end.store(reinterpret_cast<std::uintptr_t>(map) + mapLength_);
            slots[i].begin.store(reinterpret_cast<std::uintptr_t>(map), std::memory_order_release);
        }
    }
    if (slot_ < 0) { // no room in the table: unguarded it may not be
        ::munmap(map, mapLength_);
        return;
    }
    map_ = map;
    bytes_ = static_cast<const unsigned char*>(map) + (start - aligned);
}

MappedWindow::~MappedWindow() {
    if (slot_ >= 0) {
        slots[slot_].begin.store(0, std::memory_order_release);
        slots[slot_].end.store(0);
        slots[slot_].used.store(false, std::memory_order_release);
    }
    if (map_)
        ::munmap(map_, mapLength_);
}

bool MappedWindow::Faulted() const {
    return slot_ >= 0 && slots[slot_].faulted.load(std::memory_order_acquire) != 0;
}
