#pragma once
// The birth places a tax code can name: Italian comuni, current and ceased,
// by their cadastral ("Belfiore") code, and foreign states by their Z code.
// The table is built into the program and read once, on first use.
//
// A code may have had several names (a comune renamed, merged or moved to a
// new province): each of them finds the code. Several comuni may share a name
// (ABBADIA in CO and in TO): the province tells them apart.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

struct Place {
    QString code;        // "H501"; "Z110" for a foreign state
    QString name;        // in capitals, as the table lists it: "ROMA", "FRANCIA"
    QString province;    // two letters; "EE" for a foreign state
    bool active = false; // false for a ceased comune or a former state

    bool foreign() const { return province == QLatin1String("EE"); }
    bool isNull() const { return code.isEmpty(); }
};

namespace Places {

// A place name made comparable: capitals, accents dropped, apostrophes and
// hyphens read as blanks, blanks collapsed. "Forlì", "FORLI'" and " forli "
// fold alike; so do "Sant'Angelo" and "SANT ANGELO".
QString Fold(QStringView name);

// The place a code stands for under the name it is best known by: the current
// one where there is one. Null when the table lacks the code.
Place ByCode(QStringView code);

// Every name the code has had, with its province at the time.
QList<Place> NamesOf(QStringView code);

// Whether `name` (folded) is one of the names of `code`; and whether
// `province` is one of its provinces.
bool HasName(QStringView code, QStringView name);
bool HasProvince(QStringView code, QStringView province);

struct Found {
    enum Result { Unknown, Unique, Ambiguous };
    Result result = Unknown;
    Place place; // set when Unique
};

// The place a name stands for, within `province` when one is given. A name
// that several codes share is Ambiguous unless just one of them still exists.
Found ByName(QStringView name, QStringView province = {});

// "NAME (PR)" for every name in the table, each once, in the order of the
// names; among entries of one name the current comuni before the ceased
// ones: what the user picks from when typing a birth place.
const QStringList& Completions();

// The reverse of a completion: "ROMA (RM)" gives the name and "RM"; a text
// without a province in brackets is all name.
struct NameAndProvince {
    QString name;
    QString province;
};
NameAndProvince SplitCompletion(QStringView text);

// The place's name as a card written in capitals and small letters writes
// it: "Reggio nell'Emilia", "San Giovanni in Fiore", "Forl\u00ec" for the
// table's FORLI', "Stati Uniti d'America"; in capitals, the table's own.
QString InCase(const Place& place, bool capitals);

// Whether texts of a card are written in capitals: no small letter among
// them (texts with no letter at all count as capitals, the table's case).
bool InCapitals(const QStringList& texts);

} // namespace Places
