#pragma once
// How the command-line program prints cards: as text, one field a line after
// the caption the windows give it, and as JSON, one object a card keyed by
// the fields' names. Texts are the archive's Windows-1252 bytes turned into
// UTF-8.

#include "archive/Scheda.h"

#include <QByteArray>
#include <QString>

namespace Cli {

// Text bound for a terminal or a log with every control character (C0, DEL,
// the C1 block) written as "?", so that what another program put into a card
// can neither steer the terminal (escape sequences) nor forge a line of the
// output. Card bytes go the same way through CodePage::AppendPrintableUtf8.
QString Printable(QString text);

// "Scheda n. N", then every field of the card after its caption.
void AppendCardText(QByteArray& out, const TScheda& scheda, int number);

// {"numero": N, "Cliente": "...", ...}, every field in stored order.
void AppendCardJson(QByteArray& out, const TScheda& scheda, int number);

} // namespace Cli
