#include "carddav/Keyring.h"

#include <QEventLoop>
#include <QHash>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace Keyring {
namespace {

const QString Service = QStringLiteral("Rubricora CardDAV");
// A keyring that is there answers at once; one that would have to be started
// (a locked one asks the user) is given time, not forever.
constexpr int Patience = 120000;

bool disabled = false;

QHash<QString, QString>& remembered() {
    static QHash<QString, QString> passwords;
    return passwords;
}

QString keyOf(const QString& server, const QString& user) {
    return user + u'@' + server;
}

// Runs a job to its end; its result in our terms.
Result run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    // Never the plain-text settings file QtKeychain offers where no keyring is.
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(Patience, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    switch (job.error()) {
    case QKeychain::NoError:
        return Result::Done;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    default:
        return Result::NoKeyring;
    }
}

} // namespace

Result Read(const QString& server, const QString& user, QString& password) {
    if (disabled)
        return Result::NoKeyring;
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(keyOf(server, user));
    const Result r = run(job);
    if (r == Result::Done)
        password = job.textData();
    return r;
}

Result Write(const QString& server, const QString& user, const QString& password) {
    if (disabled)
        return Result::NoKeyring;
    QKeychain::WritePasswordJob job(Service);
    job.setKey(keyOf(server, user));
    job.setTextData(password);
    return run(job);
}

Result Forget(const QString& server, const QString& user) {
    remembered().remove(keyOf(server, user));
    if (disabled)
        return Result::NoKeyring;
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(keyOf(server, user));
    return run(job);
}

void Remember(const QString& server, const QString& user, const QString& password) {
    remembered().insert(keyOf(server, user), password);
}

std::optional<QString> Remembered(const QString& server, const QString& user) {
    const auto it = remembered().constFind(keyOf(server, user));
    return it == remembered().cend() ? std::nullopt : std::optional<QString>(*it);
}

void ForgetRemembered() {
    remembered().clear();
}

void SetDisabled(bool d) {
    disabled = d;
}

} // namespace Keyring
