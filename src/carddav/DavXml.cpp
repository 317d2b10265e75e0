/*
 * Turns a WebDAV multistatus body into plain structures in one forward pass of a QXmlStreamReader
 * that the helpers share. Parse walks the root's children, readResponse those of one response, and
 * readPropstat and readProp the properties inside it. Each helper starts on its element's start
 * tag and has to leave the reader on the matching end tag, or its caller's loop loses its place.
 * Names are compared together with their namespace, so the prefixes a server picks make no
 * difference.
 */
#include "carddav/DavXml.h"

#include <QXmlStreamReader>

namespace CardDav::Xml {
namespace {

QString key(const QXmlStreamReader& r) {
    return Key(r.namespaceUri(), r.name());
}

// Reads the element the reader stands on to its end, into `prop`.
void readProp(QXmlStreamReader& r, Prop& prop) {
    const QString href = Key(QLatin1String(Dav), u"href");
    // Counts the open elements, the property itself included, so 0 means its own end tag was read.
    // An href does not raise it, because readElementText has already consumed that element's end
    // tag.
    int depth = 1;
    while (depth > 0 && !r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString name = key(r);
            prop.elements << name;
            if (name == href)
                prop.hrefs << r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else
                ++depth;
        } else if (r.isEndElement()) {
            --depth;
        } else if (r.isCharacters() && depth == 1) {
            prop.text += r.text();
        }
    }
}

void readPropstat(QXmlStreamReader& r, Response& response) {
    QHash<QString, Prop> props;
    int status = 0;
    while (r.readNextStartElement()) {
        const QString name = key(r);
        if (name == Key(QLatin1String(Dav), u"prop")) {
            while (r.readNextStartElement()) {
                Prop prop;
                const QString propName = key(r);
                readProp(r, prop);
                props.insert(propName, prop);
            }
        } else if (name == Key(QLatin1String(Dav), u"status")) {
            status = StatusOf(r.readElementText());
        } else {
            r.skipCurrentElement();
        }
    }
    // The properties wait in a local hash until the status is known, which may come after them. A
    // 404 propstat, naming what the resource lacks, is dropped here, and so is one without a
    // status.
    if (status >= 200 && status < 300)
        response.props.insert(props);
}

Response readResponse(QXmlStreamReader& r) {
    Response response;
    while (r.readNextStartElement()) {
        const QString name = key(r);
        if (name == Key(QLatin1String(Dav), u"href"))
            response.href = r.readElementText().trimmed();
        else if (name == Key(QLatin1String(Dav), u"status"))
            response.status = StatusOf(r.readElementText());
        else if (name == Key(QLatin1String(Dav), u"propstat"))
            readPropstat(r, response);
        else
            r.skipCurrentElement();
    }
    return response;
}

} // namespace

QString Key(QAnyStringView ns, QAnyStringView local) {
    return ns.toString() + local.toString();
}

// Fewer than two words, or a second word that is not a number, gives 0.
int StatusOf(QStringView line) {
    const QList<QStringView> words = line.trimmed().split(u' ', Qt::SkipEmptyParts);
    return words.size() >= 2 ? words[1].toInt() : 0;
}

MultiStatus Parse(const QByteArray& bytes) {
    MultiStatus out;
    QXmlStreamReader r(bytes);
    if (!r.readNextStartElement() || key(r) != Key(QLatin1String(Dav), u"multistatus"))
        return out;
    while (r.readNextStartElement()) {
        const QString name = key(r);
        if (name == Key(QLatin1String(Dav), u"response"))
            out.responses << readResponse(r);
        else if (name == Key(QLatin1String(Dav), u"sync-token"))
            out.syncToken = r.readElementText().trimmed();
        else
            r.skipCurrentElement();
    }
    // Broken or cut-off XML ends the loops early and leaves ok false, though responses read before
    // the break stay in the list.
    out.ok = !r.hasError();
    return out;
}

QByteArray Escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

} // namespace CardDav::Xml
