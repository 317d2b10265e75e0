/*
 * Runs a real CardDAV server as a child process over a temporary folder and talks to it over HTTP
 * as another client would. Start writes the users file, an address book and, with TLS, a
 * certificate, then tries up to five ports until the server takes a connection. Only then are pid_
 * and process_ set; Stop, Pause and Resume do nothing while pid_ is zero. Root and Book build
 * addresses from the port Start settled on, so they are of use only after it succeeds. Cards reads
 * a whole book through Book and Http.
 */
#include "support/Radicale.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QXmlStreamReader>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <sys/types.h>

namespace {

// Port 0 lets the system pick a free port, and the probe closes on return so that the server can
// bind it. Another process can take the port in between, which is why Start asks again on each
// attempt.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The server's storage in memory where the system offers a tmpfs: radicale
// flushes every card it writes, which on a disk costs tens of milliseconds a
// card, and the tests send thousands.
Radicale::Radicale()
    : dir_(QDir(QStringLiteral("/dev/shm")).exists()
               ? QStringLiteral("/dev/shm/rubricora-radicale-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/rubricora-radicale-XXXXXX")) {}

bool Radicale::Installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty();
}

Radicale::~Radicale() {
    Stop();
}

bool Radicale::Start(bool tls) {
    tls_ = tls;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("radicale"));
    if (program.isEmpty()) {
        why_ = QStringLiteral("radicale is not installed (Debian package radicale, in packages.txt): "
                              "the CardDAV tests need a real server");
        return false;
    }
    const QString root = dir_.path();
    // The folder name has to match User(): with owner_only rights a user reaches the collections
    // under the user's own name.
    QDir().mkpath(root + QStringLiteral("/collections/collection-root/mario"));
    write(root + QStringLiteral("/users"), (User() + u':' + Password() + u'\n').toUtf8());
    AddBook(QStringLiteral("clienti"), QStringLiteral("Clienti"));

    QByteArray ssl;
    if (tls) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-keyout"), root + QStringLiteral("/key.pem"),
                       QStringLiteral("-out"), root + QStringLiteral("/cert.pem")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            why_ = QStringLiteral("openssl could not make a certificate: ") +
                   QString::fromLocal8Bit(openssl.readAllStandardError());
            return false;
        }
        // The digest is kept as upper-case hex pairs joined by colons: bytes 0x0a 0xff would read
        // "0A:FF".
        const auto certs = QSslCertificate::fromPath(root + QStringLiteral("/cert.pem"));
        if (!certs.isEmpty())
            fingerprint_ = QString::fromLatin1(
                certs.first().digest(QCryptographicHash::Sha256).toHex(':').toUpper());
        ssl = "ssl = True\ncertificate = " + (root + "/cert.pem").toUtf8() +
              "\nkey = " + (root + "/key.pem").toUtf8() + "\n";
    }

    for (int attempt = 0; attempt < 5 && !pid_; ++attempt) {
        port_ = freePort();
        // The ssl lines are keys of [server], so they have to stay between hosts and [auth];
        // without tls they are empty.
        const QByteArray config =
            "[server]\nhosts = 127.0.0.1:" + QByteArray::number(port_) + "\n" + ssl +
            "[auth]\ntype = htpasswd\nhtpasswd_filename = " + (root + "/users").toUtf8() +
            "\nhtpasswd_encryption = plain\ndelay = 0\n"
            "[storage]\nfilesystem_folder = " + (root + "/collections").toUtf8() +
            "\n"
            "[rights]\ntype = owner_only\n[web]\ntype = none\n[logging]\nlevel = warning\n";
        write(root + QStringLiteral("/config"), config);
        auto server = std::make_unique<QProcess>();
        server->setProgram(program);
        server->setArguments({QStringLiteral("--config"), root + QStringLiteral("/config")});
        // Standard output truncates the log at each start and standard error is appended to it, so
        // the text Why gives after the last failed attempt is that attempt's own.
        server->setStandardOutputFile(root + QStringLiteral("/log"));
        server->setStandardErrorFile(root + QStringLiteral("/log"), QIODevice::Append);
        // A test that is killed takes its server with it.
        server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // The death signal is tied to the thread that starts the child, not to the whole process,
        // so Start belongs on a thread that outlives the need for the server.
        server->start();
        if (!server->waitForStarted(10000)) {
            why_ = QStringLiteral("radicale could not be started");
            return false;
        }
        // Up when it takes a connection.
        QDeadlineTimer deadline(20000);
        bool up = false;
        while (!deadline.hasExpired()) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port_));
            if (probe.waitForConnected(200)) {
                up = true;
                break;
            }
            // It ended: the port was taken meanwhile, or a bad set-up.
            if (server->waitForFinished(50) || server->state() == QProcess::NotRunning)
                break;
        }
        if (up) {
            pid_ = server->processId();
            process_ = std::move(server);
        } else if (server->state() != QProcess::NotRunning) {
            ::kill(pid_t(server->processId()), SIGKILL);
            // Still running but not answering by the deadline: it has to be gone before the next
            // attempt rewrites the config and the log.
            server->waitForFinished(5000);
        }
    }
    if (!pid_) {
        QFile log(root + QStringLiteral("/log"));
        log.open(QIODevice::ReadOnly);
        why_ = QStringLiteral("radicale did not start: ") + QString::fromUtf8(log.readAll());
        return false;
    }
    return true;
}

// SIGCONT goes first because a paused process leaves SIGTERM pending until it runs again. The
// server gets ten seconds to end by itself before SIGKILL. Clearing pid_ makes a second call, such
// as the destructor's after an explicit Stop, do nothing.
void Radicale::Stop() {
    if (!pid_)
        return;
    ::kill(pid_t(pid_), SIGCONT);
    ::kill(pid_t(pid_), SIGTERM);
    if (!process_->waitForFinished(10000)) {
        ::kill(pid_t(pid_), SIGKILL);
        process_->waitForFinished(5000);
    }
    process_.reset();
    pid_ = 0;
}

// The process is frozen but its listening socket stays open, so the system can still complete a
// client's connection: the client waits for an answer instead of being refused.
void Radicale::Pause() {
    if (pid_)
        ::kill(pid_t(pid_), SIGSTOP);
}

void Radicale::Resume() {
    if (pid_)
        ::kill(pid_t(pid_), SIGCONT);
}

// Writes straight into the storage folder, so it works before the server runs, as Start uses it.
// The display name goes into the JSON unescaped and must hold no quotes or backslashes.
void Radicale::AddBook(const QString& name, const QString& displayName) {
    const QString folder =
        dir_.path() + QStringLiteral("/collections/collection-root/mario/") + name;
    QDir().mkpath(folder);
    write(folder + QStringLiteral("/.Radicale.props"),
          "{\"D:displayname\": \"" + displayName.toUtf8() + "\", \"tag\": \"VADDRESSBOOK\"}");
}

QUrl Radicale::Root() const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                    .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port_));
}

QUrl Radicale::Book(const QString& name) const {
    return Root().resolved(QUrl(QStringLiteral("/mario/%1/").arg(name)));
}

// Blocks the caller in a local event loop until the reply finishes; other events of the thread are
// still handled meanwhile. No timeout is set, so a request to a paused server waits for Resume. An
// HTTP error keeps its status and body, while a request that got no HTTP answer at all has status
// 0.
Radicale::Reply Radicale::Http(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                               const QList<std::pair<QByteArray, QByteArray>>& headers) const {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setRawHeader("Authorization",
                         "Basic " + (User() + u':' + Password()).toUtf8().toBase64());
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    if (tls_) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone); // the tests' own certificate, on loopback
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = network.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    r.etag = reply->rawHeader("ETag");
    delete reply;
    return r;
}

// Elements are matched by local name, whatever prefix the server gives them. Each address-data is
// paired with the last href read, which works because a DAV response puts its href before its
// properties. The status is not looked at: a reply without cards gives an empty list.
QList<std::pair<QString, QByteArray>> Radicale::Cards(const QString& book) const {
    const Reply r = Http("REPORT", Book(book),
                         "<?xml version=\"1.0\"?><C:addressbook-query xmlns:D=\"DAV:\" "
                         "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:prop><D:getetag/>"
                         "<C:address-data/></D:prop></C:addressbook-query>",
                         {{"Depth", "1"}, {"Content-Type", "application/xml"}});
    QList<std::pair<QString, QByteArray>> cards;
    QXmlStreamReader xml(r.body);
    QString href;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"href")
            href = xml.readElementText();
        else if (xml.name() == u"address-data")
            cards.append({href, xml.readElementText().toUtf8()});
    }
    return cards;
}
