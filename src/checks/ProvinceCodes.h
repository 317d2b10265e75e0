#pragma once
#include <QStringList>

// The 112 province codes offered by both province fields of the card, in
// list order; the import takes a code after a place name only from these.
const QStringList& ProvinceCodes();
