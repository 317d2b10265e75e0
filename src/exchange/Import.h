#pragma once
// Bringing customers in from other programs: a CSV file as spreadsheet
// programs save it, or a vCard file as phones and mail programs export it,
// read into rows of card fields; what is wrong with each row (a value too
// long for its field, characters the archive cannot hold, a tax code, VAT
// number or IBAN that fails its check, a double of a card or of an earlier
// row); and appending the chosen rows to the archive in one go.
//
// Nothing here shows anything: the preview window and the command-line
// program both build on it.

#include "archive/Doubles.h"
#include "archive/SafetyCopies.h"
#include "archive/Scheda.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class TArchivio;

namespace Csv {
struct Table;
}
namespace VCard {
struct Property;
using Card = QList<Property>;
} // namespace VCard

class Progress;

namespace Import {

// The card fields an import fills: the 29 input fields and the re-contact
// flag ("Sì" or "No"), in the card's order (Campo 0 to 29).
inline constexpr int FieldCount = 30;

// A row's values, Campo 0 to 29, held in one text with each field's end
// beside it: a large file's rows take a few hundred bytes each instead of
// thirty texts of their own. A value read is a copy; View reads it in place.
class Values {
public:
    Values() = default;
    Values(const std::array<QString, FieldCount>& values); // NOLINT: taken as they are

    // Const, so that a value is put only through Set.
    const QString operator[](std::size_t field) const { return View(field).toString(); }
    QStringView View(std::size_t field) const {
        const quint32 from = field == 0 ? 0 : ends_[field - 1];
        return QStringView(text_).sliced(from, ends_[field] - from);
    }
    void Set(std::size_t field, const QString& value);
    std::array<QString, FieldCount> Unpacked() const;

    bool operator==(const Values& other) const {
        return ends_ == other.ends_ && text_ == other.text_;
    }
    bool operator!=(const Values& other) const { return !(*this == other); }

private:
    QString text_;
    std::array<quint32, FieldCount> ends_{};
};

struct Row {
    int source = 0; // the file's line a CSV row begins on; a contact's place in a vCard file
    Values values;
    QStringList notes; // what the reading left out, moved or completed
    // Values the card has no field for, which go to Note after the row's own
    // notes ("E-mail: ...", "Compleanno: 05/05").
    QStringList toNote;

    // What a row received from an address book does: a new card; a change
    // of card `card` (shown below that card as the archive holds it, an
    // Archive row that is never imported); or card `card` deleted there, a
    // question (ticked: erase it here too).
    enum class Kind { New, Archive, Changed, Deleted };
    Kind kind = Kind::New;
    int card = 0;
    std::vector<int> differs; // Changed: the fields it changes
};

struct Source {
    enum class Format { Csv, VCard, CardDav };
    Format format = Format::Csv;
    QString encoding;
    QChar separator;            // of a CSV file
    QStringList unknownColumns; // CSV headers no card field takes, as written
    QList<Row> rows;

    // A file larger than any list of Clienti (more rows or contacts, more
    // columns in a row, more lines in a contact than the readers hold) is
    // read only up to there and cannot be imported: `over` says why, at
    // `overAt` (the line of a CSV row, the place of a contact).
    enum class Over { None, Rows, Columns, Properties, Lines };
    Over over = Over::None;
    int overAt = 0;

    // Where a row comes from, in words: "riga 12", "contatto 3".
    QString Where(int row) const;
    // Why the file cannot be imported, for the user; `file` names it ("il
    // file ...", "l'entrata standard"). Empty when it can.
    QString OverText(const QString& file) const;
};

// A file: vCard when it begins with BEGIN:VCARD, else CSV.
Source Read(QByteArrayView bytes);

// The largest file read: far above any address book, well below memory.
inline constexpr qint64 MaxFileBytes = qint64(64) << 20;

// Reads the file at `path`: nothing when it is no regular file, cannot be
// read, is larger than MaxFileBytes or holds more than can be imported
// (Source::over), and `error` then says so in words for the user; `cause`,
// if given, gets the cause the system gave (Failure::ReadCause), empty when
// the failure was not the system's.
std::optional<Source> ReadFile(const QString& path, QString* error, QString* cause = nullptr);
Source FromCsv(const Csv::Table& table);
Source FromVCards(const QList<VCard::Card>& cards);

// A field's name as the preview and its messages show it.
QString Label(int field);

enum Mark : unsigned {
    Cut = 1,        // longer than its field: stored cut
    Unstorable = 2, // characters the archive's code page lacks, stored as "?"
    Wrong = 4,      // a tax code, VAT number or IBAN that fails its check
};

struct Verdict {
    std::array<quint8, FieldCount> marks{}; // Mark bits, a field each
    bool noName = false;                      // cannot be a card at all
    std::optional<Doubles::Card> archiveTwin; // the card of the archive it doubles
    int fileTwin = -1;                        // or the earlier row it doubles
    Doubles::Kind twinKind = Doubles::Kind::CodFisc;

    bool Double() const { return archiveTwin.has_value() || fileTwin >= 0; }
    // What is wrong with the row, one text a point.
    QStringList Texts(const Source& source, int row) const;
};

// The card a row becomes, every field as Save stores it.
TScheda ToScheda(const Row& row);
// What is wrong with a row by itself.
Verdict Check(const Row& row);
// Every row checked, and marked a double when it shares a tax code, a VAT
// number, or a name and birth date with a card of `archive` (an index made
// by ArchiveIndex) or with an earlier row.
QList<Verdict> CheckAll(const QList<Row>& rows, const Doubles::Index& archive);
// The cards of an open archive by the keys an import compares.
Doubles::Index ArchiveIndex(TArchivio& archivio);

struct Outcome {
    int written = 0; // cards now in the archive, written and flushed
    int first = 0;   // the first one's number
    bool failed = false;
    int error = 0;   // why it failed (a system error number), when it did
    bool stopped = false; // stopped by the user: the archive is as it was
    std::optional<SafetyCopies::Failure> copyFailure;
};

// Appends `cards` to the archive at `archivePath`: the day's safety copy
// first, then every card under one exclusive lock and one flush at the end.
// Both steps report to `progress`, if any; a stop during the cards' step
// leaves the archive as it was.
Outcome Append(const QString& archivePath, const std::vector<TScheda>& cards,
               Progress* progress = nullptr);

// The cards of an import made a piece at a time as they are written, so that
// they are never all in memory at once: `piece(from, n)` makes cards
// from..from+n-1 of `count`, kept until it is asked again.
struct Cards {
    long long count = 0;
    std::function<const TScheda*(long long from, int n)> piece;
};
Outcome Append(const QString& archivePath, const Cards& cards, Progress* progress = nullptr);

// "N schede importate, M tralasciate."
QString ResultText(int imported, int skipped);

} // namespace Import
