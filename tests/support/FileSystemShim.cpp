// A stand-in for a file system that lacks what a local disk offers, loaded
// into a copy of a test with LD_PRELOAD. RUBRICORA_FS_SHIM names what it
// refuses, separated by commas:
//   no-flock        flock fails with ENOLCK (a share that keeps no flock locks)
//   no-range-locks  fcntl byte-range locks fail with ENOLCK as well
//   no-sync         fdatasync and fsync fail with EIO (the disk went away)
//   no-mmap         mapping a file fails with ENODEV (a file system that maps
//                   nothing); anonymous memory maps as ever
// Everything else goes through to the C library untouched.

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/types.h>

namespace {

bool refuses(const char* what) {
    const char* list = std::getenv("RUBRICORA_FS_SHIM");
    if (!list)
        return false;
    const std::size_t n = std::strlen(what);
    for (const char* p = list; (p = std::strstr(p, what)) != nullptr; p += n)
        if ((p == list || p[-1] == ',') && (p[n] == '\0' || p[n] == ','))
            return true;
    return false;
}

bool isRangeLock(int command) {
    switch (command) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
        return true;
    default:
        return false;
    }
}

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using Fcntl = int (*)(int, int, ...);

// Every fcntl command takes at most one argument, an integer or a pointer,
// both passed the same way on the platforms this runs on.
int forwardFcntl(Fcntl real, int fd, int command, void* argument) {
    if (isRangeLock(command) && refuses("no-range-locks")) {
        errno = ENOLCK;
        return -1;
    }
    return real(fd, command, argument);
}

} // namespace

extern "C" {

int flock(int fd, int operation) {
    if (refuses("no-flock")) {
        errno = ENOLCK;
        return -1;
    }
    static const auto real = next<int (*)(int, int)>("flock");
    return real(fd, operation);
}

int fcntl(int fd, int command, ...) {
    va_list ap;
    va_start(ap, command);
    void* argument = va_arg(ap, void*);
    va_end(ap);
    static const Fcntl real = next<Fcntl>("fcntl");
    return forwardFcntl(real, fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
    va_list ap;
    va_start(ap, command);
    void* argument = va_arg(ap, void*);
    va_end(ap);
    static const Fcntl real = next<Fcntl>("fcntl64") ? next<Fcntl>("fcntl64") : next<Fcntl>("fcntl");
    return forwardFcntl(real, fd, command, argument);
}

int fdatasync(int fd) {
    if (refuses("no-sync")) {
        errno = EIO;
        return -1;
    }
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fd);
}

int fsync(int fd) {
    if (refuses("no-sync")) {
        errno = EIO;
        return -1;
    }
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    if (fd >= 0 && !(flags & MAP_ANONYMOUS) && refuses("no-mmap")) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    static const auto real = next<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
    return real(address, length, protection, flags, fd, offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    return mmap(address, length, protection, flags, fd, offset);
}

} // extern "C"
