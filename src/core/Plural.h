#pragma once
// Counts in Italian: a number and the words that agree with it.

#include <QString>

namespace Italian {

// `n` and then `singular` for 1, `plural` for any other number (0 included):
// Count(1, "scheda importata", "schede importate") is "1 scheda importata",
// Count(3, ...) "3 schede importate".
QString Count(qint64 n, const char* singular, const char* plural);

// Only the words: `singular` for 1, `plural` otherwise.
QString Agree(qint64 n, const char* singular, const char* plural);

} // namespace Italian
