#pragma once
// Sending the register to an address book and receiving what changed there,
// on the cards' UIDs and vCards alone: which cards there are, and how they
// become vCards, is the caller's business.

#include "carddav/DavClient.h"
#include "carddav/SyncState.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace CardDav {

struct LocalCard {
    QString uid;
    QByteArray vcard;
};

// The name a card is kept under in the address book: its UID (without
// "urn:uuid:") where that is made of letters, digits, '-', '_', '.' and '@'
// only, else the UID's hash; then ".vcf".
QString ResourceName(const QString& uid);

// The UID a vCard carries, or an empty text.
QString UidOf(const QByteArray& vcard);

// Whether two vCards hold the same lines, whatever their order, folding and
// line ends: a server may store a card otherwise than it was sent.
bool SameCard(const QByteArray& a, const QByteArray& b);

struct SendReport {
    int created = 0, updated = 0, deleted = 0, unchanged = 0;
    // Cards the server holds otherwise than they were last sent (changed or
    // deleted on a phone meanwhile, 412): never overwritten; "Ricevi le
    // modifiche" brings their server version.
    QStringList conflicts;
    // Cards the server refused, each "UID: why".
    QStringList refused;
    Failure failure; // what stopped the send before its end
    bool Complete() const { return !failure; }
};

// What a send would do, without a request: cards to create, to update, to
// delete, and left as they are.
struct Plan {
    int create = 0, update = 0, erase = 0, unchanged = 0;
};
Plan PlanOf(const QList<LocalCard>& cards, const SyncState& state);

// Progress of a send: requests done of those planned.
using Progress = std::function<void(int done, int total)>;
// Called now and then during a send, and at its end, with the state as it
// stands: the caller writes it, so that a send cut short by a crash goes on
// from there.
using Checkpoint = std::function<void(const SyncState& state)>;

// Makes the address book `book` hold `cards` and nothing else of what was
// sent before: a card unknown to `state` is created (If-None-Match: *), a
// card whose vCard changed since it was last sent is updated (If-Match on its
// ETag), a card no longer among `cards` is deleted (If-Match), and nothing is
// sent for the others. `state` follows every answer.
SendReport Send(Client& client, const QUrl& book, const QList<LocalCard>& cards, SyncState& state,
                const Progress& progress = {}, const Checkpoint& checkpoint = {});

// One change on the server since the last receive.
struct Change {
    enum Kind { New, Changed, Deleted };
    Kind kind = New;
    QString href;
    QString etag;
    QByteArray vcard;   // New and Changed
    QString uid;        // the card's UID in the state file (Changed, Deleted)
    QString serverUid;  // the UID the server's vCard carries
};

struct ReceiveReport {
    QList<Change> changes;
    QString token;    // to keep once every change has been dealt with
    Failure failure;
    int requests = 0;
};

// What changed in `book` since `state` was last brought up to date:
// sync-collection from the state's token where the server offers it, else
// every ETag compared. A card whose ETag is the one last sent or received
// has not changed; a contact the user left out stays out until it changes.
ReceiveReport Receive(Client& client, const QUrl& book, const SyncState& state);

} // namespace CardDav
