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
#include <QTest>

#include <sys/resource.h>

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
