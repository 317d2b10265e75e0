#pragma once
// What the program knows of the address book it sends the register to,
// kept in "Rubrica.sync" in the program folder: the server, the user and
// the address book the window saved (never the password), the certificate
// fingerprint the user accepted for that server, the sync-collection token
// of the last receive, and for each card's UID the href the server keeps it
// under, the ETag it gave, and a hash of the vCard as last sent.
//
// With it the next send carries only what changed, and a send cut short
// goes on where it stopped.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace CardDav {

inline constexpr char StateFileName[] = "Rubrica.sync";

struct CardState {
    QString href;
    QString etag;
    QByteArray hash; // HashOf the vCard as last sent, or as received
    // That vCard: what the server held at `etag`, against which a change
    // made there is told from one made here.
    QByteArray sent;
    // The server's card carries another UID than the card's own (a contact
    // made on a phone, taken into the register): a change is sent as the
    // card's own, in its place.
    bool foreign = false;
};

struct SyncState {
    QString server;   // as the user typed it
    QString user;
    QString book;     // the address book's URL
    QString bookName; // its display name
    QHash<QString, QString> certificates; // ServerKey -> accepted fingerprint

    QString archive; // the identity of the archive the cards are of (their UIDs hang on it)
    QString token;                   // sync-collection, of the last receive taken whole
    QHash<QString, CardState> cards; // by UID
    QHash<QString, QString> ignored; // href -> ETag of a contact the user left out

    // The UID whose card lies at `href`, or an empty text.
    QString UidAt(const QString& href) const;
    // The card `uid` is at `href` now: any other UID that was there lets go.
    void Adopt(const QString& uid, const CardState& card);

    // Another address book: what was known of the old one goes.
    void SetBook(const QString& url, const QString& name);

    QByteArray ToBytes() const;
    // Nothing, and `error` says why, for bytes that are no state file.
    static std::optional<SyncState> FromBytes(const QByteArray& bytes, QString* error);
};

// The hash kept of a vCard: SHA-256, in hexadecimal.
QByteArray HashOf(const QByteArray& vcard);

} // namespace CardDav
