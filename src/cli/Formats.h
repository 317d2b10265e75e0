#pragma once
// How the command-line program prints cards: as text, one field a line after
// the caption the windows give it, and as JSON, one object a card keyed by
// the fields' names. Texts are the archive's Windows-1252 bytes turned into
// UTF-8.

#include "archive/Scheda.h"

#include <QByteArray>
#include <QString>

namespace Cli {

// Card text bound for a terminal or a log: the archive's bytes as UTF-8 with
// every control character (C0, DEL, the C1 block) written as "?", so that
// bytes another program put into a card can neither steer the terminal
// (escape sequences) nor forge a line of the output.
void AppendPrintable(QByteArray& out, QByteArrayView win1252);
QString Printable(QString text);

// "Scheda n. N", then every field of the card after its caption.
void AppendCardText(QByteArray& out, const TScheda& scheda, int number);

// {"numero": N, "Cliente": "...", ...}, every field in stored order.
void AppendCardJson(QByteArray& out, const TScheda& scheda, int number);

} // namespace Cli
