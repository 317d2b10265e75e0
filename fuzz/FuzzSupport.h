#pragma once
// What the fuzz targets share: a broken invariant aborts with a message (so
// libFuzzer saves the input), and a record is built from whatever bytes came.

#include "archive/Scheda.h"
#include "core/ProgramFolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#define FUZZ_CHECK(condition)                                                                 \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__,          \
                         #condition);                                                         \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)

namespace Fuzz {

// The first 3372 bytes of the input as one record; a shorter input is repeated
// to fill it, so that short inputs still reach the later slots.
inline TScheda RecordFrom(const uint8_t* data, size_t size) {
    TScheda s;
    if (size == 0)
        return s;
    for (size_t done = 0; done < s.bytes.size(); done += size)
        std::memcpy(s.bytes.data() + done, data, std::min(size, s.bytes.size() - done));
    return s;
}

// True when text has no leading or trailing character of code 32 or below.
inline bool IsTrimmed(const QString& text) {
    return text.isEmpty() || (text.front().unicode() > 32 && text.back().unicode() > 32);
}

// A file named `name` in a scratch folder of the target's own, in memory
// where the system offers it; for LLVMFuzzerInitialize. The scratch folder
// is the program folder too: a target has no application object to name the
// executable's folder, and the outputs' check that they never write over the
// archive or the password file asks for it.
inline QString ScratchFile(const char* name) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = std::string(base) + "/rubricora-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(dir.data()) != nullptr);
    const QString folder = QString::fromLocal8Bit(dir.c_str());
    SetProgramFolderOverride(folder);
    return folder + QLatin1Char('/') + QLatin1String(name);
}

inline void WriteFile(const QString& path, QByteArrayView bytes) {
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes.data(), bytes.size()) == bytes.size());
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace Fuzz
