#include "exchange/CardVCard.h"

#include "archive/FieldTable.h"
#include "checks/TaxCode.h"
#include "exchange/Import.h"
#include "exchange/VCard.h"
#include "core/TextRules.h"
#include "core/FormatSettings.h"

#include <QRegularExpression>

namespace CardVCard {
namespace {

QString text(const TScheda& s, Campo c) {
    return VCard::Escape(GetField(s, c));
}

// The birth date as vCard writes dates: a full date as yyyymmdd, a day and
// month without a year as --mmdd; nothing for any other text (which goes as
// an X- property of its own).
QString birthDate(const QString& written) {
    if (const QDate d = FormatSettings::ParseDate(written); d.isValid())
        return d.toString(QStringLiteral("yyyyMMdd"));
    static const QRegularExpression dayMonth(QStringLiteral("^(\\d{1,2})/(\\d{1,2})$"));
    if (const auto m = dayMonth.match(written); m.hasMatch()) {
        const int day = m.captured(1).toInt(), month = m.captured(2).toInt();
        if (QDate(2000, month, day).isValid())
            return QStringLiteral("--%1%2")
                .arg(month, 2, 10, QLatin1Char('0'))
                .arg(day, 2, 10, QLatin1Char('0'));
    }
    return QString();
}

// The fields of a card a vCard may carry: the 29 input fields and the
// re-contact flag (the attached files are this computer's paths), those of
// them that have an X- property of their own (the payment card has none: it
// never leaves the program in a vCard).
constexpr int CarriedFields = 30;

// The properties the vCard standard has, as another program reads them.
void standardProperties(VCard::Writer& out, const TScheda& s) {
    const QString cliente = GetField(s, Campo::Cliente);
    out.Add(Nome(Nomi(Campo::Cliente).vcard), VCard::Escape(cliente));
    if (IsFirm(s)) {
        out.Add(QStringLiteral("KIND"), QStringLiteral("org"));
        out.Add(QStringLiteral("N"), QStringLiteral(";;;;"));
        out.Add(QStringLiteral("ORG"), VCard::Escape(cliente));
    } else {
        const SplitName name = SplitCliente(cliente);
        out.Add(QStringLiteral("N"), VCard::Escape(name.surname) + u';' +
                                         VCard::Escape(name.name) + QStringLiteral(";;;"));
    }
    const QString sex = GetField(s, Campo::Sesso);
    if (sex == u"M" || sex == u"F")
        out.Add(Nome(Nomi(Campo::Sesso).vcard), sex);
    if (!GetField(s, Campo::Occupazione).isEmpty())
        out.Add(Nome(Nomi(Campo::Occupazione).vcard), text(s, Campo::Occupazione));
    for (const Campo campo : {Campo::TelCasa, Campo::TelUff, Campo::TelCel, Campo::Fax})
        if (!GetField(s, campo).isEmpty())
            out.Add(Nome(Nomi(campo).vcard), text(s, campo));
    if (!GetField(s, Campo::Email).isEmpty())
        out.Add(Nome(Nomi(Campo::Email).vcard), text(s, Campo::Email));
    // Post office box, extended address, street, locality, region, postal
    // code, country.
    const QString address = text(s, Campo::IndirizzoRes), place = text(s, Campo::ComuneRes),
                  province = text(s, Campo::ProvRes), cap = text(s, Campo::CapRes);
    if (!(address + place + province + cap).isEmpty())
        out.Add(Nome(Nomi(Campo::IndirizzoRes).vcard),
                QStringLiteral(";;%1;%2;%3;%4;").arg(address, place, province, cap));
    if (const QString bday = birthDate(GetField(s, Campo::DataNasc)); !bday.isEmpty())
        out.Add(Nome(Nomi(Campo::DataNasc).vcard), bday);
    if (!GetField(s, Campo::Note).isEmpty())
        out.Add(Nome(Nomi(Campo::Note).vcard), text(s, Campo::Note));
}

QString fieldValue(const TScheda& s, int f) {
    if (f == int(Campo::Ricontatta))
        return GetFlag(s) == Flag::Si ? QStringLiteral("S\u00ec") : QStringLiteral("No");
    return GetField(s, Campo(f));
}

} // namespace

QString ExtraName(Campo campo) {
    return Nome(Nomi(campo).vcardX);
}

bool IsFirm(const TScheda& s) {
    const QString code = GetField(s, Campo::CodFisc).trimmed();
    if (!code.isEmpty() && IsStrANumber(code))
        return true;
    // The legal forms of Italian and a few foreign firms, dots and blanks
    // left out: "S.p.A." is "spa", "s. n. c." is "snc".
    static const QStringList forms = {
        QStringLiteral("srl"),  QStringLiteral("srls"),  QStringLiteral("spa"),
        QStringLiteral("sapa"), QStringLiteral("snc"),   QStringLiteral("sas"),
        QStringLiteral("scarl"), QStringLiteral("scrl"), QStringLiteral("scpa"),
        QStringLiteral("sc"),   QStringLiteral("coop"),  QStringLiteral("onlus"),
        QStringLiteral("ltd"),  QStringLiteral("gmbh"),  QStringLiteral("llc"),
        QStringLiteral("inc"),  QStringLiteral("sarl"),  QStringLiteral("bv"),
    };
    QString folded;
    for (const QChar c : GetField(s, Campo::Cliente))
        if (c.isLetterOrNumber() || c == u' ')
            folded += c.toLower();
        else if (c != u'.')
            folded += u' ';
    const QStringList words = folded.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return false;
    // The form ends the name, or stands before a last word ("Rossi Srl in
    // liquidazione" is rare; "Rossi S.r.l. unipersonale" is not).
    const QString last = words.last(), before = words[words.size() - 2];
    if (forms.contains(last) || (forms.contains(before) && last == u"unipersonale"))
        return true;
    // "s r l" written with blanks between its letters.
    if (words.size() >= 4) {
        const QString tail = words[words.size() - 3] + before + last;
        if (forms.contains(tail))
            return true;
    }
    return false;
}

QByteArray Write(const TScheda& s, const QString& uid) {
    VCard::Writer standard;
    standardProperties(standard, s);

    // What the program's own import reads from those properties: a field it
    // would not give back as the card holds it goes as an X- property too.
    VCard::Writer probe;
    probe.Add(QStringLiteral("BEGIN"), QStringLiteral("VCARD"));
    probe.Add(QStringLiteral("VERSION"), QStringLiteral("4.0"));
    QByteArray probeBytes = probe.Bytes() + standard.Bytes() + "END:VCARD\r\n";
    const Import::Source read = Import::Read(probeBytes);
    const Import::Row* back = read.rows.isEmpty() ? nullptr : &read.rows.first();

    VCard::Writer out;
    out.Add(QStringLiteral("BEGIN"), QStringLiteral("VCARD"));
    out.Add(QStringLiteral("VERSION"), QStringLiteral("4.0"));
    if (!uid.isEmpty())
        out.Add(QStringLiteral("UID"), uid);
    QByteArray bytes = out.Bytes() + standard.Bytes();
    VCard::Writer extra;
    for (int f = 0; f < CarriedFields; ++f) {
        const Campo c = Campo(f);
        if (!Nomi(c).vcardX)
            continue;
        const QString value = fieldValue(s, f);
        const QString readBack = back ? back->values[std::size_t(f)] : QString();
        // A field of no property is read back empty (the re-contact flag as
        // "No"), unless a property of another field fills it too.
        if (readBack != value)
            extra.Add(ExtraName(c), VCard::Escape(value));
    }
    bytes += extra.Bytes();
    bytes += "END:VCARD\r\n";
    return bytes;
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
