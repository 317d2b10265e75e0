#pragma once
// The register and a CardDAV address book: the cards sent as the vCards
// "Esporta vCard" writes, and what changed in the address book brought back
// as rows of the import preview. Nothing here shows anything: the window
// "Rubrica condivisa (CardDAV)" and `rubricora-cli sync` both build on it.
//
// The archive is read to send, and written only by Apply, with what the user
// ticked in the preview; a failed send or receive never touches it.

#include "archive/Scheda.h"
#include "archive/SafetyCopies.h"
#include "carddav/Sync.h"
#include "exchange/Import.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace RubricaSync {

// The one place a card becomes what the address book holds: the UID it is
// kept under and its vCard, as "Esporta vCard" writes them. `number` is the
// card's 1-based number in the archive whose identity is `archive`
// (CardUid::ArchiveIdentity); without it, the program's archive.
CardDav::LocalCard CardOf(const TScheda& scheda, int number, const QUuid& archive);
CardDav::LocalCard CardOf(const TScheda& scheda, int number);

// "Rubrica.sync" in the program folder.
QString StatePath();
// The state file; an empty state when there is none. Nothing, and `error`
// says why, when it cannot be read or is damaged.
std::optional<CardDav::SyncState> LoadState(QString* error);
// Written through the save-file helper: whole, or not at all.
bool SaveState(const CardDav::SyncState& state, QString* error);

// The state belongs to the archive at `archivePath`: the cards of another
// archive have other UIDs, and sending them would take every card of this
// one out of the address book. False, with `error` set, when it is
// another's; a state of no archive yet becomes this one's.
bool ForArchive(CardDav::SyncState& state, const QString& archivePath, QString* error);

// Every live card of the archive as it is sent, with the number of each UID.
struct Register {
    QList<CardDav::LocalCard> cards;
    QHash<QString, int> numbers; // UID -> card number
};
// Nothing, with `error` set, when the archive cannot be read (a missing
// archive is an empty register).
std::optional<Register> ReadRegister(const QString& archivePath, QString* error);

// What a receive brings, as rows of the preview, and what each row stands for.
struct Received {
    Import::Source source;
    struct Item {
        CardDav::Change change;
        QByteArray before; // Changed and Deleted: the card's record when it was read
        QString uid;       // the card's UID in the state file (Changed, Deleted)
        QByteArray local;  // a settled change: the card's vCard as it is here
    };
    std::vector<Item> items; // one per row of source (an Archive row's is unused)
    // Changes that need no question: the server's card is the archive's own
    // (a send that got no answer, a change another program made the same), or
    // a card deleted there that is gone here too. They are written into the
    // state by Apply.
    std::vector<Item> settled;
    QString token;
    bool Empty() const { return source.rows.isEmpty(); }
};
// The rows of `report`'s changes against the archive at `archivePath`.
// A field the contact holds otherwise than the vCard last sent (or last
// received) was changed there; the card's other fields stay as they are here.
std::optional<Received> Prepare(const CardDav::ReceiveReport& report,
                                const CardDav::SyncState& state, const QString& archivePath,
                                QString* error);

struct Applied {
    int added = 0, changed = 0, erased = 0, kept = 0, left = 0;
    int stale = 0; // changed in the archive since the receive: left for the next one
    bool failed = false;
    std::optional<SafetyCopies::Failure> copyFailure;
    QString Text() const;
};
// Writes into the archive the rows ticked in `ticked` (one per row of
// received.source, with the values in `rows`, as put right in the preview)
// and brings `state` up to date: a new contact left unticked is not offered
// again until it changes; a change left unticked keeps the archive's card,
// which the next send puts on the server; a deletion left unticked keeps the
// card, which the next send puts back. A card changed in the archive since
// the receive is left as it is, and comes again at the next receive.
Applied Apply(const Received& received, const QList<Import::Row>& rows,
              const std::vector<bool>& ticked, const QString& archivePath,
              CardDav::SyncState& state);

} // namespace RubricaSync
