#include "exchange/CardUid.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace CardUid {
namespace {

// The namespace of every archive identity derived from a name, and of the
// cards within one.
const QUuid Namespace = QUuid::fromString(QLatin1String("{6b1f6a52-1d0e-4a8e-9c39-6a2f4b7d2e11}"));

std::optional<QUuid> readIdentity(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.read(256).trimmed();
    if (bytes.isEmpty())
        return std::nullopt;
    const QUuid id = QUuid::fromString(QLatin1String(bytes));
    // A file someone edited: still the same identity while it stays as it is.
    return id.isNull() ? QUuid::createUuidV5(Namespace, bytes) : id;
}

} // namespace

QString IdentityFile(const QString& archivePath) {
    return archivePath + QStringLiteral(".id");
}

QUuid ArchiveIdentity(const QString& archivePath) {
    const QString file = IdentityFile(archivePath);
    if (const std::optional<QUuid> id = readIdentity(file))
        return *id;
    // Written whole under another name, then renamed: a rename never replaces
    // a file, so of two copies of the program making it at once, the first
    // one's stays and the other reads it.
    const QUuid made = QUuid::createUuid();
    {
        QFile temp(file + QStringLiteral(".%1").arg(made.toString(QUuid::Id128).left(8)));
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const bool written = temp.write(made.toByteArray(QUuid::WithoutBraces) + '\n') > 0 &&
                                 temp.flush();
            temp.close();
            if (!written || !temp.rename(file))
                temp.remove();
        }
    }
    if (const std::optional<QUuid> id = readIdentity(file))
        return *id;
    const QString where = QFileInfo(archivePath).absoluteFilePath();
    return QUuid::createUuidV5(Namespace, where.toUtf8());
}

QString Of(const QUuid& identity, int number) {
    return QStringLiteral("urn:uuid:") +
           QUuid::createUuidV5(identity, QByteArray::number(number)).toString(QUuid::WithoutBraces);
}

} // namespace CardUid
