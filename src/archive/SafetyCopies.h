#pragma once
// The safety copies of the archive: once a day, before the first write of
// the day, the whole archive is copied into the folder "Copie" beside it as
// "Clienti-YYYY-MM-DD.rbc". Every copy of the last 14 days that have one is
// kept, and the first copy of each of the last 12 months; older ones are
// removed. A restore puts a copy back in place of the archive, after keeping
// the archive as it was as a copy of its own ("Clienti-YYYY-MM-DD-HHMMSS.rbc",
// the name a copy made on request also takes when the day has one already).
//
// Nothing here shows anything: callers turn what they get back into a box
// (the windows) or a line on the terminal.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class Progress;
class TArchivio;

namespace SafetyCopies {

inline constexpr int DailyKept = 14;
inline constexpr int MonthsKept = 12;

struct Copy {
    QString path; // full path of the copy file
    QDate date;   // the day it was taken
    QTime time;   // for a copy kept before a restore; null for a daily copy
    qint64 size = 0;
    QDateTime modified; // the file's last change: when a daily copy was made
    // Whole records in the file, erased slots included.
    int Cards() const;
    bool BeforeRestore() const { return time.isValid(); }
    // When the copy was taken: the time in its name, or for a daily copy the
    // time its file was written that day; null when that is not known (a
    // daily copy whose file was copied on another day).
    QTime TakenAt() const;
};

// The cards a copy holds, as `rubricora-cli count` counts an archive: its
// whole records less the erased ones. -1 when the file cannot be read, or
// when `stop` was set meanwhile.
int LiveCards(const QString& copyPath, const std::atomic<bool>* stop = nullptr);

// The folder of the copies: "Copie" in the archive's folder, with a
// trailing separator.
QString FolderOf(const QString& archivePath);

// The copies in the folder, newest first. Files of other names are not copies.
QList<Copy> List(const QString& archivePath);

// Of `copies`, the ones rotation removes on `today`: all but the 14 newest
// and the oldest of each of the 12 months up to today's. A copy dated after
// today (taken while the clock was wrong) is neither removed nor counted
// among the 14, so that it never pushes out the copies taken since.
QList<Copy> Expired(const QList<Copy>& copies, QDate today);

struct Failure {
    QString folder;
    QString reason; // the cause, as ::Failure::Cause(error, "della copia") says it
};

// The warning a window shows for a copy that could not be made.
QString FailureText(const Failure& failure);

// Called before every write of the archive (a save, an import, an erase),
// with the archive open for the write: makes today's copy from it when there
// is none yet and the archive holds something, then rotates. A copy that
// cannot be made never stops the write: the failure is returned the first
// time it happens on a day, and nothing the next times that day (the copy is
// tried again at each write). The copy reports to `progress`, if any, as a
// step that cannot stop (the write waits for it).
std::optional<Failure> BeforeWrite(TArchivio& archivio, const QString& archivePath,
                                   Progress* progress = nullptr);

// A copy made now, on request (a nightly copy from a script): today's copy
// when there is none yet, else one named with the time as well, so that the
// copy taken before the day's first write stays; then the rotation. Returns
// the copy's path. An archive or folder that cannot be used raises EArchivio.
QString Make(TArchivio& archivio, const QString& archivePath);

enum class RestoreOutcome { Restored, Busy, NotWhole, Stopped };

// Replaces the archive with `copyPath`, keeping the archive as it was as a
// copy first. Busy, with nothing changed, while another copy of the program
// is writing; NotWhole, with nothing changed, when the copy's length is not
// a whole number of cards (a file cut short, or not a copy at all). An
// archive or copy that cannot be used raises EArchivio. Both steps report
// to `progress`, if any, and both can stop: Stopped, with the archive as it
// was (put back from the copy just kept, when the copy had begun to go over
// it) and no copy of it left behind.
RestoreOutcome Restore(const QString& archivePath, const QString& copyPath,
                       Progress* progress = nullptr);

// Why a copy of `size` bytes was not restored, for the user.
QString NotWholeText(qint64 size);

// Temporary files that a restore, a copy or an export stopped half-way (the
// program killed, the machine switched off) left behind: the program's own
// temporary names only, beside the archive ("Clienti.rbc.tmp...",
// "Clienti.xls.tmp...", a lock file moved aside) and in the copies' folder
// ("Clienti-YYYY-MM-DD.rbc.tmp..."), regular files not changed for
// LeftoverAge (a live copy of the program writes its own all the time).
// Removed at each start of the program; returns how many went.
inline constexpr int LeftoverAgeSeconds = 3600;
int RemoveLeftovers(const QString& archivePath);

// The clock every date above comes from. Tests set a fixed one (which also
// forgets the failures already reported); an empty function restores the
// system clock.
void SetClock(std::function<QDateTime()> clock);
QDateTime Now();

} // namespace SafetyCopies
