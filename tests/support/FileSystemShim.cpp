// A stand-in for a file system that lacks what a local disk offers, loaded
// into a copy of a test with LD_PRELOAD. RUBRICORA_FS_SHIM names what it
// refuses, separated by commas:
//   no-flock        flock fails with ENOLCK (a share that keeps no flock locks)
//   no-range-locks  fcntl byte-range locks fail with ENOLCK as well
//   no-sync         fdatasync and fsync fail with EIO (the disk went away)
//   no-mmap         mapping a file fails with ENODEV (a file system that maps
//                   nothing); anonymous memory maps as ever
//   full-disk       writing to a regular file fails with ENOSPC
//   read-only-disk  opening a file to write or create it, and making,
//                   renaming or removing a name, fail with EROFS
// The last two hold only under the folder RUBRICORA_FS_SHIM_AT, when it is
// set (the disk of the program folder; the rest of the system works on).
// Everything else goes through to the C library untouched.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <climits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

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

// True when `path` lies under RUBRICORA_FS_SHIM_AT (or that is not set).
bool under(const char* path) {
    const char* at = std::getenv("RUBRICORA_FS_SHIM_AT");
    if (!at || !*at)
        return true;
    if (!path)
        return false;
    const std::size_t n = std::strlen(at);
    return std::strncmp(path, at, n) == 0 && (path[n] == '\0' || path[n] == '/' || at[n - 1] == '/');
}

// Whether a write to `fd` meets the full disk.
bool fullFor(int fd) {
    if (!refuses("full-disk"))
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char link[64];
    char path[PATH_MAX + 1];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, PATH_MAX);
    if (n < 0)
        return false;
    path[n] = '\0';
    return under(path);
}

bool readOnlyAt(const char* path) { return refuses("read-only-disk") && under(path); }

bool writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

int erofs() {
    errno = EROFS;
    return -1;
}

int enospc() {
    errno = ENOSPC;
    return -1;
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    if (writes(flags) && readOnlyAt(path))
        return erofs();
    static const auto real = next<Open>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    if (writes(flags) && readOnlyAt(path))
        return erofs();
    static const auto real = next<Open>("open64") ? next<Open>("open64") : next<Open>("open");
    return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    if (writes(flags) && readOnlyAt(path))
        return erofs();
    static const auto real = next<OpenAt>("openat");
    return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    if (writes(flags) && readOnlyAt(path))
        return erofs();
    static const auto real =
        next<OpenAt>("openat64") ? next<OpenAt>("openat64") : next<OpenAt>("openat");
    return real(dir, path, flags, mode);
}

int mkdir(const char* path, mode_t mode) {
    if (readOnlyAt(path))
        return erofs();
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    return real(path, mode);
}

int rename(const char* from, const char* to) {
    if (readOnlyAt(from) || readOnlyAt(to))
        return erofs();
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (readOnlyAt(from) || readOnlyAt(to))
        return erofs();
    static const auto real =
        next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
    if (readOnlyAt(to))
        return erofs();
    static const auto real = next<int (*)(const char*, const char*)>("link");
    return real(from, to);
}

int unlink(const char* path) {
    if (readOnlyAt(path))
        return erofs();
    static const auto real = next<int (*)(const char*)>("unlink");
    return real(path);
}

ssize_t write(int fd, const void* data, size_t size) {
    if (size > 0 && fullFor(fd))
        return enospc();
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    if (size > 0 && fullFor(fd))
        return enospc();
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return real(fd, data, size, at);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) {
    if (size > 0 && fullFor(fd))
        return enospc();
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    return real(fd, data, size, at);
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    if (count > 0 && fullFor(fd))
        return enospc();
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return real(fd, pieces, count);
}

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
