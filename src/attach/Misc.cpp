#include "attach/Misc.h"

#include "platform/TextRules.h"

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
    // The desktop's messages are not the program's to show.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(command, {Argument(target)});
    if (process.waitForStarted(-1))
        process.waitForFinished(-1);
}

void TMisc::SetCommandForTests(const QString& command) {
    commandOverride() = command;
}

QString MailTarget(const QString& address) {
    // The address stays as typed, blanks included, except for the three
    // characters that would end it: a "?" in a stored address must not add
    // header fields to the message (an attachment, a hidden copy), so these
    // are written as the URL escapes that stand for themselves.
    QString target = QStringLiteral("mailto:");
    for (QChar c : TextRules::Trim(address)) {
        if (c == u'%')
            target += QStringLiteral("%25");
        else if (c == u'?')
            target += QStringLiteral("%3F");
        else if (c == u'#')
            target += QStringLiteral("%23");
        else
            target += c;
    }
    return target;
}
