#include "support/TestSupport.h"

#include "core/ProgramFolder.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

ScratchFolder::ScratchFolder() { SetProgramFolderOverride(dir_.path()); }
ScratchFolder::~ScratchFolder() { SetProgramFolderOverride(QString()); }

QByteArray ScratchFolder::read(const QString& name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void ScratchFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

bool ScratchFolder::exists(const QString& name) const { return QFile::exists(file(name)); }

void DoubleClickLine(QAbstractItemView* list, int row) {
    const QPoint at = row >= 0 ? list->visualRect(list->model()->index(row, 0)).center()
                               : QPoint(5, list->viewport()->height() - 5);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QLineEdit* InputEdit(QObject* root, const QString& name) {
    if (auto* e = root->findChild<QLineEdit*>(name))
        return e;
    auto* combo = root->findChild<QComboBox*>(name);
    return combo ? combo->lineEdit() : nullptr;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

namespace {
bool capabilities(bool set, __user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}
constexpr unsigned Overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                               (1u << CAP_FOWNER);
} // namespace

PermissionsHold::PermissionsHold() {
    __user_cap_data_struct data[2]{};
    if (!capabilities(false, data))
        return;
    saved_[0] = data[0].effective;
    saved_[1] = data[1].effective;
    data[0].effective &= ~Overrides;
    changed_ = capabilities(true, data);
}

PermissionsHold::~PermissionsHold() {
    if (!changed_)
        return;
    __user_cap_data_struct data[2]{};
    if (!capabilities(false, data))
        return;
    data[0].effective = saved_[0];
    data[1].effective = saved_[1];
    capabilities(true, data);
}

QProcessEnvironment ShimEnvironment(const QString& refusals) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (refusals.isEmpty())
        return env;
    env.insert(QStringLiteral("RUBRICORA_FS_SHIM"), refusals);
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(RUBRICORA_FS_SHIM_LIBRARY) +
                                                 (preload.isEmpty() ? QString() : u' ' + preload));
    // A sanitizer build wants its own library loaded first; the shim only
    // passes calls on, so the order does not matter here.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    return env;
}

QString ShimNotInForce() {
    const QStringList asked =
        qEnvironmentVariable("RUBRICORA_FS_SHIM").split(u',', Qt::SkipEmptyParts);
    QTemporaryFile probe;
    if (!probe.open())
        return QStringLiteral("no scratch file");
    const int fd = int(probe.handle());
    QStringList notRefused;
    if (asked.contains(u"no-flock"_qs) && !(::flock(fd, LOCK_EX) != 0 && errno == ENOLCK))
        notRefused << QStringLiteral("flock");
    struct flock range{};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    if (asked.contains(u"no-range-locks"_qs) &&
        !(::fcntl(fd, F_OFD_SETLK, &range) != 0 && errno == ENOLCK))
        notRefused << QStringLiteral("byte-range locks");
    if (asked.contains(u"no-sync"_qs) && !(::fdatasync(fd) != 0 && errno == EIO))
        notRefused << QStringLiteral("fdatasync");
    if (asked.contains(u"no-mmap"_qs)) {
        probe.write("x");
        probe.flush();
        void* map = ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            ::munmap(map, 1);
            notRefused << QStringLiteral("mmap");
        }
    }
    return notRefused.join(u", ");
}
