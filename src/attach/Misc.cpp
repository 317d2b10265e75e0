#include "attach/Misc.h"

#include "core/TextRules.h"

#include "BuildSettings.h"

#include <QProcess>

namespace {
QString& commandOverride() {
    static QString command;
    return command;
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
    const QString command = commandOverride().isEmpty()
                                ? QString::fromUtf8(BuildSettings::OpenCommand)
                                : commandOverride();
    QProcess process;
    process.setProgram(command);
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
