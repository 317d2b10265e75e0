#pragma once
// The cause the system gave for a failure, in Italian words a user can act
// on: the one place that turns an error number into text. A window shows it
// as the informative text under the message a failure gives; the command
// line writes it after the message and a colon.

#include <QString>

namespace Failure {

// The cause of the system error `error` (errno): "cartella non trovata",
// "permesso negato", "spazio su disco esaurito", ... `what` names what was
// being opened or written, as the cause of a folder in its place says it
// ("al posto del file c'è una cartella").
QString Cause(int error, const QString& what = QStringLiteral("del file"));

// The cause as the informative text under a message box ("Causa: permesso
// negato."); empty when the system gave none (0).
QString Informative(int error);

} // namespace Failure
