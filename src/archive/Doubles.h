#pragma once
// Doubles: cards that look like the same customer. Two cards are doubles by
// tax code, by VAT number or by e-mail address when these are equal and not
// empty, by name when their names are equal folded to capitals with blanks
// collapsed, and by name and birth date together. The save, the import
// preview and the doubles list all ask the same index.

#include "archive/Scheda.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

class TArchivio;

namespace Doubles {

enum class Kind { CodFisc, PartitaIva, Email, Nome, NomeNascita };
inline constexpr int KindCount = 5;

// The key a text gives for a kind; empty when the text gives none (an empty
// field never makes a double). A tax code or VAT number without its blanks
// and with a-z as A-Z; an e-mail address trimmed and in small letters; a
// name in capitals with every run of blanks as one space; a birth date
// written d/m/yyyy (or with dots or dashes) as dd/mm/yyyy, any other as typed.
QString CodeKey(QStringView text);
QString EmailKey(QStringView text);
QString NameKey(QStringView text);
QString BirthKey(QStringView text);
QString NameBirthKey(QStringView name, QStringView birth);

// The key of a card for a kind.
QString KeyOf(Kind kind, const TScheda& scheda);

struct Card {
    int number = 0; // 1-based, in the archive
    QString name;
};

// The cards of an archive by their keys, for the kinds asked for.
class Index {
public:
    explicit Index(std::initializer_list<Kind> kinds);

    // Every card of the open archive, from the first; erased cards are left out.
    void Scan(TArchivio& archivio);
    // One card (a card that is not in the archive has number 0).
    void Add(const TScheda& scheda, int number);

    // The first card added with this key, if any.
    std::optional<Card> Find(Kind kind, const QString& key) const;

    // The keys of a kind shared by two cards or more, each with its cards in
    // the order they were added; the keys in order.
    struct Group {
        Kind kind;
        QString key;
        QList<Card> cards;
    };
    std::vector<Group> Groups() const;

private:
    bool wanted_[KindCount] = {};
    QHash<QString, QList<Card>> byKey_[KindCount];
};

} // namespace Doubles
