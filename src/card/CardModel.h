#pragma once
// The card being worked on, without any window: its fields (a TScheda), its
// number in the archive (none for a new card), the record as it was read
// from the archive, and what was last loaded, saved or cleared, so that it
// knows whether the card was edited. Its use cases (show, navigate, new,
// duplicate, save, erase, fill from the tax code) open the archive for the
// length of one action and return an outcome: what was done, or why not.
// The card window copies the model into its controls and back and shows the
// outcomes; rubricora-cli calls the same use cases. Questions (the doubles
// before a save) go through a seam the front end sets.

#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "archive/Scheda.h"
#include "core/Progress.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CardModel {
public:
    // Works on the archive at `archivePath()` (ArchivePath() unless tests say).
    explicit CardModel(std::function<QString()> archivePath = ArchivePath);

    // ---- The card ----------------------------------------------------------
    const TScheda& Scheda() const { return scheda_; }
    // The card as the front end holds it now (its fields gathered).
    void SetScheda(const TScheda& scheda) { scheda_ = scheda; }
    // The card's number in the archive, 1-based; none for a new card.
    std::optional<int> Number() const { return number_; }
    // The record as it was last read from or written to the archive, for the
    // card shown: none for a new card, or after an erase.
    const std::optional<TScheda>& Loaded() const { return loaded_; }
    // The number of cards the archive held at the last action that read it
    // (0 when not known).
    int ArchiveCount() const { return count_; }

    // Puts a card read elsewhere (a list window) into the model as loaded.
    void Load(const TScheda& scheda, int number, int count = 0);

    // Whether the card differs from what was last loaded, saved or cleared.
    // Each field is compared as `normalise` gives it (by default trimmed
    // text): the card window compares as its fields tidy their text, so
    // that the fields' own normalisation is no edit.
    bool Edited() const;
    // The same for the card as a front end holds it now.
    bool EditedAs(const TScheda& scheda) const;
    // The card as the front end shows it (after it put a loaded, saved or
    // cleared card into its controls) is the one later edits are told from.
    void Settle(const TScheda& shown);
    using Normaliser = std::function<QString(Campo campo, const QString& text)>;
    void SetNormaliser(Normaliser normalise) { normalise_ = std::move(normalise); }

    // ---- Outcomes ----------------------------------------------------------
    enum class Result {
        Done,       // done as asked
        Nothing,    // nothing to do (Next on the last card, Previous on the first)
        Empty,      // the archive holds no card to show
        Failed,     // the archive could not be used: `error` says why
        NoName,     // Save: the card has no customer name
        NotStored,  // Erase, Duplicate: the card is new, not in the archive
        Declined,   // Save: the answer to the doubles question was No
        Changed,    // Erase: another copy changed the card after it was read
        NotFound,   // Show: no card with that number
        // Save, PrepareErase, UndoErase: another copy of the program edited,
        // erased or replaced (a restore) the record after this card was read
        // from it; nothing was written. `theirs` is the record as it is now
        // (none: the archive no longer reaches that far). The front end asks,
        // then calls KeepTheirs or OverTheirs.
        Stale,
    };
    struct Outcome {
        Result result = Result::Done;
        int error = 0; // the system's cause of a failure (errno), when known
        // The day's safety copy, when it could not be made (the write went on).
        std::optional<SafetyCopies::Failure> copyFailure;
        bool appended = false; // Save: a new card added at the end
        std::optional<TScheda> theirs; // Stale: the record now on disk
        // Save declined at the question about data to check: the first
        // field it named, where the user goes back to.
        std::optional<Campo> goTo;
        bool ok() const { return result == Result::Done; }
        // Stale: another copy left the record erased (or it is gone).
        bool TheirsErased() const { return !theirs || IsErased(*theirs); }
    };

    // The question a Stale outcome asks about card `number`.
    static QString StaleText(int number);
    // The card a Stale outcome is about.
    int StaleNumber() const { return staleNumber_; }

    // After a Stale outcome, the other copy's version stands: the card is its
    // record as it is now, the edits dropped; where that copy erased it, the
    // next card (or a new card, when none is left) is shown instead.
    void KeepTheirs(const Outcome& stale);
    // After a Stale outcome, this copy's version goes over the other's: the
    // next Save, Erase or UndoErase writes over the record as it is now (or,
    // where the archive no longer reaches that far, adds the card at the
    // end).
    void OverTheirs(const Outcome& stale);

    // ---- Use cases ---------------------------------------------------------
    // Card `number`, read from the archive, becomes the card shown.
    Outcome Show(int number);

    enum class Move { First, Previous, Next, Last };
    // The number `move` would show, without showing it: 0 when nothing
    // would change, -1 when the archive has no card to show; `failed` on a
    // failure. Before asking about edits, only a move that shows another
    // card asks.
    int Peek(Move move, Outcome* failed = nullptr);
    // Shows the nearest card that is not erased in the move's direction.
    Outcome Go(Move move);

    // A new card: every field empty, no number.
    void New();

    // A copy of the card as a new card: the attachments go, the number goes
    // (the rest stays, edited). The archive is opened to check that it can
    // be used. NotStored for a new card.
    Outcome Duplicate();

    // Saves the card: over its own record, or appended as a new last card.
    // Before a new card is appended, each card of the archive with the same
    // tax code or VAT number is put to `confirmDouble` (the question's text);
    // No ends the save (Declined). Before the write, the day's safety copy.
    using Question = std::function<bool(const QString& question)>;
    void SetConfirmDouble(Question confirm) { confirmDouble_ = std::move(confirm); }
    Outcome Save();

    // What of a card the program's own checks judge plainly wrong: a birth
    // date that does not exist, a CAP that is not five digits, an e-mail
    // address without a name and a domain, a tax code, VAT number, card
    // number or IBAN judged ERRATO, a tax code that disagrees with the birth
    // data. An empty field is never one. In the card's field order.
    struct Warning {
        Campo campo;
        QString text; // "CAP 8013 non di cinque cifre"
    };
    static QList<Warning> Warnings(const TScheda& scheda, const QDate& today);
    // Save, after the doubles question: with warnings, the question "La
    // scheda contiene dati da verificare: ... Salvare comunque?" (No
    // declines, with the first field named in Outcome::goTo).
    void SetConfirmWarnings(Question confirm) { confirmWarnings_ = std::move(confirm); }

    // How the day's safety copy before a write (a copy of the whole archive,
    // which can take a while) reports its progress: a new Progress for each
    // copy, or none.
    using ProgressFactory = std::function<std::unique_ptr<Progress>()>;
    void SetCopyProgress(ProgressFactory progress) { copyProgress_ = std::move(progress); }

    // An erase in two steps: the card is read as the archive holds it (its
    // name is the one to ask about; Stale when it is no longer the record
    // the card was read from), then erased only while its record is still
    // the one read. After the erase the next card is shown (or a new card,
    // when none is left), and the erase can be undone (UndoErase) until
    // another erase, or a card shown with edits (DropUndo).
    struct EraseQuestion {
        Outcome outcome;
        QString name; // the customer whose data would go
    };
    EraseQuestion PrepareErase();
    Outcome Erase();
    // The number the erased card had (none when nothing was erased).
    std::optional<int> ErasedFrom() const { return erasedFrom_; }
    bool CanUndoErase() const { return undo_.has_value(); }
    // Writes the erased card back into its slot, only while the slot is still
    // empty (Stale otherwise), and shows it.
    Outcome UndoErase();
    void DropUndo() { undo_.reset(); }
    // What Erase's Changed says of card `number`.
    static QString NotErasedText(int number);

    // Fills the empty birth fields (date, sex, place, province) from the
    // card's tax code.
    struct Filling {
        enum class Result { NoCode, Wrong, AllFilled, Filled } result = Result::Filled;
        QList<Campo> filled;     // the fields filled, in the order above
        bool placeLeft = false;  // an empty place field the code cannot fill
        QString placeCode;       // the code's place, for that case
    };
    Filling FillFromTaxCode(const QDate& today);

private:
    // Overwrites the card's own record, or appends it: the one place the
    // model writes a card.
    bool write(TArchivio& archivio, Outcome& out);
    void showAfter(int number);
    std::optional<SafetyCopies::Failure> beforeWrite(TArchivio& archivio) const;
    int find(TArchivio& archivio, int count, Move move, TScheda& out) const;
    QStringList contents(const TScheda& scheda) const;
    void afresh();

    std::function<QString()> archivePath_;
    Question confirmWarnings_;
    Normaliser normalise_;
    Question confirmDouble_;
    ProgressFactory copyProgress_;
    TScheda scheda_{};
    std::optional<int> number_;
    std::optional<TScheda> loaded_;
    std::optional<TScheda> toErase_; // the record PrepareErase read
    std::optional<int> erasedFrom_;
    // The erased card and its number, while the erase can be undone; what
    // the undo writes over (the empty record, or the record another copy
    // left there), or none to add it at the end.
    struct Undo {
        int number = 0;
        TScheda card{};
        std::optional<TScheda> over = TScheda{};
    };
    std::optional<Undo> undo_;
    // The action a Stale outcome left waiting for KeepTheirs or OverTheirs.
    enum class Pending { None, Save, Erase, Undo } stale_ = Pending::None;
    int staleNumber_ = 0;
    QStringList baseline_; // the contents last loaded, saved or cleared
    bool unsaved_ = false; // the card is not what the archive holds (an erase)
    int count_ = 0;
};
