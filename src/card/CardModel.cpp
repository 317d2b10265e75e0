/*
 * Holds the one card being worked on and reads, saves, erases and restores it in the archive,
 * opening the archive anew for each operation and turning its exceptions into an Outcome. number_
 * is the card's place in the archive, loaded_ the record as last read or written, and baseline_
 * the contents that count as unedited. Save, PrepareErase and UndoErase compare the stored record
 * with the one they expect; on a difference they note the operation in stale_ and return Stale.
 * The caller then calls KeepTheirs, or OverTheirs followed by the same operation again.
 */
#include "card/CardModel.h"

#include "archive/Doubles.h"
#include "checks/TaxCode.h"
#include "checks/Verdetti.h"
#include "core/TextRules.h"

#include <QRegularExpression>

namespace {

// Kept apart from 0, which means that nothing is to happen; card numbers start at 1.
constexpr int NoCard = -1;

constexpr Campo AttachmentCampi[6] = {Campo::File01, Campo::File02, Campo::File03,
                                      Campo::Desc01, Campo::Desc02, Campo::Desc03};

// The outcome of a failure of the archive.
CardModel::Outcome failed(const EArchivio& e) {
    CardModel::Outcome out;
    out.result = CardModel::Result::Failed;
    out.error = e.error();
    return out;
}

CardModel::Outcome result(CardModel::Result r) {
    CardModel::Outcome out;
    out.result = r;
    return out;
}

} // namespace

CardModel::CardModel(std::function<QString()> archivePath)
    : archivePath_(std::move(archivePath)) {
    // Gives baseline_ its first contents. Without it Edited would compare the blank card with an
    // empty list and report an edit.
    afresh();
}

// ---- The card --------------------------------------------------------------

QStringList CardModel::contents(const TScheda& scheda) const {
    // One text per field, in the order of Campo. The baseline and the card compared with it both
    // pass through here, so a difference that normalise_ removes does not count as an edit.
    QStringList out;
    for (int i = 0; i < CampiCount; ++i) {
        const Campo campo = Campo(i);
        const QString text = GetField(scheda, campo);
        out << (normalise_ ? normalise_(campo, text) : text);
    }
    return out;
}

// Must come after scheda_ has its new contents, since those become the baseline.
void CardModel::afresh() {
    baseline_ = contents(scheda_);
    unsaved_ = false;
}

// Takes the card as shown for the unedited state. number_ and loaded_ stay, so a later Save is
// still compared with the record as it was read.
void CardModel::Settle(const TScheda& shown) {
    scheda_ = shown;
    afresh();
}

bool CardModel::Edited() const {
    return EditedAs(scheda_);
}

// unsaved_ alone is enough to report an edit, even when the contents equal the baseline.
bool CardModel::EditedAs(const TScheda& scheda) const {
    return unsaved_ || contents(scheda) != baseline_;
}

// loaded_ keeps the record as read, which Save and Erase expect to find again in the file. A
// pending erase is dropped because it belonged to the previous card, but undo_ is left alone. A
// `count` of zero or less keeps the count already known.
void CardModel::Load(const TScheda& scheda, int number, int count) {
    scheda_ = scheda;
    number_ = number;
    loaded_ = scheda;
    toErase_.reset();
    erasedFrom_.reset();
    if (count > 0)
        count_ = count;
    afresh();
}

// Without a number the next Save appends. undo_ stays, so an erase can still be undone from the
// blank card that follows it.
void CardModel::New() {
    scheda_ = TScheda{};
    number_.reset();
    loaded_.reset();
    toErase_.reset();
    erasedFrom_.reset();
    afresh();
}

// ---- Showing and moving ----------------------------------------------------

CardModel::Outcome CardModel::Show(int number) {
    // Read into a local record, so that a failure, a number out of range or an erased slot leaves
    // the current card in place.
    TScheda read;
    try {
        TArchivio archivio;
        archivio.OpenForReading(archivePath_());
        count_ = archivio.Count();
        if (number < 1 || number > count_)
            return result(Result::NotFound);
        // Card numbers start at 1 and slots at 0.
        archivio.Seek(number - 1);
        archivio.Read(read);
        archivio.Close();
    } catch (const EArchivio& e) {
        return failed(e);
    }
    if (IsErased(read))
        return result(Result::NotFound);
    Load(read, number);
    return {};
}

// The card `move` goes to, read into `out`: its number, 0 when nothing is
// to happen, or NoCard when the archive holds no card to show at all (only
// erased slots). Erased slots are stepped over.
int CardModel::find(TArchivio& archivio, int count, Move move, TScheda& out) const {
    // A card not yet stored counts as 0, in front of card 1.
    const int p = number_.value_or(0);
    switch (move) {
    case Move::First: {
        const int n = archivio.FindCard(0, +1, out);
        return n > 0 ? n : NoCard;
    }
    case Move::Last: {
        const int n = archivio.FindCard(count - 1, -1, out);
        return n > 0 ? n : NoCard;
    }
    case Move::Next: {
        // `>=` also covers an archive that has become shorter than this card's number.
        if (p >= count)
            return 0; // on the last card nothing happens
        // FindCard starts at a slot counted from 0, so the number p itself is the slot after the
        // card: from card 3 the search starts at slot 3, which is card 4. A new card starts at
        // slot 0.
        const int n = archivio.FindCard(p, +1, out);
        if (n > 0)
            return n;
        // Nothing after a new card: the archive holds only erased slots.
        return p == 0 ? NoCard : 0;
    }
    // From a new card this goes to the first card, as Next does. From card 5 the search runs down
    // from slot 3, which is card 4; card 1 returns beforehand, as its start would be slot -1.
    case Move::Previous:
        if (p == 0) {
            const int n = archivio.FindCard(0, +1, out);
            return n > 0 ? n : NoCard;
        }
        // Nothing before this card: as on card 1, nothing happens.
        return p == 1 ? 0 : archivio.FindCard(p - 2, -1, out);
    }
    return 0;
}

// Tells where Go would lead without changing the card or count_. A failure also returns 0, the
// value for "nothing happens", so a caller that must tell them apart has to pass `failure`.
int CardModel::Peek(Move move, Outcome* failure) {
    int card = NoCard;
    try {
        TArchivio archivio;
        archivio.Open(archivePath_());
        const int count = archivio.Count();
        TScheda read;
        if (count > 0)
            card = find(archivio, count, move, read);
        archivio.Close();
    } catch (const EArchivio& e) {
        if (failure)
            *failure = failed(e);
        return 0;
    }
    return card;
}

CardModel::Outcome CardModel::Go(Move move) {
    bool empty = false;
    try {
        TArchivio archivio;
        archivio.Open(archivePath_());
        const int count = archivio.Count();
        count_ = count;
        TScheda read;
        // An empty archive is settled here, because Last would otherwise start its search at slot
        // -1.
        const int card = count == 0 ? NoCard : find(archivio, count, move, read);
        archivio.Close();
        if (card == NoCard)
            empty = true;
        else if (card > 0)
            Load(read, card, count);
        else
            return result(Result::Nothing);
    } catch (const EArchivio& e) {
        return failed(e);
    }
    // The contents of the card stay as they are. Next drops the number only, which is enough for a
    // later Save to append.
    if (empty) {
        // Next on an archive with no card to show leaves a new card.
        if (move == Move::Next)
            number_.reset();
        return result(Result::Empty);
    }
    return {};
}

// ---- New, duplicate, save --------------------------------------------------

CardModel::Outcome CardModel::Duplicate() {
    // Turns the card in memory, unsaved changes included, into a copy without attachments. With
    // number_ and loaded_ gone, Save will append it; nothing is written here.
    if (!number_)
        return result(Result::NotStored);
    for (const Campo campo : AttachmentCampi)
        PutField(scheda_, campo, QString());
    number_.reset();
    loaded_.reset();
    // Opens the archive only to report now whether it can be opened. The card has already become a
    // copy, even when this fails.
    try {
        TArchivio archivio;
        archivio.Open(archivePath_());
        archivio.Close();
    } catch (const EArchivio& e) {
        return failed(e);
    }
    return {};
}

// To be called with the archive open and before the record is written. A failed copy does not stop
// the write: the callers put the returned failure in copyFailure and go on. The progress object
// lives only as long as this call.
std::optional<SafetyCopies::Failure> CardModel::beforeWrite(TArchivio& archivio) const {
    const std::unique_ptr<Progress> progress = copyProgress_ ? copyProgress_() : nullptr;
    return SafetyCopies::BeforeWrite(archivio, archivePath_(), progress.get());
}

// Returns false only when the stored record is no longer the expected one; scheda_ is then left
// unchanged. Archive failures leave as exceptions for Save to catch.
bool CardModel::write(TArchivio& archivio, Outcome& out) {
    // A fresh record each time: bytes left behind a shorter text would keep
    // what the customer asked to have removed, or another card's data.
    TScheda fresh{};
    for (int i = 0; i < CampiCount; ++i)
        PutField(fresh, Campo(i), GetField(scheda_, Campo(i)));
    if (number_ && loaded_) {
        // Only over the record the card was read from: another copy's edit,
        // erase or restore of it since then is never written over unasked.
        TScheda found;
        const TArchivio::Outcome written =
            archivio.WriteIfUnchanged(*number_, *loaded_, fresh, &found);
        // `theirs` is set only when there is another record to show. Left empty, it tells
        // OverTheirs that the slot no longer exists.
        if (written != TArchivio::Outcome::Written) {
            out.result = Result::Stale;
            if (written == TArchivio::Outcome::Changed)
                out.theirs = found;
            return false;
        }
        scheda_ = fresh;
        return true;
    }
    scheda_ = fresh;
    // A number without loaded_ occurs when the first save of a new card failed after the record
    // had reached the file. There is no earlier record to compare with, so it is written over
    // directly.
    if (number_) {
        archivio.Seek(*number_ - 1);
        archivio.Write(scheda_);
        number_ = archivio.Position();
    } else {
        number_ = archivio.Append(scheda_);
    }
    return true;
}

// Each check works on the trimmed text and passes over an empty field. The order counts: Save
// sends the user to the field of the first warning.
QList<CardModel::Warning> CardModel::Warnings(const TScheda& s, const QDate& today) {
    QList<Warning> out;
    auto field = [&s](Campo c) { return TextRules::Trim(GetField(s, c)); };
    const QString date = field(Campo::DataNasc);
    if (!date.isEmpty()) {
        const std::optional<CardDate> d = ParseCardDate(date);
        if (!d || !ResolveCardDate(*d, today).isValid())
            out << Warning{Campo::DataNasc,
                           QStringLiteral("data di nascita %1 inesistente").arg(date)};
    }
    const QString cap = field(Campo::CapRes);
    // Both tests are needed: "1234" is a number but too short, and "12A45" has five characters but
    // is no number.
    if (!cap.isEmpty() && !(cap.size() == 5 && IsStrANumber(cap)))
        out << Warning{Campo::CapRes, QStringLiteral("CAP %1 non di cinque cifre").arg(cap)};
    const QString email = field(Campo::Email);
    if (!email.isEmpty()) {
        static const QRegularExpression address(
            QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
        if (!address.match(email).hasMatch())
            out << Warning{Campo::Email,
                           QStringLiteral("e-mail %1 senza nome o dominio").arg(email)};
    }
    const QString cf = field(Campo::CodFisc);
    if (!cf.isEmpty()) {
        // Gives at most one warning for this field: a wrong code is not compared with the birth
        // data, and neither is a company's code, which holds none.
        if (VerdettoCodFiscScheda(cf).esito != Verdetto::Valido) {
            out << Warning{Campo::CodFisc, QStringLiteral("codice fiscale ERRATO")};
        } else if (!CodFiscDiSocieta(NormaleCodFisc(cf))) {
            // A person's code: the card's birth data must agree with it.
            if (const std::optional<BirthData> data = DecodeCF(NormaleCodFisc(cf), today)) {
                const QStringList lines =
                    CompareWithCard(*data, {field(Campo::DataNasc), field(Campo::Sesso),
                                            field(Campo::ComuneNasc), field(Campo::ProvNasc)});
                // CompareWithCard reports agreement as a line of text too, so this must match that
                // line character for character; otherwise a card that agrees would be warned
                // about.
                static const QString agree =
                    QStringLiteral("I dati della scheda corrispondono al codice fiscale.");
                if (!lines.isEmpty() && !(lines.size() == 1 && lines.first() == agree))
                    out << Warning{Campo::CodFisc,
                                   QStringLiteral("codice fiscale che non corrisponde ai dati di "
                                                  "nascita")};
            }
        }
    }
    // These checks differ only in field, judge and text, so another code of this kind needs just
    // one more row.
    const struct {
        Campo campo;
        Verdetto (*judge)(QStringView);
        const char* text;
    } codes[] = {{Campo::Carta, VerdettoCarta, "numero di carta di credito ERRATO"},
                 {Campo::PartitaIva, VerdettoPartitaIva, "partita IVA ERRATA"},
                 {Campo::Iban, VerdettoIban, "IBAN ERRATO"}};
    for (const auto& c : codes)
        if (!field(c.campo).isEmpty() && c.judge(field(c.campo)).esito != Verdetto::Valido)
            out << Warning{c.campo, QString::fromUtf8(c.text)};
    return out;
}

// The questions come before the write, so a card without a name or a declined question leaves the
// archive untouched.
CardModel::Outcome CardModel::Save() {
    if (GetField(scheda_, Campo::Cliente).isEmpty())
        return result(Result::NoName);
    Outcome out;
    // Taken now, because write gives a new card its number. Edited likewise has to be asked before
    // afresh moves the baseline.
    out.appended = !number_;
    // An edited card saved ends the undo of an erase; a card saved as it
    // was shown does not.
    const bool edited = Edited();
    // Asked only when a card is about to be added, so a stored card is never compared with itself.
    if (out.appended && confirmDouble_) {
        const QString codFisc = Doubles::CodeKey(GetField(scheda_, Campo::CodFisc));
        const QString partitaIva = Doubles::CodeKey(GetField(scheda_, Campo::PartitaIva));
        // With both codes blank there is nothing to look for, and the archive is not searched.
        if (!codFisc.isEmpty() || !partitaIva.isEmpty()) {
            std::optional<Doubles::CodeTwins> twins;
            try {
                TArchivio archivio;
                archivio.Open(archivePath_());
                twins = Doubles::FindCodeTwins(archivio, codFisc, partitaIva);
                archivio.Close();
            } catch (const EArchivio&) {
                // The save that follows meets the same archive and says so.
            }
            struct Ask {
                const std::optional<Doubles::Card>* other;
                const char* what;
            };
            const Ask asks[] = {{twins ? &twins->codFisc : nullptr, "con lo stesso codice fiscale"},
                                {twins ? &twins->partitaIva : nullptr, "con la stessa partita IVA"}};
            for (const Ask& ask : asks) {
                // A null pointer means that the search failed, an empty optional that no card
                // shares this code.
                if (!ask.other || !*ask.other)
                    continue;
                const Doubles::Card& other = **ask.other;
                // Name and reason go in through one arg call, so a "%3" within the customer's name
                // is not taken for a place marker.
                const QString question = QStringLiteral("Esiste gi\u00e0 la scheda n. %1 (%2) %3. "
                                                        "Salvare comunque questa scheda?")
                                             .arg(other.number)
                                             .arg(other.name, QLatin1String(ask.what));
                // Up to two questions are asked, one for each shared code, and the first refusal
                // ends the save.
                if (!confirmDouble_(question))
                    return result(Result::Declined);
            }
        }
    }
    if (confirmWarnings_) {
        const QList<Warning> warnings = Warnings(scheda_, QDate::currentDate());
        if (!warnings.isEmpty()) {
            QStringList texts;
            for (const Warning& w : warnings)
                texts << w.text;
            if (!confirmWarnings_(QStringLiteral("La scheda contiene dati da verificare: %1. "
                                                 "Salvare comunque?")
                                      .arg(texts.join(QStringLiteral("; "))))) {
                Outcome declined = result(Result::Declined);
                declined.goTo = warnings.first().campo;
                return declined;
            }
        }
    }
    try {
        TArchivio archivio;
        archivio.Open(archivePath_());
        out.copyFailure = beforeWrite(archivio);
        const bool done = write(archivio, out);
        count_ = archivio.Count();
        archivio.Close();
        // write returns false only for a card that has a number, so number_ can be dereferenced
        // here. The archive is already closed when the user is asked.
        if (!done) {
            stale_ = Pending::Save;
            staleNumber_ = *number_;
            return out;
        }
    } catch (const EArchivio& e) {
        // The card is in the file though the disk did not confirm it: keep
        // its number, so that saving again overwrites it instead of adding it
        // twice.
        if (e.written() > 0)
            number_ = e.written();
        out.result = Result::Failed;
        out.error = e.error();
        return out;
    }
    // The record just written is what the next Save must find. With the old one kept here, the
    // card's own save would look like someone else's change.
    loaded_ = scheda_;
    toErase_.reset();
    if (edited) {
        erasedFrom_.reset();
        undo_.reset();
    }
    afresh();
    return out;
}

// ---- Erase -----------------------------------------------------------------

CardModel::EraseQuestion CardModel::PrepareErase() {
    // Reads the record again so that the question, and then Erase, concern what is in the file
    // now. Nothing is erased here.
    EraseQuestion q;
    if (!number_ || *number_ < 1) {
        q.outcome.result = Result::NotStored;
        return q;
    }
    q.name = GetField(scheda_, Campo::Cliente);
    TScheda read;
    try {
        TArchivio archivio;
        archivio.Open(archivePath_());
        archivio.Seek(*number_ - 1);
        archivio.Read(read);
        archivio.Close();
    } catch (const EArchivio& e) {
        q.outcome = failed(e);
        return q;
    }
    // Skipped when toErase_ is already set, as OverTheirs does once the user has chosen to go on;
    // otherwise the same difference would be reported again.
    if (!toErase_ && loaded_ && read.bytes != loaded_->bytes) {
        // Changed since the card was shown: the user decides first.
        q.outcome.result = Result::Stale;
        q.outcome.theirs = read;
        stale_ = Pending::Erase;
        staleNumber_ = *number_;
        return q;
    }
    // The name comes from the file, where it may differ from an unsaved edit; for an erased slot
    // the name in memory is kept.
    if (!IsErased(read))
        q.name = GetField(read, Campo::Cliente);
    toErase_ = read;
    return q;
}

CardModel::Outcome CardModel::Erase() {
    if (!number_ || *number_ < 1)
        return result(Result::NotStored);
    // The number is copied because showAfter puts another card in its place. The record expected
    // in the file is the one read by PrepareErase, or failing that the one loaded.
    const int number = *number_;
    // Only the record as it was read (for the question, or when the card
    // was shown) is erased.
    const TScheda asRead = toErase_ ? *toErase_ : loaded_.value_or(TScheda{});
    Outcome out;
    TArchivio::Outcome written = TArchivio::Outcome::Written;
    try {
        TArchivio archivio;
        archivio.Open(archivePath_());
        out.copyFailure = beforeWrite(archivio);
        written = archivio.EraseIfUnchanged(number, asRead);
        count_ = archivio.Count();
        archivio.Close();
    } catch (const EArchivio& e) {
        Outcome f = failed(e);
        f.copyFailure = out.copyFailure;
        return f;
    }
    // Dropped whether or not the erase succeeded, so that another attempt starts from a new
    // reading.
    toErase_.reset();
    if (written != TArchivio::Outcome::Written) {
        out.result = Result::Changed;
        return out;
    }
    // The next card is shown (or a new card when none is left); the erased
    // one can be put back by UndoErase.
    undo_ = Undo{number, asRead, TScheda{}};
    // Set before showAfter, which keeps undo_ and erasedFrom_ while it changes the card. The blank
    // record in undo_ is what UndoErase expects to find in the slot.
    erasedFrom_ = number;
    showAfter(number);
    return out;
}

void CardModel::showAfter(int number) {
    TScheda next;
    int found = 0;
    try {
        TArchivio archivio;
        archivio.Open(archivePath_());
        count_ = archivio.Count();
        // The number of the erased card is also the slot after it: after erasing card 4 the search
        // starts at slot 4, which is card 5. It only goes forward, so erasing the last card leads
        // to a new card, as does a failure to read.
        found = archivio.FindCard(number, 1, next);
        archivio.Close();
    } catch (const EArchivio&) {
        found = 0;
    }
    // Load and New both reset erasedFrom_, so the values are saved here and put back after the
    // call.
    const std::optional<Undo> undo = undo_;
    const std::optional<int> erasedFrom = erasedFrom_;
    if (found > 0)
        Load(next, found);
    else
        New();
    undo_ = undo;
    erasedFrom_ = erasedFrom;
}

CardModel::Outcome CardModel::UndoErase() {
    if (!undo_)
        return result(Result::Nothing);
    // Works on a copy; undo_ itself is cleared only after success, so a failed or stale attempt
    // can be repeated.
    const Undo undo = *undo_;
    Outcome out;
    int number = undo.number;
    try {
        TArchivio archivio;
        archivio.Open(archivePath_());
        out.copyFailure = beforeWrite(archivio);
        // `over` is the record that may be overwritten: the blank one after Erase, or the other
        // station's after OverTheirs. When it is empty the slot is gone, and the card is appended
        // under a new number.
        if (undo.over) {
            TScheda found;
            const TArchivio::Outcome written =
                archivio.WriteIfUnchanged(undo.number, *undo.over, undo.card, &found);
            if (written != TArchivio::Outcome::Written) {
                out.result = Result::Stale;
                if (written == TArchivio::Outcome::Changed)
                    out.theirs = found;
                archivio.Close();
                stale_ = Pending::Undo;
                staleNumber_ = undo.number;
                return out;
            }
        } else {
            number = archivio.Append(undo.card);
            out.appended = true;
        }
        count_ = archivio.Count();
        archivio.Close();
    } catch (const EArchivio& e) {
        Outcome f = failed(e);
        f.copyFailure = out.copyFailure;
        return f;
    }
    undo_.reset();
    erasedFrom_.reset();
    Load(undo.card, number);
    return out;
}

// Gives up the user's own operation and shows what the file holds. stale_ is cleared first, so one
// Stale outcome is answered only once.
void CardModel::KeepTheirs(const Outcome& stale) {
    const Pending pending = stale_;
    const int number = staleNumber_;
    stale_ = Pending::None;
    if (pending == Pending::None)
        return;
    // Has to come before showAfter, which would carry undo_ over to the next card.
    if (pending == Pending::Undo)
        undo_.reset();
    if (stale.TheirsErased())
        showAfter(number);
    else
        Load(*stale.theirs, number);
}

// Writes nothing: it only replaces the record that the operation expects, and the caller has to
// run that operation again. If the record changes once more in between, the repeated operation
// compares it again.
void CardModel::OverTheirs(const Outcome& stale) {
    const Pending pending = stale_;
    stale_ = Pending::None;
    switch (pending) {
    case Pending::None:
        return;
    case Pending::Save:
        if (stale.theirs) {
            loaded_ = *stale.theirs;
        } else {
            // The slot is gone (a restore of a shorter archive): added anew.
            number_.reset();
            loaded_.reset();
        }
        return;
    case Pending::Erase:
        // With toErase_ set, PrepareErase no longer compares with the card as shown. A blank
        // record stands in when the outcome carries none.
        toErase_ = stale.theirs.value_or(TScheda{});
        return;
    case Pending::Undo:
        if (undo_)
            undo_->over = stale.theirs;
        return;
    }
}

QString CardModel::StaleText(int number) {
    return QStringLiteral("La scheda n. %1 \u00e8 stata modificata o eliminata da un'altra "
                          "postazione dopo che \u00e8 stata aperta.")
        .arg(number);
}

QString CardModel::NotErasedText(int number) {
    return QStringLiteral("La scheda n. %1 \u00e8 stata modificata o eliminata da un'altra "
                          "postazione dopo che \u00e8 stata letta: non \u00e8 stata eliminata.")
        .arg(number);
}

// ---- Fill from the tax code ------------------------------------------------

CardModel::Filling CardModel::FillFromTaxCode(const QDate& today) {
    // Changes only the card in memory and leaves the baseline alone, so the filled fields count as
    // an edit until they are saved.
    Filling out;
    const QString code = TextRules::UpperAZ(GetField(scheda_, Campo::CodFisc));
    if (code.isEmpty()) {
        out.result = Filling::Result::NoCode;
        return out;
    }
    // Decoded only after the code has been judged valid; a valid code that yields no data is also
    // reported as Wrong.
    const std::optional<BirthData> data =
        VerdettoCodFisc(code).esito == Verdetto::Valido ? DecodeCF(code, today) : std::nullopt;
    if (!data) {
        out.result = Filling::Result::Wrong;
        return out;
    }
    struct Target {
        Campo campo;
        QString value;
    };
    const Target targets[] = {
        {Campo::DataNasc, data->born.toString(QStringLiteral("dd/MM/yyyy"))},
        {Campo::Sesso, QString(data->sex)},
        // The comune in the case the card is written in: small letters
        // beside "Rossi Mario", the table's capitals on a card in capitals.
        {Campo::ComuneNasc,
         Places::InCase(data->place,
                        Places::InCapitals({GetField(scheda_, Campo::Cliente),
                                            GetField(scheda_, Campo::Recapito),
                                            GetField(scheda_, Campo::IndirizzoRes),
                                            GetField(scheda_, Campo::ComuneRes)}))},
        {Campo::ProvNasc, data->place.province},
    };
    bool anyEmpty = false;
    for (const Target& t : targets) {
        // A field with a value is kept, even when the code says otherwise.
        if (!GetField(scheda_, t.campo).isEmpty())
            continue;
        anyEmpty = true;
        // The code gave no value for this empty field. It stays empty, and placeLeft tells the
        // caller so.
        if (t.value.isEmpty()) {
            out.placeLeft = true;
            continue;
        }
        PutField(scheda_, t.campo, t.value);
        out.filled << t.campo;
    }
    out.placeCode = data->placeCode;
    // AllFilled means that no target field was empty to begin with, not that this call has filled
    // them.
    if (!anyEmpty)
        out.result = Filling::Result::AllFilled;
    return out;
}
