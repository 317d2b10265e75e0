#pragma once
// The one way the program hands something to the desktop: a file path or a
// "mailto:" address, opened by the desktop's open command with the program
// associated with it.

#include <QString>

#include <functional>

class QWidget;

class TMisc {
public:
    TMisc() = delete;

    // Runs the desktop's open command with `target` as its single argument,
    // directly (no command interpreter), and returns as soon as it has
    // started: the command runs on its own, detached from the program. Its
    // exit status and output are ignored and nothing is shown: a target that
    // cannot be opened fails silently.
    static void Open(const QString& target);

    // How the open command ended, for `ended` below: its exit status, or one
    // of these. xdg-open says 3 when it found no program for the target and
    // 4 when the program it found failed.
    static constexpr int NotStarted = -1; // no such command, or it could not be run
    static constexpr int Unknown = -2;    // its watcher went away before it ended
    static constexpr int NoProgram = 3;
    static constexpr int ActionFailed = 4;

    // As Open, and `ended` runs on this thread with the command's outcome
    // once the command has ended, the window going on meanwhile. The command
    // is still started on its own: it is watched by a helper process that
    // is not this program's child, so it outlives the program (and what it
    // opened stays open), and no zombie is left behind; a program that ends
    // first is simply not told.
    static void Open(const QString& target, std::function<void(int outcome)> ended);

    // A file the program wrote, or its guide, that the user asked to open:
    // when the open command says it found no program for it, that it failed,
    // or cannot be started, the user is told so and where the file is, in a
    // box owned by `owner` (or by the active window, when `owner` has gone).
    static void OpenFile(const QString& path, QWidget* owner);
    // The text of that box.
    static QString NoProgramText(const QString& path);

    // Tests point Open at a command of their own (a script that records its
    // argument); an empty text restores the build's open command.
    static void SetCommandForTests(const QString& command);

    // The argument Open hands to the command for `target`: the target itself,
    // except that one beginning with "-" is made a relative path ("./-x"), so
    // the command cannot take it for an option.
    static QString Argument(const QString& target);
};

// The target of the card window's e-mail button: a new message to the card's
// address, trimmed and otherwise as typed ("mailto:" alone for an empty field),
// save that "%", "?", "#" and the control characters (codes 0-31 and 127) are
// percent-escaped, so the address cannot carry header fields of its own.
QString MailTarget(const QString& address);
