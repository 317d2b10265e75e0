#include "attach/Misc.h"

#include "platform/Messages.h"
#include "core/TextRules.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QString& commandOverride() {
    static QString command;
    return command;
}

QString openCommand() {
    return commandOverride().isEmpty() ? QString::fromUtf8(BuildSettings::OpenCommand)
                                       : commandOverride();
}

void later(const std::function<void(int)>& ended, int outcome) {
    if (!ended)
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [ended, outcome] { ended(outcome); });
}

// Writes all of `size` bytes, in a process where only async-signal-safe
// calls may be made.
void writeAll(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += n;
        size -= std::size_t(n);
    }
}

ssize_t readAll(int fd, void* data, std::size_t size) {
    char* at = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, at + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

// The watcher: a process of its own (the program's grandchild, adopted by
// the system at once) that runs the command, waits for it and writes its
// outcome to `report`. Runs after fork() in a program with threads, so it
// makes async-signal-safe calls only, on what was prepared before the fork.
[[noreturn]] void watch(const char* program, char* const argv[], int devnull, int report) {
    // A program that has ended meanwhile is not told, and the watcher ends
    // quietly.
    ::signal(SIGPIPE, SIG_IGN);
    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) {
        const int outcome = TMisc::NotStarted;
        writeAll(report, &outcome, sizeof outcome);
        ::_exit(0);
    }
    const pid_t command = ::fork();
    if (command == 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        // The command starts as the desktop would start it: no signal held
        // back or ignored on the program's account.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        ::execv(program, argv);
        const int error = errno; // tells the watcher it did not start
        writeAll(started[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(started[1]);
    int outcome = TMisc::NotStarted;
    if (command > 0) {
        int error = 0;
        const bool execFailed = readAll(started[0], &error, sizeof error) == sizeof error;
        int status = 0;
        while (::waitpid(command, &status, 0) < 0 && errno == EINTR) {
        }
        if (!execFailed)
            outcome = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    writeAll(report, &outcome, sizeof outcome);
    ::_exit(0);
}
} // namespace

QString TMisc::Argument(const QString& target) {
    // Neither xdg-open nor open understands "--", so an option-like target is
    // turned into the same path spelt so that it cannot look like an option.
    // A URL never begins with "-", so only a (relative) path can get here.
    if (target.startsWith(QLatin1Char('-')))
        return QStringLiteral("./") + target;
    return target;
}

void TMisc::Open(const QString& target) {
    QProcess process;
    process.setProgram(openCommand());
    process.setArguments({Argument(target)});
    // The desktop's messages are not the program's to show.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Started on its own, so that the window goes on at once however long
    // the command keeps its viewer in the foreground. Qt forks twice for it:
    // the command is the system's child, not this program's, so no zombie is
    // left behind, and what the user opened stays open after the program
    // ends, as it would have opened from the desktop.
    process.startDetached();
}

void TMisc::Open(const QString& target, std::function<void(int)> ended) {
    const QString program = QStandardPaths::findExecutable(openCommand());
    if (program.isEmpty()) {
        later(ended, NotStarted);
        return;
    }
    // Everything the processes after the fork need, made before it.
    QByteArray path = QFile::encodeName(program);
    QByteArray argument = QFile::encodeName(Argument(target));
    char* argv[] = {path.data(), argument.data(), nullptr};
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2];
    if (devnull < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        if (devnull >= 0)
            ::close(devnull);
        later(ended, NotStarted);
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Out of the program's session, then gone at once: the watcher it
        // leaves is the system's, as is the command.
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        ::close(report[0]);
        watch(path.constData(), argv, devnull, report[1]);
    }
    ::close(report[1]);
    ::close(devnull);
    if (child < 0) {
        ::close(report[0]);
        later(ended, NotStarted);
        return;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }

    // The outcome comes when the command ends; the window goes on meanwhile.
    const int fd = report[0];
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd, ended] {
        notifier->setEnabled(false);
        int outcome = Unknown;
        if (readAll(fd, &outcome, sizeof outcome) != sizeof outcome)
            outcome = Unknown;
        ::close(fd);
        notifier->deleteLater();
        if (ended)
            ended(outcome);
    });
}

QString TMisc::NoProgramText(const QString& path) {
    return QStringLiteral("Nessun programma del desktop apre questo file: il file \u00e8 in ") +
           QDir::toNativeSeparators(path) + u'.';
}

void TMisc::OpenFile(const QString& path, QWidget* owner) {
    Open(path, [owner = QPointer<QWidget>(owner), path](int outcome) {
        if (outcome != NoProgram && outcome != ActionFailed && outcome != NotStarted)
            return;
        QWidget* parent = owner ? owner.data() : QApplication::activeWindow();
        Messages::Warning(NoProgramText(path), parent);
    });
}

void TMisc::SetCommandForTests(const QString& command) {
    commandOverride() = command;
}

QString MailTarget(const QString& address) {
    // The address stays as typed, blanks included, except for the characters
    // that would end it or start something else: a "?" in a stored address
    // must not add header fields to the message (an attachment, a hidden
    // copy), nor a line feed a header line of its own, so these and every
    // other control character are written as the URL escapes that stand for
    // themselves.
    QString target = QStringLiteral("mailto:");
    for (QChar c : TextRules::Trim(address)) {
        const char16_t u = c.unicode();
        if (u == u'%' || u == u'?' || u == u'#' || u < 32 || u == 127)
            target += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            target += c;
    }
    return target;
}
