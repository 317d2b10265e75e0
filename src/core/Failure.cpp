#include "core/Failure.h"

#include <cerrno>

namespace Failure {

QString Cause(int error, const QString& what) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("spazio su disco esaurito");
    case EACCES:
    case EPERM:
        return QStringLiteral("permesso negato");
    case EROFS:
        return QStringLiteral("disco di sola lettura");
    case ENOENT:
        return QStringLiteral("cartella non trovata");
    case ENOTDIR:
    case EEXIST:
        return QStringLiteral("al suo posto c'\u00e8 un file");
    case EISDIR:
        return QStringLiteral("al posto %1 c'\u00e8 una cartella").arg(what);
    case EIO:
        return QStringLiteral("errore di lettura o scrittura sul disco");
    case ELOOP:
        return QStringLiteral("al suo posto c'\u00e8 un collegamento a un'altra cartella, non una "
                              "cartella del programma");
    case EFBIG:
        return QStringLiteral("file troppo grande per il sistema");
    case EWOULDBLOCK:
    case ETXTBSY:
        return QStringLiteral("bloccato da un altro programma");
    default:
        return QStringLiteral("errore di sistema %1").arg(error);
    }
}

QString Informative(int error) {
    return error == 0 ? QString() : QStringLiteral("Causa: ") + Cause(error) + QLatin1Char('.');
}

} // namespace Failure
