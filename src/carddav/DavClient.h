#pragma once
// A CardDAV client (RFC 6352, with RFC 6764's well-known address and RFC
// 6578's sync-collection) over Qt Network, on Qt Core alone, so that the
// command-line program uses it as the windows do.
//
// Every call runs its requests to the end in a local event loop, so that a
// window stays painted and its Cancel button is heard; the answer is there
// when the call returns. The user's password goes only into each request's
// Authorization header (sent with the first request, so that a send makes
// no second request per card), never into a message or a log.
//
// TLS certificates are checked by the system's rules. A certificate those
// rules refuse ends the call with its SHA-256 fingerprint; the user may
// accept that one fingerprint for that one server (SetTrusted), and nothing
// else is ever let through.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace CardDav {

struct Account {
    QUrl server; // what the user typed: a host, or any URL on the server
    QString user;
    QString password;
};

// Why a call failed.
struct Failure {
    enum Kind {
        None,
        NoServer,     // nothing answers at that address (refused, unknown host)
        Unauthorized, // 401: wrong user or password
        NotFound,     // 404: the address book (or the path) is not there
        Certificate,  // the server's certificate was refused
        Timeout,      // the server stopped answering
        Cancelled,    // the user stopped the work
        NoAddressBook, // the server answered, but shows no CardDAV address book
        Http,          // another HTTP status
        Network,       // another network failure
        Protocol       // an answer that is no WebDAV answer
    };
    Kind kind = None;
    int status = 0;        // the HTTP status, where there was one
    QString detail;        // the system's or the server's words
    QString fingerprint;   // Certificate: the SHA-256 of the certificate, "AB:CD:..."
    QString server;        // Certificate: "host:port" it belongs to
    explicit operator bool() const { return kind != None; }
};

// The failure in Italian, one or two sentences, for a message box or the
// command line. Never holds the password.
QString FailureText(const Failure& failure);

struct AddressBook {
    QUrl url;
    QString name; // its display name, or the last part of its path
};

// A card on the server.
struct Resource {
    QString href; // the path, decoded ("/mario/clienti/abc.vcf")
    QString etag; // as the server gave it, quotes included
    QByteArray vcard;
    bool removed = false; // sync-collection: gone from the address book
};

// One request of a send.
struct Operation {
    enum Kind { Create, Update, Delete };
    Kind kind = Create;
    QUrl url;
    QString etag;    // Update and Delete: If-Match
    QByteArray body; // Create and Update: the vCard
};

struct Outcome {
    int status = 0; // HTTP status; 0 when no answer came
    QString etag;   // of a Create or Update that succeeded, when the server gave it
    Failure failure;
};

// The certificate's fingerprint as a user reads it, and the server it was
// shown by.
QString Fingerprint(const QByteArray& sha256);
QString ServerKey(const QUrl& url);

// The address an account's text means: "example.org" is https://example.org/.
QUrl ServerUrl(const QString& typed);

class Client : public QObject {
    Q_OBJECT
public:
    explicit Client(Account account, QObject* parent = nullptr);
    ~Client() override;

    // The certificate fingerprint (Fingerprint) the user accepted for this
    // account's server; only it is let through, and only for that server.
    void SetTrusted(const QString& fingerprint) { trusted_ = fingerprint; }
    // How long a request may go without a byte from the server.
    void SetTimeout(int milliseconds) { timeout_ = milliseconds; }
    // Requests at once during a send.
    void SetParallel(int requests) { parallel_ = requests; }
    // The requests made so far (tests count what a send costs).
    int Requests() const { return requests_; }

    // Stops the work of the call running: no new request is started, the
    // ones under way finish, and the call returns Cancelled.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }

    // The address books of the account: the server's context path from the
    // well-known address (when the user gave only the host), the user's
    // principal, its address-book home, and the address books there.
    bool Discover(QList<AddressBook>& books, Failure& failure);

    // Whether the address book answers, and whether it offers sync-collection.
    bool Probe(const QUrl& book, bool& syncCollection, Failure& failure);

    // Runs `operations`, a few at a time; `done` hears each one's outcome, in
    // the order they finish. A failure that concerns the server, not one card
    // (401, no server, certificate, time out, cancel), stops the run: it is
    // returned and no further request is made.
    // `done` returning false starts no further request either (the ones
    // under way finish); `started` tells how many were started.
    bool Run(const QList<Operation>& operations,
             const std::function<bool(int index, const Outcome& outcome)>& done, Failure& failure,
             qsizetype* started = nullptr);

    // The address book's changes since `token` (every card when empty).
    // `tokenRefused` when the server no longer knows the token.
    bool SyncCollection(const QUrl& book, const QString& token, QList<Resource>& changes,
                        QString& newToken, bool& tokenRefused, Failure& failure);
    // Every card's href and ETag (PROPFIND Depth 1).
    bool ListEtags(const QUrl& book, QList<Resource>& cards, Failure& failure);
    // The cards at `hrefs`, with their ETags (addressbook-multiget); a card
    // that is no longer there is left out.
    bool Multiget(const QUrl& book, const QStringList& hrefs, QList<Resource>& cards,
                  Failure& failure);
    // One card.
    bool Get(const QUrl& url, Resource& card, Failure& failure);

    // The URL of an href on the server.
    QUrl UrlOf(const QString& href) const;

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QString etag;
        QUrl location;
        Failure failure;
    };
    QNetworkRequest request(const QUrl& url) const;
    QNetworkReply* send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                        const QList<std::pair<QByteArray, QByteArray>>& headers);
    Answer answerOf(QNetworkReply* reply);
    Answer exchange(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                    const QList<std::pair<QByteArray, QByteArray>>& headers = {});
    Answer propfind(const QUrl& url, int depth, const QByteArray& props);
    bool multistatus(const Answer& answer, const QUrl& url, Failure& failure) const;

    Account account_;
    QUrl base_;
    QString trusted_;
    int timeout_ = 30000;
    int parallel_ = 4;
    int requests_ = 0;
    bool cancelled_ = false;
    QString refusedFingerprint_;
    QString refusedDetail_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace CardDav
