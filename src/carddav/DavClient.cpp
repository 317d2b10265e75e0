/*
 * Speaks CardDAV to one account's server: it finds the address books, reads changes and cards, and
 * writes cards back. Except in Run, a request goes through exchange(), which waits in a local
 * event loop, follows redirects and lets answerOf() turn the reply into an Answer; multistatus()
 * then decides whether the XML is worth reading. Run uses send() and answerOf() directly, to keep
 * several writes going at once. The methods share base_, the server that hrefs are resolved
 * against, which a redirect can move, and the details of the last refused certificate, which the
 * sslErrors handler leaves for answerOf(). Hrefs are handed out as decoded paths.
 */
#include "carddav/DavClient.h"

#include "carddav/DavXml.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

namespace CardDav {
namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

const QByteArray XmlHead = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");

// dav() and card() build the keys under which parsed properties and elements are looked up:
// namespace plus local name, not the prefix a server happens to write.
QString dav(const char* local) {
    return Xml::Key(QLatin1String(Xml::Dav), QLatin1String(local));
}
QString card(const char* local) {
    return Xml::Key(QLatin1String(Xml::CardDavNs), QLatin1String(local));
}

// The props passed in must use the prefixes D and C, because those are the ones bound here.
QByteArray propfindBody(const QByteArray& props) {
    return XmlHead +
           "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:prop>" +
           props + "</D:prop></D:propfind>";
}

// A path as the server's hrefs are compared: decoded.
QString pathOf(const QString& href) {
    // A full URL and a bare path give the same result, since scheme and host are dropped:
    // "/a/Anna%20B.vcf" becomes "/a/Anna B.vcf".
    return QUrl(href).path(QUrl::FullyDecoded);
}

// A missing port counts as the scheme's default, so https on host "dav" equals https on "DAV" with
// port 443, while http on the same host differs already by its scheme.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == u"https" ? 443 : 80) == b.port(b.scheme() == u"https" ? 443 : 80);
}

// Only the statuses that send the client to another address; 304, for instance, is an ordinary
// answer here.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Collections are named with or without the final slash; adding it makes both spellings compare
// equal.
QString asFolder(QString path) {
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

} // namespace

// The bytes 0A FF give "0A:FF". The handler in send() compares this text with trusted_, so a
// stored fingerprint must have exactly this form, capitals and colons included.
QString Fingerprint(const QByteArray& sha256) {
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}

// Host and port without the scheme, the port always written out: https on host "Dav" gives
// "dav:443". The certificate check compares servers by this key.
QString ServerKey(const QUrl& url) {
    return QStringLiteral("%1:%2").arg(url.host().toLower()).arg(
        url.port(url.scheme() == u"http" ? 80 : 443));
}

// Turns what the user typed into a server address, or an empty QUrl when it can't be one.
// "dav.local" becomes https with path "/", while another scheme such as ftp, or a missing host, is
// refused.
QUrl ServerUrl(const QString& typed) {
    QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // Without a scheme the host would be parsed as a path; https is assumed, and http is used only
    // when typed.
    if (!text.contains(QStringLiteral("://")))
        text = QStringLiteral("https://") + text;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http" && url.scheme() != u"https"))
        return {};
    // The credentials come from the account, not from the address, and a query or fragment would
    // otherwise be carried into the URLs that UrlOf() derives from this one.
    url.setUserInfo(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    // Discover() takes the path "/" as the sign that only the host was given.
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url;
}

// The message for the user. There is no default case, so the compiler can warn when a new kind is
// left out; a value outside the enum reaches the empty text at the end.
QString FailureText(const Failure& f) {
    switch (f.kind) {
    case Failure::None:
        return {};
    case Failure::NoServer:
        return QStringLiteral("Nessun server risponde a questo indirizzo: controllare "
                              "l'indirizzo e la connessione.") +
               (f.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(f.detail));
    case Failure::Unauthorized:
        return QStringLiteral("Il server non accetta il nome utente o la password (401).");
    case Failure::NotFound:
        return QStringLiteral("La rubrica non esiste sul server (404): sceglierla di nuovo "
                              "dall'elenco.");
    case Failure::Certificate:
        // The three-argument arg() substitutes in one pass, so a percent sign followed by a digit
        // in the certificate's details is not taken for a placeholder.
        return QStringLiteral("Il certificato del server %1 non \u00e8 stato accettato (%2). "
                              "Impronta SHA-256: %3")
            .arg(f.server, f.detail, f.fingerprint);
    case Failure::Timeout:
        return QStringLiteral("Il server ha smesso di rispondere (tempo scaduto).");
    case Failure::Cancelled:
        return QStringLiteral("Operazione interrotta.");
    case Failure::NoAddressBook:
        return QStringLiteral("Il server risponde, ma non mostra nessuna rubrica CardDAV per "
                              "questo utente.");
    case Failure::Http:
        // The detail brings its own leading blank: status 500 with detail "/dav/" gives "(500
        // /dav/)", without detail "(500)".
        return QStringLiteral("Il server ha risposto con un errore (%1%2).")
            .arg(f.status)
            .arg(f.detail.isEmpty() ? QString() : QStringLiteral(" ") + f.detail);
    case Failure::Network:
        return QStringLiteral("Errore di rete: %1").arg(f.detail);
    case Failure::Protocol:
        return QStringLiteral("Il server non ha dato una risposta CardDAV valida (%1).")
            .arg(f.detail);
    }
    return {};
}

Client::Client(Account account, QObject* parent)
    : QObject(parent), account_(std::move(account)),
      network_(std::make_unique<QNetworkAccessManager>()) {
    // Starts as the account's server and may move in exchange(); account_.server itself stays as
    // given.
    base_ = account_.server;
    // Redirects are followed here, only where they are safe: see exchange().
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Defined here because the unique_ptr needs the full type of QNetworkAccessManager to delete it.
Client::~Client() = default;

// Only the path of the href is used: scheme, host and port are those of base_, even when the
// server sent a full URL. After a move of base_ the same href therefore leads to the new server.
QUrl Client::UrlOf(const QString& href) const {
    QUrl url = base_;
    url.setPath(pathOf(href), QUrl::DecodedMode);
    return url;
}

// AlwaysNetwork keeps a cached reply from hiding a change made on the server. The timeout makes Qt
// abort a stalled transfer, which answerOf() reports as Timeout.
QNetworkRequest Client::request(const QUrl& url) const {
    QNetworkRequest r(url);
    r.setTransferTimeout(timeout_);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The credentials go with the first request, and only to the server the
    // user named.
    if (sameOrigin(url, base_) && !account_.user.isEmpty())
        r.setRawHeader("Authorization",
                       "Basic " + (account_.user + u':' + account_.password).toUtf8().toBase64());
    r.setRawHeader("User-Agent", "Rubricora");
    return r;
}

// Starts one request and returns at once; the caller waits for finished and must release the reply
// with deleteLater().
QNetworkReply* Client::send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                            const Headers& headers) {
    QNetworkRequest r = request(url);
    for (const auto& [name, value] : headers)
        r.setRawHeader(name, value);
    ++requests_;
    QNetworkReply* reply = network_->sendCustomRequest(r, verb, body);
    // Runs during the handshake, the moment at which ignoreSslErrors() can still let the
    // connection go on. Returning without that call makes the handshake fail, and answerOf() then
    // finds the reason in refusedFingerprint_ and refusedDetail_.
    connect(reply, &QNetworkReply::sslErrors, reply, [this, reply](const QList<QSslError>& errors) {
        QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
        // The configuration may hold no peer certificate at this point; the first error usually
        // names the one it concerns.
        if (certificate.isNull() && !errors.isEmpty())
            certificate = errors.first().certificate();
        const QString fingerprint =
            Fingerprint(certificate.digest(QCryptographicHash::Sha256));
        // The accepted fingerprint holds only for the host and port of base_; the same certificate
        // shown by another server is still refused.
        if (!trusted_.isEmpty() && fingerprint == trusted_ &&
            ServerKey(reply->url()) == ServerKey(base_)) {
            reply->ignoreSslErrors(errors);
            return;
        }
        refusedFingerprint_ = fingerprint;
        QStringList why;
        for (const QSslError& e : errors)
            why << e.errorString();
        // Several certificates of a chain can raise the same error text; one mention is enough for
        // the message.
        why.removeDuplicates();
        refusedDetail_ = why.join(QStringLiteral("; "));
    });
    return reply;
}

// Sorts a finished reply. Only a 401 or a reply without any HTTP status becomes a failure here;
// other statuses, 404 or 412 for example, leave it unset, and the calling method judges them.
Client::Answer Client::answerOf(QNetworkReply* reply) {
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply that failed may already be closed, and reading a closed device only yields a
    // warning.
    if (reply->isOpen())
        a.body = reply->readAll();
    a.etag = QString::fromLatin1(reply->rawHeader("ETag"));
    const QByteArray location = reply->rawHeader("Location");
    // Location may be relative: "/dav/" is resolved against the address that was asked.
    if (!location.isEmpty())
        a.location = reply->url().resolved(QUrl::fromEncoded(location));
    const QNetworkReply::NetworkError error = reply->error();
    if (a.status == 401) {
        a.failure.kind = Failure::Unauthorized;
        a.failure.status = 401;
    } else if (a.status == 0 && error != QNetworkReply::NoError) {
        switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::RemoteHostClosedError:
            a.failure.kind = Failure::NoServer;
            break;
        case QNetworkReply::TimeoutError:
        // Qt aborts a transfer that exceeds its timeout and reports it as a cancelled operation,
        // hence the same kind as a timeout.
        case QNetworkReply::OperationCanceledError:
            a.failure.kind = Failure::Timeout;
            break;
        case QNetworkReply::SslHandshakeFailedError:
            // A handshake can also fail without a certificate having been refused, for example
            // when no common protocol is found; that stays a network error, as there is no
            // fingerprint to show.
            a.failure.kind =
                refusedFingerprint_.isEmpty() ? Failure::Network : Failure::Certificate;
            break;
        default:
            a.failure.kind = Failure::Network;
            break;
        }
        a.failure.detail = reply->errorString();
        if (a.failure.kind == Failure::Certificate) {
            a.failure.fingerprint = refusedFingerprint_;
            a.failure.server = ServerKey(reply->url());
            a.failure.detail = refusedDetail_;
        }
    }
    return a;
}

// Sends a request and waits for its final answer. User input is held back while waiting, but
// timers and other events still run, so other code of the program can be entered meanwhile.
Client::Answer Client::exchange(const QByteArray& verb, const QUrl& start, const QByteArray& body,
                                const Headers& headers) {
    QUrl url = start;
    for (int hop = 0;; ++hop) {
        // Checked before each request, so a cancellation also ends a chain of redirects.
        if (cancelled_) {
            Answer a;
            a.failure.kind = Failure::Cancelled;
            return a;
        }
        // Otherwise a refusal from an earlier request would make a later handshake failure look
        // like a certificate problem.
        refusedFingerprint_.clear();
        QNetworkReply* reply = send(verb, url, body, headers);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply already finished would not emit finished again, and the loop would never end.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        Answer a = answerOf(reply);
        // The Answer holds copies of all that is needed, so the reply can go; deleteLater() lets
        // Qt finish its own work with it first.
        reply->deleteLater();
        // The well-known address sends the client to the server's context
        // path: followed on the same server, or to another one that is no
        // less safe (never from https to http). The credentials follow only
        // when the user's server moved as a whole.
        if (!isRedirect(a.status) || !a.location.isValid() || hop >= 5)
            return a;
        // The redirect answer itself is returned, not a failure; multistatus() later reports its
        // 3xx status as Http. The same happens when a sixth redirect in a row arrives, as hop is
        // then 5.
        if (url.scheme() == u"https" && a.location.scheme() != u"https")
            return a;
        if (!sameOrigin(a.location, url)) {
            // Only a redirect that leaves the server in base_ may move it. From then on request(),
            // UrlOf() and the certificate check all refer to the new server.
            if (!sameOrigin(url, base_))
                return a;
            base_ = a.location.adjusted(QUrl::RemovePath | QUrl::RemoveQuery);
        }
        url = a.location;
    }
}

// Depth 0 asks about the resource itself, depth 1 also about its direct members.
Client::Answer Client::propfind(const QUrl& url, int depth, const QByteArray& props) {
    return exchange("PROPFIND", url, propfindBody(props),
                    {{"Depth", QByteArray::number(depth)},
                     {"Content-Type", "application/xml; charset=utf-8"}});
}

// Whether the answer is a multistatus; the failure says why not.
bool Client::multistatus(const Answer& a, const QUrl& url, Failure& failure) const {
    // A failure found by answerOf() has precedence, since its status may be 0 and would say
    // nothing. On success the caller's failure is left as it was.
    if (a.failure) {
        failure = a.failure;
        return false;
    }
    if (a.status == 207)
        return true;
    failure.status = a.status;
    failure.kind = a.status == 404 ? Failure::NotFound : Failure::Http;
    failure.detail = url.path();
    return false;
}

// Goes from the server to its address books in up to three steps: the context path names
// principals, the principals name homes, the homes list books. Servers may answer early, so homes
// and books named in the first answer are used too.
bool Client::Discover(QList<AddressBook>& books, Failure& failure) {
    books.clear();
    failure = {};
    if (!base_.isValid()) {
        failure.kind = Failure::NoServer;
        failure.detail = QStringLiteral("indirizzo non valido");
        return false;
    }
    const QByteArray find =
        "<D:current-user-principal/><D:resourcetype/><D:displayname/><C:addressbook-home-set/>";
    QUrl context = account_.server;
    Answer a;
    if (context.path() == u"/" || context.path().isEmpty()) {
        // Only the host: the well-known address names the context path.
        QUrl known = context;
        known.setPath(QStringLiteral("/.well-known/carddav"));
        a = propfind(known, 0, find);
        // A 401 or a connection failure ends the search here. Another status, such as 404, only
        // means that the well-known address is not offered, and the root is asked instead.
        if (a.failure && a.failure.kind != Failure::Http) {
            failure = a.failure;
            return false;
        }
        if (a.status == 207)
            context = known; // the answer came from where the redirects led
        else
            a = propfind(context, 0, find);
    } else {
        a = propfind(context, 0, find);
    }
    const Xml::MultiStatus first = Xml::Parse(a.body);
    if (!multistatus(a, context, failure))
        return false;
    if (!first.ok) {
        failure.kind = Failure::Protocol;
        failure.detail = QStringLiteral("PROPFIND");
        return false;
    }

    QStringList homes, principals;
    QList<std::pair<QString, Xml::Response>> candidates; // an address book named directly
    for (const Xml::Response& r : first.responses) {
        if (const auto p = r.props.find(dav("current-user-principal")); p != r.props.end())
            principals << p->hrefs;
        if (const auto h = r.props.find(card("addressbook-home-set")); h != r.props.end())
            homes << h->hrefs;
        // Covers an account whose address is that of an address book: the first answer then
        // describes the book itself.
        if (const auto t = r.props.find(dav("resourcetype"));
            t != r.props.end() && t->elements.contains(card("addressbook")))
            candidates << std::pair{r.href, r};
    }
    for (const QString& principal : std::as_const(principals)) {
        const Answer p = propfind(UrlOf(principal), 0, "<C:addressbook-home-set/>");
        Failure f;
        if (!multistatus(p, UrlOf(principal), f)) {
            // These concern the server or the account as a whole, so asking on is pointless.
            // Another failure, a 404 for instance, costs only this principal; the others may still
            // name a home.
            if (f.kind == Failure::Unauthorized || f.kind == Failure::Timeout ||
                f.kind == Failure::NoServer || f.kind == Failure::Certificate ||
                f.kind == Failure::Cancelled) {
                failure = f;
                return false;
            }
            continue;
        }
        for (const Xml::Response& r : Xml::Parse(p.body).responses)
            if (const auto h = r.props.find(card("addressbook-home-set")); h != r.props.end())
                homes << h->hrefs;
    }
    // A home is often named both in the first answer and by the principal; it need be listed only
    // once.
    homes.removeDuplicates();

    QStringList seen;
    auto add = [&](const Xml::Response& r) {
        // "/dav/me/rubrica" and "/dav/me/rubrica/" are one book, so the path with its slash
        // decides what has been seen.
        const QString path = asFolder(pathOf(r.href));
        if (seen.contains(path))
            return;
        seen << path;
        AddressBook book;
        book.url = UrlOf(path);
        book.name = r.props.value(dav("displayname")).text.trimmed();
        // A book without a display name takes its last folder: in "/dav/me/rubrica/" the part
        // after the final slash is empty, so section -2 gives "rubrica".
        if (book.name.isEmpty())
            book.name = path.section(u'/', -2, -2);
        books << book;
    };
    for (const auto& [href, r] : std::as_const(candidates))
        add(r);
    for (const QString& home : std::as_const(homes)) {
        const QUrl url = UrlOf(asFolder(pathOf(home)));
        const Answer h = propfind(url, 1, "<D:resourcetype/><D:displayname/>");
        // One home that fails ends the whole search, and books may by then hold some entries: the
        // list counts only when the result is true.
        if (!multistatus(h, url, failure))
            return false;
        // The answer also contains the home itself and perhaps calendars; the resource type keeps
        // only address books.
        for (const Xml::Response& r : Xml::Parse(h.body).responses)
            if (const auto t = r.props.find(dav("resourcetype"));
                t != r.props.end() && t->elements.contains(card("addressbook")))
                add(r);
    }
    if (books.isEmpty()) {
        failure.kind = Failure::NoAddressBook;
        return false;
    }
    return true;
}

// Checks that the address still is an address book and learns whether it offers the
// sync-collection report, which SyncCollection() needs; ListEtags() does without it.
bool Client::Probe(const QUrl& book, bool& syncCollection, Failure& failure) {
    failure = {};
    syncCollection = false;
    const Answer a = propfind(book, 0, "<D:resourcetype/><D:supported-report-set/>");
    if (!multistatus(a, book, failure))
        return false;
    const Xml::MultiStatus ms = Xml::Parse(a.body);
    bool isBook = false;
    for (const Xml::Response& r : ms.responses) {
        isBook = isBook || r.props.value(dav("resourcetype")).elements.contains(card("addressbook"));
        syncCollection = syncCollection ||
                         r.props.value(dav("supported-report-set")).elements.contains(
                             dav("sync-collection"));
    }
    // An address that answers but is no address book is treated like a missing one, so that the
    // message sends the user back to the list.
    if (!isBook) {
        failure.kind = Failure::NotFound;
        failure.detail = book.path();
        return false;
    }
    return true;
}

// Runs the operations with at most parallel_ requests at a time. They start in list order but
// finish in any order, so done gets the index. HTTP statuses such as 412 go to done and are no
// failure here; when done returns false nothing more is started, yet Run itself still returns
// true.
bool Client::Run(const QList<Operation>& operations,
                 const std::function<bool(int, const Outcome&)>& done, Failure& failure,
                 qsizetype* started) {
    failure = {};
    qsizetype next = 0;
    int running = 0;
    bool stop = false;
    QEventLoop loop;
    std::function<void()> startMore;
    startMore = [&] {
        while (!stop && !cancelled_ && running < parallel_ && next < operations.size()) {
            const int index = int(next++);
            const Operation& op = operations[index];
            Headers headers;
            // The conditions protect changes made by others: a create succeeds only where nothing
            // exists yet, an update or delete only while the card still has the known etag.
            // Without an etag the request is unconditional.
            if (op.kind == Operation::Create)
                headers.emplaceBack("If-None-Match", "*");
            else if (!op.etag.isEmpty())
                headers.emplaceBack("If-Match", op.etag.toLatin1());
            if (op.kind != Operation::Delete)
                headers.emplaceBack("Content-Type", "text/vcard; charset=utf-8");
            refusedFingerprint_.clear();
            QNetworkReply* reply =
                send(op.kind == Operation::Delete ? "DELETE" : "PUT", op.url, op.body, headers);
            ++running;
            // The handler uses Run's locals by reference, which holds because Run waits until
            // nothing is running; index and reply belong to one pass of the while loop and are
            // copied.
            connect(reply, &QNetworkReply::finished, &loop, [&, reply, index] {
                const Answer a = answerOf(reply);
                reply->deleteLater();
                --running;
                if (a.failure) {
                    // Requests still running may fail too; the first failure is the one reported.
                    if (!failure)
                        failure = a.failure;
                    stop = true;
                } else if (!done(index, Outcome{a.status, a.etag, {}})) {
                    stop = true;
                }
                // Fills the freed place, or after a stop starts nothing and quits the loop once
                // the last running request has ended.
                startMore();
            });
        }
        if (running == 0)
            loop.quit();
    };
    startMore();
    // With an empty list or an earlier cancellation nothing runs, and quit() was called before the
    // loop began, where it has no effect; exec() would then wait forever.
    if (running > 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Operations start in order, so those below this index were sent and the rest were not. With
    // ten operations and parallel_ 4, if the first to finish succeeds and the second fails, five
    // have been started.
    if (started)
        *started = next;
    // A cancellation that comes after the last operation was started changes nothing: all were
    // sent and answered.
    if (!failure && cancelled_ && next < operations.size())
        failure.kind = Failure::Cancelled;
    return !failure;
}

// Asks what changed since token; an empty token asks for the complete list. Level 1 limits the
// report to the direct members of the book.
bool Client::SyncCollection(const QUrl& book, const QString& token, QList<Resource>& changes,
                            QString& newToken, bool& tokenRefused, Failure& failure) {
    changes.clear();
    failure = {};
    tokenRefused = false;
    const QByteArray body = XmlHead + "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" +
                            Xml::Escaped(token) +
                            "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/>"
                            "</D:prop></D:sync-collection>";
    const Answer a = exchange("REPORT", book, body,
                              {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}});
    // The server no longer knows the token. The result is false with failure still empty, so the
    // caller must look at tokenRefused to tell this from an error; a full listing is then the way
    // on.
    if (!token.isEmpty() && (a.status == 403 || a.status == 409 || a.status == 400) &&
        a.body.contains("valid-sync-token")) {
        tokenRefused = true;
        return false;
    }
    if (!multistatus(a, book, failure))
        return false;
    const Xml::MultiStatus ms = Xml::Parse(a.body);
    if (!ms.ok) {
        failure.kind = Failure::Protocol;
        failure.detail = QStringLiteral("sync-collection");
        return false;
    }
    const QString self = asFolder(book.path(QUrl::FullyDecoded));
    for (const Xml::Response& r : ms.responses) {
        Resource res;
        res.href = pathOf(r.href);
        // The report may mention the book itself, which is no card.
        if (asFolder(res.href) == self)
            continue;
        // In this report a member with status 404 has been deleted; one with an etag is new or
        // changed, and anything else says nothing usable.
        if (r.status == 404) {
            res.removed = true;
        } else if (const auto e = r.props.find(dav("getetag")); e != r.props.end()) {
            res.etag = e->text.trimmed();
        } else {
            continue;
        }
        changes << res;
    }
    // Set only when the whole answer was read, so after a failure the caller's old token still
    // matches the state it knows.
    newToken = ms.syncToken;
    return true;
}

// The full listing, etags without card contents: comparing them with the known ones shows which
// cards need fetching.
bool Client::ListEtags(const QUrl& book, QList<Resource>& cards, Failure& failure) {
    cards.clear();
    failure = {};
    const Answer a = propfind(book, 1, "<D:getetag/><D:resourcetype/>");
    if (!multistatus(a, book, failure))
        return false;
    const Xml::MultiStatus ms = Xml::Parse(a.body);
    if (!ms.ok) {
        failure.kind = Failure::Protocol;
        failure.detail = QStringLiteral("PROPFIND");
        return false;
    }
    for (const Xml::Response& r : ms.responses) {
        // Depth 1 returns the book along with its members; like any subfolder it is a collection,
        // not a card.
        if (r.props.value(dav("resourcetype")).elements.contains(dav("collection")))
            continue;
        if (!r.props.contains(dav("getetag")))
            continue;
        cards << Resource{pathOf(r.href), r.props.value(dav("getetag")).text.trimmed(), {}, false};
    }
    return true;
}

// Fetches the contents of many cards in one request. Unlike ListEtags() it does not clear cards,
// so calls for successive groups of hrefs add up in one list.
bool Client::Multiget(const QUrl& book, const QStringList& hrefs, QList<Resource>& cards,
                      Failure& failure) {
    failure = {};
    QByteArray body = XmlHead + "<C:addressbook-multiget xmlns:D=\"DAV:\" "
                                "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:prop><D:getetag/>"
                                "<C:address-data/></D:prop>";
    for (const QString& href : hrefs) {
        QUrl u;
        // The hrefs are decoded paths as the listings return them, so they are encoded again first
        // and made fit for XML afterwards: "Anna B.vcf" is sent as "Anna%20B.vcf".
        u.setPath(href, QUrl::DecodedMode);
        body += "<D:href>" + Xml::Escaped(u.path(QUrl::FullyEncoded)) + "</D:href>";
    }
    body += "</C:addressbook-multiget>";
    const Answer a = exchange("REPORT", book, body,
                              {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}});
    if (!multistatus(a, book, failure))
        return false;
    const Xml::MultiStatus ms = Xml::Parse(a.body);
    if (!ms.ok) {
        failure.kind = Failure::Protocol;
        failure.detail = QStringLiteral("addressbook-multiget");
        return false;
    }
    for (const Xml::Response& r : ms.responses) {
        // A card deleted since the listing comes back without data and is left out, so fewer cards
        // than hrefs is a normal result.
        const auto data = r.props.find(card("address-data"));
        if (data == r.props.end())
            continue;
        cards << Resource{pathOf(r.href), r.props.value(dav("getetag")).text.trimmed(),
                          data->text.toUtf8(), false};
    }
    return true;
}

// Reads a single card with a plain GET, so the etag comes from the reply's header instead of XML.
// On failure res is left untouched.
bool Client::Get(const QUrl& url, Resource& res, Failure& failure) {
    failure = {};
    const Answer a = exchange("GET", url, {});
    if (a.failure) {
        failure = a.failure;
        return false;
    }
    if (a.status != 200) {
        failure.kind = a.status == 404 ? Failure::NotFound : Failure::Http;
        failure.status = a.status;
        return false;
    }
    // The path that was asked for, even when a redirect led elsewhere, so that it still matches
    // the href the caller knows.
    res.href = url.path(QUrl::FullyDecoded);
    res.etag = a.etag;
    res.vcard = a.body;
    return true;
}

} // namespace CardDav
