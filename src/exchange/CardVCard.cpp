#include "exchange/CardVCard.h"

#include "exchange/VCard.h"
#include "core/FormatSettings.h"

#include <QRegularExpression>

namespace CardVCard {
namespace {

QString text(const TScheda& s, Campo c) {
    return VCard::Escape(GetField(s, c));
}

// The birth date as vCard writes dates: a full date as yyyymmdd, a day and
// month without a year as --mmdd, anything else as the text it is.
void birthDate(VCard::Writer& out, const QString& written) {
    if (written.isEmpty())
        return;
    if (const QDate d = FormatSettings::ParseDate(written); d.isValid()) {
        out.Add(QStringLiteral("BDAY"), d.toString(QStringLiteral("yyyyMMdd")));
        return;
    }
    static const QRegularExpression dayMonth(QStringLiteral("^(\\d{1,2})/(\\d{1,2})$"));
    if (const auto m = dayMonth.match(written); m.hasMatch()) {
        const int day = m.captured(1).toInt(), month = m.captured(2).toInt();
        if (QDate(2000, month, day).isValid()) {
            out.Add(QStringLiteral("BDAY"), QStringLiteral("--%1%2")
                                                .arg(month, 2, 10, QLatin1Char('0'))
                                                .arg(day, 2, 10, QLatin1Char('0')));
            return;
        }
    }
    out.Add(QStringLiteral("BDAY;VALUE=text"), VCard::Escape(written));
}

} // namespace

QByteArray Write(const TScheda& s) {
    VCard::Writer out;
    out.Add(QStringLiteral("BEGIN"), QStringLiteral("VCARD"));
    out.Add(QStringLiteral("VERSION"), QStringLiteral("4.0"));
    out.Add(QStringLiteral("FN"), text(s, Campo::Cliente));
    // The card keeps "Cognome Nome" in one field: all of it is the family
    // name, so that a phone shows it as the card does.
    out.Add(QStringLiteral("N"), text(s, Campo::Cliente) + QStringLiteral(";;;;"));
    if (!GetField(s, Campo::Occupazione).isEmpty())
        out.Add(QStringLiteral("ORG"), text(s, Campo::Occupazione));
    const std::pair<Campo, const char*> phones[] = {{Campo::TelCasa, "home"},
                                                    {Campo::TelUff, "work"},
                                                    {Campo::TelCel, "cell"},
                                                    {Campo::Fax, "fax"}};
    for (const auto& [campo, type] : phones)
        if (!GetField(s, campo).isEmpty())
            out.Add(QStringLiteral("TEL;TYPE=") + QLatin1String(type), text(s, campo));
    if (!GetField(s, Campo::Email).isEmpty())
        out.Add(QStringLiteral("EMAIL"), text(s, Campo::Email));
    // Post office box, extended address, street, locality, region, postal
    // code, country.
    const QString address = text(s, Campo::IndirizzoRes), place = text(s, Campo::ComuneRes),
                  province = text(s, Campo::ProvRes), cap = text(s, Campo::CapRes);
    if (!(address + place + province + cap).isEmpty())
        out.Add(QStringLiteral("ADR;TYPE=home"),
                QStringLiteral(";;%1;%2;%3;%4;").arg(address, place, province, cap));
    birthDate(out, GetField(s, Campo::DataNasc));
    if (!GetField(s, Campo::Note).isEmpty())
        out.Add(QStringLiteral("NOTE"), text(s, Campo::Note));
    if (!GetField(s, Campo::CodFisc).isEmpty())
        out.Add(QStringLiteral("NOTE"),
                QStringLiteral("Codice fiscale: ") + text(s, Campo::CodFisc));
    if (!GetField(s, Campo::PartitaIva).isEmpty())
        out.Add(QStringLiteral("NOTE"),
                QStringLiteral("Partita IVA: ") + text(s, Campo::PartitaIva));
    out.Add(QStringLiteral("END"), QStringLiteral("VCARD"));
    return out.Bytes();
}

QString FileName(const QString& cliente) {
    QString name;
    for (const QChar c : cliente) {
        const bool refused = c.unicode() < 32 || c == u'/' || c == u'\\' || c == u':' ||
                             c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
                             c == u'|';
        name += refused ? QChar(u'_') : c;
    }
    // Nor dots or blanks at the ends: a name of dots is no name at all.
    while (!name.isEmpty() && (name.front() == u'.' || name.front() == u' '))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' '))
        name.chop(1);
    return (name.isEmpty() ? QStringLiteral("Cliente") : name) + QStringLiteral(".vcf");
}

} // namespace CardVCard
