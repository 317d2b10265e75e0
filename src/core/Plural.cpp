/*
 * Agreement rests on one test, n == 1, so 0 and negative numbers take the plural.
 */
#include "core/Plural.h"

namespace Italian {

QString Agree(qint64 n, const char* singular, const char* plural) {
    return QString::fromUtf8(n == 1 ? singular : plural);
}

QString Count(qint64 n, const char* singular, const char* plural) {
    return QString::number(n) + QLatin1Char(' ') + Agree(n, singular, plural);
}

} // namespace Italian
