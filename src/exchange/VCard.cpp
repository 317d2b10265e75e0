#include "exchange/VCard.h"

#include "core/CodePage.h"
#include "exchange/Csv.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace VCard {
namespace {

// Where the name and parameters of a line end: its first colon outside a
// quoted parameter value; -1 when there is none.
qsizetype colonOf(QByteArrayView line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

// The logical lines of a file, one at a time to `take`, which returns false
// to stop: folded lines joined (a line beginning with a blank continues the
// one before), and a quoted-printable value's soft line breaks ("=" at the
// end) joined to the line after. What is known of a line's name and
// parameters (its first colon outside quotes, whether they name
// QUOTED-PRINTABLE) is found in one pass however many lines are joined to it.
template <typename Take> void logicalLines(QByteArrayView bytes, Take take) {
    QByteArray line;
    qsizetype scanned = 0; // bytes of `line` looked at for its colon
    bool quoted = false;
    bool colon = false;
    bool quotedPrintable = false;
    auto scan = [&] {
        const qsizetype from = scanned;
        for (; !colon && scanned < line.size(); ++scanned) {
            if (line[scanned] == '"')
                quoted = !quoted;
            else if (line[scanned] == ':' && !quoted)
                colon = true;
        }
        // Looked for again from a little before where the last look ended,
        // so that a name cut by a fold is still found.
        static constexpr QByteArrayView Mark = "QUOTED-PRINTABLE";
        const qsizetype back = std::max<qsizetype>(0, from - (Mark.size() - 1));
        if (!quotedPrintable)
            quotedPrintable = line.sliced(back, scanned - back).toUpper().contains(Mark);
    };
    bool open = false; // a line is being built
    auto flush = [&] {
        if (!open)
            return true;
        open = false;
        return take(std::as_const(line));
    };
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArrayView physical = bytes.sliced(start, end - start);
        start = end;
        if (start < size) {
            if (bytes[start] == '\r' && start + 1 < size && bytes[start + 1] == '\n')
                ++start;
            ++start;
        }
        const bool softBreak = open && line.endsWith('=') && quotedPrintable;
        if (softBreak) {
            // Quoted-printable text goes on as it stands, blanks included.
            line.chop(1);
            scanned = std::min(scanned, line.size());
            line += physical;
        } else if (open && !physical.isEmpty() && (physical[0] == ' ' || physical[0] == '\t')) {
            line += physical.sliced(1);
        } else {
            if (!flush())
                return;
            line = physical.toByteArray();
            open = true;
            scanned = 0;
            quoted = colon = quotedPrintable = false;
        }
        scan();
    }
    flush();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray fromQuotedPrintable(QByteArrayView value) {
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size()) {
            const int hi = hexDigit(value[i + 1]), lo = hexDigit(value[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        if (value[i] == '=' && i + 1 == value.size())
            break; // a soft break left at the very end
        out += value[i];
    }
    return out;
}

QString decodeText(QByteArrayView bytes, const QString& charset) {
    const QString c = charset.toUpper();
    if (c == u"ISO-8859-1" || c == u"ISO-8859-15" || c == u"WINDOWS-1252" || c == u"CP1252" ||
        c == u"LATIN1")
        return CodePage::FromWin1252(bytes);
    if (c.isEmpty() || c == u"UTF-8" || c == u"UTF8")
        return TextFile::Decode(bytes);
    QStringDecoder other(c.toLatin1().constData());
    if (other.isValid())
        return other(bytes);
    return TextFile::Decode(bytes);
}

// Splits at `separator` outside double quotes.
QList<QByteArrayView> splitOutsideQuotes(QByteArrayView text, char separator) {
    QList<QByteArrayView> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts << text.sliced(start, i - start);
            start = i + 1;
        }
    }
    parts << text.sliced(start);
    return parts;
}

QString unquote(QByteArrayView v) {
    QString s = QString::fromUtf8(v).trimmed();
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        s = s.mid(1, s.size() - 2);
    return s;
}

std::optional<Property> parse(QByteArrayView line) {
    const qsizetype colon = colonOf(line);
    if (colon <= 0)
        return std::nullopt;
    const QList<QByteArrayView> head = splitOutsideQuotes(line.first(colon), ';');
    Property p;
    QString name = QString::fromUtf8(head[0]).trimmed().toUpper();
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
        name = name.mid(dot + 1);
    p.name = name;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArrayView param = head[i];
        const qsizetype eq = param.indexOf('=');
        if (eq < 0)
            p.params.append({QStringLiteral("TYPE"), unquote(param)});
        else
            p.params.append({QString::fromUtf8(param.first(eq)).trimmed().toUpper(),
                             unquote(param.sliced(eq + 1))});
    }
    QByteArrayView raw = line.sliced(colon + 1);
    const QString encoding = p.Param(QStringLiteral("ENCODING")).toUpper();
    if (encoding == u"QUOTED-PRINTABLE") {
        p.value = decodeText(fromQuotedPrintable(raw), p.Param(QStringLiteral("CHARSET")));
    } else if (encoding == u"B" || encoding == u"BASE64") {
        p.value = QString::fromLatin1(raw); // pictures: kept as they are, never shown
    } else {
        p.value = decodeText(raw, p.Param(QStringLiteral("CHARSET")));
    }
    return p;
}

QString unescape(QStringView v) {
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size()) {
            const QChar n = v[++i];
            out += (n == u'n' || n == u'N') ? QChar(u'\n') : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

} // namespace

QStringList Property::Types() const {
    QStringList types;
    for (const auto& [key, value] : params)
        if (key == u"TYPE")
            for (const QString& t : value.split(u',', Qt::SkipEmptyParts))
                types << t.trimmed().toLower();
    return types;
}

bool Property::Has(const QString& param) const {
    for (const auto& kv : params)
        if (kv.first == param)
            return true;
    return false;
}

QString Property::Param(const QString& param) const {
    for (const auto& [key, value] : params)
        if (key == param)
            return value;
    return QString();
}

QString Property::Text() const {
    return unescape(value);
}

QStringList Property::Components() const {
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            current += value[i];
            current += value[++i];
        } else if (value[i] == u';') {
            parts << unescape(current);
            current.clear();
        } else {
            current += value[i];
        }
    }
    parts << unescape(current);
    return parts;
}

QList<Card> Read(QByteArrayView bytes, Over* over) {
    // A byte-order mark before the first line is not part of it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QList<Card> cards;
    int depth = 0;
    Card card;
    qsizetype lines = 0; // the properties of every card so far
    auto stop = [&](Over::Kind kind) {
        if (over)
            *over = Over{kind, int(cards.size()) + 1};
        return false;
    };
    logicalLines(bytes, [&](const QByteArray& line) {
        const std::optional<Property> p = parse(line);
        if (!p)
            return true;
        if (p->name == u"BEGIN" && p->value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            if (depth++ == 0) {
                if (cards.size() == MaxCards)
                    return stop(Over::Cards);
                card.clear();
            }
            return true;
        }
        if (p->name == u"END" && p->value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            if (depth > 0 && --depth == 0)
                cards << card;
            return true;
        }
        if (depth == 1) {
            if (card.size() == MaxProperties)
                return stop(Over::Properties);
            if (lines++ == MaxLines)
                return stop(Over::Lines);
            card << *p;
        }
        return true;
    });
    return cards;
}

QString Escape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' || c == u',' || c == u';') {
            out += u'\\';
            out += c;
        } else if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\\n");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

void Writer::Add(const QString& nameAndParams, const QString& value) {
    const QByteArray line = (nameAndParams + u':' + value).toUtf8();
    // At most 75 octets a line; a continuation line begins with a blank,
    // which counts among its 75. A character is never cut: the cut moves back
    // over UTF-8 continuation bytes.
    qsizetype start = 0;
    qsizetype room = 75;
    while (line.size() - start > room) {
        qsizetype cut = start + room;
        while (cut > start + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out_ += line.mid(start, cut - start);
        out_ += "\r\n ";
        start = cut;
        room = 74;
    }
    out_ += line.mid(start);
    out_ += "\r\n";
}

} // namespace VCard
