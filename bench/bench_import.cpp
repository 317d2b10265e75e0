// The import of 10,000 and 100,000 rows of a CSV file (BENCH_CARDS adds other
// sizes) into an archive that holds as many cards already: everything the
// program does between the file chosen and the result said. The file read
// and mapped to card fields, the archive scanned for the doubles, every row
// checked (the preview's model), and the ticked rows appended under the lock
// with one flush; the day's safety copy is made in a warm-up round before.
// Set against sqlite3's .import of the same file into a table of as many
// text columns, and against one buffered write of the cards' bytes, flushed
// to the disk as the import is; the peak of resident memory against the
// file's size. The command line's import of the same file is timed as well.
//
// The import takes at most Csv::MaxRows rows: at larger sizes that many rows
// go into an archive of the size's cards.

#include "BenchSupport.h"
#include "VariedCards.h"

#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "archive/Scheda.h"
#include "exchange/Import.h"
#include "exchange/ImportModel.h"
#include "exchange/Csv.h"
#include "core/ProgramFolder.h"
#include "cli/Cli.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Repeats = 5;

// A file as a spreadsheet program saves it: Windows-1252 would do as well;
// UTF-8 with its mark, semicolons, quotes here and there, a tax code for
// every customer, a double of an earlier row every hundred.
QByteArray csvOf(int rows) {
    static const char* const Names[] = {"Rossi",   "Bianchi", "Verdi",  "Esposito", "Romano",
                                        "Colombo", "Ricci",   "Marino", "Greco",    "Bruno"};
    static const char* const Given[] = {"Mario", "Anna",  "Luca",  "Giulia", "Paolo",
                                        "Sara",  "Marco", "Elena", "Davide", "Chiara"};
    QByteArray out = "\xEF\xBB\xBF"
                     "Cognome;Nome;Data di nascita;Indirizzo;CAP;Citt\xC3\xA0;"
                     "Provincia;Telefono;Cellulare;E-mail;Codice fiscale;Partita IVA;Note\r\n";
    out.reserve(qsizetype(rows) * 200);
    for (int i = 0; i < rows; ++i) {
        const int n = i % 100 == 99 ? i - 1 : i; // every hundredth row doubles the one before
        out += Names[n % 10];
        out += ' ';
        out += QByteArray::number(n);
        out += ';';
        out += Given[(n / 10) % 10];
        out += ';';
        out += QByteArray::number(1 + n % 28) + '/' + QByteArray::number(1 + n % 12) + "/19" +
               QByteArray::number(50 + n % 50);
        out += ";\"Via Roma, " + QByteArray::number(n % 300) + "\";";
        out += QByteArray::number(10000 + n % 89999) + ";Roma;RM;06 " +
               QByteArray::number(5000000 + n) + ";333 " + QByteArray::number(1000000 + n) + ';';
        out += "cliente" + QByteArray::number(n) + "@esempio.it;";
        // Codes of each customer's own (most fail their check: checked all the same).
        out += "RSSMRA" + QByteArray::number(n).rightJustified(9, '0') + 'X';
        out += ';';
        out += n % 5 == 0 ? QByteArray::number(n).rightJustified(11, '0') : QByteArray();
        out += ";\"Preferisce \"\"la mattina\"\"\"\r\n";
    }
    return out;
}

constexpr int Columns = 13; // of csvOf's file

// sqlite3's .import of the file into a fresh database whose one table has as
// many text columns, the header line skipped; its own commit flushes it.
// Returns the rows the table holds.
long long sqliteImport(const QString& folder, const QString& file) {
    const QString db = folder + QStringLiteral("/baseline.db");
    QFile::remove(db);
    QStringList columns;
    for (int c = 0; c < Columns; ++c)
        columns << QStringLiteral("c%1 TEXT").arg(c);
    const QString script = QStringLiteral("CREATE TABLE t(%1);\n.mode csv\n.separator \";\"\n"
                                          ".import --skip 1 %2 t\nSELECT count(*) FROM t;\n")
                               .arg(columns.join(QStringLiteral(", ")), file);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db});
    if (!sqlite.waitForStarted(-1))
        qFatal("sqlite3 did not start (the package sqlite3 is needed)");
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0)
        qFatal("sqlite3 failed: %s", sqlite.readAllStandardError().constData());
    return sqlite.readAllStandardOutput().trimmed().toLongLong();
}

// The command line's import, in-process, its lines thrown away. Returns its
// exit status.
int cliImport(const QString& file) {
    QBuffer in;
    in.open(QIODevice::ReadOnly);
    QFile out(QStringLiteral("/dev/null"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        qFatal("cannot open /dev/null");
    return Cli::Run({QStringLiteral("rubricora-cli"), QStringLiteral("import"), file},
                    {in, out, out});
}

// The resident set now, with what the allocator still holds freed given
// back first, as a new peak's start; the peak since, in MB.
void startPeak() {
    ::malloc_trim(0);
    Bench::ResetPeak();
}
double peakMb() {
    return double(Bench::StatusKb("VmHWM:")) / 1024.0;
}

int runOne(int archiveCards, const QString& folder) {
    SetProgramFolderOverride(folder);
    const int rows = int(std::min<qsizetype>(archiveCards, Csv::MaxRows));
    const QString archive = ArchivePath();
    const QString file = folder + QStringLiteral("/clienti.csv");
    QByteArray csv = csvOf(rows);
    const double fileMb = double(csv.size()) / (1024.0 * 1024.0);
    // The import refuses a file above its limit: a size beyond it has
    // nothing to time.
    if (csv.size() > Import::MaxFileBytes) {
        std::printf("%d rows: the CSV file (%.1f MB) is above what the import reads (%lld MB); "
                    "not timed\n",
                    rows, fileMb,
                    (long long)(Import::MaxFileBytes >> 20));
        SetProgramFolderOverride(QString());
        return 0;
    }
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(csv) < 0)
            qFatal("the CSV file could not be written");
    }
    csv = QByteArray(); // the bench holds none of it while the import runs
    const QString start = folder + QStringLiteral("/inizio.rbc");
    Bench::WriteVariedArchive(start, archiveCards);
    const QDateTime day(QDate(2026, 6, 1), QTime(9, 0));
    SafetyCopies::SetClock([day] { return day; });

    std::vector<double> read, index, check, write, total, baseline, sqlite, cli;
    double peak = 0, cliPeak = 0;
    int written = 0;
    auto layOut = [&] {
        QFile::remove(archive);
        if (!QFile::copy(start, archive))
            qFatal("the archive could not be laid out");
        // On the disk before the import begins: its flush is to carry its
        // own cards only, as the baseline's carries the baseline's.
        {
            const int fd = ::open(QFile::encodeName(archive).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0)
                qFatal("the archive could not be flushed");
            ::close(fd);
        }
        Bench::ReadWhole(archive);
        Bench::ReadWhole(file);
    };
    for (int round = 0; round <= Repeats; ++round) {
        layOut();
        startPeak();
        std::optional<Import::Source> source;
        std::optional<Doubles::Index> cards;
        std::optional<ImportModel> model;
        Import::Outcome outcome;
        const double r = Bench::TimeMs([&] {
            QString error;
            source = Import::ReadFile(file, &error);
            if (!source || source->rows.size() != rows)
                qFatal("the file did not read: %s", qPrintable(error));
        });
        const double x = Bench::TimeMs([&] {
            TArchivio archivio;
            archivio.Open(archive);
            cards = Import::ArchiveIndex(archivio);
            archivio.Close();
        });
        const double c =
            Bench::TimeMs([&] { model.emplace(std::move(*source), std::move(*cards)); });
        const double w = Bench::TimeMs([&] {
            outcome = Import::Append(archive, model->TickedPieces());
            if (outcome.failed)
                qFatal("the import failed");
        });
        written = outcome.written;
        source.reset();
        cards.reset();
        model.reset();
        peak = std::max(peak, peakMb());
        if (round == 0)
            continue; // the warm-up, which made the day's copy
        read.push_back(r);
        index.push_back(x);
        check.push_back(c);
        write.push_back(w);
        total.push_back(r + x + c + w);
        const long long bytes = (long long)written * SchedaSize;
        baseline.push_back(Bench::TimeMs([&] {
            if (Bench::BufferedWrite(folder + QStringLiteral("/baseline.out"), bytes) != bytes)
                qFatal("the baseline file came out short");
        }));
        sqlite.push_back(Bench::TimeMs([&] {
            if (sqliteImport(folder, file) != rows)
                qFatal("sqlite3 did not take every row");
        }));
        layOut();
        startPeak();
        cli.push_back(Bench::TimeMs([&] {
            // 1: the doubles were left out.
            if (cliImport(file) > 1)
                qFatal("the command line's import failed");
        }));
        cliPeak = std::max(cliPeak, peakMb());
    }
    SafetyCopies::SetClock({});

    const double t = Bench::Median(total), b = Bench::Median(baseline),
                 q = Bench::Median(sqlite), l = Bench::Median(cli);
    std::printf("%d rows (%.1f MB of CSV) into an archive of %d cards: %d imported (%.1f MB)\n",
                rows, fileMb, archiveCards, written, double(written) * SchedaSize / (1024.0 * 1024.0));
    std::printf("  read and map  %8.1f ms\n", Bench::Median(read));
    std::printf("  doubles index %8.1f ms  the archive scanned\n", Bench::Median(index));
    std::printf("  check         %8.1f ms  every row, the preview's model\n", Bench::Median(check));
    std::printf("  append        %8.1f ms  under the lock, one flush\n", Bench::Median(write));
    std::printf(
        "  import        %8.1f ms  write the same bytes buffered, flushed %8.1f ms  %5.2f x\n", t,
        b, t / b);
    std::printf("  import        %8.1f ms  sqlite3 .import of the file        %8.1f ms  %5.2f x\n",
                t, q, t / q);
    std::printf("  command line  %8.1f ms  rubricora-cli import of the file   %5.2f x sqlite3\n", l,
                l / q);
    const double memoryLimit = 3 * fileMb + 100;
    std::printf("  peak memory   %8.1f MB  (command line %.1f MB), the file %.1f MB\n", peak,
                cliPeak, fileMb);
    Bench::Targets targets;
    targets.Check(QStringLiteral("import of %1 rows against sqlite3").arg(rows), t / q, 1.5,
                  QStringLiteral("%1 x sqlite3's .import, within 1.5 x").arg(t / q, 0, 'f', 2));
    targets.Check(QStringLiteral("import of %1 rows against the write").arg(rows), t / b, 2.0,
                  QStringLiteral("%1 x the flushed write of its cards, within 2 x")
                      .arg(t / b, 0, 'f', 2));
    targets.Check(QStringLiteral("peak memory of the import of %1 rows").arg(rows),
                  std::max(peak, cliPeak), memoryLimit,
                  QStringLiteral("%1 MB within 3 x the file + 100 MB (%2 MB)")
                      .arg(std::max(peak, cliPeak), 0, 'f', 1)
                      .arg(memoryLimit, 0, 'f', 1));
    const double limit = 100.0 * rows / 1000.0; // a second for 10,000 rows
    targets.Check(QStringLiteral("import of %1 rows").arg(rows), t, limit,
                  QStringLiteral("%1 ms within %2 ms (a second for 10,000 rows)")
                      .arg(t, 0, 'f', 1)
                      .arg(limit, 0, 'f', 0));
    SetProgramFolderOverride(QString());
    return targets.AllMet() ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    return Bench::EachSizeApart(argc, argv, "bench_import", "rows", runOne);
}
