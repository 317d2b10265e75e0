/*
 * Compares the local cards with a saved SyncState and carries the differences to or from a CardDAV
 * address book. PlanOf only counts what a send would do; Send builds the requests, runs them
 * through the Client and records each accepted one in the state. Receive changes neither side: it
 * lists what differs on the server and returns it as a report. Cards are matched by UID locally
 * and by decoded path on the server, and a hash or an ETag tells whether either side has changed.
 */
#include "carddav/Sync.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace CardDav {
namespace {

// The state is written after this many answers, so that a crash costs at
// most a few hundred requests' worth of knowledge (and those are found again:
// see recheck below).
constexpr int CheckpointEvery = 250;
// Cards fetched by one addressbook-multiget.
constexpr int MultigetBatch = 200;

// Decoded, so that it compares equal to the decoded hrefs of Resource, and closed with a slash so
// that a name can be appended: "/mario/clienti" becomes "/mario/clienti/".
QString folderOf(const QUrl& book) {
    QString path = book.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Keeps the book's scheme, host and port. DecodedMode takes a percent sign in the path literally
// and encodes it, so the path given must be decoded already.
QUrl urlAt(const QUrl& book, const QString& path) {
    QUrl url = book;
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

bool success(int status) {
    return status >= 200 && status < 300;
}

// What the answer's handler needs to know about an operation; it stands at the same index in its
// list as the operation does in the other.
struct Step {
    QString uid;
    QByteArray hash;
    QString href;
    QByteArray vcard;     // a Delete of a foreign card: the card sent after it
    bool recreate = false;
};

} // namespace

// Gives the file name a new card gets, the same for the same UID each time, so that a create
// repeated after an interrupted send meets the earlier one at the same address. "urn:uuid:12ab"
// gives "12ab.vcf"; a UID with a slash or a blank, too long, empty or with a leading dot gives the
// 40 hex digits of its SHA-1 instead.
QString ResourceName(const QString& uid) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._@-]{1,200}$"));
    QString name = uid;
    if (name.startsWith(QStringLiteral("urn:uuid:"), Qt::CaseInsensitive))
        name = name.mid(9);
    if (plain.match(name).hasMatch() && !name.startsWith(u'.'))
        return name + QStringLiteral(".vcf");
    return QString::fromLatin1(
               QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".vcf");
}

namespace {

// The content lines of a vCard, unfolded: a line that begins with a blank
// goes on the one before.
QList<QByteArray> linesOf(const QByteArray& vcard) {
    // Line ends are made alike before unfolding, as the fold is looked for as a newline and a
    // blank or tab: "NOTE:ab", CRLF, " cd" becomes "NOTE:abcd".
    QByteArray text = vcard;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace("\n ", "");
    text.replace("\n\t", "");
    QList<QByteArray> lines = text.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

// Folding, line ends, empty lines and the order of lines are ignored, since a server may write a
// card out again in its own layout. Repeated lines still count, and a difference in letter case
// makes the cards differ.
bool SameCard(const QByteArray& a, const QByteArray& b) {
    QList<QByteArray> x = linesOf(a), y = linesOf(b);
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

QString UidOf(const QByteArray& vcard) {
    for (const QByteArray& line : linesOf(vcard)) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        // The parameters are cut off before the group is, so that a dot inside a parameter is not
        // taken for the group's: "item1.UID;X=a.b" becomes "item1.UID", then "UID".
        QByteArray name = line.left(colon);
        if (const int semicolon = name.indexOf(';'); semicolon >= 0)
            name.truncate(semicolon);
        if (const int dot = name.lastIndexOf('.'); dot >= 0)
            name = name.mid(dot + 1); // "item1.UID"
        if (name.trimmed().toUpper() == "UID")
            return QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    return {};
}

// Sorts the cards by the same tests as Send, without any request, so the two must be changed
// together. A changed foreign card counts as one update here, though Send carries it out as a
// delete and a create.
Plan PlanOf(const QList<LocalCard>& cards, const SyncState& state) {
    Plan plan;
    QSet<QString> live;
    for (const LocalCard& card : cards) {
        if (live.contains(card.uid))
            continue;
        live.insert(card.uid);
        const auto known = state.cards.constFind(card.uid);
        if (known == state.cards.cend())
            ++plan.create;
        else if (known->hash == HashOf(card.vcard))
            ++plan.unchanged;
        else
            ++plan.update;
    }
    for (auto it = state.cards.cbegin(); it != state.cards.cend(); ++it)
        plan.erase += live.contains(it.key()) ? 0 : 1;
    return plan;
}

// Works in passes: the operations built from the state, then the creates that follow deleted
// foreign cards, then a look at the creates and updates answered 412, then the missing ETags. The
// state is changed in place, only where the server's answer bears it out, so a send that stops
// midway can be run again and picks up what is left.
SendReport Send(Client& client, const QUrl& book, const QList<LocalCard>& cards, SyncState& state,
                const Progress& progress, const Checkpoint& checkpoint) {
    SendReport report;
    const QString folder = folderOf(book);
    QList<Operation> ops;
    QList<Step> steps;
    QSet<QString> live;
    live.reserve(cards.size());
    for (const LocalCard& card : cards) {
        if (live.contains(card.uid))
            continue; // one UID, one card: the first
        live.insert(card.uid);
        const QByteArray hash = HashOf(card.vcard);
        const auto known = state.cards.constFind(card.uid);
        if (known == state.cards.cend()) {
            const QString href = folder + ResourceName(card.uid);
            ops << Operation{Operation::Create, urlAt(book, href), {}, card.vcard};
            steps << Step{card.uid, hash, href, {}, false};
        } else if (known->hash == hash) {
            ++report.unchanged;
        } else if (known->foreign) {
            // The server keeps a phone's contact under its own UID, and a
            // server refuses a card that changes the UID in place: the
            // contact goes, and the card comes under its own name.
            ops << Operation{Operation::Delete, client.UrlOf(known->href), known->etag, {}};
            steps << Step{card.uid, hash, known->href, card.vcard, true};
        } else {
            ops << Operation{Operation::Update, client.UrlOf(known->href), known->etag,
                             card.vcard};
            steps << Step{card.uid, hash, known->href, {}, false};
        }
    }
    for (auto it = state.cards.cbegin(); it != state.cards.cend(); ++it)
        if (!live.contains(it.key())) {
            ops << Operation{Operation::Delete, client.UrlOf(it->href), it->etag, {}};
            steps << Step{it.key(), {}, it->href, {}, false};
        }

    // A foreign card costs two requests, and its second is not in ops yet: three operations, one
    // of them a recreate, make a total of 4.
    int total = int(ops.size());
    for (const Step& s : std::as_const(steps))
        total += s.recreate ? 1 : 0;
    int finished = 0;
    QList<int> recheck;      // 412 on a create or an update: is the server's card ours?
    QStringList missingEtag; // UIDs whose answer carried no ETag
    QList<Operation> secondOps;
    QList<Step> secondSteps;

    bool askBook = false, bookChecked = false;
    // Serves both runs, so it takes the lists as arguments; index counts within them. Returning
    // false asks Run to start nothing more.
    auto handle = [&](const QList<Operation>& list, const QList<Step>& stepList, int index,
                      const Outcome& o) {
        const Operation& op = list[index];
        const Step& step = stepList[index];
        const QByteArray& body = op.body;
        switch (op.kind) {
        case Operation::Create:
        case Operation::Update:
            if (success(o.status)) {
                state.Adopt(step.uid, CardState{step.href, o.etag, step.hash, body, false});
                ++(op.kind == Operation::Create ? report.created : report.updated);
                if (o.etag.isEmpty())
                    missingEtag << step.uid;
            } else if (o.status == 412) {
                // Only the index is kept, as fetching the card has to wait until the run is over.
                recheck << index;
            } else if (o.status == 404 && op.kind == Operation::Update) {
                report.conflicts << step.uid; // deleted on the server meanwhile
            } else if ((o.status == 404 || o.status == 409) && op.kind == Operation::Create &&
                       !bookChecked) {
                // Either this card is refused (a UID the server has elsewhere)
                // or the address book is gone: asked once, before going on.
                askBook = true;
                report.refused << QStringLiteral("%1: %2").arg(step.uid).arg(o.status);
            } else {
                report.refused << QStringLiteral("%1: %2").arg(step.uid).arg(o.status);
            }
            break;
        case Operation::Delete:
            // A 404 is as good as a success here: the card was to go, and it is gone.
            if (success(o.status) || o.status == 404) {
                // Removed before its successor is created, so if the send stops in between, the
                // next one finds the UID unknown and creates the card.
                state.cards.remove(step.uid);
                if (step.recreate) {
                    const QString href = folder + ResourceName(step.uid);
                    secondOps << Operation{Operation::Create, urlAt(book, href), {}, step.vcard};
                    secondSteps << Step{step.uid, step.hash, href, {}, false};
                } else {
                    ++report.deleted;
                }
            } else if (o.status == 412) {
                report.conflicts << step.uid; // changed on the server meanwhile
            } else {
                report.refused << QStringLiteral("%1: %2").arg(step.uid).arg(o.status);
            }
            break;
        }
        ++finished;
        if (progress)
            progress(finished, total);
        if (checkpoint && finished % CheckpointEvery == 0)
            checkpoint(state);
        return !askBook;
    };

    // Leaves the send early, but first hands over the state, so that the answers already received
    // are not lost.
    auto stop = [&](const Failure& f) {
        report.failure = f;
        if (checkpoint)
            checkpoint(state);
        return report;
    };

    Failure failure;
    // A run paused by askBook is taken up where it stopped. If 12 of 20 operations were started,
    // the next part begins at 12, and its index 0 is ops[12]; `from` may move only after Run
    // returns, since the callback reads it.
    for (qsizetype from = 0; from < ops.size();) {
        const QList<Operation> part = ops.mid(from);
        qsizetype started = 0;
        if (!client.Run(
                part,
                [&](int i, const Outcome& o) { return handle(ops, steps, int(from + i), o); },
                failure, &started))
            return stop(failure);
        from += started;
        if (askBook) {
            askBook = false;
            bookChecked = true;
            bool offered = false;
            // A book that does not answer ends the send with that failure. If it does answer, the
            // refusal concerned the card alone, and with bookChecked set later ones no longer
            // pause the run.
            if (!client.Probe(book, offered, failure))
                return stop(failure);
        }
    }
    // A foreign card deleted: its own card now, as a new one.
    const QList<int> firstRecheck = recheck;
    // The indexes so far point into ops, while those the next run adds point into secondOps; the
    // copy keeps the two apart.
    recheck.clear();
    if (!secondOps.isEmpty() &&
        !client.Run(
            secondOps,
            [&](int i, const Outcome& o) { return handle(secondOps, secondSteps, i, o) || true; },
            failure))
        return stop(failure);
    for (int i : recheck)
        report.conflicts << secondSteps[i].uid;

    // A 412 on a card being created or updated: a send cut short before it
    // wrote down the answer, or a change on the server. The server's card is
    // fetched: when it is the vCard being sent, it is adopted as it is.
    for (int i : firstRecheck) {
        const Step& step = steps[i];
        Resource res;
        if (!client.Get(ops[i].url, res, failure)) {
            if (failure.kind == Failure::NotFound) {
                report.conflicts << step.uid;
                continue;
            }
            return stop(failure);
        }
        // Without an ETag the card cannot be adopted even when it is the same, and it is reported
        // as a conflict.
        if (SameCard(res.vcard, ops[i].body) && !res.etag.isEmpty()) {
            state.Adopt(step.uid, CardState{step.href, res.etag, step.hash, ops[i].body, false});
            ++(ops[i].kind == Operation::Create ? report.created : report.updated);
        } else {
            report.conflicts << step.uid;
        }
    }

    // A server that gave no ETag with its answer: one listing gives them all.
    if (!missingEtag.isEmpty()) {
        QList<Resource> listed;
        if (!client.ListEtags(book, listed, failure))
            return stop(failure);
        QHash<QString, QString> etagAt;
        for (const Resource& r : std::as_const(listed))
            etagAt.insert(r.href, r.etag);
        // Paths are compared in decoded form on both sides; a card missing from the listing keeps
        // an empty ETag.
        for (const QString& uid : std::as_const(missingEtag))
            if (auto it = state.cards.find(uid); it != state.cards.end())
                it->etag = etagAt.value(it->href);
    }
    // Covers the answers since the last multiple of CheckpointEvery, and the ETags just filled in:
    // after 620 answers, the earlier writes were at 250 and 500.
    if (checkpoint)
        checkpoint(state);
    return report;
}

// Finds the changes in two steps, first a listing of paths and ETags, then the vCards of those
// that differ. The state is only read; taking over the changes and the new token is left to the
// caller. After a failure the report may already hold a token and part of the changes, so storing
// that token would pass over cards not yet fetched.
ReceiveReport Receive(Client& client, const QUrl& book, const SyncState& state) {
    ReceiveReport report;
    const int before = client.Requests();
    auto done = [&](const Failure& f) {
        report.failure = f;
        report.requests = client.Requests() - before;
        return report;
    };
    bool offered = false;
    Failure failure;
    if (!client.Probe(book, offered, failure))
        return done(failure);

    QList<Resource> listed;
    bool full = true;
    if (offered) {
        bool refused = false;
        bool ok = client.SyncCollection(book, state.token, listed, report.token, refused, failure);
        full = state.token.isEmpty();
        // A refused token means the server cannot tell what changed since, so everything is asked
        // for again with an empty one.
        if (!ok && refused) {
            ok = client.SyncCollection(book, QString(), listed, report.token, refused, failure);
            full = true;
        }
        if (!ok)
            return done(failure);
    } else if (!client.ListEtags(book, listed, failure)) {
        return done(failure);
    }

    // The state is keyed by UID but the server speaks of paths, so this turns it round; an unknown
    // path gives an empty UID.
    QHash<QString, QString> uidAt;
    uidAt.reserve(state.cards.size());
    for (auto it = state.cards.cbegin(); it != state.cards.cend(); ++it)
        uidAt.insert(it->href, it.key());
    QStringList fetch;
    QSet<QString> present, gone;
    for (const Resource& res : std::as_const(listed)) {
        const QString uid = uidAt.value(res.href);
        if (res.removed) {
            // A removal matters only for a card the state knows, and is reported once even if the
            // server lists it twice.
            if (!uid.isEmpty() && !gone.contains(res.href)) {
                report.changes << Change{Change::Deleted, res.href, {}, {}, uid, {}};
                gone.insert(res.href);
            }
            continue;
        }
        present.insert(res.href);
        // An empty ETag proves nothing, so such a card is fetched again each time.
        if (!uid.isEmpty() && !res.etag.isEmpty() && state.cards.value(uid).etag == res.etag)
            continue;
        // A card the state ignores stays ignored only while its ETag is the one noted; once it is
        // edited on the server, it is fetched like the others.
        if (const auto left = state.ignored.constFind(res.href);
            left != state.ignored.cend() && !res.etag.isEmpty() && *left == res.etag)
            continue;
        fetch << res.href;
    }
    // Only a full listing lets absence mean deletion; an answer since a token leaves out the cards
    // that did not change. `gone` keeps a removal already reported from being added twice.
    if (full)
        for (auto it = state.cards.cbegin(); it != state.cards.cend(); ++it)
            if (!present.contains(it->href) && !gone.contains(it->href))
                report.changes << Change{Change::Deleted, it->href, {}, {}, it.key(), {}};

    // With 450 paths this makes three requests, of 200, 200 and 50. A card deleted since the
    // listing is missing from the answer and yields no change.
    for (qsizetype first = 0; first < fetch.size(); first += MultigetBatch) {
        QList<Resource> got;
        if (!client.Multiget(book, fetch.mid(first, MultigetBatch), got, failure))
            return done(failure);
        for (const Resource& res : std::as_const(got)) {
            // Both the UID the state has for this path and the one written in the vCard are passed
            // on, as they can differ.
            const QString uid = uidAt.value(res.href);
            report.changes << Change{uid.isEmpty() ? Change::New : Change::Changed, res.href,
                                     res.etag, res.vcard, uid, UidOf(res.vcard)};
        }
    }
    return done({});
}

} // namespace CardDav
