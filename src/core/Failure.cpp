/*
 * Turns error numbers into short Italian phrases and fits them into messages. One switch holds the
 * wording, and the other functions add to its result or replace it. The phrases have no full stop,
 * so they can follow either "Causa: " or the colon of a longer message. An empty cause means there
 * is nothing to add.
 */
#include "core/Failure.h"

#include <cerrno>

namespace Failure {

QString Cause(int error, const QString& what) {
    // Zero has no case of its own and would read "errore di sistema 0", so a caller that may hold
    // 0 has to test for it first.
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
        // The one phrase that uses `what`, which must bring its own Italian preposition, as "del
        // file" does.
        return QStringLiteral("al posto %1 c'\u00e8 una cartella").arg(what);
    case EIO:
        return QStringLiteral("errore di lettura o scrittura sul disco");
    case ELOOP:
        return QStringLiteral("al suo posto c'\u00e8 un collegamento a un'altra cartella, non una "
                              "cartella del programma");
    case EFBIG:
        return QStringLiteral("file troppo grande per il sistema");
    // On Linux this is the same number as EAGAIN, so a separate case for EAGAIN would not compile.
    case EWOULDBLOCK:
    case ETXTBSY:
        return QStringLiteral("bloccato da un altro programma");
    // What the archive gives on a shared folder it cannot trust.
    case ENOLCK:
        return QStringLiteral("la cartella condivisa non offre un blocco che tutte le "
                              "postazioni vedano, e non vi si pu\u00f2 creare il file di blocco");
    case ESTALE:
        return QStringLiteral("il file system della cartella condivisa non d\u00e0 la lunghezza "
                              "aggiornata dell'archivio: scrivere l\u00ec potrebbe sovrascrivere "
                              "le schede di un'altra postazione");
    // Being negative, it cannot clash with an errno value, which is positive.
    case NotAFile:
        return QStringLiteral("al suo posto c'\u00e8 una pipe o un dispositivo, non un file");
    case ETIMEDOUT:
        return QStringLiteral("il blocco dell'archivio \u00e8 passato a un'altra postazione "
                              "mentre questa era ferma");
    default:
        return QStringLiteral("errore di sistema %1").arg(error);
    }
}

QString ReadCause(int error) {
    return error == ENOENT ? QStringLiteral("file non trovato") : Cause(error);
}

QString Informative(int error) {
    return error == 0 ? QString() : Informative(Cause(error));
}

QString Informative(const QString& cause) {
    return cause.isEmpty() ? QString() : QStringLiteral("Causa: ") + cause + QLatin1Char('.');
}

QString WithCause(const QString& text, const QString& cause) {
    if (cause.isEmpty())
        return text;
    // The stop is carried over, never added: "Errore." becomes "Errore: permesso negato.", while
    // "Errore" becomes "Errore: permesso negato".
    const bool stop = text.endsWith(QLatin1Char('.'));
    return (stop ? text.chopped(1) : text) + QStringLiteral(": ") + cause +
           (stop ? QStringLiteral(".") : QString());
}

} // namespace Failure
