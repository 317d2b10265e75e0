#pragma once
// The parts every command of the command-line program shares: its
// documentation, which gives its --help, its page of the manual and its shell
// completion alike; the context it runs in (the streams, the archive, its
// parsed options); and the exit statuses.

#include "card/CardModel.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <vector>

class TArchivio;
struct TScheda;

namespace Cli {

// 0 success; 1 findings (verify), nothing found (search), a value judged
// wrong (check) or a refusal; 2 a usage error or an archive or file that
// cannot be used.
enum ExitStatus : int { Success = 0, Findings = 1, Failure = 2 };

// The streams a run reads and writes: the process's own, or buffers in tests.
struct Streams {
    QIODevice& in;
    QIODevice& out;
    QIODevice& err;
};

struct OptionDoc {
    QStringList names;        // "o", "output": one letter for -o, words for --output
    QString valueName;        // empty for a flag
    QString description;      // Italian, one sentence or two
    QStringList choices = {}; // the values it takes, where they are a fixed set
    bool file = false;        // its value is a file name
};

struct CommandDoc {
    QString name;
    QString synopsis;    // what follows the program's name and global options
    QString summary;     // one line, for the list of commands
    QString description; // paragraphs separated by an empty line
    std::vector<OptionDoc> options;
    QStringList words = {};    // the first argument's fixed values (check cf|piva...)
    bool fileArgument = false; // its argument is a file name
};

class Context {
public:
    Context(const Streams& streams, const QCommandLineParser& parser, QString command);
    void setArchivePath(QString path) { archivePath_ = std::move(path); }

    const QCommandLineParser& parser() const { return parser_; }
    QStringList arguments() const { return parser_.positionalArguments(); }
    QString value(const QString& option) const { return parser_.value(option); }
    bool isSet(const QString& option) const { return parser_.isSet(option); }
    const QString& archivePath() const { return archivePath_; }

    QIODevice& in() { return streams_.in; }
    QIODevice& out() { return streams_.out; }

    // A message to standard error, on a line of its own after the program's
    // name.
    void say(const QString& message) { Say(streams_, message); }
    static void Say(const Streams& streams, const QString& message);
    // Says `message` with a pointer to the command's help: a usage error.
    int usage(const QString& message);
    // The archive could not be used: its access failure text on one line.
    // The archive's failure message, with the system's cause after a colon
    // when `error` (errno) gives one.
    int accessFailure(int error = 0);

    // Opens the archive to read it. A missing archive is not created: it is
    // reported, as is one that cannot be used. False once reported.
    bool openForReading(TArchivio& archivio);
    // The one argument of a command that works on a card: its number
    // (1-based), or 0 once the usage error is reported.
    int cardArgument();
    // Reads card `number` (1-based) of the open archive. Success, or, once
    // reported, Findings for a card that is not there or was erased and
    // Failure for an archive that failed.
    int readCard(TArchivio& archivio, int number, TScheda& scheda);
    // Card `number` shown in `card` (the card model's Show, on the archive
    // opened to read only): Success, or what readCard and openForReading say.
    int showCard(CardModel& card, int number);

    // A window's text on one line: its line breaks made one blank each.
    static QString oneLine(QString text);

    // Writes data to standard output; false (and reported once) when it
    // could not be written.
    bool write(QByteArrayView bytes);
    // What is said when standard output refuses the data.
    static QString OutputFailureText();

    // The name the program was started by, for messages.
    static QString program();

private:
    Streams streams_;
    const QCommandLineParser& parser_;
    QString command_;
    QString archivePath_;
    bool writeFailed_ = false;
};

class Command {
public:
    virtual ~Command() = default;
    virtual const CommandDoc& doc() const = 0;
    // Runs with the options parsed; returns the exit status.
    virtual int run(Context& context) const = 0;
};

// Every command, in the order the help lists them.
const std::vector<const Command*>& Commands();

} // namespace Cli
