#pragma once
// The identity of a card outside the program: a vCard's UID, the same for the
// same card of the same archive at every export, so that a phone or a CardDAV
// address book takes a card exported again as the same contact.
//
// "The same archive" is the archive file wherever it is opened from: a folder
// shared by several computers (mounted under different paths) or moved to
// another disk keeps its identity. So the identity is not made from the path:
// it is a random UUID kept in a small file beside the archive, "<archive>.id"
// (Clienti.rbc.id), made the first time a card leaves the program and never
// rewritten. The card's UID is then the name-based UUID (version 5) of its
// number within that identity. Erased cards keep their number, so no number
// ever passes to another customer.

#include <QString>
#include <QUuid>

namespace CardUid {

// The identity of the archive at `archivePath`: read from its ".id" file, or
// made and written there (once, even with several copies of the program at
// it). Where that file can neither be read nor written (a write-protected
// folder), an identity made from the archive's full path, which is stable as
// long as the archive stays where it is.
QUuid ArchiveIdentity(const QString& archivePath);

// The file that keeps it.
QString IdentityFile(const QString& archivePath);

// "urn:uuid:..." for card `number` (1-based) of the archive `identity`.
QString Of(const QUuid& identity, int number);

} // namespace CardUid
