#pragma once
// The cause the system gave for a failure, in Italian words a user can act
// on: the one place that turns an error number into text, for the archive,
// its safety copies, every output file and the password file. A window shows
// it as the informative text under the message a failure gives; the command
// line writes it after the message and a colon.

#include <QString>

namespace Failure {

// Not an error number of the system: the name leads to something that is no
// file and no folder (a named pipe, a device, a socket), refused before it is
// opened. Given where an error number goes.
inline constexpr int NotAFile = -1;

// The cause of the system error `error` (errno) met while writing, or while
// opening a file that is created when missing: "cartella non trovata",
// "permesso negato", "spazio su disco esaurito", ... `what` names what was
// being opened or written, as the cause of a folder in its place says it
// ("al posto del file c'è una cartella"). The archive's own causes on a
// shared folder (ENOLCK, ESTALE, ETIMEDOUT as the archive gives them) have
// their own words too.
QString Cause(int error, const QString& what = QStringLiteral("del file"));

// The same for a file that was being read and must already exist: a missing
// name is the file's fault ("file non trovato"), not its folder's.
QString ReadCause(int error);

// A cause as the informative text under a message box ("Causa: permesso
// negato."); empty when the system gave none (0, or an empty cause).
QString Informative(int error);
QString Informative(const QString& cause);

// `text` with the cause of `error` after a colon, as the command line says a
// failure ("Impossibile scrivere il file x.csv: permesso negato."); `text` as
// it is when the system gave none. A full stop ending `text` moves after the
// cause.
QString WithCause(const QString& text, const QString& cause);

} // namespace Failure
