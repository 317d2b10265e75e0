/*
 * Gives the commands their common ground: messages on the error stream, data on the output stream,
 * the card number argument and guarded access to the archive. Archive exceptions are caught here
 * and become a message plus an exit status, so a command can simply return what it gets. Success
 * means done, Findings that the card asked for is not there, Failure that the call or the archive
 * could not be used. A failed write is remembered in the context and silences later writes. The
 * table of all commands closes the code.
 */
#include "cli/Command.h"

#include "core/Failure.h"
#include "core/Plural.h"

#include "archive/Archivio.h"
#include "cli/Formats.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace Cli {

Context::Context(const Streams& streams, const QCommandLineParser& parser, QString command)
    : streams_(streams), parser_(parser), command_(std::move(command)) {}

QString Context::program() {
    return QStringLiteral("rubricora-cli");
}

// Line breaks are folded first, so "a", CR LF and "b" become "a b"; Printable then deals with the
// other characters.
void Context::Say(const Streams& streams, const QString& message) {
    // A message may quote a card (a name, a code): one line, nothing in it
    // that a terminal would take as a command.
    streams.err.write(
        (program() + QStringLiteral(": ") + Printable(oneLine(message)) + u'\n').toUtf8());
}

// Returns Failure so that a command can report and leave in one statement.
int Context::usage(const QString& message) {
    say(message);
    say(QStringLiteral("Per l'aiuto: %1 %2 --help").arg(program(), command_));
    return Failure;
}

QString Context::oneLine(QString text) {
    // A run of line breaks, in whatever order the window writes them.
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    return text.replace(breaks, QStringLiteral(" "));
}

// An error of 0 means the cause is unknown, and the message then ends after the path.
int Context::accessFailure(int error) {
    say(oneLine(AccessFailureText) + QStringLiteral(" (") + archivePath_ + u')' +
        (error ? QStringLiteral(": ") + Failure::Cause(error) : QString()));
    return Failure;
}

// Returns 0 when there is no usable number. Card numbers start at 1, so 0 cannot be mistaken for
// one, and the user has already been told.
int Context::cardArgument() {
    const QStringList args = arguments();
    if (args.size() != 1) {
        usage(QStringLiteral("Indicare il numero di una scheda."));
        return 0;
    }
    const QString& text = args.first();
    bool ok = false;
    const int n = text.toInt(&ok);
    // toInt alone would accept a sign or surrounding spaces, such as "+5". It does catch an empty
    // text and a number too large for an int, which this test lets through.
    const bool digits =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!ok || !digits || n <= 0) {
        usage(QStringLiteral("Numero di scheda non valido: %1.").arg(text));
        return 0;
    }
    return n;
}

// The number must be at least 1, as cardArgument() ensures; only the upper end is checked here.
int Context::readCard(TArchivio& archivio, int number, TScheda& scheda) {
    try {
        const int count = archivio.Count();
        if (number > count) {
            say(QStringLiteral("La scheda n. %1 non esiste: l'archivio contiene %2.")
                    .arg(number)
                    .arg(Italian::Count(count, "scheda", "schede")));
            return Findings;
        }
        // Cards are numbered from 1 but positions from 0: card 3 is at position 2.
        archivio.Seek(number - 1);
        archivio.Read(scheda);
    } catch (const EArchivio& e) {
        return accessFailure(e.error());
    }
    if (IsErased(scheda)) {
        say(QStringLiteral("La scheda n. %1 \u00e8 stata eliminata.").arg(number));
        return Findings;
    }
    return Success;
}

int Context::showCard(CardModel& card, int number) {
    const CardModel::Outcome out = card.Show(number);
    switch (out.result) {
    case CardModel::Result::Done:
        return Success;
    case CardModel::Result::NotFound:
        // NotFound covers two cases, told apart by the count: a number past the end, or an erased
        // card within it.
        if (number > card.ArchiveCount())
            say(QStringLiteral("La scheda n. %1 non esiste: l'archivio contiene %2.")
                    .arg(number)
                    .arg(Italian::Count(card.ArchiveCount(), "scheda", "schede")));
        else
            say(QStringLiteral("La scheda n. %1 \u00e8 stata eliminata.").arg(number));
        return Findings;
    default:
        // Both tests are needed: the archive is called missing only if its own path is absent as
        // well.
        if (out.error == ENOENT && !QFileInfo::exists(archivePath_))
            say(QStringLiteral("L'archivio %1 non esiste.").arg(archivePath_));
        else
            accessFailure(out.error);
        return Failure;
    }
}

bool Context::openForReading(TArchivio& archivio) {
    try {
        archivio.OpenForReading(archivePath_);
        return true;
    } catch (const EArchivio& e) {
        if (e.error() == ENOENT && !QFileInfo::exists(archivePath_))
            say(QStringLiteral("L'archivio %1 non esiste.").arg(archivePath_));
        else
            accessFailure(e.error());
        return false;
    }
}

QString Context::OutputFailureText() {
    return QStringLiteral("Impossibile scrivere i dati sull'uscita.");
}

bool Context::write(QByteArrayView bytes) {
    if (writeFailed_)
        return false;
    // Cleared so that a value left by an earlier call is not reported as the cause.
    errno = 0;
    // A partial write counts as a failure too.
    if (streams_.out.write(bytes.data(), bytes.size()) != bytes.size()) {
        // The cause, where it is one the user can act on (a full disk, a
        // size limit); a reader that went away is no news to them.
        const int error = errno;
        const bool told = error == ENOSPC || error == EDQUOT || error == EFBIG ||
                          error == EIO || error == EROFS || error == EACCES;
        // From here on write() returns false at once, so the message appears only once.
        writeFailed_ = true;
        say(Failure::WithCause(OutputFailureText(), told ? Failure::Cause(error) : QString()));
        return false;
    }
    return true;
}

} // namespace Cli

#include "cli/Commands.h"

namespace Cli {

const std::vector<const Command*>& Commands() {
    static const std::vector<const Command*> commands = {
        &CountCommand(), &ShowCommand(),   &SearchCommand(), &ExportCommand(), &ImportCommand(),
        &CheckCommand(), &VerifyCommand(), &CopiesCommand(), &EraseCommand(), &SyncCommand(),
    };
    return commands;
}

} // namespace Cli
