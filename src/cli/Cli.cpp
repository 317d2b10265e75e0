/*
 * Runs the command-line program and builds its help, manual page and bash completion. These texts
 * and the parsers draw on the same OptionDoc and CommandDoc tables, so an option added there
 * reaches all of them. Run parses in two passes, the global options up to the command's name and
 * then the command's own, and hands over a Context with the archive path settled. The program
 * folder has to be fixed before the default archive and the password file are looked up, as both
 * are found through it.
 */
#include "cli/Cli.h"

#include "BuildSettings.h"
#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "core/ProgramFolder.h"
#include "core/SaveFile.h"

#include <QRegularExpression>

#include <algorithm>

namespace Cli {
namespace {

constexpr int HelpWidth = 79;

const QString Intro = QStringLiteral(
    "Lavora sull'archivio dei Clienti di Rubricora dal terminale e dagli script: conta, mostra, "
    "cerca, esporta e importa le schede, controlla codici fiscali, partite IVA, carte di credito e "
    "IBAN, "
    "verifica lo stato dell'archivio, ne fa e ne ripristina le copie di sicurezza, elimina la "
    "scheda di un Cliente. Usa lo stesso archivio, gli stessi blocchi e le stesse "
    "regole delle finestre del programma, e si pu\u00f2 usare mentre altre copie del programma "
    "lavorano sullo stesso archivio.");

const QString PasswordNote = QStringLiteral(
    "Il programma legge l'archivio senza chiedere la password di accesso: l'archivio non \u00e8 "
    "cifrato, e la password protegge soltanto le finestre del programma. Chi pu\u00f2 leggere il "
    "file dell'archivio pu\u00f2 leggerne tutte le schede; lo si protegga con i permessi della "
    "cartella.");

const QString ExitNote = QStringLiteral(
    "Stato d'uscita: 0 riuscito; 1 rilievi (verify), nessuna scheda trovata (search) o una "
    "scheda che non c'\u00e8 (show), righe tralasciate (import), un valore ERRATO (check) o "
    "un'operazione rifiutata; 2 uso "
    "errato, oppure un archivio o un "
    "file che non si possono usare. I dati vanno sull'uscita standard, i messaggi (in "
    "italiano) sull'uscita degli errori. Il programma non fa mai domande: dove servirebbe una "
    "conferma, la chiede con un'opzione (--yes) e senza di essa rifiuta. Nei testi per il "
    "terminale (show, search in righe, verify, import --dry-run e i messaggi) un carattere di "
    "controllo che una scheda contenga \u00e8 scritto come \"?\"; i formati json, csv, xls e "
    "vcf riportano i dati come sono.");

struct Example {
    const char* what; // UTF-8
    const char* command;
};

// The three uses an office has every day.
const Example Examples[] = {
    {"Ogni notte, dal crontab, lo stato dell'archivio in un registro e una copia di sicurezza, "
     "portata anche su un altro disco (copies make scrive il percorso della copia):",
     "30 23 * * * cd /opt/Rubricora && ./rubricora-cli verify >> verifica.log; "
     "cp \"$(./rubricora-cli copies make)\" /mnt/copie/"},
    {"Il file CSV per il commercialista, da aprire con il foglio di calcolo:",
     "rubricora-cli export --format csv -o ~/Documenti/clienti.csv"},
    {"I codici fiscali di un elenco, uno per riga, controllati tutti: soltanto quelli ERRATI "
     "restano sullo schermo.",
     "rubricora-cli check cf < codici.txt | grep ERRATO"},
};

const std::vector<OptionDoc>& globalOptions() {
    // The order matters: archiveOption and helpOption fetch the first two entries by position, so
    // new options go after them. The list is built at the first call and lives until the program
    // ends, which keeps the references they return valid.
    static const std::vector<OptionDoc> options = {
        {{QStringLiteral("a"), QStringLiteral("archive")},
         QStringLiteral("PERCORSO"),
         QStringLiteral("L'archivio su cui lavorare; senza questa opzione, Clienti.rbc nella "
                        "cartella del programma."),
         {},
         true},
        {{QStringLiteral("h"), QStringLiteral("help")},
         QString(),
         QStringLiteral("Mostra questo aiuto; dopo un comando, l'aiuto del comando.")},
        {{QStringLiteral("version")},
         QString(),
         QStringLiteral("Mostra la versione del programma.")},
        {{QLatin1String(FolderOption)},
         QStringLiteral("PERCORSO"),
         QStringLiteral("La cartella del programma (l'archivio, il file delle password, le "
                        "copie di sicurezza), per esempio una cartella condivisa fra pi\u00f9 "
                        "postazioni; senza questa opzione, quella della variabile "
                        "RUBRICORA_CARTELLA, altrimenti la cartella di rubricora-cli o, per il "
                        "programma installato, ~/.local/share/Rubricora."),
         {},
         true},
    };
    return options;
}
const OptionDoc& archiveOption() {
    return globalOptions()[0];
}
const OptionDoc& helpOption() {
    return globalOptions()[1];
}

QCommandLineOption toOption(const OptionDoc& doc) {
    return QCommandLineOption(doc.names, doc.description, doc.valueName);
}

// The options a command's help and manual page list: its own, then the two
// every command takes.
std::vector<OptionDoc> commandOptions(const CommandDoc& doc) {
    // A command must not declare -a, --archive, -h or --help itself: they are appended here, and
    // Run adds the whole list to one parser, which does not accept a name twice.
    std::vector<OptionDoc> options = doc.options;
    options.push_back(archiveOption());
    options.push_back(helpOption());
    return options;
}

const Command* findCommand(const QString& name) {
    // The match is exact, capitals included. Null makes Run report an unknown command.
    for (const Command* c : Commands())
        if (c->doc().name == name)
            return c;
    return nullptr;
}

QStringList wrap(const QString& text, int width) {
    QStringList lines;
    QString line;
    // Fills each line greedily: a word starts a new line when the line, one blank and the word
    // would pass the width. At width 10, "abcd efgh ij" gives "abcd efgh" and "ij", because 9 + 1
    // + 2 is 12. A word longer than the width stays whole on a line of its own, and empty text
    // gives no lines. Runs of blanks shrink to one.
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QString paragraphs(const QString& text) {
    QStringList out;
    // An empty line in the text parts two paragraphs, and each is wrapped by itself. The result
    // ends with one line end, so callers add another to get an empty line between sections.
    for (const QString& p : text.split(QStringLiteral("\n\n")))
        out << wrap(p, HelpWidth).join(u'\n');
    return out.join(QStringLiteral("\n\n")) + u'\n';
}

QString optionLabel(const OptionDoc& doc) {
    QStringList names;
    // A name of one letter takes one hyphen, a longer one takes two, as QCommandLineParser reads
    // them by default.
    for (const QString& n : doc.names)
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString label = names.join(QStringLiteral(", "));
    if (!doc.valueName.isEmpty())
        label += u' ' + doc.valueName;
    return label;
}

// Two columns: the option, then its description wrapped beside it.
QString optionTable(const std::vector<OptionDoc>& options) {
    int column = 0;
    for (const OptionDoc& o : options)
        column = std::max(column, int(optionLabel(o).size()));
    // The 4 stands for two blanks before the label and two after it. "-h, --help" alone has 10
    // characters and gives column 14. The limit of 30 keeps one long label from squeezing every
    // description; labels of up to 26 characters still fit beside their text.
    column = std::min(column + 4, 30);
    QString out;
    for (const OptionDoc& o : options) {
        QString label = QStringLiteral("  ") + optionLabel(o);
        const QStringList lines = wrap(o.description, HelpWidth - column);
        // A label too long for the column gets its own line, and its description starts on the
        // next. With the column at 30, a label of 27 characters becomes 29 with its indent, and 29
        // + 2 passes the limit.
        if (label.size() + 2 > column) {
            out += label + u'\n';
            label.clear();
        }
        // The label goes out with the first line only; once cleared, it pads the following lines
        // with blanks. A label that fits is printed only through this loop, so each option needs a
        // description that is not empty.
        for (const QString& line : lines) {
            out += label.leftJustified(column) + line + u'\n';
            label.clear();
        }
    }
    return out;
}

QString synopsisPrefix() {
    return Context::program() + QStringLiteral(" [--archive PERCORSO] ");
}

// ---- The manual page -------------------------------------------------------

// Text as roff prints it: backslashes and hyphens escaped, no line starting
// with a control character.
QString roff(QString text) {
    // Backslashes have to be escaped first, since the next step adds some of its own: "--yes"
    // becomes "\-\-yes". In the opposite order those would be escaped again and show up as text.
    // The "\&" guard below is added last for the same reason.
    text.replace(u'\\', QStringLiteral("\\e"));
    text.replace(u'-', QStringLiteral("\\-"));
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(u'\n');
}

QString roffOption(const OptionDoc& doc) {
    QStringList names;
    // Only the bare name goes through roff(). The font marks are put around it afterwards, or
    // their backslashes would be printed instead of read: "-h" becomes "\fB\-h\fR".
    for (const QString& n : doc.names)
        names << QStringLiteral("\\fB") +
                     roff((n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n) +
                     QStringLiteral("\\fR");
    QString label = names.join(QStringLiteral(", "));
    if (!doc.valueName.isEmpty())
        label += QStringLiteral(" \\fI") + roff(doc.valueName) + QStringLiteral("\\fR");
    return QStringLiteral(".TP\n") + label + u'\n' + roff(doc.description) + u'\n';
}

QString roffParagraphs(const QString& text) {
    QStringList out;
    // The paragraphs are escaped one at a time and joined after that, because roff() would guard
    // the leading dot of ".PP" and turn the request into text.
    for (const QString& p : text.split(QStringLiteral("\n\n")))
        out << roff(p);
    return out.join(QStringLiteral("\n.PP\n")) + u'\n';
}

// ---- The completion script ---------------------------------------------------

QString optionWords(const std::vector<OptionDoc>& options) {
    QStringList words;
    for (const OptionDoc& o : options)
        for (const QString& n : o.names)
            words << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    return words.join(u' ');
}

// The case arms that complete an option's value: its choices, or file names.
QString valueArms(const std::vector<OptionDoc>& options, const QString& indent) {
    QString out;
    for (const OptionDoc& o : options) {
        // An option without a value gets no arm, so the word after it completes like any other.
        if (o.valueName.isEmpty())
            continue;
        QStringList names;
        for (const QString& n : o.names)
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        out += indent + names.join(u'|') + QStringLiteral(")\n");
        // Fixed choices win over file names. An option with neither offers nothing, as its value
        // is free text. Each arm returns from the shell function, so the word tests that follow in
        // the script cannot overwrite the value's completions.
        if (!o.choices.isEmpty())
            out += indent + QStringLiteral("    COMPREPLY=($(compgen -W \"") +
                   o.choices.join(u' ') + QStringLiteral("\" -- \"$cur\")); return ;;\n");
        else if (o.file)
            out +=
                indent + QStringLiteral("    COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n");
        else
            out += indent + QStringLiteral("    COMPREPLY=(); return ;;\n");
    }
    return out;
}

} // namespace

QString HelpText() {
    QString out =
        QStringLiteral("Uso: ") + synopsisPrefix() + QStringLiteral("COMANDO [opzioni]\n\n");
    out += paragraphs(Intro);
    out += QStringLiteral("\nComandi:\n");
    // The summaries line up two blanks after the longest command name. They are not wrapped, so a
    // long one runs past the help's width.
    int column = 0;
    for (const Command* c : Commands())
        column = std::max(column, int(c->doc().name.size()));
    for (const Command* c : Commands())
        out += QStringLiteral("  ") + c->doc().name.leftJustified(column + 2) + c->doc().summary +
               u'\n';
    out += QStringLiteral("\nOpzioni:\n") + optionTable(globalOptions());
    out += u'\n' + paragraphs(QStringLiteral("Per l'aiuto di un comando: ") + Context::program() +
                              QStringLiteral(" COMANDO --help"));
    out += u'\n' + paragraphs(ExitNote);
    out += u'\n' + paragraphs(PasswordNote);
    return out;
}

QString HelpText(const Command& command) {
    const CommandDoc& doc = command.doc();
    QString out =
        QStringLiteral("Uso: ") + synopsisPrefix() + doc.synopsis + QStringLiteral("\n\n");
    out += paragraphs(doc.description);
    // This is the same list Run gives to the command's parser, so the help shows what is accepted
    // after the command, --archive and --help included.
    out += QStringLiteral("\nOpzioni:\n") + optionTable(commandOptions(doc));
    return out;
}

int Run(const QStringList& arguments, const Streams& streams) {
    auto say = [&streams](const QString& message) { Context::Say(streams, message); };
    auto print = [&streams, &say](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        // A write that takes fewer bytes than given is reported and changes the exit status, so
        // that a script does not take cut-off output for a success.
        if (streams.out.write(bytes) != bytes.size()) {
            say(Context::OutputFailureText());
            return int(Failure);
        }
        return int(Success);
    };
    const QString hint =
        QStringLiteral("Per l'aiuto: ") + Context::program() + QStringLiteral(" --help");

    // Before the command, the global options; what follows it is the command's.
    QCommandLineParser global;
    // Parsing of options stops at the first word that is none. In "-a x.rbc export --format csv"
    // this pass reads -a and leaves "export --format csv" as positional arguments. Without this
    // mode the command's own --format would be rejected here as unknown.
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    for (const OptionDoc& o : globalOptions())
        global.addOption(toOption(o));
    // parse() only returns false on an error, where process() would print its own message and end
    // the program, bypassing the streams and the exit codes used here.
    if (!global.parse(arguments)) {
        say(global.errorText());
        say(hint);
        return Failure;
    }
    // The program folder: the one named, or the installation's choice.
    const QString folder = global.value(QLatin1String(FolderOption));
    // value() is empty both when the option is absent and when it is given with nothing. isSet
    // tells the two apart: the second is an error, the first leaves the choice to the
    // installation.
    if (global.isSet(QLatin1String(FolderOption)) && folder.isEmpty()) {
        say(QStringLiteral("Il percorso della cartella \u00e8 vuoto."));
        return Failure;
    }
    SetProgramFolderChoice(folder);
    // The folder is prepared before --version and --help are looked at, so a failure here ends
    // those runs too.
    if (QString error; !PrepareProgramFolder(&error)) {
        say(error);
        return Failure;
    }
    if (global.isSet(QStringLiteral("version")))
        return print(Context::program() + u' ' + QLatin1String(BuildSettings::Version) + u'\n');
    const QStringList rest = global.positionalArguments();
    if (rest.isEmpty()) {
        // Help without a command is a success on the output; a missing command without --help is a
        // usage error.
        if (global.isSet(QStringLiteral("help")))
            return print(HelpText());
        say(QStringLiteral("Manca il comando."));
        say(hint);
        return Failure;
    }
    const Command* command = findCommand(rest.first());
    if (!command) {
        say(QStringLiteral("Comando sconosciuto: %1.").arg(rest.first()));
        say(hint);
        return Failure;
    }
    // With --help before the command, as in "--help export", the result is the same text as
    // "export --help".
    if (global.isSet(QStringLiteral("help")))
        return print(HelpText(*command));

    const CommandDoc& doc = command->doc();
    QCommandLineParser parser;
    for (const OptionDoc& o : commandOptions(doc))
        parser.addOption(toOption(o));
    // This is the value given before the command. It stays null when the option is absent there,
    // which the tests below rely on.
    QString archive = global.value(QStringLiteral("archive"));
    Context context(streams, parser, doc.name);
    // QCommandLineParser takes the first entry for the program's name and skips it, so
    // arguments[0] is put back in front, while mid(1) drops the command's name. Passing the rest
    // alone would lose its first word.
    if (!parser.parse(QStringList{arguments.value(0)} + rest.mid(1)))
        return context.usage(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        return print(HelpText(*command));
    // An --archive after the command wins over one before it.
    if (parser.isSet(QStringLiteral("archive")))
        archive = parser.value(QStringLiteral("archive"));
    // Null means that the option was given in neither place, and the default archive is used. An
    // empty but not null value was typed as such and is refused below, so that a script with an
    // unset variable does not work on the default archive by mistake.
    if (archive.isNull())
        archive = ArchivePath();
    if (archive.isEmpty())
        return context.usage(QStringLiteral("Il percorso dell'archivio \u00e8 vuoto."));
    // Cards written over the password file would lock everybody out of the
    // windows: by whatever name it is given, it is never taken as an archive.
    if (SameFile(archive, ProgramFolder() + QLatin1String(PasswordFileName))) {
        say(QStringLiteral("Il file %1 \u00e8 il file delle password del programma, non un "
                           "archivio.")
                .arg(archive));
        return Failure;
    }
    // Both steps wait until the path has passed the tests above: leftovers are cleared only for an
    // accepted archive, and before the command starts its work on it.
    context.setArchivePath(archive);
    SafetyCopies::RemoveLeftovers(archive);
    return command->run(context);
}

QByteArray ManPage() {
    QString out;
    // Markup and headings are written here already in roff form, with their hyphens escaped, while
    // texts from the tables and notes pass through roff(). Text added without it could lose a
    // backslash or have a line starting with a dot taken as a request.
    out += QStringLiteral(".TH RUBRICORA\\-CLI 1 \"\" \"Rubricora ") +
           QLatin1String(BuildSettings::Version) + QStringLiteral("\" \"Comandi dell'utente\"\n");
    out += QStringLiteral(".SH NOME\nrubricora\\-cli \\- il registro dei Clienti di Rubricora "
                          "dal terminale e dagli script\n");
    out += QStringLiteral(".SH SINOSSI\n");
    for (const Command* c : Commands())
        out += QStringLiteral(".B rubricora\\-cli\n[\\fB\\-\\-archive\\fR \\fIPERCORSO\\fR] ") +
               roff(c->doc().synopsis) + QStringLiteral("\n.br\n");
    out += QStringLiteral(".SH DESCRIZIONE\n") + roffParagraphs(Intro);
    out += QStringLiteral(".PP\n") + roff(PasswordNote) + u'\n';
    out += QStringLiteral(".SH OPZIONI\n");
    for (const OptionDoc& o : globalOptions())
        out += roffOption(o);
    out += QStringLiteral(".SH COMANDI\n");
    for (const Command* c : Commands()) {
        const CommandDoc& doc = c->doc();
        out += QStringLiteral(".SS \"") + roff(doc.synopsis) + QStringLiteral("\"\n");
        out += roffParagraphs(doc.description);
        // Only the command's own options are listed under it; --archive and --help already stand
        // in the OPZIONI section. Leaving here also avoids an empty indented block, as .RS and .RE
        // have to come in pairs.
        if (doc.options.empty())
            continue;
        out += QStringLiteral(".RS\n");
        for (const OptionDoc& o : doc.options)
            out += roffOption(o);
        out += QStringLiteral(".RE\n");
    }
    out += QStringLiteral(".SH \"STATO D'USCITA\"\n") + roff(ExitNote) + u'\n';
    out += QStringLiteral(".SH ESEMPI\n");
    // The .nf and .fi requests switch line filling off and on again around the command, so that it
    // is not reflowed with the text.
    for (const Example& e : Examples)
        out += QStringLiteral(".PP\n") + roff(QString::fromUtf8(e.what)) +
               QStringLiteral("\n.PP\n.RS\n.nf\n") + roff(QString::fromUtf8(e.command)) +
               QStringLiteral("\n.fi\n.RE\n");
    out += QStringLiteral(".SH AMBIENTE\n.TP\n.B RUBRICORA_CARTELLA\n") +
           roff(QStringLiteral("La cartella del programma, quando non la indica --cartella.")) +
           u'\n';
    out += QStringLiteral(".SH FILE\n.TP\n.I Clienti.rbc\n") +
           roff(QStringLiteral("L'archivio nella cartella del programma: quella indicata da "
                               "--cartella o da RUBRICORA_CARTELLA, altrimenti la cartella di "
                               "rubricora-cli (dove si trovano anche rubricora e la guida "
                               "Guida.pdf) oppure, per il programma installato, "
                               "~/.local/share/Rubricora (o $XDG_DATA_HOME/Rubricora), creata "
                               "al primo avvio.")) +
           u'\n';
    out +=
        QStringLiteral(".SH \"VEDERE ANCHE\"\n") +
        roff(QStringLiteral("La guida del programma, Guida.pdf, nella cartella del programma o, "
                            "per il programma installato, in /usr/share/rubricora; "
                            "rubricora(1).")) +
        u'\n';
    return out.toUtf8();
}

QByteArray BashCompletion() {
    QString commands;
    for (const Command* c : Commands())
        commands += (commands.isEmpty() ? QString() : QStringLiteral(" ")) + c->doc().name;
    // The script's loop finds the command as the first word that is no option. In "rubricora-cli
    // -a x.rbc show" it meets -a at 1, steps over the value at 2 and sets command to "show" and
    // first to 3. The options that take a value are written out in this text and not drawn from
    // the table, so a new global one with a value has to be added here, or its value would be
    // taken for the command.
    QString out = QStringLiteral(
        "# Completion of rubricora-cli for bash: source it, or put it among bash's\n"
        "# completions (for example ~/.local/share/bash-completion/completions/rubricora-cli).\n"
        "_rubricora_cli() {\n"
        "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "    local command=\"\" first=0 i\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        case \"${COMP_WORDS[i]}\" in\n"
        "            -a|--archive|--cartella) ((i++)) ;;\n"
        "            -*) ;;\n"
        "            *) command=\"${COMP_WORDS[i]}\"; first=$i; break ;;\n"
        "        esac\n"
        "    done\n"
        "    if [[ -z $command ]]; then\n"
        "        case \"$prev\" in\n");
    // Until a command is found, the previous word is tested first: after --archive the user is
    // typing a path, not a command.
    out += valueArms(globalOptions(), QStringLiteral("            "));
    out += QStringLiteral("        esac\n"
                          "        if [[ $cur == -* ]]; then\n"
                          "            COMPREPLY=($(compgen -W \"") +
           optionWords(globalOptions()) +
           QStringLiteral("\" -- \"$cur\"))\n"
                          "        else\n"
                          "            COMPREPLY=($(compgen -W \"") +
           commands +
           QStringLiteral("\" -- \"$cur\"))\n"
                          "        fi\n"
                          "        return\n"
                          "    fi\n"
                          "    case \"$command\" in\n");
    // Each command becomes one arm of the shell's case. Inside it the order decides: the value of
    // the option just typed, then options if the word starts with a hyphen, then the command's
    // fixed words, then file names or nothing.
    for (const Command* c : Commands()) {
        const CommandDoc& doc = c->doc();
        const std::vector<OptionDoc> options = commandOptions(doc);
        out += QStringLiteral("        ") + doc.name + QStringLiteral(")\n");
        out += QStringLiteral("            case \"$prev\" in\n") +
               valueArms(options, QStringLiteral("                ")) +
               QStringLiteral("            esac\n");
        out += QStringLiteral("            if [[ $cur == -* ]]; then\n"
                              "                COMPREPLY=($(compgen -W \"") +
               optionWords(options) + QStringLiteral("\" -- \"$cur\"))\n");
        // The fixed words are offered only right after the command's name. With the command at
        // position 1 that is position 2; further words fall through to the else branch below.
        if (!doc.words.isEmpty())
            out += QStringLiteral("            elif ((COMP_CWORD == first + 1)); then\n"
                                  "                COMPREPLY=($(compgen -W \"") +
                   doc.words.join(u' ') + QStringLiteral("\" -- \"$cur\"))\n");
        // Both branches write an else that continues the shell "if" opened above, and the "fi"
        // after them closes it. Neither can be left out without changing what is offered for plain
        // words.
        if (doc.fileArgument)
            out += QStringLiteral("            else\n"
                                  "                COMPREPLY=($(compgen -f -- \"$cur\"))\n");
        else
            out += QStringLiteral("            else\n"
                                  "                COMPREPLY=()\n");
        out += QStringLiteral("            fi\n"
                              "            ;;\n");
    }
    // With "-o filenames" bash treats the completions as file names, adding a slash to directories
    // and quoting special characters. It applies to the whole function, commands and options
    // included.
    out += QStringLiteral("    esac\n"
                          "}\n"
                          "complete -o filenames -F _rubricora_cli rubricora-cli\n");
    return out.toUtf8();
}

} // namespace Cli
