// The core's own helpers, without any window: the cause of a failure in
// Italian and the counts that agree with their number.

#include "core/Failure.h"
#include "core/Parallel.h"
#include "core/Plural.h"

#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// Checks three helpers that stand apart from each other: the Italian text for a system error, the
// noun that goes with a number, and the pieces of work made on threads but taken in order. Most
// cases are tables: a slot ending in _data fills the rows, and Qt Test runs the slot of the same
// name once for each row. The cases share no state, so they can run alone or in another order.
class TestCore : public QObject {
    Q_OBJECT
private slots:
    // Every cause a user can act on has its own words; none is the bare number.
    void causeOfEachSystemError_data() {
        // The column names and types have to match the QFETCH lines of the test below, which look
        // each value up by name.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("cause");
        QTest::newRow("ENOENT") << ENOENT << QStringLiteral("cartella non trovata");
        QTest::newRow("EISDIR") << EISDIR << QStringLiteral("al posto del file c'\u00e8 una cartella");
        QTest::newRow("EACCES") << EACCES << QStringLiteral("permesso negato");
        QTest::newRow("EPERM") << EPERM << QStringLiteral("permesso negato");
        QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("spazio su disco esaurito");
        QTest::newRow("EDQUOT") << EDQUOT << QStringLiteral("spazio su disco esaurito");
        QTest::newRow("EROFS") << EROFS << QStringLiteral("disco di sola lettura");
        QTest::newRow("EFBIG") << EFBIG << QStringLiteral("file troppo grande per il sistema");
        QTest::newRow("EWOULDBLOCK") << EWOULDBLOCK << QStringLiteral("bloccato da un altro programma");
        QTest::newRow("ENOTDIR") << ENOTDIR << QStringLiteral("al suo posto c'\u00e8 un file");
        QTest::newRow("EIO") << EIO << QStringLiteral("errore di lettura o scrittura sul disco");
        // This code comes from Failure and not from errno; the cast gives it the int type that the
        // column was declared with.
        QTest::newRow("no file, no folder") << int(Failure::NotAFile)
                                            << QStringLiteral("al suo posto c'\u00e8 una pipe o un "
                                                              "dispositivo, non un file");
        // A code without words of its own falls back to a text with its number. The expected text
        // is built from ENOEXEC because its value belongs to the platform.
        QTest::newRow("other") << ENOEXEC << QStringLiteral("errore di sistema %1").arg(ENOEXEC);
    }
    void causeOfEachSystemError() {
        QFETCH(int, error);
        QFETCH(QString, cause);
        QCOMPARE(Failure::Cause(error), cause);
    }

    void aFolderInThePlaceNamesWhatWasWritten() {
        // The second argument takes the place of "del file": the same EISDIR gives "al posto della
        // copia" here and "al posto del file" in the table above.
        QCOMPARE(Failure::Cause(EISDIR, QStringLiteral("della copia")),
                 QStringLiteral("al posto della copia c'\u00e8 una cartella"));
    }

    void countsAgreeWithTheirNumber_data() {
        // Each row casts its number to qint64, since a plain 0 is an int and would not match this
        // column.
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("words");
        // Zero takes the plural, as in spoken Italian; only 1 takes the singular here.
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 schede importate") << QStringLiteral("caratteri");
        QTest::newRow("1") << qint64(1) << QStringLiteral("1 scheda importata") << QStringLiteral("carattere");
        QTest::newRow("2") << qint64(2) << QStringLiteral("2 schede importate") << QStringLiteral("caratteri");
        // 11 ends in 1 and is still plural, so the choice must look at the whole number and not at
        // its last digit.
        QTest::newRow("11") << qint64(11) << QStringLiteral("11 schede importate") << QStringLiteral("caratteri");
    }
    void countsAgreeWithTheirNumber() {
        QFETCH(qint64, n);
        QFETCH(QString, count);
        QFETCH(QString, words);
        // Count puts the number before the noun, Agree gives the noun alone; both must choose the
        // same form for the same n.
        QCOMPARE(Italian::Count(n, "scheda importata", "schede importate"), count);
        QCOMPARE(Italian::Agree(n, "carattere", "caratteri"), words);
    }

    // Pieces made on several threads are taken in their order, each whole,
    // a place never made again before its piece is taken; a take that says
    // stop takes nothing after it. Pieces that take uneven time to make
    // finish out of order.
    void piecesMadeAsideAreTakenInOrder_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("stopAt"); // -1: never
        QTest::newRow("none") << 0 << 4 << -1;
        QTest::newRow("one piece") << 1 << 4 << -1;
        QTest::newRow("one thread") << 50 << 1 << -1;
        QTest::newRow("many threads") << 500 << 6 << -1;
        QTest::newRow("stopped") << 500 << 6 << 37;
        QTest::newRow("stopped at the first") << 500 << 3 << 0;
    }
    void piecesMadeAsideAreTakenInOrder() {
        QFETCH(int, count);
        QFETCH(int, threads);
        QFETCH(int, stopAt);
        // Places tells how many pieces can be in hand at once. The buffers are sized by it, so a
        // place is an index below this number.
        const int places = Parallel::Places(count, threads);
        std::vector<std::vector<long long>> made(static_cast<std::size_t>(places));
        // One counter more than there are threads: the last, at index threads, must stay at zero
        // when the work is shared out.
        std::vector<int> makers(static_cast<std::size_t>(threads) + 1, 0);
        std::mutex mutex;
        std::vector<long long> taken;
        const bool ok = Parallel::InOrder(
            count, threads,
            [&](int place, long long piece, int maker) {
                std::vector<long long>& p = made[std::size_t(place)];
                // Length and content both depend on the piece: piece 37 gives 16 + 37 % 7 = 18
                // entries of 37. A place filled again too early shows, even when the lengths
                // happen to be equal.
                p.assign(std::size_t(16 + piece % 7), piece);
                if (piece % 5 == 0) // a slow one: later pieces finish first
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                // The lock covers only the counters, which makers share. It is taken after the
                // sleep, so a slow piece does not hold up the others.
                const std::lock_guard lock(mutex);
                ++makers[std::size_t(maker)];
            },
            [&](int place, long long piece) {
                const std::vector<long long>& p = made[std::size_t(place)];
                if (p.size() != std::size_t(16 + piece % 7) ||
                    std::count(p.begin(), p.end(), piece) != qsizetype(p.size()))
                    return false; // made over before it was taken
                // Pushed without a lock: the test counts on takes coming one at a time.
                taken.push_back(piece);
                return piece != stopAt;
            });
        // The piece that says stop has been taken already, so it counts: stopAt 37 leaves pieces 0
        // to 37, 38 in all.
        const int whole = stopAt < 0 ? count : stopAt + 1;
        QCOMPARE(ok, stopAt < 0);
        QCOMPARE(qsizetype(taken.size()), qsizetype(whole));
        for (int i = 0; i < whole; ++i)
            QCOMPARE(taken[std::size_t(i)], i);
        // With a single piece or a single thread the test leaves open who makes the pieces.
        if (stopAt < 0 && count > 1 && threads > 1)
            QCOMPARE(makers[std::size_t(threads)], 0); // all on the threads
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "test_core.moc"
