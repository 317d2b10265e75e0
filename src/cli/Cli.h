#pragma once
// The command-line program: `rubricora-cli [--archive PATH] COMMAND [options]`.
// Run is the whole program between the process's streams and its exit status,
// so that tests run it in-process on buffers.

#include "cli/Command.h"

#include <QByteArray>
#include <QStringList>

namespace Cli {

// Runs the program on `arguments` (the first being the program's name).
int Run(const QStringList& arguments, const Streams& streams);

// The global help, and one command's.
QString HelpText();
QString HelpText(const Command& command);

// The manual page (roff, man(7) macros) and the bash completion script,
// written from the same documentation as the help.
QByteArray ManPage();
QByteArray BashCompletion();

} // namespace Cli
