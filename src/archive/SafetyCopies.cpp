#include "archive/SafetyCopies.h"

#include "archive/Archivio.h"
#include "archive/Scheda.h"
#include "core/Progress.h"
#include "core/SaveFile.h"
#include "core/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafetyCopies {
namespace {

std::function<QDateTime()>& clock() {
    static std::function<QDateTime()> c;
    return c;
}

// The day a failure was last reported, so that it is reported once a day.
QDate& reportedOn() {
    static QDate d;
    return d;
}

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

QString dailyName(QDate date) {
    return QStringLiteral("Clienti-") + date.toString(DateFormat) + QStringLiteral(".rbc");
}

QString keptName(const QDateTime& at) {
    return QStringLiteral("Clienti-") + at.date().toString(DateFormat) + u'-' +
           at.time().toString(QStringLiteral("HHmmss")) + QStringLiteral(".rbc");
}

[[noreturn]] void fail(const char* what, int error = errno) {
    throw EArchivio(what, error);
}

// True when `folder` (with its trailing separator) is a folder itself, not
// a symbolic link to one elsewhere, nor anything else; false when missing.
// Fails for anything else in its place.
bool realFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder.chopped(1));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno == ENOENT)
            return false;
        fail("folder");
    }
    if (S_ISLNK(st.st_mode))
        fail("folder is a link", ELOOP);
    if (!S_ISDIR(st.st_mode))
        fail("folder", ENOTDIR);
    return true;
}

// Writes the archive `archivio` holds into `folder` + `name`, as every
// output of the program is written: whole beside its name, flushed, then
// renamed, so that a copy is either whole or not there. The name is taken
// only when no file has it: false, with nothing written, when another copy
// took it first. A stop asked of `progress` fails the copy, and nothing of
// it is left.
bool writeCopy(TArchivio& archivio, const QString& folder, const QString& name,
               const QString& archivePath, Progress* progress = nullptr) {
    if (!realFolder(folder)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
            fail("make folder");
        realFolder(folder);
    }
    SaveFile out(folder + name, {archivePath});
    if (!out.Open())
        fail("create copy", out.SystemError() ? out.SystemError() : EIO);
    try {
        qint64 done = 0;
        archivio.CopyTo([&](QByteArrayView bytes) {
            done += bytes.size();
            return out.Write(bytes) && AdvanceStep(progress, done);
        });
    } catch (const EArchivio&) {
        // A refused piece says why through the output.
        if (out.SystemError())
            fail("write copy", out.SystemError());
        throw;
    }
    if (out.CommitNew())
        return true;
    if (out.SystemError() == EEXIST)
        return false;
    fail("commit copy", out.SystemError() ? out.SystemError() : EIO);
}

// Writes a copy under the first name from `at` on, a second at a time, that
// no file has: a copy never takes the place of another one (which may be the
// only one of the archive as it was). Returns the path.
QString writeKeptCopy(TArchivio& archivio, const QString& folder, QDateTime at,
                      const QString& archivePath, Progress* progress = nullptr) {
    for (int tries = 0; tries < 3600; ++tries, at = at.addSecs(1)) {
        const QString name = keptName(at);
        if (QFileInfo(folder + name).exists() || QFileInfo(folder + name).isSymLink())
            continue;
        if (writeCopy(archivio, folder, name, archivePath, progress))
            return folder + name;
    }
    fail("no free name", EEXIST);
}

// Reads `source` for a restore and tells `progress` how far it has come;
// once a stop is asked, a read fails, and so does the restore.
class ProgressReader : public QIODevice {
public:
    ProgressReader(QIODevice& source, Progress* progress) : source_(source), progress_(progress) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char* data, qint64 most) override {
        if (!AdvanceStep(progress_, done_))
            return -1;
        const qint64 n = source_.read(data, most);
        if (n > 0)
            done_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& source_;
    Progress* progress_;
    qint64 done_ = 0;
};

// Newest first. A daily copy is taken before the first write of its day, so
// before any restore of that day.
bool newer(const Copy& a, const Copy& b) {
    if (a.date != b.date)
        return a.date > b.date;
    if (a.BeforeRestore() != b.BeforeRestore())
        return a.BeforeRestore();
    return a.time > b.time;
}

void rotate(const QString& archivePath) {
    // A copy that cannot be removed stays until the next rotation: keeping
    // one copy too many harms nobody.
    for (const Copy& old : Expired(List(archivePath), Now().date()))
        QFile::remove(old.path);
}

} // namespace

int Copy::Cards() const {
    return int(size / SchedaSize);
}

QTime Copy::TakenAt() const {
    if (BeforeRestore())
        return time;
    return modified.date() == date ? modified.time() : QTime();
}

int LiveCards(const QString& copyPath, const std::atomic<bool>* stop) {
    // A copy is written whole beside its name and renamed into place, and
    // never written again: it is read without the archive's locks.
    QFile file(copyPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    constexpr qint64 Chunk = 256;
    QByteArray buffer(Chunk * SchedaSize, Qt::Uninitialized);
    int live = 0;
    qint64 filled = 0;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed))
            return -1;
        const qint64 got = file.read(buffer.data() + filled, buffer.size() - filled);
        if (got < 0)
            return -1;
        filled += got;
        const qint64 whole = filled / SchedaSize;
        for (qint64 i = 0; i < whole; ++i)
            live += IsErased(*reinterpret_cast<const TScheda*>(buffer.constData() +
                                                               i * SchedaSize))
                        ? 0
                        : 1;
        // A part record left over waits for the rest of it.
        const qint64 rest = filled - whole * SchedaSize;
        if (rest > 0 && whole > 0)
            std::memmove(buffer.data(), buffer.constData() + whole * SchedaSize, size_t(rest));
        filled = rest;
        if (got == 0)
            return live;
    }
}

QString FolderOf(const QString& archivePath) {
    return QFileInfo(archivePath).absolutePath() + QStringLiteral("/Copie/");
}

QList<Copy> List(const QString& archivePath) {
    static const QRegularExpression pattern(
        QStringLiteral("^Clienti-(\\d{4})-(\\d{2})-(\\d{2})(?:-(\\d{2})(\\d{2})(\\d{2}))?\\.rbc$"));
    QList<Copy> copies;
    try {
        // A link in the folder's place leads to files that are not the
        // program's: none of them is a copy, and rotation removes none.
        if (!realFolder(FolderOf(archivePath)))
            return copies;
    } catch (const EArchivio&) {
        return copies;
    }
    const QDir folder(FolderOf(archivePath));
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        const QRegularExpressionMatch m = pattern.match(info.fileName());
        if (!m.hasMatch())
            continue;
        Copy c;
        c.path = info.absoluteFilePath();
        c.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!c.date.isValid())
            continue;
        if (m.hasCaptured(4)) {
            c.time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
            if (!c.time.isValid())
                continue;
        }
        c.size = info.size();
        c.modified = info.lastModified();
        copies << c;
    }
    std::sort(copies.begin(), copies.end(), newer);
    return copies;
}

QList<Copy> Expired(const QList<Copy>& copies, QDate today) {
    QList<Copy> sorted;
    for (const Copy& c : copies)
        if (c.date <= today)
            sorted << c;
    std::sort(sorted.begin(), sorted.end(), newer);
    // Every copy of the last DailyKept days that have one: a copy made before
    // a restore or on request is one more of its day and pushes out no day.
    QList<bool> kept(sorted.size(), false);
    int days = 0;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (i == 0 || sorted[i].date != sorted[i - 1].date)
            ++days;
        if (days > DailyKept)
            break;
        kept[i] = true;
    }
    const QDate firstMonth = QDate(today.year(), today.month(), 1).addMonths(-(MonthsKept - 1));
    for (int m = 0; m < MonthsKept; ++m) {
        const QDate month = firstMonth.addMonths(m);
        // Newest first: the last one of the month seen is its first copy.
        qsizetype first = -1;
        for (qsizetype i = 0; i < sorted.size(); ++i)
            if (sorted[i].date.year() == month.year() && sorted[i].date.month() == month.month())
                first = i;
        if (first >= 0)
            kept[first] = true;
    }
    QList<Copy> expired;
    for (qsizetype i = 0; i < sorted.size(); ++i)
        if (!kept[i])
            expired << sorted[i];
    return expired;
}

QString FailureText(const Failure& failure) {
    return QStringLiteral("Attenzione: non \u00e8 stato possibile creare la copia di sicurezza "
                          "dell'archivio nella cartella ") +
           QDir::toNativeSeparators(failure.folder) + QStringLiteral(" (") + failure.reason +
           QStringLiteral(").") + QStringLiteral("\n\r\n\r") +
           QStringLiteral("L'operazione richiesta viene eseguita comunque.");
}

std::optional<Failure> BeforeWrite(TArchivio& archivio, const QString& archivePath,
                                   Progress* progress) {
    const QDate today = Now().date();
    const QString folder = FolderOf(archivePath);
    // Only a copy counts as today's copy: a folder or a named pipe in its
    // place is reported as a copy that cannot be made, and a link is
    // replaced by the copy (what it leads to is never written).
    const QFileInfo made(folder + dailyName(today));
    if (made.isFile() && !made.isSymLink())
        return std::nullopt;
    try {
        // An archive still empty has nothing to keep.
        if (archivio.Count() == 0)
            return std::nullopt;
        if (made.isSymLink() && realFolder(folder))
            QFile::remove(made.filePath()); // the link only, never what it leads to
        // Another copy of the program making the day's copy at the same
        // moment keeps its own: either is the archive before the day's
        // first write.
        BeginStep(progress, QStringLiteral("Copia di sicurezza giornaliera dell'archivio..."),
                  qint64(archivio.Count()) * SchedaSize, false);
        writeCopy(archivio, folder, dailyName(today), archivePath, progress);
        rotate(archivePath);
    } catch (const EArchivio& e) {
        if (reportedOn() == today)
            return std::nullopt;
        reportedOn() = today;
        return Failure{folder, ::Failure::Cause(e.error(), QStringLiteral("della copia"))};
    }
    return std::nullopt;
}

QString Make(TArchivio& archivio, const QString& archivePath) {
    const QDateTime now = Now();
    const QString folder = FolderOf(archivePath);
    QString path;
    if (!QFileInfo::exists(folder + dailyName(now.date())) &&
        writeCopy(archivio, folder, dailyName(now.date()), archivePath))
        path = folder + dailyName(now.date());
    else
        path = writeKeptCopy(archivio, folder, now, archivePath);
    rotate(archivePath);
    return path;
}

RestoreOutcome Restore(const QString& archivePath, const QString& copyPath, Progress* progress) {
    QFile copy(copyPath);
    if (!copy.open(QIODevice::ReadOnly))
        fail("open copy", errno ? errno : ENOENT);
    if (copy.size() % SchedaSize != 0)
        return RestoreOutcome::NotWhole;
    const QDateTime now = Now();
    TArchivio archivio;
    archivio.Open(archivePath);
    // The archive as it was goes among the copies, whole and flushed, before
    // the archive is touched; the archive is then replaced whole (Replace),
    // so that a restore stopped at any moment leaves one or the other.
    QString kept;
    bool replaced = false;
    ProgressReader reader(copy, progress);
    try {
        replaced = archivio.Replace(reader, [&] {
            BeginStep(progress, QStringLiteral("Copia dell'archivio attuale tra le copie di "
                                               "sicurezza..."),
                      qint64(archivio.Count()) * SchedaSize, true);
            kept = writeKeptCopy(archivio, FolderOf(archivePath), now, archivePath, progress);
            BeginStep(progress, QStringLiteral("Ripristino della copia..."), copy.size(), true);
        });
    } catch (const EArchivio&) {
        if (!StopAsked(progress))
            throw;
        // Stopped by the user: the archive was never touched, so the copy of
        // it just kept is one too many.
        if (!kept.isEmpty())
            QFile::remove(kept);
        return RestoreOutcome::Stopped;
    }
    archivio.Close();
    if (!replaced)
        return RestoreOutcome::Busy;
    rotate(archivePath);
    return RestoreOutcome::Restored;
}

QString NotWholeText(qint64 size) {
    return QStringLiteral("Ripristino non eseguito: la copia non \u00e8 un archivio intero (%1 "
                          "byte, non un multiplo dei %2 byte di una scheda). L'archivio resta "
                          "com'\u00e8.")
        .arg(size)
        .arg(SchedaSize);
}

namespace {

int removeOld(const QString& folder, const QRegularExpression& names) {
    int removed = 0;
    const time_t now = ::time(nullptr);
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!names.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder + name);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (now - st.st_mtime < LeftoverAgeSeconds)
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace

int RemoveLeftovers(const QString& archivePath) {
    static const QRegularExpression beside(QStringLiteral(
        "^(?:(?:Clienti\\.rbc|Cliente\\.pdf|Clienti\\.xlsx?|unins000\\.dll)\\.tmp[0-9a-z]{1,7}|"
        "Clienti\\.rbc\\.lock\\.stale-[0-9a-f]{1,16})$"));
    static const QRegularExpression copies(QStringLiteral(
        "^Clienti-\\d{4}-\\d{2}-\\d{2}(?:-\\d{6})?\\.rbc\\.tmp[0-9a-z]{1,7}$"));
    int removed = removeOld(QFileInfo(archivePath).absolutePath() + u'/', beside);
    try {
        if (realFolder(FolderOf(archivePath)))
            removed += removeOld(FolderOf(archivePath), copies);
    } catch (const EArchivio&) {
        // Not a folder of the program's: nothing in it is touched.
    }
    return removed;
}

void SetClock(std::function<QDateTime()> c) {
    clock() = std::move(c);
    reportedOn() = QDate();
}

QDateTime Now() {
    return clock() ? clock()() : QDateTime::currentDateTime();
}

} // namespace SafetyCopies
