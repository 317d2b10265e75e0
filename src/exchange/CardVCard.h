#pragma once
// One card as a vCard 4.0, for a phone or a mail program: the name, the
// phones by their kind, the e-mail address, the residence, the birth date,
// the occupation as the organisation, the notes, and the tax code and VAT
// number as notes of their own ("Codice fiscale: ...", "Partita IVA: ...").
// The import reads such a file back into the same fields.

#include "archive/Scheda.h"

#include <QByteArray>
#include <QString>

namespace CardVCard {

QByteArray Write(const TScheda& scheda);

// The file name a card is offered under: its name, with the characters file
// systems refuse (and path separators) as "_", then ".vcf".
QString FileName(const QString& cliente);

} // namespace CardVCard
