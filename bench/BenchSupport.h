#pragma once
// What the benchmarks share: the archive sizes to run, a scratch folder in
// the build tree, timing by medians, memory readings, the baselines every
// figure is set against, and the list of targets with whether each is met.
//
// Every baseline returns what it computed, and the caller checks it, so that
// none of its work can be left out by the compiler.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

namespace Bench {

// The archive sizes: those on the command line, else 10,000 and 100,000 and
// whatever BENCH_CARDS adds (a number, or several separated by commas).
QList<int> Sizes(int argc, char** argv);

// A folder beside the benchmark in the build tree, emptied when made and
// removed when it goes, also when a run that crashed left one behind.
class Scratch {
public:
    explicit Scratch(const QString& name);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    QString path() const { return path_; }
    QString file(const QString& name) const { return path_ + QLatin1Char('/') + name; }

private:
    QString path_;
};

double Median(std::vector<double> values);

// Milliseconds taken by one call of `f`.
double TimeMs(const std::function<void()>& f);

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:").
long StatusKb(const char* key);
// Starts a new peak (VmHWM) from the resident set as it is now.
void ResetPeak();

// ---- Baselines -------------------------------------------------------------

// Reads the file in 1 MiB pieces and scans each for a pattern found nowhere
// in it (so every byte is looked at): the least any scan of the archive
// costs. Returns the pieces that held the pattern (zero).
std::size_t ReadAndMemmem(const QString& path);

// Reads the file in 1 MiB pieces. Returns the bytes read.
long long ReadWhole(const QString& path);

// Maps the whole file afresh, hands `test` every whole record in turn, and
// unmaps it: the mapping and its page faults are part of the figure. Returns
// how many records `test` accepted.
std::size_t MappedScan(const QString& path, const std::function<bool(const unsigned char*)>& test);

// The slot of a record (offset of its length byte, width) as its text: the
// bytes the length counts, blanks (code 32 or less) trimmed at both ends.
struct Text {
    const unsigned char* data;
    int size;
};
Text SlotText(const unsigned char* record, int offset, int width);
// True when `lowered` occurs in `text` with A-Z taken as a-z.
bool ContainsFolded(Text text, const QByteArray& lowered);

// Writes `bytes` bytes to `path` through one buffered stream, flushed to the
// disk before it is closed (as the program's outputs are). Returns the bytes
// the file holds afterwards.
long long BufferedWrite(const QString& path, long long bytes);
// The same left in the system's cache, not flushed, as a shell leaves what a
// command's output redirected to a file writes.
long long PlainWrite(const QString& path, long long bytes);

// ---- Targets ---------------------------------------------------------------

// Each figure beside what it is compared with; a target line says the limit
// and whether it is met.
class Targets {
public:
    // `figure` against `limit` (same unit); met when figure <= limit.
    void Check(const QString& what, double figure, double limit, const QString& detail);
    // The last line of a benchmark: every target met, or which were not.
    void Summary(const char* benchmark) const;
    bool AllMet() const { return missed_.isEmpty(); }

private:
    QStringList missed_;
};

// The main routine of a benchmark that runs each size in a process of its
// own, so that its peak memory is its own: `runOne(size, scratch folder)`
// returns 0 when every target of that size was met, 2 when one was missed.
// The last line names the sizes (counted in `unit`) that missed a target.
int EachSizeApart(int argc, char** argv, const char* benchmark, const char* unit,
                  int (*runOne)(int size, const QString& scratch));

} // namespace Bench
