#pragma once
// Another copy of the program in the middle of a write, for the tests of
// what must wait for one or refuse: a child process that holds the archive's
// exclusive lock (through the archive's own locking) from the moment this
// object is made until it goes. The archive keeps its bytes.

#include "archive/Archivio.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

class ArchiveHolder {
public:
    ArchiveHolder() {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0)
            return;
        QFile file(ArchivePath());
        QByteArray same = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        child_ = ::fork();
        if (child_ == 0) {
            TArchivio a;
            a.Open(ArchivePath());
            QBuffer source(&same);
            source.open(QIODevice::ReadOnly);
            // Putting the same bytes back, after waiting to be told.
            a.Replace(source, [this] {
                char c = 'r';
                (void)!::write(ready_[1], &c, 1);
                (void)!::read(release_[0], &c, 1);
            });
            ::_exit(0);
        }
        char c = 0;
        held_ = child_ > 0 && ::read(ready_[0], &c, 1) == 1;
    }
    ~ArchiveHolder() {
        if (child_ > 0) {
            char c = 'g';
            (void)!::write(release_[1], &c, 1);
            int status = 0;
            ::waitpid(child_, &status, 0);
        }
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    ArchiveHolder(const ArchiveHolder&) = delete;
    ArchiveHolder& operator=(const ArchiveHolder&) = delete;

    // True once the other copy holds the lock.
    bool Held() const { return held_; }

private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
    bool held_ = false;
};
