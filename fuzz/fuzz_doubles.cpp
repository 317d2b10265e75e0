// The doubles of a card of arbitrary bytes: the index builds each key from the
// stored bytes, and the question before a save compares the stored codes in
// place; both must agree with the text rules applied to the fields as the
// card window reads them. The input, split at '|', fills the name, birth
// date, e-mail, tax code and VAT number (each cut to its slot); what follows
// a fifth '|' is a code as typed.

#include "FuzzSupport.h"

#include "archive/Archivio.h"
#include "archive/Doubles.h"

#include <optional>

namespace {

QString archive;

void putSlot(TScheda& s, Campo campo, QByteArrayView bytes) {
    const CampoDef& def = Def(campo);
    const int length = int(std::min<qsizetype>(bytes.size(), def.width));
    s.bytes[std::size_t(def.offset)] = uchar(length);
    std::memcpy(s.bytes.data() + def.offset + 1, bytes.data(), std::size_t(length));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    archive = Fuzz::ScratchFile("Clienti.rbc");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('|');
    const Campo fields[] = {Campo::Cliente, Campo::DataNasc, Campo::Email, Campo::CodFisc,
                            Campo::PartitaIva};
    TScheda s{};
    for (std::size_t i = 0; i < std::size(fields) && qsizetype(i) < parts.size(); ++i)
        putSlot(s, fields[i], parts[qsizetype(i)]);
    const QString typed =
        parts.size() > 5 ? QString::fromUtf8(parts[5]) : GetField(s, Campo::CodFisc);

    const QString name = GetField(s, Campo::Cliente);
    const struct {
        Doubles::Kind kind;
        QString key;
    } expected[] = {
        {Doubles::Kind::CodFisc, Doubles::CodeKey(GetField(s, Campo::CodFisc))},
        {Doubles::Kind::PartitaIva, Doubles::CodeKey(GetField(s, Campo::PartitaIva))},
        {Doubles::Kind::Email, Doubles::EmailKey(GetField(s, Campo::Email))},
        {Doubles::Kind::Nome, Doubles::NameKey(name)},
        {Doubles::Kind::NomeNascita, Doubles::NameBirthKey(name, GetField(s, Campo::DataNasc))},
    };
    Doubles::Index index{Doubles::Kind::CodFisc, Doubles::Kind::PartitaIva, Doubles::Kind::Email,
                         Doubles::Kind::Nome, Doubles::Kind::NomeNascita};
    index.Add(s, 1);
    index.Add(s, 2);
    int shared = 0;
    for (const auto& e : expected) {
        FUZZ_CHECK(Doubles::KeyOf(e.kind, s) == e.key);
        const std::optional<Doubles::Card> found = index.Find(e.kind, e.key);
        FUZZ_CHECK(found.has_value() == !e.key.isEmpty());
        if (found)
            FUZZ_CHECK(found->number == 1 && found->name == name);
        shared += !e.key.isEmpty();
    }
    const std::vector<Doubles::Index::Group> groups = index.Groups();
    FUZZ_CHECK(int(groups.size()) == shared);
    for (const Doubles::Index::Group& g : groups) {
        FUZZ_CHECK(g.cards.size() == 2 && g.cards[0].number == 1 && g.cards[1].number == 2);
        FUZZ_CHECK(g.key == expected[int(g.kind)].key);
    }

    // The card alone in an archive, and a code typed for it.
    Fuzz::WriteFile(archive,
                    QByteArrayView(reinterpret_cast<const char*>(s.bytes.data()), SchedaSize));
    TArchivio a;
    a.Open(archive);
    const QString key = Doubles::CodeKey(typed);
    const Doubles::CodeTwins twins = Doubles::FindCodeTwins(a, key, key);
    a.Close();
    const bool listed = !IsErased(s) && !key.isEmpty();
    FUZZ_CHECK(twins.codFisc.has_value() == (listed && key == expected[0].key));
    FUZZ_CHECK(twins.partitaIva.has_value() == (listed && key == expected[1].key));
    for (const std::optional<Doubles::Card>* twin : {&twins.codFisc, &twins.partitaIva})
        if (*twin)
            FUZZ_CHECK((*twin)->number == 1 && (*twin)->name == name);
    return 0;
}
