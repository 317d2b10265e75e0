#pragma once
// The WebDAV answers the client reads (RFC 4918's multistatus, with
// sync-collection's token) and the request bodies it writes.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QAnyStringView>
#include <QStringList>

namespace CardDav::Xml {

inline constexpr char Dav[] = "DAV:";
inline constexpr char CardDavNs[] = "urn:ietf:params:xml:ns:carddav";

// An element's name with its namespace: "DAV:href".
QString Key(QAnyStringView ns, QAnyStringView local);

struct Prop {
    QString text;         // its text, where it holds text
    QStringList hrefs;    // the DAV:href elements inside it
    QStringList elements; // every element inside it, by Key
};

struct Response {
    QString href;
    int status = 0;             // a response-level status (a card gone, or not found)
    QHash<QString, Prop> props; // the properties the server gave (a 2xx propstat)
};

struct MultiStatus {
    bool ok = false; // a multistatus at all
    QList<Response> responses;
    QString syncToken;
};

MultiStatus Parse(const QByteArray& bytes);

// "HTTP/1.1 404 Not Found" -> 404.
int StatusOf(QStringView line);

// A text escaped for an XML element's content.
QByteArray Escaped(const QString& text);

} // namespace CardDav::Xml
