#pragma once
// What the fuzz targets share: a broken invariant aborts with a message (so
// libFuzzer saves the input), and a record is built from whatever bytes came.

#include "archive/Scheda.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

} // namespace Fuzz
