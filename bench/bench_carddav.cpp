// The register sent to a CardDAV address book: the first send of 10,000
// varied cards (sizes on the command line instead) and then a send with
// nothing changed, each set against the same number of plain HTTP PUTs of
// the same vCards to the same server, made the same way (four at a time, one
// connection each) without the conditions, the state file or the archive.
// The server is Debian's radicale on 127.0.0.1, started as the tests start
// it; a machine without radicale skips the benchmark and says so.
//
// Targets: the first send within 1.5 x the plain PUTs (what it adds is
// reading the archive, writing each card's vCard, the If-None-Match header
// and the state file); a send with nothing changed makes no request and
// takes under a tenth of the plain PUTs.

#include "BenchSupport.h"
#include "VariedCards.h"

#include "archive/Archivio.h"
#include "carddav/DavClient.h"
#include "carddav/Keyring.h"
#include "carddav/Sync.h"
#include "core/ProgramFolder.h"
#include "exchange/RubricaSync.h"
#include "support/Radicale.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdio>

namespace {

// Plain PUTs of `cards` under `book`, four at a time. Returns the ones the
// server took.
int plainPuts(const Radicale& server, const QUrl& book, const QList<CardDav::LocalCard>& cards) {
    QNetworkAccessManager network;
    const QByteArray authorization =
        "Basic " + (server.User() + u':' + server.Password()).toUtf8().toBase64();
    int next = 0, running = 0, taken = 0;
    QEventLoop loop;
    std::function<void()> more = [&] {
        while (running < 4 && next < cards.size()) {
            const CardDav::LocalCard& card = cards[next++];
            QNetworkRequest request(book.resolved(QUrl(CardDav::ResourceName(card.uid))));
            request.setRawHeader("Authorization", authorization);
            request.setRawHeader("Content-Type", "text/vcard; charset=utf-8");
            QNetworkReply* reply = network.put(request, card.vcard);
            ++running;
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                taken += status >= 200 && status < 300 ? 1 : 0;
                reply->deleteLater();
                --running;
                more();
            });
        }
        if (running == 0)
            loop.quit();
    };
    more();
    if (running > 0)
        loop.exec();
    return taken;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Keyring::SetDisabled(true);
    const QList<int> sizes = argc > 1 ? Bench::Sizes(argc, argv) : QList<int>{10000};
    Bench::Targets targets;
    for (const int n : sizes) {
        Radicale server;
        if (!server.Start()) {
            std::printf("bench_carddav: skipped: %s\n", qPrintable(server.Why()));
            return Radicale::Installed() ? 2 : 0;
        }
        server.AddBook(QStringLiteral("piana"), QStringLiteral("PUT semplici"));
        Bench::Scratch scratch(QStringLiteral("carddav-%1").arg(n));
        SetProgramFolderOverride(scratch.path() + u'/');
        Bench::WriteVariedArchive(ArchivePath(), n);
        std::printf("%d cards\n", n);

        CardDav::SyncState state;
        state.SetBook(server.Book().toString(), QStringLiteral("Clienti"));
        CardDav::Client client({server.Root(), server.User(), server.Password()});
        CardDav::SendReport first;
        int cards = 0;
        const double firstMs = Bench::TimeMs([&] {
            const auto reg = RubricaSync::ReadRegister(ArchivePath(), nullptr);
            cards = int(reg->cards.size());
            first = CardDav::Send(client, server.Book(), reg->cards, state, {},
                                  [](const CardDav::SyncState& s) {
                                      RubricaSync::SaveState(s, nullptr);
                                  });
            RubricaSync::SaveState(state, nullptr);
        });
        if (!first.Complete() || first.created != cards)
            qFatal("the first send made %d of %d cards: %s", first.created, cards,
                   qPrintable(CardDav::FailureText(first.failure)));
        const int requestsFirst = client.Requests();

        CardDav::SendReport again;
        const double againMs = Bench::TimeMs([&] {
            const auto reg = RubricaSync::ReadRegister(ArchivePath(), nullptr);
            auto loaded = RubricaSync::LoadState(nullptr);
            again = CardDav::Send(client, server.Book(), reg->cards, *loaded);
            RubricaSync::SaveState(*loaded, nullptr);
        });
        if (again.unchanged != cards || client.Requests() != requestsFirst)
            qFatal("the send with nothing changed made %d requests",
                   client.Requests() - requestsFirst);

        const auto reg = RubricaSync::ReadRegister(ArchivePath(), nullptr);
        int taken = 0;
        const double plainMs = Bench::TimeMs(
            [&] { taken = plainPuts(server, server.Book(QStringLiteral("piana")), reg->cards); });
        if (taken != cards)
            qFatal("the plain PUTs stored %d of %d cards", taken, cards);

        std::printf("  first send        %9.0f ms  (%.2f ms a card, %d requests)\n", firstMs,
                    firstMs / cards, requestsFirst);
        std::printf("  nothing changed   %9.0f ms  (0 requests)\n", againMs);
        std::printf("  plain PUTs        %9.0f ms  (%.2f ms a card)\n", plainMs, plainMs / cards);
        targets.Check(QStringLiteral("first send, %1 cards").arg(n), firstMs, 1.5 * plainMs,
                      QStringLiteral("%1 x the plain PUTs, at most 1.5 x").arg(firstMs / plainMs, 0, 'f', 2));
        targets.Check(QStringLiteral("nothing changed, %1 cards").arg(n), againMs, 0.1 * plainMs,
                      QStringLiteral("%1 x the plain PUTs, at most 0.1 x").arg(againMs / plainMs, 0, 'f', 3));
        SetProgramFolderOverride(QString());
    }
    targets.Summary("bench_carddav");
    return targets.AllMet() ? 0 : 2;
}
