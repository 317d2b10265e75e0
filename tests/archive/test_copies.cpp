// The daily safety copies of the archive, their rotation and the restore.

#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "archive/Scheda.h"
#include "support/ArchiveHolder.h"
#include "support/FixedClock.h"
#include "support/Record.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QRandomGenerator>

#include <csignal>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString Archive = QStringLiteral("Clienti.rbc");

QByteArray named(const QByteArray& name) {
    return HandRecord().slot(Field::Cliente, name);
}

// What a save does: open the archive, the day's copy, then the write.
std::optional<SafetyCopies::Failure> writeOnce(const QByteArray& card) {
    TArchivio a;
    a.Open(ArchivePath());
    auto failure = SafetyCopies::BeforeWrite(a, ArchivePath());
    TScheda s;
    std::memcpy(s.bytes.data(), card.constData(), SchedaSize);
    a.Append(s);
    return failure;
}

QStringList copyNames(const ScratchFolder& folder) {
    return QDir(folder.file(QStringLiteral("Copie"))).entryList(QDir::Files | QDir::Hidden);
}

SafetyCopies::Copy copyOn(const char* date, const char* time = nullptr) {
    SafetyCopies::Copy c;
    c.date = QDate::fromString(QLatin1String(date), Qt::ISODate);
    if (time)
        c.time = QTime::fromString(QLatin1String(time), QStringLiteral("HH:mm:ss"));
    return c;
}

} // namespace

class TestCopies : public QObject {
    Q_OBJECT
private slots:
    // The first write of a day copies the archive as it was before it; later
    // writes that day leave the copy alone; the next day makes its own.
    void theFirstWriteOfADayCopiesTheArchive() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(8, 30)));
        const QByteArray before = named("Rossi") + named("Verdi");
        folder.write(Archive, before);

        QVERIFY(!writeOnce(named("Bianchi")));
        QCOMPARE(copyNames(folder), QStringList{"Clienti-2026-03-09.rbc"});
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-09.rbc")), before);

        QVERIFY(!writeOnce(named("Neri")));
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-09.rbc")), before);

        const QByteArray dayTwo = folder.read(Archive);
        clock.nextDay();
        QVERIFY(!writeOnce(named("Gialli")));
        QCOMPARE(copyNames(folder),
                 (QStringList{"Clienti-2026-03-09.rbc", "Clienti-2026-03-10.rbc"}));
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-10.rbc")), dayTwo);
    }

    // An archive with no card yet has nothing to keep: no copy, no folder.
    void anEmptyArchiveIsNotCopied() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(8, 30)));
        folder.write(Archive, QByteArray());
        QVERIFY(!writeOnce(named("Rossi")));
        QVERIFY(!folder.exists(QStringLiteral("Copie")));
        // The next write has a card to keep.
        QVERIFY(!writeOnce(named("Verdi")));
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-09.rbc")), named("Rossi"));
    }

    // A copy that cannot be made is reported the first time on a day, never
    // stops the write, and is tried again at every write.
    void aFailedCopyIsReportedOnceADay() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(8, 30)));
        folder.write(Archive, named("Rossi"));
        folder.write(QStringLiteral("Copie"), "a file where the folder should be");

        const auto first = writeOnce(named("Verdi"));
        QVERIFY(first);
        QCOMPARE(first->folder, folder.file(QStringLiteral("Copie/")));
        QVERIFY(!first->reason.isEmpty());
        QVERIFY(
            SafetyCopies::FailureText(*first).contains(QDir::toNativeSeparators(first->folder)));
        QVERIFY(!writeOnce(named("Neri")));
        QCOMPARE(folder.read(Archive), named("Rossi") + named("Verdi") + named("Neri"));

        clock.nextDay();
        QVERIFY(writeOnce(named("Gialli")));
        // Once the folder can be made, the copy is made at the next write.
        QFile::remove(folder.file(QStringLiteral("Copie")));
        QVERIFY(!writeOnce(named("Blu")));
        QCOMPARE(copyNames(folder), QStringList{"Clienti-2026-03-10.rbc"});
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-10.rbc")).size(),
                 4 * SchedaSize);
    }

    // Something in the place of today's copy that is no copy: a folder is
    // reported as a copy that cannot be made (never taken for the copy); a
    // link is replaced by the copy, and what it leads to is not written.
    void somethingInThePlaceOfTheDaysCopy() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(8, 30)));
        folder.write(Archive, named("Rossi"));
        QDir().mkpath(folder.file(QStringLiteral("Copie/Clienti-2026-03-09.rbc")));
        const auto failure = writeOnce(named("Verdi"));
        QVERIFY(failure);
        QCOMPARE(failure->reason, QStringLiteral("al posto della copia c'\u00e8 una cartella"));
        QCOMPARE(folder.read(Archive), named("Rossi") + named("Verdi"));

        QDir().rmdir(folder.file(QStringLiteral("Copie/Clienti-2026-03-09.rbc")));
        folder.write(QStringLiteral("altro.txt"), "mine");
        QVERIFY(QFile::link(folder.file(QStringLiteral("altro.txt")),
                            folder.file(QStringLiteral("Copie/Clienti-2026-03-09.rbc"))));
        QVERIFY(!writeOnce(named("Neri")));
        QCOMPARE(folder.read(QStringLiteral("altro.txt")), QByteArray("mine"));
        QVERIFY(
            !QFileInfo(folder.file(QStringLiteral("Copie/Clienti-2026-03-09.rbc"))).isSymLink());
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-09.rbc")),
                 named("Rossi") + named("Verdi"));
    }

    void rotationKeepsTwoWeeksAndAYearOfMonths_data() {
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QStringList>("expired");
        QStringList fifteen;
        for (int d = 1; d <= 15; ++d)
            fifteen << QStringLiteral("2026-04-%1").arg(d, 2, 10, QLatin1Char('0'));
        QTest::newRow("the fifteenth copy of a month stays as its first")
            << fifteen << "2026-04-15" << QStringList{};
        QStringList sixteen = fifteen;
        sixteen << QStringLiteral("2026-04-16");
        QTest::newRow("past two weeks, the second of the month goes")
            << sixteen << "2026-04-16" << QStringList{"2026-04-02"};
        QTest::newRow("gaps in use: the fourteen newest copies, however old")
            << QStringList{"2025-12-01", "2026-01-05", "2026-01-06", "2026-02-01"} << "2026-06-01"
            << QStringList{};
        QStringList months;
        for (int m = 0; m < 14; ++m)
            months << QDate(2025, 1, 1).addMonths(m).toString(Qt::ISODate)
                   << QDate(2025, 1, 20).addMonths(m).toString(Qt::ISODate);
        // A clock set years ahead for two weeks, then put right.
        QStringList ahead = fifteen;
        for (int d = 1; d <= 14; ++d)
            ahead << QStringLiteral("2098-05-%1").arg(d, 2, 10, QLatin1Char('0'));
        ahead << QStringLiteral("2026-04-16");
        QTest::newRow("copies dated after today stay and push out none taken since")
            << ahead << "2026-04-16" << QStringList{"2026-04-02"};
        // A copy made on request every night (rubricora-cli copies make) or
        // before a restore is one more of its day: the daily copies of two
        // weeks stay all the same.
        QStringList nightly;
        for (int d = 1; d <= 16; ++d)
            nightly << QStringLiteral("2026-04-%1").arg(d, 2, 10, QLatin1Char('0'))
                    << QStringLiteral("2026-04-%1 23:30:00").arg(d, 2, 10, QLatin1Char('0'));
        QTest::newRow("copies made on request add to their day, push out no day")
            << nightly << "2026-04-16"
            << QStringList{"2026-04-01 23:30:00", "2026-04-02", "2026-04-02 23:30:00"};
        QTest::newRow("a year of monthly firsts, older months go")
            << months << "2026-02-20"
            << QStringList{"2025-01-01", "2025-01-20", "2025-02-01", "2025-02-20", "2025-03-20",
                           "2025-04-20", "2025-05-20", "2025-06-20", "2025-07-20"};
    }
    void rotationKeepsTwoWeeksAndAYearOfMonths() {
        QFETCH(QStringList, copies);
        QFETCH(QString, today);
        QFETCH(QStringList, expired);
        QList<SafetyCopies::Copy> list;
        for (const QString& d : copies) {
            const QStringList parts = d.split(u' ');
            list << copyOn(qPrintable(parts[0]), parts.size() > 1 ? qPrintable(parts[1]) : nullptr);
        }
        QStringList gone;
        for (const SafetyCopies::Copy& c :
             SafetyCopies::Expired(list, QDate::fromString(today, Qt::ISODate)))
            gone << c.date.toString(Qt::ISODate) +
                        (c.time.isValid() ? c.time.toString(QStringLiteral(" HH:mm:ss"))
                                          : QString());
        gone.sort();
        QCOMPARE(gone, expired);
    }

    // A year and more of daily use, one write a day: what stays in the folder.
    // Files in the folder that are not copies stay.
    void aYearOfDailyWritesLeavesWhatRotationKeeps() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
        folder.write(Archive, named("Rossi"));
        QDir().mkpath(folder.file(QStringLiteral("Copie")));
        folder.write(QStringLiteral("Copie/note.txt"), "mine");
        const QDate last(2026, 2, 10);
        for (QDate d(2025, 1, 1); d <= last; d = d.addDays(1)) {
            clock.set(QDateTime(d, QTime(9, 0)));
            TArchivio a;
            a.Open(ArchivePath());
            QVERIFY(!SafetyCopies::BeforeWrite(a, ArchivePath()));
        }
        QStringList expected;
        for (int m = 11; m >= 1; --m)
            expected << QStringLiteral("Clienti-%1-01.rbc")
                            .arg(last.addMonths(-m).toString(QStringLiteral("yyyy-MM")));
        for (int d = 13; d >= 0; --d)
            expected
                << QStringLiteral("Clienti-%1.rbc").arg(last.addDays(-d).toString(Qt::ISODate));
        expected << QStringLiteral("note.txt");
        QCOMPARE(copyNames(folder), expected);
    }

    // A copy asked for: today's when there is none, else one with the time
    // too, so that the copy taken before the day's first write stays as it
    // was; the rotation runs after it.
    void aCopyOnRequestKeepsTheDaysCopy() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(23, 30, 5)));
        folder.write(Archive, named("Rossi"));
        // An old copy that the rotation takes away.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Copie")));
        for (int d = 1; d <= 20; ++d)
            folder.write(QStringLiteral("Copie/Clienti-2026-02-%1.rbc").arg(d, 2, 10, QChar(u'0')),
                         named("vecchia"));

        TArchivio a;
        a.Open(ArchivePath());
        QCOMPARE(SafetyCopies::Make(a, ArchivePath()),
                 folder.file(QStringLiteral("Copie/Clienti-2026-03-09.rbc")));
        a.Close();
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-09.rbc")), named("Rossi"));
        QVERIFY(!copyNames(folder).contains(QStringLiteral("Clienti-2026-02-02.rbc")));
        QVERIFY(copyNames(folder).contains(QStringLiteral("Clienti-2026-02-01.rbc")));

        folder.write(Archive, named("Rossi") + named("Verdi"));
        clock.set(QDateTime(QDate(2026, 3, 9), QTime(23, 45, 0)));
        a.Open(ArchivePath());
        QCOMPARE(SafetyCopies::Make(a, ArchivePath()),
                 folder.file(QStringLiteral("Copie/Clienti-2026-03-09-234500.rbc")));
        a.Close();
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-09.rbc")), named("Rossi"));
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-09-234500.rbc")),
                 named("Rossi") + named("Verdi"));
    }

    void listReadsTheCopiesNewestFirst() {
        ScratchFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("Copie")));
        folder.write(QStringLiteral("Copie/Clienti-2026-03-09.rbc"), named("a") + named("b"));
        folder.write(QStringLiteral("Copie/Clienti-2026-03-10.rbc"), named("a"));
        folder.write(QStringLiteral("Copie/Clienti-2026-03-10-153000.rbc"), named("a") + "xx");
        for (const char* other : {"Clienti-2026-02-30.rbc", "Clienti-2026-03-11.rbc.bak",
                                  ".Clienti-2026-03-12.rbc.Ab12Cd", "note.txt", "Clienti.rbc"})
            folder.write(QStringLiteral("Copie/") + QLatin1String(other), "x");
        const QList<SafetyCopies::Copy> copies = SafetyCopies::List(ArchivePath());
        QCOMPARE(copies.size(), 3);
        QCOMPARE(copies[0].date, QDate(2026, 3, 10));
        QCOMPARE(copies[0].time, QTime(15, 30));
        QVERIFY(copies[0].BeforeRestore());
        QCOMPARE(copies[0].Cards(), 1);
        QCOMPARE(copies[0].size, qint64(SchedaSize + 2));
        QCOMPARE(copies[1].date, QDate(2026, 3, 10));
        QVERIFY(!copies[1].BeforeRestore());
        QCOMPARE(copies[2].Cards(), 2);
        QCOMPARE(copies[2].path, folder.file(QStringLiteral("Copie/Clienti-2026-03-09.rbc")));
    }

    // A restore puts the copy's bytes in place of the archive, in the same
    // file, after keeping the archive as it was among the copies.
    void restorePutsTheCopyBackAndKeepsTheArchive() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 11), QTime(10, 15, 42)));
        const QByteArray current = named("Rossi") + named("Verdi") + named("Neri");
        const QByteArray old = named("Rossi");
        folder.write(Archive, current);
        QDir().mkpath(folder.file(QStringLiteral("Copie")));
        folder.write(QStringLiteral("Copie/Clienti-2026-03-10.rbc"), old);
        QFile::setPermissions(folder.file(Archive), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ReadGroup | QFile::WriteGroup);
        const QFile::Permissions permissions = QFile::permissions(folder.file(Archive));

        QCOMPARE(SafetyCopies::Restore(ArchivePath(),
                                       folder.file(QStringLiteral("Copie/Clienti-2026-03-10.rbc"))),
                 SafetyCopies::RestoreOutcome::Restored);
        QCOMPARE(folder.read(Archive), old);
        QCOMPARE(QFile::permissions(folder.file(Archive)), permissions);
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-11-101542.rbc")), current);
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-10.rbc")), old);

        // A copy that is not there changes nothing.
        QVERIFY_THROWS_EXCEPTION(
            EArchivio,
            SafetyCopies::Restore(ArchivePath(), folder.file(QStringLiteral("Copie/none.rbc"))));
        QCOMPARE(folder.read(Archive), old);
    }

    // A file named like a copy whose length is no whole number of cards (cut
    // short, or not a copy at all) is never put in place of the archive:
    // nothing changes, no copy is kept for it.
    void restoreRefusesACopyThatIsNotWhole_data() {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<qint64>("size");
        QTest::newRow("ten bytes") << QByteArray("0123456789") << qint64(10);
        QTest::newRow("a card cut short") << named("Rossi").chopped(1) << qint64(SchedaSize - 1);
        QTest::newRow("a card and a piece")
            << named("Rossi") + named("Verdi").left(100) << qint64(SchedaSize + 100);
    }
    void restoreRefusesACopyThatIsNotWhole() {
        QFETCH(QByteArray, copy);
        QFETCH(qint64, size);
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 11), QTime(10, 15, 42)));
        const QByteArray current = named("Rossi") + named("Verdi");
        folder.write(Archive, current);
        QDir().mkpath(folder.file(QStringLiteral("Copie")));
        folder.write(QStringLiteral("Copie/Clienti-2026-03-10.rbc"), copy);
        QCOMPARE(SafetyCopies::Restore(ArchivePath(),
                                       folder.file(QStringLiteral("Copie/Clienti-2026-03-10.rbc"))),
                 SafetyCopies::RestoreOutcome::NotWhole);
        QCOMPARE(folder.read(Archive), current);
        QCOMPARE(copyNames(folder), QStringList{"Clienti-2026-03-10.rbc"});
        QVERIFY(SafetyCopies::NotWholeText(size).contains(QString::number(size) +
                                                          QStringLiteral(" byte")));
    }

    // Two restores within one second each keep the archive as it was under a
    // name of its own: the second never takes the place of the first, which
    // holds the archive from before both.
    void restoresWithinOneSecondKeepEveryArchive() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 11), QTime(10, 15, 42)));
        const QByteArray original = named("Rossi") + named("Verdi") + named("Neri");
        folder.write(Archive, original);
        QDir().mkpath(folder.file(QStringLiteral("Copie")));
        folder.write(QStringLiteral("Copie/Clienti-2026-03-09.rbc"), named("Bianchi"));
        folder.write(QStringLiteral("Copie/Clienti-2026-03-10.rbc"), named("Gialli"));
        for (const char* name : {"Copie/Clienti-2026-03-10.rbc", "Copie/Clienti-2026-03-09.rbc"})
            QCOMPARE(SafetyCopies::Restore(ArchivePath(), folder.file(QLatin1String(name))),
                     SafetyCopies::RestoreOutcome::Restored);
        QCOMPARE(folder.read(Archive), named("Bianchi"));
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-11-101542.rbc")), original);
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-11-101543.rbc")),
                 named("Gialli"));

        // A copy asked for twice in one second likewise.
        TArchivio a;
        a.Open(ArchivePath());
        const QString first = SafetyCopies::Make(a, ArchivePath());
        const QString second = SafetyCopies::Make(a, ArchivePath());
        QVERIFY(first != second);
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-11-101542.rbc")), original);
    }

    // A restore cut short while writing (a full disk, a size limit) is
    // reported and leaves the archive as it was, not the copy's first part
    // over the old rest; the archive as it was is among the copies too.
    void aRestoreCutShortLeavesTheArchiveAsItWas() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 11), QTime(10, 15, 42)));
        const QByteArray current = named("Rossi") + named("Verdi");
        QByteArray larger;
        for (const char* n : {"A", "B", "C", "D", "E"})
            larger += named(n);
        folder.write(Archive, current);
        QDir().mkpath(folder.file(QStringLiteral("Copie")));
        folder.write(QStringLiteral("Copie/Clienti-2026-03-10.rbc"), larger);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 3 * SchedaSize;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        bool thrown = false;
        try {
            SafetyCopies::Restore(ArchivePath(),
                                  folder.file(QStringLiteral("Copie/Clienti-2026-03-10.rbc")));
        } catch (const EArchivio&) {
            thrown = true;
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(thrown);
        QCOMPARE(folder.read(Archive), current);
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-11-101542.rbc")), current);
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-03-10.rbc")), larger);
    }

    // A restore killed at any moment (kill -9) leaves the archive either as
    // it was or the copy restored, whole, never the copy's first part over
    // the old rest; and a copy of the archive as it was, once there, is whole.
    // What a killed restore left behind (its temporary file) goes at the next
    // start once it is old, and nothing else does.
    void aRestoreKilledAnywhereLeavesAWholeArchive() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 11), QTime(10, 15, 42)));
        QStringList oldTags, copyTags;
        for (int n = 1; n <= 1500; ++n)
            oldTags << QStringLiteral("c%1").arg(n);
        for (int n = 1; n <= 1200; ++n)
            copyTags << QStringLiteral("k%1").arg(n);
        const QByteArray current = Tagged::Archive(oldTags), copy = Tagged::Archive(copyTags);
        QDir().mkpath(folder.file(QStringLiteral("Copie")));
        const QString copyPath = folder.file(QStringLiteral("Copie/Clienti-2026-03-10.rbc"));
        folder.write(QStringLiteral("Copie/Clienti-2026-03-10.rbc"), copy);
        auto restoreIn = [&](int killAfterUs) {
            folder.write(Archive, current);
            const pid_t child = ::fork();
            if (child == 0) {
                int status = 0;
                try {
                    if (SafetyCopies::Restore(ArchivePath(), copyPath) !=
                        SafetyCopies::RestoreOutcome::Restored)
                        status = 2;
                } catch (const EArchivio&) {
                    status = 1;
                }
                ::_exit(status);
            }
            if (killAfterUs >= 0) {
                ::usleep(useconds_t(killAfterUs));
                ::kill(child, SIGKILL);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            return status;
        };
        // How long a whole restore takes here, then kills spread over it.
        timeval start{}, end{};
        ::gettimeofday(&start, nullptr);
        QCOMPARE(restoreIn(-1), 0);
        ::gettimeofday(&end, nullptr);
        QCOMPARE(folder.read(Archive), copy);
        const int took = int((end.tv_sec - start.tv_sec) * 1000000 + (end.tv_usec - start.tv_usec));
        int old = 0, restored = 0;
        for (int trial = 0; trial < 12; ++trial) {
            restoreIn(int(QRandomGenerator::global()->bounded(took + 1)));
            const QByteArray after = folder.read(Archive);
            QVERIFY2(after == current || after == copy,
                     qPrintable(Tagged::TagsOf(after).mid(0, 3).join(u' ')));
            (after == current ? old : restored)++;
            for (const QString& name : copyNames(folder))
                if (name.endsWith(u".rbc") && name != u"Clienti-2026-03-10.rbc")
                    QCOMPARE(folder.read(u"Copie/"_qs + name), current);
        }
        qInfo("killed restores: %d left the archive as it was, %d restored it", old, restored);

        // Leftovers: old temporaries of the program's own names go; a fresh
        // one (a live copy's), and files of other names, stay.
        folder.write(QStringLiteral("Clienti.rbc.tmp1abc"), "x");
        folder.write(QStringLiteral("Clienti.xls.tmpz9"), "x");
        folder.write(QStringLiteral("Copie/Clienti-2026-03-11-101542.rbc.tmp7q"), "x");
        folder.write(QStringLiteral("Clienti.rbc.tmpnew"), "x");
        folder.write(QStringLiteral("Note.txt.tmp1abc"), "x");
        folder.write(QStringLiteral("Copie/Altro.rbc.tmp1"), "x");
        QStringList old_;
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            if (name != u"Clienti.rbc.tmpnew")
                old_ << folder.file(name);
        for (const QString& name : copyNames(folder))
            old_ << folder.file(u"Copie/"_qs + name);
        for (const QString& path : old_) {
            const timeval then[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
            ::utimes(QFile::encodeName(path).constData(), then);
        }
        SafetyCopies::RemoveLeftovers(ArchivePath());
        QStringList left = QDir(folder.path()).entryList(QDir::Files);
        for (const QString& name : copyNames(folder))
            left << u"Copie/"_qs + name;
        for (const QString& name : left)
            QVERIFY2(!name.contains(u".tmp") || name == u"Clienti.rbc.tmpnew" ||
                         name == u"Note.txt.tmp1abc" || name == u"Copie/Altro.rbc.tmp1",
                     qPrintable(name));
        for (const char* kept : {"Clienti.rbc", "Clienti.rbc.tmpnew", "Note.txt.tmp1abc",
                                 "Copie/Altro.rbc.tmp1", "Copie/Clienti-2026-03-10.rbc"})
            QVERIFY2(left.contains(QLatin1String(kept)), kept);
    }

    // A restore and two copies made on request in the same second, each in
    // a copy of the program of its own: every copy takes a name of its own,
    // and the archive as it was before the restore is among them.
    void restoreAndCopiesMadeAtOnceKeepEveryCopy() {
        for (int trial = 0; trial < 4; ++trial) {
            ScratchFolder folder;
            FixedClock clock(QDateTime(QDate(2026, 3, 11), QTime(10, 15, 42)));
            QStringList tags;
            for (int n = 1; n <= 300; ++n)
                tags << QStringLiteral("c%1").arg(n);
            const QByteArray original = Tagged::Archive(tags);
            folder.write(Archive, original);
            QDir().mkpath(folder.file(QStringLiteral("Copie")));
            folder.write(QStringLiteral("Copie/Clienti-2026-03-10.rbc"), named("Bianchi"));
            int pipes[2];
            QCOMPARE(::pipe(pipes), 0);
            QList<pid_t> children;
            for (int c = 0; c < 3; ++c) {
                const pid_t child = ::fork();
                if (child == 0) {
                    ::close(pipes[0]);
                    QByteArray line;
                    try {
                        if (c == 0) {
                            line = SafetyCopies::Restore(ArchivePath(),
                                                         folder.file(QStringLiteral(
                                                             "Copie/Clienti-2026-03-10.rbc"))) ==
                                           SafetyCopies::RestoreOutcome::Restored
                                       ? "restored\n"
                                       : "busy\n";
                        } else {
                            TArchivio a;
                            a.OpenForReading(ArchivePath());
                            line = QFile::encodeName(SafetyCopies::Make(a, ArchivePath())) + '\n';
                        }
                    } catch (const EArchivio& e) {
                        line = QByteArray("ERR ") + e.what() + '\n';
                    }
                    if (::write(pipes[1], line.constData(), size_t(line.size())) < 0)
                        ::_exit(2);
                    ::_exit(0);
                }
                children << child;
            }
            ::close(pipes[1]);
            for (pid_t child : children)
                ::waitpid(child, nullptr, 0);
            QByteArray said;
            char buffer[4096];
            for (ssize_t n; (n = ::read(pipes[0], buffer, sizeof buffer)) > 0;)
                said.append(buffer, n);
            ::close(pipes[0]);
            const QList<QByteArray> lines = said.trimmed().split('\n');
            QCOMPARE(lines.size(), 3);
            QStringList made;
            for (const QByteArray& line : lines) {
                QVERIFY2(!line.startsWith("ERR"), line.constData());
                if (line != "restored" && line != "busy")
                    made << QFile::decodeName(line);
            }
            QCOMPARE(made.size(), 2);
            QVERIFY(made[0] != made[1]);
            const bool restored = lines.contains("restored");
            const QStringList names = copyNames(folder);
            QCOMPARE(names.size(), restored ? 4 : 3);
            int originals = 0;
            for (const QString& name : names) {
                const QByteArray bytes = folder.read(u"Copie/"_qs + name);
                QVERIFY2(bytes == original || bytes == named("Bianchi"), qPrintable(name));
                originals += bytes == original;
            }
            // The two copies made hold the archive before or after the
            // restore; the restore's own copy holds it before.
            QVERIFY(originals >= (restored ? 1 : 2));
            if (restored)
                QCOMPARE(folder.read(Archive), named("Bianchi"));
        }
    }

    // "Copie" as a symbolic link to a folder elsewhere: no copy is written
    // there and the rotation removes none of its files, however they are
    // named; the day's copy is reported as not made, saying why.
    void aCopieThatIsALinkIsRefused() {
        ScratchFolder folder;
        QTemporaryDir elsewhere;
        FixedClock clock(QDateTime(QDate(2026, 3, 11), QTime(10, 15, 42)));
        folder.write(Archive, named("Rossi"));
        const QString other = elsewhere.path() + u'/';
        QStringList theirs;
        for (int d = 1; d <= 20; ++d)
            theirs << QStringLiteral("Clienti-2025-01-%1.rbc").arg(d, 2, 10, QLatin1Char('0'));
        for (const QString& name : theirs) {
            QFile f(other + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("loro");
        }
        QVERIFY(QFile::link(elsewhere.path(), folder.file(QStringLiteral("Copie"))));
        const auto failure = writeOnce(named("Verdi"));
        QVERIFY(failure.has_value());
        QVERIFY2(failure->reason.contains(QStringLiteral("collegamento")),
                 qPrintable(failure->reason));
        QVERIFY(SafetyCopies::List(ArchivePath()).isEmpty());
        TArchivio a;
        a.Open(ArchivePath());
        QVERIFY_THROWS_EXCEPTION(EArchivio, SafetyCopies::Make(a, ArchivePath()));
        QCOMPARE(QDir(other).entryList(QDir::Files), theirs);
        QCOMPARE(folder.read(Archive), named("Rossi") + named("Verdi"));
    }

    // While another copy of the program holds the archive for a write, the
    // restore is refused and nothing changes.
    void restoreIsRefusedWhileAnotherCopyWrites() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 11), QTime(10, 15, 42)));
        const QByteArray current = named("Rossi") + named("Verdi");
        folder.write(Archive, current);
        QDir().mkpath(folder.file(QStringLiteral("Copie")));
        folder.write(QStringLiteral("Copie/Clienti-2026-03-10.rbc"), named("Rossi"));

        SafetyCopies::RestoreOutcome outcome;
        {
            ArchiveHolder other;
            QVERIFY(other.Held());
            outcome = SafetyCopies::Restore(
                ArchivePath(), folder.file(QStringLiteral("Copie/Clienti-2026-03-10.rbc")));
        }
        QCOMPARE(outcome, SafetyCopies::RestoreOutcome::Busy);
        QCOMPARE(folder.read(Archive), current);
        QCOMPARE(copyNames(folder), QStringList{"Clienti-2026-03-10.rbc"});
    }
};

QTEST_GUILESS_MAIN(TestCopies)
#include "test_copies.moc"
