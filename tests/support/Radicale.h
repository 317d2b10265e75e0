#pragma once
// A CardDAV server for the tests: Debian's radicale, started on 127.0.0.1 on
// a free port, with its own storage folder and htpasswd authentication, and
// stopped by its process id. Where radicale is not installed the tests that
// need it are skipped and say so (Start returns false, Why says it).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <utility>

class QProcess;

class Radicale {
public:
    Radicale();
    ~Radicale();
    Radicale(const Radicale&) = delete;
    Radicale& operator=(const Radicale&) = delete;

    // Starts the server with `user` and `password` (and, with `tls`, a
    // self-signed certificate) and an address book for the user named
    // `book` with display name `bookName`.
    bool Start(bool tls = false);
    QString Why() const { return why_; }
    // Whether radicale is installed at all: a server that is installed and
    // does not start is a failure, not a reason to skip.
    static bool Installed();
    void Stop();

    // The server stops answering (SIGSTOP), and answers again (SIGCONT).
    void Pause();
    void Resume();

    // A second address book for the user.
    void AddBook(const QString& name, const QString& displayName);

    QUrl Root() const;           // http(s)://127.0.0.1:port/
    QUrl Book(const QString& name = QStringLiteral("clienti")) const; // .../user/name/
    QString User() const { return QStringLiteral("mario"); }
    QString Password() const { return QStringLiteral("Segreta-2026"); }
    // The certificate's SHA-256 as CardDav::Fingerprint writes it (tls).
    QString Fingerprint() const { return fingerprint_; }

    // What a phone does, by plain HTTP with the user's credentials: a
    // request to the server, its status, body and ETag.
    struct Reply {
        int status = 0;
        QByteArray body;
        QByteArray etag;
    };
    Reply Http(const QByteArray& verb, const QUrl& url, const QByteArray& body = {},
               const QList<std::pair<QByteArray, QByteArray>>& headers = {}) const;
    // Every card of an address book, by a CardDAV REPORT (addressbook-query
    // with address-data): href and vCard text.
    QList<std::pair<QString, QByteArray>> Cards(const QString& book = QStringLiteral("clienti")) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    qint64 pid_ = 0;
    int port_ = 0;
    bool tls_ = false;
    QString why_;
    QString fingerprint_;
};
