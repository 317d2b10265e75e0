#include "archive/Doubles.h"

#include "archive/Archivio.h"
#include "platform/FormatSettings.h"
#include "platform/TextRules.h"

#include <algorithm>

namespace Doubles {

QString CodeKey(QStringView text) {
    QString key;
    key.reserve(text.size());
    for (const QChar c : text)
        if (!TextRules::IsBlank(c))
            key += QChar(TextRules::UpperAZ(c.unicode()));
    return key;
}

QString EmailKey(QStringView text) {
    return TextRules::Trim(text).toLower();
}

QString NameKey(QStringView text) {
    QString key;
    key.reserve(text.size());
    bool blank = false;
    for (const QChar c : TextRules::Trim(text)) {
        if (TextRules::IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank)
            key += u' ';
        blank = false;
        key += c;
    }
    return key.toUpper();
}

QString BirthKey(QStringView text) {
    const QDate date = FormatSettings::ParseDate(text);
    if (date.isValid())
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    return NameKey(text);
}

QString NameBirthKey(QStringView name, QStringView birth) {
    const QString n = NameKey(name);
    const QString b = BirthKey(birth);
    if (n.isEmpty() || b.isEmpty())
        return QString();
    return n + u'\n' + b;
}

QString KeyOf(Kind kind, const TScheda& scheda) {
    switch (kind) {
    case Kind::CodFisc:
        return CodeKey(GetField(scheda, Campo::CodFisc));
    case Kind::PartitaIva:
        return CodeKey(GetField(scheda, Campo::PartitaIva));
    case Kind::Email:
        return EmailKey(GetField(scheda, Campo::Email));
    case Kind::Nome:
        return NameKey(GetField(scheda, Campo::Cliente));
    case Kind::NomeNascita:
        return NameBirthKey(GetField(scheda, Campo::Cliente), GetField(scheda, Campo::DataNasc));
    }
    return QString();
}

Index::Index(std::initializer_list<Kind> kinds) {
    for (const Kind k : kinds)
        wanted_[int(k)] = true;
}

void Index::Scan(TArchivio& archivio) {
    TScheda scheda;
    archivio.Seek(0);
    while (!archivio.AtEnd()) {
        archivio.Read(scheda);
        if (!IsErased(scheda))
            Add(scheda, archivio.Position());
    }
}

void Index::Add(const TScheda& scheda, int number) {
    const Card card{number, GetField(scheda, Campo::Cliente)};
    for (int k = 0; k < KindCount; ++k) {
        if (!wanted_[k])
            continue;
        const QString key = KeyOf(Kind(k), scheda);
        if (!key.isEmpty())
            byKey_[k][key].append(card);
    }
}

std::optional<Card> Index::Find(Kind kind, const QString& key) const {
    if (key.isEmpty())
        return std::nullopt;
    const auto it = byKey_[int(kind)].constFind(key);
    if (it == byKey_[int(kind)].constEnd())
        return std::nullopt;
    return it->first();
}

std::vector<Index::Group> Index::Groups() const {
    std::vector<Group> groups;
    for (int k = 0; k < KindCount; ++k) {
        const std::size_t first = groups.size();
        for (auto it = byKey_[k].cbegin(); it != byKey_[k].cend(); ++it)
            if (it->size() > 1)
                groups.push_back(Group{Kind(k), it.key(), *it});
        std::sort(groups.begin() + std::ptrdiff_t(first), groups.end(),
                  [](const Group& a, const Group& b) { return a.key < b.key; });
    }
    return groups;
}

} // namespace Doubles
