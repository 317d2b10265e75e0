// Arbitrary bytes as a vCard file to import: the reader stays within its
// bounds, a property written back as this program writes vCards reads back
// the same, and every contact goes through the import's checks.

#include "FuzzSupport.h"

#include "exchange/Import.h"
#include "exchange/VCard.h"

namespace {

// A name the writer can write as it stands: letters, digits and hyphens,
// none of the names that open or close a card or name an encoding.
bool plainName(const QString& name) {
    if (name.isEmpty() || name == u"BEGIN" || name == u"END" ||
        name.contains(QStringLiteral("QUOTED-PRINTABLE")))
        return false;
    for (const QChar c : name)
        if (!(c.isDigit() || (c >= u'A' && c <= u'Z') || c == u'-') || c.unicode() > 127)
            return false;
    return true;
}

// What a text is once written and read: its line breaks all as "\n", and
// what UTF-8 cannot carry (a lone half of a UTF-16 pair) replaced.
QString asRead(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return QString::fromUtf8(t.toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    VCard::Over over;
    const QList<VCard::Card> cards = VCard::Read(bytes, &over);
    FUZZ_CHECK(cards.size() <= VCard::MaxCards);
    qsizetype lines = 0;
    for (const VCard::Card& card : cards) {
        FUZZ_CHECK(card.size() <= VCard::MaxProperties);
        lines += card.size();
    }
    FUZZ_CHECK(lines <= VCard::MaxLines);
    FUZZ_CHECK(over.kind != VCard::Over::None || over.card == 0);

    // Each plain property written back, folded, in a card of its own: the
    // same name and text come back.
    for (const VCard::Card& card : cards)
        for (const VCard::Property& p : card) {
            if (!plainName(p.name))
                continue;
            const QString text = p.Text();
            VCard::Writer w;
            w.Add(QStringLiteral("BEGIN"), QStringLiteral("VCARD"));
            w.Add(p.name, VCard::Escape(text));
            w.Add(QStringLiteral("END"), QStringLiteral("VCARD"));
            const QList<VCard::Card> again = VCard::Read(w.Bytes());
            FUZZ_CHECK(again.size() == 1 && again[0].size() == 1);
            FUZZ_CHECK(again[0][0].name == p.name);
            FUZZ_CHECK(again[0][0].Text() == asRead(text));
        }

    const Import::Source source = Import::FromVCards(cards);
    FUZZ_CHECK(source.rows.size() == cards.size());
    const Doubles::Index none{Doubles::Kind::CodFisc, Doubles::Kind::PartitaIva,
                              Doubles::Kind::NomeNascita};
    const QList<Import::Verdict> verdicts = Import::CheckAll(source.rows, none);
    for (qsizetype i = 0; i < source.rows.size(); ++i) {
        // A contact the import would write never becomes an erased slot.
        FUZZ_CHECK(verdicts[i].noName || !IsErased(Import::ToScheda(source.rows[i])));
        verdicts[i].Texts(source, int(i));
    }
    return 0;
}
