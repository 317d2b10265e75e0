#pragma once
// How the command-line program prints cards: as text, one field a line after
// the caption the windows give it, and as JSON, one object a card keyed by
// the fields' names. Texts are the archive's Windows-1252 bytes turned into
// UTF-8.

#include "archive/Scheda.h"

#include <QByteArray>
#include <QString>

namespace Cli {

// "Scheda n. N", then every field of the card after its caption.
void AppendCardText(QByteArray& out, const TScheda& scheda, int number);

// {"numero": N, "Cliente": "...", ...}, every field in stored order.
void AppendCardJson(QByteArray& out, const TScheda& scheda, int number);

} // namespace Cli
