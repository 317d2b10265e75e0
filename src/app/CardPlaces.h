#pragma once
// The card's comuni and their provinces, from the table of places: the
// comune fields offer the comuni as the tax-code calculator does, and a
// comune the table knows fills its empty province field; the tax-code
// commands write a birth place in the case the card is written in.

#include "archive/Scheda.h"
#include "checks/Places.h"

class TfrmClienti;

namespace CardPlaces {

// Completion and the province filled, for the comune of birth and the one
// of residence.
void Wire(TfrmClienti* card);

// Whether the card is written in capitals (its name, address and comuni
// other than `written` hold no small letter).
bool InCapitals(const TfrmClienti* card, Campo written);

// The birth place into the card: the comune where its field is empty, in
// the card's case, and the province where its field is empty and the
// comune the card shows is one of the place's names.
void FillBirthPlace(TfrmClienti* card, const Place& place);

} // namespace CardPlaces
