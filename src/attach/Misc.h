#pragma once
// The one way the program hands something to the desktop: a file path or a
// "mailto:" address, opened by the desktop's open command with the program
// associated with it.

#include <QString>

class TMisc {
public:
    TMisc() = delete;

    // Runs the desktop's open command with `target` as its single argument,
    // directly (no command interpreter), and returns as soon as it has
    // started: the command runs on its own, detached from the program. Its
    // exit status and output are ignored and nothing is shown: a target that
    // cannot be opened fails silently.
    static void Open(const QString& target);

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
