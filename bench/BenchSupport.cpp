/*
 * Drives, times and judges benchmark runs over archives of fixed-size records. EachSizeApart takes
 * its list from Sizes and starts the same executable once per size; the child's exit code carries
 * the verdict back. Within a run, figures from TimeMs, reduced by Median where rounds repeat, go
 * to Targets::Check, which remembers the misses that Summary and AllMet report. A file that cannot
 * be opened for a baseline ends the process through qFatal instead of yielding a figure.
 */
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Bench {

namespace {
// The stride of MappedScan: it must equal the archive's record length, or every record after the
// first is read from the wrong place.
constexpr int RecordSize = 3372;
constexpr std::size_t Piece = std::size_t(1) << 20;

// Callers use the descriptor unchecked, since qFatal ends the process on failure, and must close
// it themselves. O_CLOEXEC keeps it out of any program started meanwhile.
int openOrDie(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot read %s", qPrintable(path));
    return fd;
}
} // namespace

QList<int> Sizes(int argc, char** argv) {
    QList<int> sizes;
    // Sizes from the command line keep their order and repeats; only the default list below is
    // sorted and kept free of duplicates.
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (!sizes.isEmpty())
        return sizes;
    sizes = {10000, 100000};
    for (const QByteArray& more : qgetenv("BENCH_CARDS").split(',')) {
        // An unset variable or a piece that is no number gives 0 and is dropped.
        // BENCH_CARDS="500000, 10000" ends as 10000, 100000, 500000.
        const int n = more.trimmed().toInt();
        if (n > 0 && !sizes.contains(n))
            sizes << n;
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

Scratch::Scratch(const QString& name)
    : path_(QCoreApplication::applicationDirPath() + QStringLiteral("/scratch-") + name) {
    // qFatal aborts without running destructors, so the folder of such a run is still here and has
    // to go before the new one is made.
    QDir(path_).removeRecursively();
    if (!QDir().mkpath(path_))
        qFatal("cannot make %s", qPrintable(path_));
}

Scratch::~Scratch() {
    QDir(path_).removeRecursively();
}

// Sorts its own copy, so the caller's rounds keep their order. An even count gives the upper
// middle value: {4, 1, 3, 2} takes index 2 of the sorted list, 3. No values give 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double TimeMs(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The key needs its colon, because everything after it is parsed: "VmRSS:   5120 kB" leaves "5120
// kB" and returns 5120. A result of 0 can also mean that the field or the file was not found.
long StatusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

// If the file cannot be opened, nothing is reset and a later VmHWM still includes earlier peaks.
void ResetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

std::size_t ReadAndMemmem(const QString& path) {
    const int fd = openOrDie(path);
    static const char pattern[] = "qZxQ#7!kW";
    std::vector<char> buffer(Piece);
    std::size_t hits = 0;
    ssize_t n;
    // n is signed so that both end of file (0) and an error (-1) stop the loop. Only the first n
    // bytes are searched, as a short read leaves older bytes behind them.
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
        hits += ::memmem(buffer.data(), std::size_t(n), pattern, sizeof pattern - 1) != nullptr;
    ::close(fd);
    return hits;
}

long long ReadWhole(const QString& path) {
    const int fd = openOrDie(path);
    std::vector<char> buffer(Piece);
    long long total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += n;
    ::close(fd);
    return total;
}

std::size_t MappedScan(const QString& path, const std::function<bool(const unsigned char*)>& test) {
    const int fd = openOrDie(path);
    struct stat st {};
    ::fstat(fd, &st);
    const std::size_t size = std::size_t(st.st_size);
    std::size_t accepted = 0;
    // A file shorter than one record returns 0 unmapped; mmap would refuse an empty one.
    if (size >= std::size_t(RecordSize)) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED)
            qFatal("cannot map %s", qPrintable(path));
        const auto* bytes = static_cast<const unsigned char*>(map);
        // Bytes after the last whole record are not passed on: 7000 bytes give records at 0 and
        // 3372, and the 256 left over are skipped.
        for (std::size_t at = 0; at + RecordSize <= size; at += RecordSize)
            accepted += test(bytes + at);
        ::munmap(map, size);
    }
    ::close(fd);
    return accepted;
}

// The result points into the record, so it lives no longer than the record does. The length byte
// is capped at the width, which keeps the text inside its slot. With length 5 and bytes "  AB ",
// the first loop leaves "AB " and the second returns size 2.
Text SlotText(const unsigned char* record, int offset, int width) {
    const unsigned char* text = record + offset + 1;
    int size = std::min<int>(record[offset], width);
    while (size > 0 && text[0] <= 32) {
        ++text;
        --size;
    }
    while (size > 0 && text[size - 1] <= 32)
        --size;
    return {text, size};
}

// The text may hold at most 256 bytes; SlotText stays within that, as its length comes from one
// byte. Only `text` is folded, so `lowered` must already be lower case, and bytes outside A-Z
// compare as they are. An empty `lowered` matches nothing.
bool ContainsFolded(Text text, const QByteArray& lowered) {
    char folded[256];
    for (int i = 0; i < text.size; ++i) {
        const unsigned char c = text.data[i];
        folded[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return !lowered.isEmpty() && ::memmem(folded, std::size_t(text.size), lowered.constData(),
                                          std::size_t(lowered.size())) != nullptr;
}

// The order at the end matters: fflush hands the stream's buffer to the system, and only then can
// fdatasync put those bytes on the disk.
long long BufferedWrite(const QString& path, long long bytes) {
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        qFatal("cannot write %s", qPrintable(path));
    static const std::vector<char> block(65536, 'x');
    // The last block is cut to what is left: 150000 bytes go out as 65536, 65536 and 18928.
    for (long long left = bytes; left > 0; left -= (long long)block.size())
        std::fwrite(block.data(), 1, std::size_t(std::min<long long>(left, block.size())), f);
    // On the disk before it is closed, as every output of the program is.
    if (std::fflush(f) != 0 || ::fdatasync(::fileno(f)) != 0)
        qFatal("cannot flush %s", qPrintable(path));
    if (std::fclose(f) != 0)
        qFatal("cannot write %s", qPrintable(path));
    return QFileInfo(path).size();
}

long long PlainWrite(const QString& path, long long bytes) {
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        qFatal("cannot write %s", qPrintable(path));
    static const std::vector<char> block(65536, 'x');
    for (long long left = bytes; left > 0; left -= (long long)block.size())
        std::fwrite(block.data(), 1, std::size_t(std::min<long long>(left, block.size())), f);
    // fclose writes out what the stream still buffers, so its result is checked and the size is
    // read only afterwards.
    if (std::fclose(f) != 0)
        qFatal("cannot write %s", qPrintable(path));
    return QFileInfo(path).size();
}

void Targets::Check(const QString& what, double figure, double limit, const QString& detail) {
    const bool met = figure <= limit;
    if (!met)
        missed_ << what;
    std::printf("    target %s: %s -> %s\n", qPrintable(what), qPrintable(detail),
                met ? "met" : "MISSED");
    std::fflush(stdout);
}

void Targets::Summary(const char* benchmark) const {
    if (missed_.isEmpty())
        std::printf("%s: every target met\n", benchmark);
    else
        std::printf("%s: targets MISSED: %s\n", benchmark,
                    qPrintable(missed_.join(QStringLiteral("; "))));
    std::fflush(stdout);
}

int EachSizeApart(int argc, char** argv, const char* benchmark, const char* unit,
                  int (*runOne)(int size, const QString& scratch)) {
    const QStringList args = QCoreApplication::arguments();
    // Must come before Sizes, which would read the child's own arguments as sizes. The child gets
    // the parent's scratch folder and leaves its removal to the parent.
    if (args.size() > 3 && args[1] == QLatin1String("--child"))
        return runOne(args[2].toInt(), args[3]);
    Scratch scratch(QString::fromLatin1(benchmark).remove(QStringLiteral("bench_")));
    QStringList missed;
    for (int size : Sizes(argc, argv)) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QString::number(size), scratch.path()});
        // Waits without a time limit. Code 2 is a finished run with a missed target; a crash or
        // any other nonzero code stops the whole benchmark.
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
            (child.exitCode() != 0 && child.exitCode() != 2))
            qFatal("the run at %d %s failed", size, unit);
        if (child.exitCode() == 2)
            missed << QString::number(size);
    }
    if (missed.isEmpty())
        std::printf("%s: every target met\n", benchmark);
    else
        std::printf("%s: targets MISSED at %s %s\n", benchmark,
                    qPrintable(missed.join(QStringLiteral(", "))), unit);
    return 0;
}

} // namespace Bench
