#include "search/Ricerca.h"

#include "archive/Archivio.h"
#include "platform/TextRules.h"
#include "search/ListLine.h"

#include <algorithm>

namespace Ricerca {

void Filtri::Add(Campo campo, QStringView typed) {
    if (TextRules::Trim(typed).isEmpty())
        return;
    Used used{campo, {}};
    possible_ = ListLine::Needle(typed, used.needle) && possible_;
    used_.push_back(std::move(used));
}

bool Filtri::Matches(const TScheda& scheda) const {
    // The stored bytes are tested as they are: no card is decoded to be
    // tested.
    if (!possible_)
        return false;
    for (const Used& f : used_)
        if (!ListLine::ContainsLowered(ListLine::Trimmed(FieldBytes(scheda, f.campo)), f.needle))
            return false;
    return true;
}

bool DaRicontattare(const TScheda& scheda) {
    // "Sì" with blanks trimmed, like GetFlag, read as its bytes so that a
    // scan decodes nothing.
    static constexpr char FlagSiBytes[] = {'S', char(0xEC)};
    return ListLine::Trimmed(FieldBytes(scheda, Campo::Ricontatta)) ==
           QByteArrayView(FlagSiBytes, 2);
}

bool Elenca(TArchivio& archivio, const std::function<bool(const TScheda&)>& listed, Campo last,
            std::vector<Voce>& out) {
    bool ok = true;
    try {
        TScheda scheda;
        QByteArray line;
        // A card appended meanwhile by another copy of the program is read
        // too; an erased card is never listed.
        while (!archivio.AtEnd()) {
            archivio.Read(scheda);
            if (!IsErased(scheda) && listed(scheda)) {
                ListLine::Build(scheda, last, line);
                // Copied out of the shared buffer, with no spare capacity.
                out.push_back({QByteArray(line.constData(), line.size()), archivio.Position()});
            }
        }
    } catch (const EArchivio&) {
        ok = false;
    }
    // Sorted once: inserting line by line into a sorted list costs far more
    // on a large archive. Stable, so that lines equal but for the case of
    // their letters keep the order of the archive.
    std::stable_sort(out.begin(), out.end(), [](const Voce& a, const Voce& b) {
        return ListLine::Less(a.line, b.line);
    });
    return ok;
}

} // namespace Ricerca
