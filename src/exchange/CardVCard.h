#pragma once
// One card as a vCard 4.0, for a phone, a mail program or a CardDAV address
// book: a UID that stays the same for the same card (CardUid), the name (for
// a person N with surname and given name, for a firm ORG and KIND:org), the
// phones by their kind, the e-mail address, the residence, GENDER from Sesso,
// the birth date as a date, the occupation as TITLE, the notes; every other
// field as an X-RUBRICORA-... property of its own (X-RUBRICORA-CODFISC ...),
// and, where a property's reading would not give the field back exactly as
// the card holds it, that field too. The import reads such a file back into
// the same card, every field but the payment card's number and expiry, which
// never leave the program in a vCard.

#include "archive/Scheda.h"

#include <QByteArray>
#include <QString>

namespace CardVCard {

// `uid` as CardUid::Of gives it; empty for a card not in the archive (a new
// card not saved yet), which then gets none.
QByteArray Write(const TScheda& scheda, const QString& uid = QString());

// The X- property that carries a card field ("X-RUBRICORA-CODFISC").
QString ExtraName(Campo campo);

// Whether the card's name is a firm's: a ragione sociale ending in a legal
// form ("... Srl", "... S.p.A.", "... snc") or a tax code of digits only.
bool IsFirm(const TScheda& scheda);

// The file name a card is offered under: its name, with the characters file
// systems refuse (and path separators) as "_", then ".vcf".
QString FileName(const QString& cliente);

} // namespace CardVCard
