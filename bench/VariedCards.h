#pragma once
// Archives of cards whose fields vary in presence and length, as a real
// archive's do, the same cards every time (a fixed seed).

#include <QString>

namespace Bench {

// Writes `cards` varied cards to `path`, replacing it.
void WriteVariedArchive(const QString& path, int cards);

} // namespace Bench
