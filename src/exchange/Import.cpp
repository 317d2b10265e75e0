#include "exchange/Import.h"

#include "core/Progress.h"

#include "archive/Archivio.h"
#include "core/CodePage.h"
#include "core/Failure.h"
#include "core/Parallel.h"
#include "checks/ProvinceCodes.h"
#include "archive/FieldTable.h"
#include "checks/Checks.h"
#include "checks/Verdetti.h"
#include "exchange/Csv.h"
#include "exchange/VCard.h"
#include "output/CsvWriter.h"
#include "core/FormatSettings.h"
#include "core/Plural.h"
#include "core/TextRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace Import {

Values::Values(const std::array<QString, FieldCount>& values) {
    qsizetype total = 0;
    for (const QString& v : values)
        total += v.size();
    if (total == 0)
        return;
    text_.reserve(total);
    for (std::size_t f = 0; f < values.size(); ++f) {
        text_ += values[f];
        ends_[f] = quint32(text_.size());
    }
}

void Values::Set(std::size_t field, const QString& value) {
    const quint32 from = field == 0 ? 0 : ends_[field - 1];
    const quint32 length = ends_[field] - from;
    if (QStringView(text_).sliced(from, length) == value)
        return;
    QString text;
    text.reserve(text_.size() - length + value.size());
    text += QStringView(text_).first(from);
    text += value;
    text += QStringView(text_).sliced(from + length);
    text_ = std::move(text);
    const qint64 shift = qint64(value.size()) - qint64(length);
    for (std::size_t f = field; f < ends_.size(); ++f)
        ends_[f] = quint32(qint64(ends_[f]) + shift);
}

std::array<QString, FieldCount> Values::Unpacked() const {
    std::array<QString, FieldCount> out;
    for (std::size_t f = 0; f < out.size(); ++f)
        out[f] = View(f).toString();
    return out;
}

namespace {

constexpr int F(Campo c) {
    return static_cast<int>(c);
}

// A row as it is read: each value a text of its own while the reading puts
// values in, moves and completes them; kept as a Row once done.
struct Draft {
    int source = 0;
    std::array<QString, FieldCount> values;
    QStringList notes;
    QStringList toNote;

    Row Done() && {
        Row row;
        row.source = source;
        row.values = Values(values);
        row.notes = std::move(notes);
        row.toNote = std::move(toNote);
        return row;
    }
};

const QString Si = QStringLiteral("S\u00ec");
const QString No = QStringLiteral("No");

// A header as it is compared: small letters and digits only, accents gone,
// so that "E-mail", "e mail" and "EMAIL" are one, and "Città" is "citta".
QString fold(QStringView header) {
    const QString decomposed = header.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    for (const QChar c : decomposed) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c.toLower();
    }
    return out;
}

// What a column of a CSV file feeds.
enum class Target {
    None,
    Field,      // a card field
    FullName,   // the whole name, or a company's name
    Surname,    // with the given names, joined as "Cognome Nome"
    Given,      //
    Middle,     //
    Company,    // the occupation, and the name when a row has no other
    PhoneValue, // a number whose kind another column says
    PhoneKind,  //
    Business,   // a part of the office address, taken where the home address is empty
};

struct Column {
    Target target = Target::None;
    int field = -1; // for Field
    int pair = 0;   // for PhoneValue / PhoneKind: which phone ("Phone 2 - ...")
};

// The headers that feed no field alone but a part of one: the name's parts,
// the employer, and Outlook's office address.
struct Synonyms {
    int field;
    std::initializer_list<const char*> names;
};

// Outlook's office address, by the residence field each part would fill.
const Synonyms BusinessAddress[] = {
    {F(Campo::IndirizzoRes), {"business street", "indirizzo (uff.)", "via (uff.)"}},
    {F(Campo::ComuneRes), {"business city", "citta (uff.)"}},
    {F(Campo::ProvRes), {"business state", "provincia (uff.)"}},
    {F(Campo::CapRes), {"business postal code", "cap (uff.)"}},
};

const std::initializer_list<const char*> Surnames = {"cognome", "last name", "family name",
                                                     "surname"};
const std::initializer_list<const char*> GivenNames = {"nome", "first name", "given name"};
const std::initializer_list<const char*> MiddleNames = {"secondo nome", "middle name",
                                                        "additional name"};
const std::initializer_list<const char*> Companies = {"azienda",
                                                      "societa",
                                                      "ditta",
                                                      "company",
                                                      "organization",
                                                      "organization name",
                                                      "organization 1 - name",
                                                      "ente"};

QHash<QString, Column> headerTable() {
    QHash<QString, Column> t;
    auto put = [&t](const char* name, Column c) {
        const QString key = fold(QString::fromUtf8(name));
        if (!t.contains(key))
            t.insert(key, c);
    };
    // The field table's names first, every heading this program writes, the
    // names of its messages and the card window's captions before the
    // synonyms: a file exported here comes back. The name's column feeds the
    // whole name.
    auto column = [](int f) {
        return f == F(Campo::Cliente) ? Column{Target::FullName} : Column{Target::Field, f};
    };
    for (int f = 0; f < FieldCount; ++f) {
        const CampoNomi& n = NomiCampi[std::size_t(f)];
        for (const char* heading : {n.csv, n.xlsx, n.sheet, n.grid, n.search, n.report, n.label})
            if (heading)
                put(heading, column(f));
    }
    for (int f = 0; f < FieldCount; ++f) {
        // Both provinces are captioned "Prov.": that one is the residence's.
        if (f == F(Campo::ProvNasc))
            continue;
        put(NomiCampi[std::size_t(f)].card, column(f));
    }
    for (int f = 0; f < FieldCount; ++f)
        for (const char* n : NomiCampi[std::size_t(f)].synonyms)
            put(n, column(f));
    for (const char* n : Surnames)
        put(n, Column{Target::Surname});
    for (const char* n : MiddleNames)
        put(n, Column{Target::Middle});
    for (const char* n : Companies)
        put(n, Column{Target::Company});
    for (const Synonyms& s : BusinessAddress)
        for (const char* n : s.names)
            put(n, Column{Target::Business, s.field});
    return t;
}

// A column by its header. "Nome" alone is the whole name; beside a
// "Cognome" column it is the given name.
Column columnFor(const QString& header, bool haveSurname) {
    static const QHash<QString, Column> table = headerTable();
    const QString key = fold(header);
    if (haveSurname)
        for (const char* n : GivenNames)
            if (key == fold(QString::fromUtf8(n)))
                return Column{Target::Given};
    if (const auto it = table.constFind(key); it != table.constEnd())
        return *it;
    if (!haveSurname && key == u"nome")
        return Column{Target::FullName};
    // Numbered phones and e-mail addresses, as Google Contacts writes them:
    // "Phone 1 - Value" with its "Phone 1 - Type", "E-mail 2 - Value"...
    static const QRegularExpression phone(
        QStringLiteral("^(?:phone|telefono)(\\d+)(value|valore|type|label|tipo|etichetta)$"));
    if (const auto m = phone.match(key); m.hasMatch()) {
        const bool value = m.captured(2) == u"value" || m.captured(2) == u"valore";
        return Column{value ? Target::PhoneValue : Target::PhoneKind, -1, m.captured(1).toInt()};
    }
    static const QRegularExpression mail(QStringLiteral("^email(\\d+)(value|valore)$"));
    if (mail.match(key).hasMatch())
        return Column{Target::Field, F(Campo::Email)};
    return Column{};
}

// Line breaks and tabs inside a value become blanks: a card field is one line.
// Other control characters (an escape sequence, a NUL, a bell) carry no text
// and go: no field typed in the card window holds them, and they would reach
// a terminal or a spreadsheet raw.
QString clean(QString value) {
    // Most values hold no such character: left as they are, not copied.
    const bool control = std::any_of(value.cbegin(), value.cend(), [](QChar c) {
        return c.unicode() < 32 || c.unicode() == 127;
    });
    if (!control)
        return TextRules::Trim(value);
    for (QChar& c : value)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    value.removeIf([](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
    return TextRules::Trim(value);
}

bool isPhone(int field) {
    return field == F(Campo::TelCasa) || field == F(Campo::TelUff) || field == F(Campo::TelCel) ||
           field == F(Campo::Fax);
}

// The phone field a kind of number names ("Mobile", "cell", "Work Fax",
// "casa"...); -1 when it names none.
int phoneFieldOf(const QStringList& kinds) {
    QStringList words;
    for (const QString& k : kinds)
        words << k.toLower().split(QRegularExpression(QStringLiteral("[^a-z]+")),
                                   Qt::SkipEmptyParts);
    auto any = [&words](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (words.contains(QLatin1String(n)))
                return true;
        return false;
    };
    if (any({"fax"}))
        return F(Campo::Fax);
    if (any({"cell", "cellular", "mobile", "cellulare", "iphone", "mobil"}))
        return F(Campo::TelCel);
    if (any({"work", "business", "office", "ufficio", "lavoro"}))
        return F(Campo::TelUff);
    if (any({"home", "casa", "abitazione", "private", "privato"}))
        return F(Campo::TelCasa);
    return -1;
}

// Puts a value into a row. A second value for a field already filled is
// noted and left out; a second phone number goes into a free phone field.
void assign(Draft& row, int field, const QString& raw) {
    const QString value = clean(raw);
    if (value.isEmpty())
        return;
    QString& slot = row.values[std::size_t(field)];
    if (slot.isEmpty()) {
        slot = value;
        return;
    }
    if (slot == value)
        return;
    if (isPhone(field)) {
        for (const Campo other : {Campo::TelCasa, Campo::TelCel, Campo::TelUff}) {
            QString& free = row.values[std::size_t(F(other))];
            if (free == value)
                return;
            if (free.isEmpty()) {
                free = value;
                row.notes << QStringLiteral("%1: valore in pi\u00f9 messo in %2 (%3)")
                                 .arg(Label(field), Label(F(other)), value);
                return;
            }
        }
    }
    row.notes << QStringLiteral("%1: valore in pi\u00f9 tralasciato (%2)").arg(Label(field), value);
}

void assignPhone(Draft& row, int field, const QString& value) {
    assign(row, field < 0 ? F(Campo::TelCasa) : field, value);
}

// A value for the notes, after what they hold.
void addToNote(Draft& row, const QString& text) {
    row.toNote << text;
}

// Values joined with " ::: " in one cell, as Google Contacts writes two
// e-mail addresses or two mobiles: the first to the field, the rest to a
// free field of its kind (a phone) or to the notes, each marked.
void assignMulti(Draft& row, int field, const QString& cell, bool phone) {
    static const QString joiner = QStringLiteral(" ::: ");
    if (!cell.contains(joiner)) {
        phone ? assignPhone(row, field, cell) : assign(row, field, cell);
        return;
    }
    const QStringList parts = cell.split(joiner, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString value = clean(parts[i]);
        if (value.isEmpty())
            continue;
        if (phone) {
            assignPhone(row, field, value);
            continue;
        }
        const int target = field < 0 ? F(Campo::Note) : field;
        QString& slot = row.values[std::size_t(target)];
        if (slot.isEmpty() || slot == value) {
            slot = value;
            continue;
        }
        addToNote(row, QStringLiteral("%1: %2").arg(Label(target), value));
        row.notes << QStringLiteral("%1: valore in pi\u00f9 messo in Note (%2)")
                         .arg(Label(target), value);
    }
}

// The empty values Outlook writes: "0/0/00" for a date, "Unspecified" for
// the sex.
bool outlookEmpty(int field, const QString& value) {
    const QString v = value.trimmed();
    if (field == F(Campo::DataNasc)) {
        static const QRegularExpression zeros(QStringLiteral("^0{1,2}[/.-]0{1,2}[/.-]0{2,4}$"));
        return v.startsWith(u'0') && zeros.match(v).hasMatch();
    }
    if (field == F(Campo::Sesso))
        return v.compare(u"unspecified", Qt::CaseInsensitive) == 0 ||
               v.compare(u"non specificato", Qt::CaseInsensitive) == 0;
    return false;
}

// A phone but no preferred contact: the first phone, the mobile first, is
// where to call (the re-contact list shows that field).
void fillRecapito(Draft& row) {
    QString& recapito = row.values[std::size_t(F(Campo::Recapito))];
    if (!recapito.isEmpty())
        return;
    for (const Campo c : {Campo::TelCel, Campo::TelCasa, Campo::TelUff}) {
        const QString& phone = row.values[std::size_t(F(c))];
        if (!phone.isEmpty()) {
            recapito = phone;
            return;
        }
    }
}

// A place written with its province after it ("Roma RM", "Roma (RM)"), as the
// export writes it: the two parted when the province field has nothing.
void splitProvince(Draft& row, Campo place, Campo province) {
    QString& p = row.values[std::size_t(F(place))];
    QString& code = row.values[std::size_t(F(province))];
    if (!code.isEmpty())
        return;
    static const QRegularExpression tail(QStringLiteral("^(.*\\S)\\s+\\(?([A-Z]{2})\\)?$"));
    // Only a place ending in a capital or a bracket can have one.
    if (p.isEmpty() || !(p.back() == u')' || (p.back() >= u'A' && p.back() <= u'Z')))
        return;
    const auto m = tail.match(p);
    if (m.hasMatch() && ProvinceCodes().contains(m.captured(2))) {
        code = m.captured(2);
        p = m.captured(1);
    }
}

// What every row goes through, whatever its file: the forms the card keeps.
void normalise(Draft& row) {
    auto value = [&row](Campo c) -> QString& { return row.values[std::size_t(F(c))]; };
    if (!row.toNote.isEmpty()) {
        QString& note = value(Campo::Note);
        note = (QStringList{note} + row.toNote).join(u' ').trimmed();
        row.toNote.clear();
    }
    splitProvince(row, Campo::ComuneNasc, Campo::ProvNasc);
    splitProvince(row, Campo::ComuneRes, Campo::ProvRes);

    // A date with a time after it, as spreadsheets give it, is the date.
    QString& birth = value(Campo::DataNasc);
    static const QRegularExpression withTime(
        QStringLiteral("^(\\S+)[ T]\\d{1,2}:\\d{2}(:\\d{2})?(\\.\\d+)?Z?$"));
    if (birth.contains(u':'))
        if (const auto m = withTime.match(birth); m.hasMatch())
            birth = m.captured(1);
    if (const QDate d = FormatSettings::ParseDate(birth); d.isValid()) {
        // dd/MM/yyyy (the year of four digits, as the date was read).
        char text[16];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.day(), d.month(), d.year());
        birth = QString::fromLatin1(text);
    }

    // Codes in the one form the checks read: without blanks, in capitals, a
    // VAT number without "IT" before it, an IBAN without the word "IBAN".
    value(Campo::CodFisc) = NormaleCodFisc(value(Campo::CodFisc));
    value(Campo::PartitaIva) = NormalePartitaIva(value(Campo::PartitaIva));
    QString& iban = value(Campo::Iban);
    iban = NormaleIban(iban);
    // A foreign IBAN longer than the card's field would be cut into a wrong
    // one: it goes to the notes whole instead.
    if (iban.size() > IbanScheda) {
        row.notes << QStringLiteral("IBAN di %1 caratteri, pi\u00f9 dei %2 che la scheda "
                                    "contiene: non importato nel campo IBAN, messo in Note (%3)")
                         .arg(iban.size())
                         .arg(IbanScheda)
                         .arg(iban);
        QString& note = value(Campo::Note);
        note = note.isEmpty() ? QStringLiteral("IBAN ") + iban
                              : note + QStringLiteral(" IBAN ") + iban;
        iban.clear();
    }
    for (const Campo c : {Campo::ProvNasc, Campo::ProvRes})
        value(c) = TextRules::UpperAZ(value(c));

    QString& sex = value(Campo::Sesso);
    if (!sex.isEmpty()) {
        const QChar first = sex.at(0).toLower();
        if (first == u'm' || first == u'f')
            sex = QString(first.toUpper());
    }

    // A postal code that lost its leading zeros in a spreadsheet.
    QString& cap = value(Campo::CapRes);
    if (!cap.isEmpty() && cap.size() < 5 && IsStrANumber(cap)) {
        cap = QString(5 - cap.size(), u'0') + cap;
        row.notes << QStringLiteral("CAP completato con gli zeri iniziali (%1)").arg(cap);
    }

    QString& flag = value(Campo::Ricontatta);
    static const QStringList yes = {
        QStringLiteral("si"),  QStringLiteral("s\u00ec"), QStringLiteral("s"),
        QStringLiteral("x"),   QStringLiteral("1"),       QStringLiteral("vero"),
        QStringLiteral("yes"), QStringLiteral("y"),       QStringLiteral("true")};
    flag = yes.contains(flag.toLower()) ? Si : No;
}

QString joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!clean(p).isEmpty())
            kept << clean(p);
    return kept.join(u' ');
}

// A cell a spreadsheet marks as text with an apostrophe before what would
// be a formula (as the CSV export writes "=1+1" and "+39 333..."): the text
// without the mark.
QString asText(const QString& cell) {
    if (cell.startsWith(u'\'') && CsvWriter::TakesTextMark(QStringView(cell).sliced(1)))
        return cell.mid(1);
    return cell;
}

// Dates as vCard writes them: 19800131, 1980-01-31, --0131 or --01-31
// (a day without a year).
QString birthDate(const QString& value) {
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    if (const auto m = noYear.match(value.trimmed()); m.hasMatch())
        return m.captured(2) + u'/' + m.captured(1);
    return value;
}

} // namespace

QString Source::Where(int row) const {
    const int n = row >= 0 && row < rows.size() ? rows[row].source : 0;
    return format == Format::Csv ? QStringLiteral("riga %1").arg(n)
                                 : QStringLiteral("contatto %1").arg(n);
}

QString Label(int field) {
    return NomeCampo(Campo(field));
}

QString Source::OverText(const QString& file) const {
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    auto text = [&](const QString& why) {
        return QStringLiteral("Attenzione: %1 non si pu\u00f2 importare: %2").arg(file, why);
    };
    switch (over) {
    case Over::None:
        break;
    case Over::Rows:
        return text(
            QStringLiteral("contiene pi\u00f9 di %1 %2. Dividerlo in file pi\u00f9 piccoli e "
                           "importarli uno alla volta.")
                .arg(italian.toString(format == Format::Csv ? Csv::MaxRows : VCard::MaxCards),
                     format == Format::Csv ? QStringLiteral("righe") : QStringLiteral("contatti")));
    case Over::Columns:
        return text(QStringLiteral("la riga %1 ha pi\u00f9 di %2 colonne.")
                        .arg(overAt)
                        .arg(italian.toString(Csv::MaxColumns)));
    case Over::Properties:
        return text(QStringLiteral("il contatto %1 ha pi\u00f9 di %2 righe.")
                        .arg(overAt)
                        .arg(italian.toString(VCard::MaxProperties)));
    case Over::Lines:
        return text(QStringLiteral("contiene pi\u00f9 di %1 righe.")
                        .arg(italian.toString(VCard::MaxLines)));
    }
    return QString();
}

namespace {

// The rows of a CSV file turned into rows of card fields one at a time, as
// they are read: what each column feeds is known from the header.
class CsvRows {
public:
    CsvRows(const QStringList& header, Source& source) : header_(header), source_(source) {
        for (const QString& h : header)
            haveSurname_ = haveSurname_ || columnFor(h, false).target == Target::Surname;
        for (qsizetype c = 0; c < header.size(); ++c)
            columns_ << columnFor(header[c], haveSurname_);
        for (const Column& col : columns_)
            recapitoColumn_ = recapitoColumn_ ||
                              (col.target == Target::Field && col.field == F(Campo::Recapito));
        used_.resize(std::size_t(header.size()), false);
    }

    void Add(const Csv::Row& r) {
        // Which columns no field takes hold anything: one look at each cell.
        // Columns past the header, and nameless ones, count when they do.
        if (std::size_t(r.cells.size()) > used_.size())
            used_.resize(std::size_t(r.cells.size()), false);
        for (qsizetype c = 0; c < r.cells.size(); ++c)
            if (!used_[std::size_t(c)] &&
                (c >= columns_.size() || columns_[c].target == Target::None))
                used_[std::size_t(c)] = !clean(r.cells[c]).isEmpty();
        const QList<Column>& columns = columns_;
        const bool recapitoColumn = recapitoColumn_;
        Draft row;
        row.source = r.line;
        QStringList fullNames, surname, given, middle, companies;
        QHash<int, QString> phoneValues, phoneKinds;
        std::array<QString, FieldCount> business;
        for (qsizetype c = 0; c < columns.size() && c < r.cells.size(); ++c) {
            const QString cell = asText(r.cells[c]);
            const Column& col = columns[c];
            switch (col.target) {
            case Target::None:
                break;
            case Target::Field:
                if (!outlookEmpty(col.field, cell))
                    assignMulti(row, col.field, cell, isPhone(col.field));
                break;
            case Target::Business:
                business[std::size_t(col.field)] = clean(cell);
                break;
            case Target::FullName:
                fullNames << clean(cell);
                break;
            case Target::Surname:
                surname << cell;
                break;
            case Target::Given:
                given << cell;
                break;
            case Target::Middle:
                middle << cell;
                break;
            case Target::Company:
                companies << clean(cell);
                break;
            case Target::PhoneValue:
                phoneValues[col.pair] = cell;
                break;
            case Target::PhoneKind:
                phoneKinds[col.pair] = cell;
                break;
            }
        }
        QList<int> pairs = phoneValues.keys();
        std::sort(pairs.begin(), pairs.end());
        for (const int p : pairs)
            assignMulti(row, phoneFieldOf({phoneKinds.value(p)}), phoneValues.value(p), true);

        // The office address where the home address is empty; beside a
        // home address it is noted and left out.
        const Campo address[] = {Campo::IndirizzoRes, Campo::ComuneRes, Campo::ProvRes,
                                 Campo::CapRes};
        bool homeEmpty = true, officeGiven = false;
        QStringList office;
        for (const Campo c : address) {
            homeEmpty = homeEmpty && row.values[std::size_t(F(c))].isEmpty();
            officeGiven = officeGiven || !business[std::size_t(F(c))].isEmpty();
            if (!business[std::size_t(F(c))].isEmpty())
                office << business[std::size_t(F(c))];
        }
        if (officeGiven && homeEmpty) {
            for (const Campo c : address)
                assign(row, F(c), business[std::size_t(F(c))]);
            row.notes << QStringLiteral("Indirizzo dell'ufficio messo nella residenza (%1)")
                             .arg(office.join(QStringLiteral(", ")));
        } else if (officeGiven) {
            addToNote(row, QStringLiteral("Ufficio: ") + office.join(QStringLiteral(", ")));
            row.notes << QStringLiteral("Indirizzo dell'ufficio messo in Note (%1)")
                             .arg(office.join(QStringLiteral(", ")));
        }

        // A birthday without its year ("--05-05") is no birth date.
        QString& birth = row.values[std::size_t(F(Campo::DataNasc))];
        static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
        if (const auto m = birth.startsWith(QStringLiteral("--")) ? noYear.match(birth)
                                                                   : QRegularExpressionMatch();
            m.hasMatch()) {
            const QString day = m.captured(2) + u'/' + m.captured(1);
            addToNote(row, QStringLiteral("Compleanno: ") + day);
            row.notes << QStringLiteral("Compleanno senza l'anno messo in Note (%1)").arg(birth);
            birth.clear();
        }

        // The name: surname and given names joined, else the whole name, else
        // the company's.
        QString name = joined(surname + given + middle);
        fullNames.removeAll(QString());
        if (name.isEmpty() && !fullNames.isEmpty())
            name = fullNames.first();
        companies.removeAll(QString());
        if (name.isEmpty() && !companies.isEmpty())
            name = companies.takeFirst();
        row.values[std::size_t(F(Campo::Cliente))] = name;
        for (const QString& company : companies)
            assign(row, F(Campo::Occupazione), company);
        if (!recapitoColumn)
            fillRecapito(row);
        normalise(row);
        source_.rows << std::move(row).Done();
    }

    void Finish() {
        for (qsizetype c = 0; c < qsizetype(used_.size()); ++c) {
            if (c < columns_.size() && columns_[c].target != Target::None)
                continue;
            const QString header = c < header_.size() ? header_[c].trimmed() : QString();
            if (used_[std::size_t(c)] || !header.isEmpty())
                source_.unknownColumns
                    << (header.isEmpty() ? QStringLiteral("colonna %1").arg(c + 1) : header);
        }
    }

private:
    const QStringList header_;
    Source& source_;
    bool haveSurname_ = false, recapitoColumn_ = false;
    QList<Column> columns_;
    std::vector<bool> used_;
};

} // namespace

Source Read(QByteArrayView bytes) {
    QByteArrayView start = bytes;
    if (start.startsWith("\xEF\xBB\xBF"))
        start = start.sliced(3);
    start = start.trimmed();
    if (start.size() >= 11 && start.first(11).toByteArray().toUpper() == "BEGIN:VCARD") {
        VCard::Over over;
        Source s = FromVCards(VCard::Read(bytes, &over));
        s.encoding = QStringLiteral("UTF-8");
        constexpr Source::Over Kinds[] = {Source::Over::None, Source::Over::Rows,
                                          Source::Over::Properties, Source::Over::Lines};
        s.over = Kinds[over.kind];
        s.overAt = over.card;
        return s;
    }
    // Each row of the file turned into a row of card fields as it is read:
    // the file's cells are never all held at once.
    Source s;
    s.format = Source::Format::Csv;
    // Room for a row a line (at most as many as are read) made once: grown
    // by doubling, the rows would be held twice while they move. More room
    // than the rows took (cells over several lines) is given back after.
    s.rows.reserve(std::min<qsizetype>(bytes.count('\n') + 1, Csv::MaxRows));
    Csv::Table table;
    std::optional<CsvRows> rows;
    Csv::Read(bytes, table, [&](Csv::Row&& r) {
        if (!rows)
            rows.emplace(table.header, s);
        rows->Add(r);
    });
    s.encoding = table.encoding;
    s.separator = table.separator;
    if (!rows)
        rows.emplace(table.header, s);
    rows->Finish();
    if (s.rows.capacity() > 2 * s.rows.size() + 1024)
        s.rows.squeeze();
    if (table.over != Csv::Table::Over::None) {
        s.over = table.over == Csv::Table::Over::Rows ? Source::Over::Rows : Source::Over::Columns;
        s.overAt = table.overLine;
    }
    return s;
}

std::optional<Source> ReadFile(const QString& path, QString* error, QString* cause) {
    const QFileInfo info(path);
    const QString name = QDir::toNativeSeparators(path);
    auto refuse = [&](const QString& why, int systemError = 0) {
        if (error)
            *error = why;
        if (cause)
            *cause = systemError ? Failure::ReadCause(systemError) : QString();
        return std::nullopt;
    };
    // Only a regular file: a named pipe or a device would never end.
    if (!info.isFile())
        return refuse(
            QStringLiteral("Attenzione: %1 non \u00e8 un file che si possa importare.").arg(name),
            info.isDir() ? EISDIR : !info.exists() ? ENOENT : 0);
    const QString tooLarge = QStringLiteral("Attenzione: il file %1 \u00e8 troppo grande per "
                                            "essere importato (pi\u00f9 di %2 MB).")
                                 .arg(name)
                                 .arg(MaxFileBytes >> 20);
    if (info.size() > MaxFileBytes)
        return refuse(tooLarge);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return refuse(
            QStringLiteral("Attenzione: il file %1 non pu\u00f2 essere letto.").arg(name), errno);
    // The size asked before may have grown since: never more than the most.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        return refuse(tooLarge);
    Source source = Read(bytes);
    if (source.over != Source::Over::None)
        return refuse(source.OverText(QStringLiteral("il file ") + name));
    return source;
}

Source FromCsv(const Csv::Table& table) {
    Source source;
    source.format = Source::Format::Csv;
    source.encoding = table.encoding;
    source.separator = table.separator;
    CsvRows rows(table.header, source);
    for (const Csv::Row& r : table.rows)
        rows.Add(r);
    rows.Finish();
    return source;
}

Source FromVCards(const QList<VCard::Card>& cards) {
    // The properties this program writes the fields as; other programs
    // write them so too.
    static const QString FullName = VCardName(Campo::Cliente), Gender = VCardName(Campo::Sesso),
                         Title = VCardName(Campo::Occupazione), Phone = VCardName(Campo::TelCasa),
                         Mail = VCardName(Campo::Email), Address = VCardName(Campo::IndirizzoRes),
                         Birthday = VCardName(Campo::DataNasc), Notes = VCardName(Campo::Note);
    Source source;
    source.format = Source::Format::VCard;
    int n = 0;
    for (const VCard::Card& card : cards) {
        Draft row;
        row.source = ++n;
        QString fn, fromN, org, title, nameTitles;
        const VCard::Property* address = nullptr;
        QStringList notes;
        // The fields this program's own export carries exactly, as they are.
        std::array<std::optional<QString>, FieldCount> exact;
        for (const VCard::Property& p : card) {
            if (p.name.startsWith(u"X-")) {
                for (int f = 0; f < FieldCount; ++f)
                    if (const char* x = NomiCampi[std::size_t(f)].vcardX;
                        x && p.name.compare(QLatin1String(x), Qt::CaseInsensitive) == 0)
                        exact[std::size_t(f)] = p.Text();
            } else if (p.name == Gender) {
                // Sex, then a free text of identity: M and F are Sesso's.
                const QString sex = clean(p.Components().value(0)).toUpper();
                if (sex == u"M" || sex == u"F")
                    assign(row, F(Campo::Sesso), sex);
            } else if (p.name == FullName) {
                fn = clean(p.Text());
            } else if (p.name == u"N") {
                const QStringList c = p.Components();
                // Family name, then given and further names: "Cognome Nome".
                fromN = joined({c.value(0), c.value(1), c.value(2)});
                // Prefix and suffix (Dott., Ing., Jr.): titles.
                nameTitles = joined({c.value(3), c.value(4)});
            } else if (p.name == u"ORG") {
                org = joined(p.Components());
            } else if (p.name == Title) {
                title = p.Text();
            } else if (p.name == Phone) {
                QString number = clean(p.Text());
                if (number.startsWith(u"tel:", Qt::CaseInsensitive))
                    number = number.mid(4);
                assignPhone(row, phoneFieldOf(p.Types()), number);
            } else if (p.name == Mail) {
                const QString mail = clean(p.Text());
                if (row.values[std::size_t(F(Campo::Email))].isEmpty())
                    row.values[std::size_t(F(Campo::Email))] = mail;
                else if (!mail.isEmpty() && mail != row.values[std::size_t(F(Campo::Email))])
                    row.notes << QStringLiteral("E-mail in pi\u00f9 tralasciata (%1)").arg(mail);
            } else if (p.name == Address) {
                if (!address || (p.Types().contains(QStringLiteral("home")) &&
                                 !address->Types().contains(QStringLiteral("home"))))
                    address = &p;
            } else if (p.name == Birthday) {
                QString bday = clean(p.Text());
                // A date-time: its date.
                static const QRegularExpression dateTime(
                    QStringLiteral("^(\\d{4}-?\\d{2}-?\\d{2}|--\\d{2}-?\\d{2})T.*$"));
                if (const auto m = dateTime.match(bday); m.hasMatch())
                    bday = m.captured(1);
                assign(row, F(Campo::DataNasc), birthDate(bday));
            } else if (p.name == Notes) {
                for (const QString& line : p.Text().split(u'\n')) {
                    static const QRegularExpression code(
                        QStringLiteral("^\\s*(codice fiscale|partita iva)\\s*:\\s*(.*)$"),
                        QRegularExpression::CaseInsensitiveOption);
                    const auto m = code.match(line);
                    if (m.hasMatch())
                        assign(row,
                               m.captured(1).toLower() == u"codice fiscale" ? F(Campo::CodFisc)
                                                                            : F(Campo::PartitaIva),
                               m.captured(2));
                    else if (!clean(line).isEmpty())
                        notes << clean(line);
                }
            }
        }
        if (address) {
            const QStringList c = address->Components();
            // Post office box, extended address, street, locality, region,
            // postal code, country.
            const QString box = clean(c.value(0));
            assign(row, F(Campo::IndirizzoRes),
                   joined({c.value(2), c.value(1),
                           box.isEmpty() ? QString() : QStringLiteral("Casella postale ") + box}));
            if (!box.isEmpty())
                row.notes << QStringLiteral("Casella postale messa nell'indirizzo (%1)").arg(box);
            // A country other than Italy goes to the notes.
            const QString country = clean(c.value(6));
            static const QStringList italy = {QStringLiteral("italia"), QStringLiteral("italy"),
                                              QStringLiteral("it"), QStringLiteral("ita")};
            if (!country.isEmpty() && !italy.contains(country.toLower())) {
                notes << QStringLiteral("Paese: ") + country;
                row.notes << QStringLiteral("Paese messo in Note (%1)").arg(country);
            }
            assign(row, F(Campo::ComuneRes), c.value(3));
            const QString region = clean(c.value(4));
            if (region.size() == 2 && region.at(0).isLetter() && region.at(1).isLetter())
                assign(row, F(Campo::ProvRes), region);
            else if (!region.isEmpty())
                row.notes
                    << QStringLiteral("Provincia non riconosciuta, tralasciata (%1)").arg(region);
            assign(row, F(Campo::CapRes), c.value(5));
        }
        QString name = !fromN.isEmpty() ? fromN : !fn.isEmpty() ? fn : org;
        row.values[std::size_t(F(Campo::Cliente))] = name;
        // A job title beside an employer is a title; without one (or
        // beside the firm's own name) it is what the customer does.
        if (!org.isEmpty() && org != name) {
            assign(row, F(Campo::Occupazione), org);
            assign(row, F(Campo::Titoli), title);
        } else {
            assign(row, F(Campo::Occupazione), title);
        }
        assign(row, F(Campo::Note), notes.join(u' '));
        if (!nameTitles.isEmpty()) {
            QString& titles = row.values[std::size_t(F(Campo::Titoli))];
            titles = titles.isEmpty() ? nameTitles : nameTitles + QStringLiteral(", ") + titles;
            row.notes << QStringLiteral("Titolo del nome messo in Titoli e qualifiche (%1)")
                             .arg(nameTitles);
        }
        fillRecapito(row);
        normalise(row);
        for (int f = 0; f < FieldCount; ++f)
            if (const std::optional<QString>& value = exact[std::size_t(f)])
                row.values[std::size_t(f)] =
                    f == F(Campo::Ricontatta) ? (*value == Si ? Si : No) : *value;
        source.rows << std::move(row).Done();
    }
    return source;
}

TScheda ToScheda(const Row& row) {
    TScheda scheda{};
    for (int f = 0; f < FieldCount; ++f) {
        if (f == F(Campo::Ricontatta))
            PutFlag(scheda, row.values.View(std::size_t(f)) == Si);
        else
            PutField(scheda, Campo(f), row.values.View(std::size_t(f)));
    }
    return scheda;
}

namespace {

// The doubles an import looks for: those of "Schede doppie" (tax code, VAT
// number, e-mail address), the name together with the birth date or the
// mobile number; a name alone is no double of a row, since two customers may
// share it.
constexpr std::initializer_list<Doubles::Kind> DoubleKinds = {
    Doubles::Kind::CodFisc, Doubles::Kind::PartitaIva, Doubles::Kind::Email,
    Doubles::Kind::NomeNascita, Doubles::Kind::NomeCellulare};

// What is wrong with a row that becomes `scheda`.
Verdict checkAs(const Row& row, const TScheda& scheda) {
    Verdict v;
    for (int f = 0; f < FieldCount; ++f) {
        const QStringView value = TextRules::TrimmedView(row.values.View(std::size_t(f)));
        if (value.isEmpty())
            continue;
        quint8& mark = v.marks[std::size_t(f)];
        // Characters, a pair of surrogates one (and one alone no character
        // the code page has).
        qsizetype characters = 0;
        bool storable = true;
        for (qsizetype i = 0; i < value.size(); ++i, ++characters) {
            char32_t c = value[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(value[i], value[i + 1]);
                ++i;
            }
            storable = storable && CodePage::Win1252Byte(c) >= 0;
        }
        if (!storable)
            mark |= Unstorable;
        // Stored one byte a character: fewer bytes than characters is a cut.
        if (FieldBytes(scheda, Campo(f)).size() < characters && f != F(Campo::Ricontatta))
            mark |= Cut;
    }
    v.noName = TextRules::TrimmedView(row.values.View(std::size_t(F(Campo::Cliente)))).isEmpty();
    // The checks of the check windows, on what will be stored.
    struct Judged {
        Campo campo;
        Verdetto (*judge)(QStringView);
    };
    static constexpr Judged Codes[] = {{Campo::CodFisc, VerdettoCodFiscScheda},
                                       {Campo::PartitaIva, VerdettoPartitaIva},
                                       {Campo::Iban, VerdettoIban}};
    for (const Judged& c : Codes) {
        const QString stored = GetField(scheda, c.campo);
        if (!stored.isEmpty() && c.judge(stored).esito != Verdetto::Valido)
            v.marks[std::size_t(F(c.campo))] |= Wrong;
    }
    return v;
}

} // namespace

Verdict Check(const Row& row) {
    return checkAs(row, ToScheda(row));
}

QList<Verdict> CheckAll(const QList<Row>& rows, const Doubles::Index& archive) {
    QList<Verdict> verdicts;
    verdicts.reserve(rows.size());
    Doubles::Index earlier(DoubleKinds);
    // In blocks: the card, the checks and the keys of each row of a block
    // made on several threads, as each row's own; then the doubles, which
    // depend on the rows before, one row after the other.
    constexpr qsizetype Block = 2048;
    constexpr int Kinds = int(DoubleKinds.size());
    struct Made {
        TScheda scheda;
        Verdict verdict;
        std::array<QString, Kinds> keys;
        // The first kind a card of the archive shares (-1 for none), and
        // that card: the archive stays as it is, so it is looked up on the
        // rows' threads too.
        int archiveKind = -1;
        std::optional<Doubles::Card> archiveTwin;
    };
    std::vector<Made> made(std::size_t(std::min(Block, rows.size())));
    const unsigned threads = Parallel::Threads();
    for (qsizetype start = 0; start < rows.size(); start += Block) {
        const qsizetype count = std::min(Block, rows.size() - start);
        const unsigned parts = count < 256 ? 1u : threads;
        Parallel::InParts(parts, [&](unsigned part) {
            for (qsizetype j = part; j < count; j += parts) {
                const Row& row = rows[start + j];
                if (row.kind == Row::Kind::Archive || row.kind == Row::Kind::Deleted)
                    continue;
                Made& m = made[std::size_t(j)];
                m.scheda = ToScheda(row);
                m.verdict = checkAs(row, m.scheda);
                int k = 0;
                for (const Doubles::Kind kind : DoubleKinds)
                    m.keys[std::size_t(k++)] = Doubles::KeyOf(kind, m.scheda);
                m.archiveKind = -1;
                m.archiveTwin.reset();
                k = 0;
                for (const Doubles::Kind kind : DoubleKinds) {
                    // A change is no double of the card it changes.
                    if (const auto card = archive.Find(kind, m.keys[std::size_t(k)]);
                        card && !(row.kind == Row::Kind::Changed && card->number == row.card)) {
                        m.archiveKind = k;
                        m.archiveTwin = card;
                        break;
                    }
                    ++k;
                }
            }
        });
        for (qsizetype j = 0; j < count; ++j) {
            const qsizetype i = start + j;
            // The archive's card beside a change, and a card deleted
            // elsewhere, are what the archive holds: nothing to check.
            if (rows[i].kind == Row::Kind::Archive || rows[i].kind == Row::Kind::Deleted) {
                verdicts << Verdict{};
                continue;
            }
            Made& m = made[std::size_t(j)];
            Verdict& v = m.verdict;
            int k = 0;
            for (const Doubles::Kind kind : DoubleKinds) {
                const QString& key = m.keys[std::size_t(k)];
                if (k++ == m.archiveKind) {
                    v.archiveTwin = m.archiveTwin;
                    v.twinKind = kind;
                    break;
                }
                if (const auto row = earlier.Find(kind, key)) {
                    v.fileTwin = row->number;
                    v.twinKind = kind;
                    break;
                }
            }
            if (!v.noName)
                earlier.Add(m.scheda, int(i));
            verdicts << std::move(v);
        }
    }
    return verdicts;
}

Doubles::Index ArchiveIndex(TArchivio& archivio) {
    Doubles::Index index(DoubleKinds);
    index.Scan(archivio);
    return index;
}

QStringList Verdict::Texts(const Source& source, int row) const {
    QStringList out;
    if (noName)
        out << QStringLiteral("Nome mancante: la riga non pu\u00f2 essere importata");
    const char* same = twinKind == Doubles::Kind::CodFisc       ? "stesso codice fiscale"
                       : twinKind == Doubles::Kind::PartitaIva  ? "stessa partita IVA"
                       : twinKind == Doubles::Kind::Email       ? "stesso indirizzo e-mail"
                       : twinKind == Doubles::Kind::NomeCellulare ? "stesso nome e cellulare"
                                                                : "stesso nome e data di nascita";
    if (archiveTwin)
        out << QStringLiteral("Doppia: %1 della scheda n. %2 (%3)")
                   .arg(QLatin1String(same))
                   .arg(archiveTwin->number)
                   .arg(archiveTwin->name);
    else if (fileTwin >= 0)
        // "della riga 5", "del contatto 3".
        out << QStringLiteral("Doppia: %1 %2 %3")
                   .arg(QLatin1String(same),
                        source.format == Source::Format::Csv ? QStringLiteral("della")
                                                             : QStringLiteral("del"),
                        source.Where(fileTwin));
    for (int f = 0; f < FieldCount; ++f) {
        const unsigned m = marks[std::size_t(f)];
        if (m & Wrong)
            out << QStringLiteral("%1: valore non valido").arg(Label(f));
        if (m & Cut)
            out << QStringLiteral("%1: valore tagliato a %2 caratteri")
                       .arg(Label(f))
                       .arg(Def(Campo(f)).width);
        if (m & Unstorable)
            out << QStringLiteral("%1: caratteri non archiviabili, salvati come ?").arg(Label(f));
    }
    if (row >= 0 && row < source.rows.size())
        out << source.rows[row].notes;
    return out;
}

Outcome Append(const QString& archivePath, const std::vector<TScheda>& cards,
               Progress* progress) {
    return Append(archivePath,
                  Cards{(long long)cards.size(),
                        [&cards](long long from, int) { return cards.data() + from; }},
                  progress);
}

Outcome Append(const QString& archivePath, const Cards& cards, Progress* progress) {
    Outcome outcome;
    TArchivio archivio;
    try {
        archivio.Open(archivePath);
        outcome.copyFailure = SafetyCopies::BeforeWrite(archivio, archivePath, progress);
        if (cards.count > 0) {
            BeginStep(progress, QStringLiteral("Scrittura delle schede nell'archivio..."),
                      qint64(cards.count) * SchedaSize, true);
            outcome.first = archivio.AppendAll(cards.count, cards.piece, outcome.written,
                                               [progress](long long done) {
                                                   return AdvanceStep(progress, done);
                                               });
            outcome.stopped = StopAsked(progress) && outcome.written == 0;
        }
        archivio.Close();
    } catch (const EArchivio& e) {
        outcome.failed = true;
        outcome.error = e.error();
        // Cut short: the cards that went in end where the handle stands.
        if (outcome.written > 0 && archivio.IsOpen())
            outcome.first = archivio.Position() - outcome.written + 1;
    }
    return outcome;
}

QString ResultText(int imported, int skipped) {
    return Italian::Count(imported, "scheda importata", "schede importate") +
           QStringLiteral(", ") + Italian::Count(skipped, "tralasciata", "tralasciate") +
           QLatin1Char('.');
}

} // namespace Import
