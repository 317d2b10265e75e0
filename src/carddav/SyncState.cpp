/*
 * Turns the sync state into indented JSON and back, and keeps its tables in step as cards move
 * between hrefs. ToBytes and FromBytes share nothing but the key names, so a key renamed in one
 * has to be renamed in the other. Reading fills a new state and hands it over only when the root
 * and the version are right, so refused bytes leave nothing half filled.
 */
#include "carddav/SyncState.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace CardDav {

// The table is keyed by UID, so this walks it card by card. It counts on one UID for each href,
// which Adopt keeps: QHash has no fixed order, and with two the answer would be arbitrary.
QString SyncState::UidAt(const QString& href) const {
    for (auto it = cards.cbegin(); it != cards.cend(); ++it)
        if (it->href == href)
            return it.key();
    return {};
}

// With "a" at /x.vcf, Adopt("b", card at /x.vcf) drops "a" and stores "b"; an entry "b" had
// elsewhere is replaced by the insert.
void SyncState::Adopt(const QString& uid, const CardState& card) {
    // erase() already returns the entry after the one removed, so the iterator is stepped by hand
    // only when an entry stays.
    for (auto it = cards.begin(); it != cards.end();)
        it = it.key() != uid && it->href == card.href ? cards.erase(it) : std::next(it);
    // An href is either a known card or one left out; without this it would stand in both tables.
    ignored.remove(card.href);
    cards.insert(uid, card);
}

void SyncState::SetBook(const QString& url, const QString& name) {
    // Hrefs, ETags and the token mean something only within one address book. The URLs are
    // compared as plain text; server, user, certificates and archive are kept either way.
    if (url != book) {
        cards.clear();
        ignored.clear();
        token.clear();
    }
    book = url;
    bookName = name;
}

QByteArray SyncState::ToBytes() const {
    QJsonObject root;
    // FromBytes takes this number and no other.
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("server"), server);
    root.insert(QStringLiteral("user"), user);
    root.insert(QStringLiteral("addressBook"), book);
    root.insert(QStringLiteral("addressBookName"), bookName);
    QJsonObject certs;
    for (auto it = certificates.cbegin(); it != certificates.cend(); ++it)
        certs.insert(it.key(), it.value());
    root.insert(QStringLiteral("certificates"), certs);
    root.insert(QStringLiteral("archive"), archive);
    root.insert(QStringLiteral("syncToken"), token);
    QJsonObject all;
    for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
        QJsonObject c;
        c.insert(QStringLiteral("href"), it->href);
        c.insert(QStringLiteral("etag"), it->etag);
        c.insert(QStringLiteral("hash"), QString::fromLatin1(it->hash));
        // JSON holds text, not bytes: the vCard has to be UTF-8 to come back byte for byte.
        c.insert(QStringLiteral("vcard"), QString::fromUtf8(it->sent));
        // Written only when true; a missing key reads back as false.
        if (it->foreign)
            c.insert(QStringLiteral("foreign"), true);
        all.insert(it.key(), c);
    }
    root.insert(QStringLiteral("cards"), all);
    QJsonObject left;
    for (auto it = ignored.cbegin(); it != ignored.cend(); ++it)
        left.insert(it.key(), it.value());
    root.insert(QStringLiteral("ignored"), left);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<SyncState> SyncState::FromBytes(const QByteArray& bytes, QString* error) {
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    // Broken JSON gives a document that is no object, and a missing version reads as 0, so both
    // are refused here.
    if (!doc.isObject() || doc.object().value(QStringLiteral("version")).toInt() != 1) {
        // The parser's own message where the JSON is broken; well-formed JSON with an array as its
        // root or another version gets the second text.
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                             : QStringLiteral("versione sconosciuta");
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    SyncState s;
    s.server = root.value(QStringLiteral("server")).toString();
    s.user = root.value(QStringLiteral("user")).toString();
    s.book = root.value(QStringLiteral("addressBook")).toString();
    s.bookName = root.value(QStringLiteral("addressBookName")).toString();
    const QJsonObject certs = root.value(QStringLiteral("certificates")).toObject();
    for (auto it = certs.begin(); it != certs.end(); ++it)
        s.certificates.insert(it.key(), it.value().toString());
    s.archive = root.value(QStringLiteral("archive")).toString();
    s.token = root.value(QStringLiteral("syncToken")).toString();
    const QJsonObject all = root.value(QStringLiteral("cards")).toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonObject c = it.value().toObject();
        CardState card;
        card.href = c.value(QStringLiteral("href")).toString();
        card.etag = c.value(QStringLiteral("etag")).toString();
        card.hash = c.value(QStringLiteral("hash")).toString().toLatin1();
        card.sent = c.value(QStringLiteral("vcard")).toString().toUtf8();
        card.foreign = c.value(QStringLiteral("foreign")).toBool();
        // A card without an href can't be found on the server, so it is left out and counts as
        // unknown.
        if (!card.href.isEmpty())
            s.cards.insert(it.key(), card);
    }
    const QJsonObject left = root.value(QStringLiteral("ignored")).toObject();
    for (auto it = left.begin(); it != left.end(); ++it)
        s.ignored.insert(it.key(), it.value().toString());
    return s;
}

// Taken over the exact bytes: the same lines in another order or folding give another hash. The 64
// hexadecimal digits are ASCII, so they pass through the state's Latin-1 conversions unchanged.
QByteArray HashOf(const QByteArray& vcard) {
    return QCryptographicHash::hash(vcard, QCryptographicHash::Sha256).toHex();
}

} // namespace CardDav
