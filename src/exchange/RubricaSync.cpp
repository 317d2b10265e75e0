/*
 * Takes the changes received from a CardDAV address book into the archive and keeps the sync state
 * in step with both sides. ReadRegister lists the archive's cards by UID, and Prepare uses it to
 * match each change to a card, sorting the changes into settled ones, which need no answer, and
 * preview rows with an item at the same index. Apply gets the rows and ticks back, writes the
 * archive and records what the server holds. Between the two the archive may change, so Apply
 * compares each card with the bytes Prepare kept and leaves a card that differs alone.
 */
#include "exchange/RubricaSync.h"

#include "archive/Archivio.h"
#include "exchange/CardUid.h"
#include "exchange/CardVCard.h"
#include "exchange/VCard.h"
#include "core/ProgramFolder.h"
#include "core/SaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace RubricaSync {
namespace {

using Kind = Import::Row::Kind;

// The 30 fields an import fills, as the card holds them.
std::array<QString, Import::FieldCount> valuesOf(const TScheda& s) {
    // Every flag other than Si reads as "No", so the flag always has one of two texts and can be
    // compared as text like the other fields.
    std::array<QString, Import::FieldCount> values;
    for (int f = 0; f < Import::FieldCount; ++f)
        values[std::size_t(f)] = Campo(f) == Campo::Ricontatta
                                     ? (GetFlag(s) == Flag::Si ? FlagSi : FlagNo)
                                     : GetField(s, Campo(f));
    return values;
}

// A field's value as the archive would hold it.
QString stored(int f, const QString& value) {
    // An empty or unknown text becomes "No" here, as in valuesOf; without this a contact that says
    // nothing of the flag would seem to change it.
    if (Campo(f) == Campo::Ricontatta)
        return value == FlagSi ? FlagSi : FlagNo;
    TScheda s{};
    PutField(s, Campo(f), value);
    return GetField(s, Campo(f));
}

// The first contact of a vCard as an import row.
std::optional<Import::Row> rowOf(const QByteArray& vcard) {
    // Going through the import's own reader gives both sides of a comparison the same treatment,
    // whoever wrote the vCard. Nothing comes back when the text holds no contact.
    const Import::Source read = Import::FromVCards(VCard::Read(vcard));
    if (read.rows.isEmpty())
        return std::nullopt;
    return read.rows.first();
}

bool readCard(TArchivio& archivio, int number, TScheda& s) {
    // Card numbers begin at 1 and positions in the file at 0, so card 5 is read at position 4. The
    // check also turns away 0, which the register gives for an unknown UID.
    if (number < 1 || number > archivio.Count())
        return false;
    archivio.Seek(number - 1);
    archivio.Read(s);
    return true;
}

bool same(const TScheda& s, const QByteArray& bytes) {
    // The size is compared first because memcmp reads a whole record, and the item of a new
    // contact has no bytes at all.
    return bytes.size() == qsizetype(sizeof s) && std::memcmp(s.bytes.data(), bytes.data(), sizeof s) == 0;
}

QByteArray bytesOf(const TScheda& s) {
    return QByteArray(reinterpret_cast<const char*>(s.bytes.data()), qsizetype(sizeof s));
}

} // namespace

CardDav::LocalCard CardOf(const TScheda& scheda, int number, const QUuid& archive) {
    // The UID comes from the archive's identity and the card's number, never from the card's
    // contents, so editing a card does not cut its tie with the address book.
    const QString uid = CardUid::Of(archive, number);
    return {uid, CardVCard::Write(scheda, uid)};
}

CardDav::LocalCard CardOf(const TScheda& scheda, int number) {
    // This form looks up the identity of the current archive at each call; the loops below fetch
    // it once and use the other form.
    return CardOf(scheda, number, CardUid::ArchiveIdentity(ArchivePath()));
}

QString StatePath() {
    return ProgramFolder() + QLatin1String(CardDav::StateFileName);
}

std::optional<CardDav::SyncState> LoadState(QString* error) {
    QFile f(StatePath());
    // No file is no error: it gives an empty state, as before anything was sent or received.
    if (!f.exists())
        return CardDav::SyncState{};
    // A folder of that name or a file above 64 MiB is refused before anything is read into memory.
    if (!QFileInfo(f).isFile() || !f.open(QIODevice::ReadOnly) || f.size() > (qint64(64) << 20)) {
        if (error)
            *error = QStringLiteral("Il file %1 non si pu\u00f2 leggere: %2")
                         .arg(QLatin1String(CardDav::StateFileName), f.errorString());
        return std::nullopt;
    }
    QString why;
    auto state = CardDav::SyncState::FromBytes(f.readAll(), &why);
    if (!state && error)
        *error = QStringLiteral("Il file %1 \u00e8 danneggiato (%2): per ricominciare da capo, "
                                "eliminarlo; il prossimo invio lo riscrive.")
                     .arg(QLatin1String(CardDav::StateFileName), why);
    return state;
}

bool SaveState(const CardDav::SyncState& state, QString* error) {
    QString why;
    if (SaveFile::Replace(StatePath(), state.ToBytes(), ProgramDataFiles(), &why))
        return true;
    if (error)
        *error = QStringLiteral("Il file %1 non si pu\u00f2 scrivere: %2")
                     .arg(QLatin1String(CardDav::StateFileName), why);
    return false;
}

bool ForArchive(CardDav::SyncState& state, const QString& archivePath, QString* error) {
    const QString identity = CardUid::ArchiveIdentity(archivePath).toString(QUuid::WithoutBraces);
    // A state that names no archive, or holds no cards, is tied to this archive in place. Once it
    // holds cards it must carry the same identity, or one archive's cards would be matched against
    // another's address book.
    if (state.archive.isEmpty() || state.cards.isEmpty())
        state.archive = identity;
    if (state.archive == identity)
        return true;
    if (error)
        *error = QStringLiteral("Il file %1 è di un altro archivio: la rubrica %2 tiene le "
                                "schede di quello. Per inviare questo archivio a un'altra "
                                "rubrica, sceglierla nella finestra Rubrica condivisa (CardDAV).")
                     .arg(QLatin1String(CardDav::StateFileName), state.bookName);
    return false;
}

std::optional<Register> ReadRegister(const QString& archivePath, QString* error) {
    Register reg;
    // An archive not yet made gives an empty register, not a failure, so that contacts can be
    // received into it as new cards.
    if (!QFileInfo::exists(archivePath))
        return reg;
    const QUuid identity = CardUid::ArchiveIdentity(archivePath);
    try {
        TArchivio archivio;
        archivio.OpenForReading(archivePath);
        archivio.Scan([&](const TScheda& s, int number) {
            // An erased record gets no entry, so looking up its UID later gives 0, the same as a
            // card that never was.
            if (IsErased(s))
                return;
            CardDav::LocalCard card = CardOf(s, number, identity);
            // The number is filed before the card is moved away, because the move may leave its
            // uid empty.
            reg.numbers.insert(card.uid, number);
            reg.cards << std::move(card);
        });
        // Records past the end of a file cut short under the scan are no cards.
        const int whole = archivio.Position();
        archivio.Close();
        // The cards stand in the order of the scan, so those past the end are last. If whole is
        // 40, cards 41 and 42 are taken off, and the loop stops at the first number that fits.
        while (!reg.cards.isEmpty() && reg.numbers.value(reg.cards.last().uid) > whole)
            reg.numbers.remove(reg.cards.takeLast().uid);
    } catch (const EArchivio&) {
        if (error)
            *error = AccessFailureText;
        return std::nullopt;
    }
    return reg;
}

std::optional<Received> Prepare(const CardDav::ReceiveReport& report,
                                const CardDav::SyncState& state, const QString& archivePath,
                                QString* error) {
    Received out;
    out.source.format = Import::Source::Format::CardDav;
    // The token only travels with the result here; Apply puts it in the state once the changes
    // have been dealt with.
    out.token = report.token;
    const std::optional<Register> reg = ReadRegister(archivePath, error);
    if (!reg)
        return std::nullopt;
    const QUuid identity = CardUid::ArchiveIdentity(archivePath);
    int fresh = 0;
    try {
        TArchivio archivio;
        if (QFileInfo::exists(archivePath))
            archivio.OpenForReading(archivePath);
        // False with no archive open, a number out of range or an erased card. The card is read
        // anew, since it may have gone after the register was made.
        auto cardAt = [&](int number, TScheda& s) {
            return archivio.IsOpen() && readCard(archivio, number, s) && !IsErased(s);
        };
        for (const CardDav::Change& change : report.changes) {
            Received::Item item{change, {}, change.uid, {}};
            if (change.kind == CardDav::Change::Deleted) {
                TScheda local;
                // value() gives 0 for a UID the register lacks, and no card has that number.
                const int n = reg->numbers.value(change.uid);
                if (n == 0 || !cardAt(n, local)) {
                    out.settled.push_back(item); // gone here too
                    continue;
                }
                Import::Row row;
                row.kind = Kind::Deleted;
                row.card = row.source = n;
                row.values = valuesOf(local);
                // The whole record is kept as it is now, for Apply to tell whether the card was
                // touched while the preview was open.
                item.before = bytesOf(local);
                out.source.rows << row;
                out.items.push_back(item);
                continue;
            }
            std::optional<Import::Row> theirs = rowOf(change.vcard);
            if (!theirs) {
                // Marking it New makes Apply put its href and etag among the ignored ones, instead
                // of recording a card for it.
                item.change.kind = CardDav::Change::New;
                out.settled.push_back(item); // no contact in it: nothing to take
                continue;
            }
            // The card it changes: the one sent under that href, or the one
            // whose UID the contact carries.
            int n = reg->numbers.value(change.uid);
            if (n == 0 && !change.serverUid.isEmpty())
                n = reg->numbers.value(change.serverUid);
            TScheda local;
            if (n == 0 || !cardAt(n, local)) {
                theirs->kind = Kind::New;
                theirs->source = ++fresh;
                item.change.kind = CardDav::Change::New;
                out.source.rows << *theirs;
                out.items.push_back(item);
                continue;
            }
            // The card may have been found through the contact's own UID, so the item takes the
            // UID this archive gives the card, under which the state keeps it.
            item.uid = CardOf(local, n, identity).uid;
            item.before = bytesOf(local);
            // What the address book held of the card: the vCard last sent
            // or received, else the card as it is here. A field the contact
            // holds otherwise was changed there; fields a vCard does not carry
            // stay as the card has them.
            const QByteArray sent = state.cards.value(item.uid).sent;
            // A vCard of ours is read back through the same reader, so that anything lost on the
            // way through the format is lost on both sides and does not pass for a change.
            const std::optional<Import::Row> ours =
                rowOf(sent.isEmpty() ? CardOf(local, n, identity).vcard : sent);
            Import::Row changed = *theirs;
            changed.kind = Kind::Changed;
            changed.card = changed.source = n;
            const auto here = valuesOf(local);
            for (int f = 0; f < Import::FieldCount; ++f) {
                const std::size_t i = std::size_t(f);
                // Say a field was sent as 111 and is now 222 here. A contact still holding 111 did
                // not change it, so 222 stays; one holding 333 did, and 333 is proposed over 222.
                // With no earlier vCard to compare, every field is taken from the contact.
                const bool changedThere = !ours || theirs->values[i] != ours->values[i];
                changed.values.Set(i, changedThere ? theirs->values[i] : here[i]);
                // Compared as stored: a text that differs only beyond the field's width would
                // change nothing in the card and must not raise a question.
                if (stored(f, changed.values[i]) != here[i])
                    changed.differs.push_back(f);
            }
            if (changed.differs.empty()) {
                // The kind is set because a contact matched by its UID may have come in as another
                // one, and Apply chooses by kind. The card's vCard goes along to be recorded as
                // what the server holds.
                item.change.kind = CardDav::Change::Changed;
                item.local = CardOf(local, n, identity).vcard;
                out.settled.push_back(item); // the same card: nothing to ask
                continue;
            }
            Import::Row archiveRow;
            archiveRow.kind = Kind::Archive;
            archiveRow.card = archiveRow.source = n;
            archiveRow.values = here;
            out.source.rows << archiveRow;
            // The same item is added for both rows, the archive's and the change, so that items[i]
            // belongs to rows[i]; Apply relies on this.
            out.items.push_back(item);
            out.source.rows << changed;
            out.items.push_back(item);
        }
        archivio.Close();
    } catch (const EArchivio&) {
        if (error)
            *error = AccessFailureText;
        return std::nullopt;
    }
    return out;
}

QString Applied::Text() const {
    QString text = QStringLiteral("Schede nuove: %1, aggiornate: %2, eliminate: %3; lasciate come "
                                  "nell'archivio: %4; contatti tralasciati: %5.")
                       .arg(added)
                       .arg(changed)
                       .arg(erased)
                       .arg(kept)
                       .arg(left);
    if (stale > 0)
        text += QStringLiteral(" %1 schede cambiate nell'archivio dopo la ricezione sono rimaste "
                               "come sono: le loro modifiche tornano alla prossima ricezione.")
                    .arg(stale);
    return text;
}

// The rows may carry values put right in the preview, but rows, ticks and received.items must
// still match index by index. The state is changed in memory only, and changes made to it before a
// failure stay, so it has to be saved afterwards by whoever calls.
Applied Apply(const Received& received, const QList<Import::Row>& rows,
              const std::vector<bool>& ticked, const QString& archivePath,
              CardDav::SyncState& state) {
    Applied a;
    const QUuid identity = CardUid::ArchiveIdentity(archivePath);
    // The card `card` now stands for the server's contact of `c`. When the
    // address book shows what the card holds, nothing is to be sent; else
    // the server's vCard is what was last seen there, and the next send
    // carries the card.
    auto adopt = [&state](const CardDav::Change& c, const CardDav::LocalCard& card) {
        const std::optional<Import::Row> theirs = rowOf(c.vcard), ours = rowOf(card.vcard);
        // The fields are compared, not the text of the vCards, so another layout or order of lines
        // on the server does not cause a needless send.
        const bool inStep = theirs && ours && theirs->values == ours->values;
        state.Adopt(card.uid, CardDav::CardState{
                                  c.href, c.etag, CardDav::HashOf(inStep ? card.vcard : c.vcard),
                                  inStep ? card.vcard : c.vcard,
                                  !c.serverUid.isEmpty() && c.serverUid != card.uid});
    };
    // These need no answer and no access to the archive, so they are recorded even if opening it
    // fails below.
    for (const Received::Item& item : received.settled) {
        const CardDav::Change& c = item.change;
        if (c.kind == CardDav::Change::Deleted)
            state.cards.remove(item.uid);
        else if (c.kind == CardDav::Change::New)
            state.ignored.insert(c.href, c.etag);
        else // the server's card says what the card says here: taken as sent
            state.Adopt(item.uid, CardDav::CardState{
                                      c.href, c.etag, CardDav::HashOf(item.local), item.local,
                                      !c.serverUid.isEmpty() && c.serverUid != item.uid});
    }

    bool writes = false;
    // With nothing ticked to write, the archive is not opened and no safety copy is made; the
    // answers change only the state.
    for (qsizetype i = 0; i < rows.size(); ++i)
        writes = writes || (ticked[std::size_t(i)] && rows[i].kind != Kind::Archive);
    std::vector<TScheda> news;
    std::vector<const Received::Item*> newItems;
    int written = 0, first = 0;
    try {
        TArchivio archivio;
        if (writes) {
            archivio.Open(archivePath);
            // The copy is made once the archive is open for writing and before the first record
            // changes. A copy that fails is reported in the result and does not stop the changes.
            a.copyFailure = SafetyCopies::BeforeWrite(archivio, archivePath);
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Import::Row& r = rows[i];
            const Received::Item& item = received.items[std::size_t(i)];
            const CardDav::Change& c = item.change;
            const bool tick = ticked[std::size_t(i)];
            switch (r.kind) {
            case Kind::Archive:
                break;
            case Kind::New:
                if (tick) {
                    // New cards are gathered and appended together after the loop; newItems grows
                    // in step, so each card finds its contact again.
                    news.push_back(Import::ToScheda(r));
                    newItems.push_back(&item);
                } else {
                    state.ignored.insert(c.href, c.etag);
                    ++a.left;
                }
                break;
            case Kind::Changed: {
                if (!tick) {
                    // The archive's card stays, and goes to the server next.
                    state.Adopt(item.uid,
                                CardDav::CardState{c.href, c.etag, CardDav::HashOf(c.vcard), c.vcard,
                                                   !c.serverUid.isEmpty() && c.serverUid != item.uid});
                    ++a.kept;
                    break;
                }
                TScheda now;
                // The card was changed, or is gone, since Prepare read it. Neither the card nor
                // its state entry is touched, and the stale count holds the token back so that the
                // change is received again.
                if (!readCard(archivio, r.card, now) || !same(now, item.before)) {
                    ++a.stale;
                    break;
                }
                // Starting from the present record keeps everything in it that the import's 30
                // fields do not cover.
                TScheda updated = now;
                for (int f = 0; f < Import::FieldCount; ++f) {
                    if (Campo(f) == Campo::Ricontatta)
                        PutFlag(updated, r.values[std::size_t(f)] == FlagSi);
                    else
                        PutField(updated, Campo(f), r.values[std::size_t(f)]);
                }
                archivio.Seek(r.card - 1);
                archivio.Write(updated);
                // The old entry goes first, then adopt records the card as it was really written.
                // It compares the two sides afresh, because a value put right in the preview can
                // differ from the server's and must then be sent.
                state.cards.remove(item.uid);
                adopt(c, CardOf(updated, r.card, identity));
                ++a.changed;
                break;
            }
            case Kind::Deleted: {
                if (!tick) {
                    // Kept: the next send puts it back in the address book.
                    state.cards.remove(item.uid);
                    ++a.kept;
                    break;
                }
                TScheda now;
                if (!readCard(archivio, r.card, now) || !same(now, item.before)) {
                    ++a.stale;
                    break;
                }
                TScheda erased;
                archivio.Erase(r.card, erased);
                state.cards.remove(item.uid);
                ++a.erased;
                break;
            }
            }
        }
        // If AppendAll returns 101 with 3 written, cards 101 to 103 are those of newItems 0 to 2.
        if (!news.empty())
            first = archivio.AppendAll(news, written);
        archivio.Close();
    } catch (const EArchivio&) {
        // Changes and deletions made before the failure keep their counts and their state entries,
        // since those records were already dealt with.
        a.failed = true;
    }
    // first stays 0 when nothing was appended or AppendAll did not return, and then no contact is
    // tied to a card number that may not exist.
    for (int k = 0; first > 0 && k < written; ++k)
        adopt(newItems[std::size_t(k)]->change, CardOf(news[std::size_t(k)], first + k, identity));
    a.added = written;
    // The token moves on only after a complete run. Otherwise the old one stays, and the next
    // reception starts from the same point and brings the missed changes again.
    if (!a.failed && a.stale == 0)
        state.token = received.token;
    return a;
}

} // namespace RubricaSync
