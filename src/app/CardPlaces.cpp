#include "app/CardPlaces.h"

#include "card/TfrmClienti.h"
#include "core/TextRules.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>
#include <QTimer>

namespace CardPlaces {
namespace {

struct PlaceFields {
    Campo comune;
    Campo province;
};
constexpr PlaceFields Pairs[] = {{Campo::ComuneNasc, Campo::ProvNasc},
                                 {Campo::ComuneRes, Campo::ProvRes}};

QString trimmed(const TfrmClienti* card, Campo campo) {
    return TextRules::Trim(card->FieldText(campo));
}

// What the comune field holds, once typed or chosen: a completion ("ROMA
// (RM)") leaves the comune alone in its field, in the card's case; a comune
// the table knows gives its province to an empty province field. A name
// several comuni share, or one the table lacks, changes nothing.
void settle(TfrmClienti* card, const PlaceFields& fields, const QString& text) {
    const Places::NameAndProvince typed = Places::SplitCompletion(text);
    if (TextRules::Trim(typed.name).isEmpty())
        return;
    const Places::Found found = Places::ByName(typed.name, typed.province);
    if (found.result != Places::Found::Unique)
        return;
    if (!typed.province.isEmpty())
        card->SetFieldText(fields.comune,
                           Places::InCase(found.place, InCapitals(card, fields.comune)));
    if (trimmed(card, fields.province).isEmpty())
        card->SetFieldText(fields.province, found.place.province);
}

} // namespace

bool InCapitals(const TfrmClienti* card, Campo written) {
    QStringList texts;
    for (const Campo c : {Campo::Cliente, Campo::Recapito, Campo::IndirizzoRes, Campo::ComuneNasc,
                          Campo::ComuneRes})
        if (c != written)
            texts << card->FieldText(c);
    return Places::InCapitals(texts);
}

void Wire(TfrmClienti* card) {
    for (const PlaceFields& fields : Pairs) {
        auto* edit = card->findChild<QLineEdit*>(QLatin1String("txt") +
                                                 QLatin1String(Def(fields.comune).name));
        if (!edit)
            continue;
        auto* completer =
            new QCompleter(new QStringListModel(Places::Completions(), edit), edit);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        // The table's own order (current comuni first within a name).
        completer->setModelSorting(QCompleter::UnsortedModel);
        completer->setMaxVisibleItems(12);
        edit->setCompleter(completer);
        // Once the field has taken the completion in.
        QObject::connect(completer, qOverload<const QString&>(&QCompleter::activated), edit,
                         [card, fields, edit](const QString& text) {
                             QTimer::singleShot(0, edit,
                                                [card, fields, text] { settle(card, fields, text); });
                         });
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [card, fields, edit] {
            settle(card, fields, edit->text());
        });
    }
}

void FillBirthPlace(TfrmClienti* card, const Place& place) {
    if (place.isNull())
        return;
    const QString comune = trimmed(card, Campo::ComuneNasc);
    if (comune.isEmpty())
        card->SetFieldText(Campo::ComuneNasc,
                           Places::InCase(place, InCapitals(card, Campo::ComuneNasc)));
    else if (!Places::HasName(place.code, comune))
        return; // another place than the code's: the province stays the user's
    if (trimmed(card, Campo::ProvNasc).isEmpty())
        card->SetFieldText(Campo::ProvNasc, place.province);
}

} // namespace CardPlaces
