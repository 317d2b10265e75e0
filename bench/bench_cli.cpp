// rubricora-cli on archives of 10,000 and 100,000 cards (BENCH_CARDS adds
// larger ones): its search, export and verify, each against the same work
// done by the window, measured round by round in the same process. The
// command runs in-process, as the executable runs it, writing to /dev/null
// (or to a file for -o); the window's figure is its own handler.
//
// Targets: every command within 1.5 x the window's work, up to 100,000 cards;
// at a larger size the figures are printed without a target. Verify has no window
// of its own: its window work is the doubles window's fill, the one window
// action that does what verify does over the whole archive (every card read,
// its codes folded and looked up for doubles); verify judges the codes too.

#include "BenchSupport.h"
#include "VariedCards.h"

#include "archive/Archivio.h"
#include "card/TfrmClienti.h"
#include "cli/Cli.h"
#include "exchange/TfrmDoppioni.h"
#include "output/TfrmExpClienti.h"
#include "platform/Messages.h"
#include "core/ProgramFolder.h"
#include "search/TfrmRicontatta.h"
#include "search/TfrmTrovaClienti.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Repeats = 5;
constexpr double Target = 1.5;
constexpr int TargetUpTo = 100000; // cards

int listed(QWidget* w) {
    return w->findChild<QListView*>(QStringLiteral("lstRecords"))->model()->rowCount();
}

// One command, in-process, its output thrown away (or written to its -o
// file). Returns its exit status.
int command(const QStringList& arguments, const QString& output = QStringLiteral("/dev/null")) {
    QBuffer in;
    in.open(QIODevice::ReadOnly);
    QFile out(output);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        qFatal("cannot open %s", qPrintable(output));
    QFile err(QStringLiteral("/dev/null"));
    if (!err.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        qFatal("cannot open /dev/null");
    return Cli::Run(QStringList{QStringLiteral("rubricora-cli")} + arguments, {in, out, err});
}

struct Pair {
    std::vector<double> window, cli;
};

int runOne(int cards, const QString& folder) {
    SetProgramFolderOverride(folder);
    const QString archive = ArchivePath();
    Bench::WriteVariedArchive(archive, cards);
    for (int i = 0; i < 2; ++i) // into the page cache
        Bench::ReadWhole(archive);
    const QString csv = folder + QStringLiteral("/clienti.csv");
    const QString xls = folder + QStringLiteral("/copia.xls");

    TfrmClienti card;
    Pair all, named, recall, exportXls, exportCsv, verify;
    std::vector<double> csvBase; // reading the archive + the flushed write of the CSV's bytes
    // The search with no filter, its lines written to a file as a shell's
    // redirection writes them, beside the window's search plus a plain
    // write of the same bytes, round by round.
    std::vector<double> searchToFile, searchBase, searchRatio;
    const QString searchOut = folder + QStringLiteral("/search.txt");
    const QString searchBaseFile = folder + QStringLiteral("/baseline.txt");
    const QString csvBaseFile = folder + QStringLiteral("/baseline.csv");
    int allLines = 0, namedLines = 0, recallLines = 0;
    auto expect = [](int status, int wanted, const char* what) {
        if (status != wanted)
            qFatal("%s ended with %d", what, status);
    };
    for (int round = 0; round < Repeats; ++round) {
        // Cerca with no filter, then with a name's piece.
        for (const bool filtered : {false, true}) {
            TfrmTrovaClienti w(&card);
            w.show();
            QApplication::processEvents();
            if (filtered)
                w.findChild<QLineEdit*>(QStringLiteral("txtCliente"))
                    ->setText(QStringLiteral("ross"));
            Pair& p = filtered ? named : all;
            p.window.push_back(Bench::TimeMs([&] {
                QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnCerca")),
                                  Qt::LeftButton);
                QApplication::processEvents();
            }));
            (filtered ? namedLines : allLines) = listed(&w);
            p.cli.push_back(Bench::TimeMs([&] {
                expect(filtered ? command({QStringLiteral("search"), QStringLiteral("--cliente"),
                                           QStringLiteral("ross")})
                                : command({QStringLiteral("search")}),
                       0, "search");
            }));
        }
        if (allLines != cards)
            qFatal("the search listed %d cards, not %d", allLines, cards);
        searchToFile.push_back(Bench::TimeMs([&] {
            expect(command({QStringLiteral("search")}, searchOut), 0, "search");
        }));
        {
            const long long bytes = QFileInfo(searchOut).size();
            const double write = Bench::TimeMs([&] {
                if (Bench::PlainWrite(searchBaseFile, bytes) != bytes)
                    qFatal("the baseline lines came out short");
            });
            searchBase.push_back(all.window.back() + write);
            searchRatio.push_back(searchToFile.back() / searchBase.back());
        }

        // The re-contact list, filled as the window is shown.
        {
            TfrmRicontatta w(&card);
            recall.window.push_back(Bench::TimeMs([&] {
                w.show();
                QApplication::processEvents();
            }));
            recallLines = listed(&w);
            recall.cli.push_back(Bench::TimeMs([&] {
                expect(command({QStringLiteral("search"), QStringLiteral("--ricontattare")}), 0,
                       "search --ricontattare");
            }));
        }

        // The export window: the grid's load, then the export of the file.
        {
            Messages::MessageHook hook;
            hook.answers = {true, false};
            const double both = Bench::TimeMs([&] {
                TfrmExpClienti w;
                w.show();
                QApplication::processEvents();
                w.findChild<QToolButton*>(QStringLiteral("cmdEsporta"))->click();
            });
            if (hook.shown.size() != 2)
                qFatal("the window's export failed");
            exportXls.window.push_back(both);
            exportCsv.window.push_back(both);
        }
        {
            TfrmDoppioni w(&card);
            verify.window.push_back(Bench::TimeMs([&] {
                w.show();
                QApplication::processEvents();
            }));
        }
        exportXls.cli.push_back(Bench::TimeMs([&] {
            expect(command({QStringLiteral("export"), QStringLiteral("--format"),
                            QStringLiteral("xls"), QStringLiteral("-o"), xls}),
                   0, "export xls");
        }));
        exportCsv.cli.push_back(Bench::TimeMs([&] {
            expect(command({QStringLiteral("export"), QStringLiteral("--format"),
                            QStringLiteral("csv"), QStringLiteral("-o"), csv}),
                   0, "export csv");
        }));
        const long long csvBytes = QFileInfo(csv).size();
        csvBase.push_back(Bench::TimeMs([&] {
            if (Bench::ReadWhole(archive) != QFileInfo(archive).size())
                qFatal("the archive did not read whole");
            if (Bench::BufferedWrite(csvBaseFile, csvBytes) != csvBytes)
                qFatal("the baseline CSV came out short");
        }));
        verify.cli.push_back(Bench::TimeMs([&] {
            const int status = command({QStringLiteral("verify")});
            if (status != 0 && status != 1)
                qFatal("verify ended with %d", status);
        }));
    }
    if (QFileInfo(xls).size() != QFileInfo(TfrmExpClienti::ExportPath()).size())
        qFatal("the command's spreadsheet is not the window's");

    std::printf("%d cards: archive %.1f MB\n", cards, double(QFileInfo(archive).size()) / 1048576);
    Bench::Targets targets;
    struct Row {
        const char* what;
        const char* window;
        const Pair& pair;
        int lines;
    };
    const Row rows[] = {
        {"search", "Cerca, no filter", all, allLines},
        {"search --cliente ross", "Cerca, name filter", named, namedLines},
        {"search --ricontattare", "re-contact list shown", recall, recallLines},
        {"export --format xls -o", "export window load + export", exportXls, -1},
        {"export --format csv -o", "export window load + export", exportCsv, -1},
        {"verify", "doubles window shown", verify, -1},
    };
    for (const Row& r : rows) {
        const double c = Bench::Median(r.pair.cli), w = Bench::Median(r.pair.window);
        std::printf("  %-24s %8.1f ms  %-28s %8.1f ms  %5.2f x", r.what, c, r.window, w, c / w);
        if (r.lines >= 0)
            std::printf("  (%d lines)", r.lines);
        std::printf("\n");
        if (cards > TargetUpTo)
            continue;
        targets.Check(QStringLiteral("%1 at %2 cards").arg(QLatin1String(r.what)).arg(cards), c,
                      Target * w,
                      QStringLiteral("%1 ms within %2 x the window's %3 ms")
                          .arg(c, 0, 'f', 1)
                          .arg(Target)
                          .arg(w, 0, 'f', 1));
    }
    if (cards > TargetUpTo)
        std::printf("    no target above %d cards for these: the figures are printed only\n",
                    TargetUpTo);

    // At every size: the CSV export within twice what the machine needs for
    // it (reading the archive, then writing the same bytes, flushed), and the
    // search with no filter, its lines to a file, within 1.2 x the window's
    // search plus a plain write of the same bytes.
    const double c = Bench::Median(exportCsv.cli), b = Bench::Median(csvBase);
    std::printf("  %-24s %8.1f ms  %-28s %8.1f ms  %5.2f x  (%.1f MB)\n",
                "export --format csv -o", c, "read + flushed write", b, c / b,
                double(QFileInfo(csv).size()) / 1048576);
    targets.Check(QStringLiteral("export --format csv at %1 cards").arg(cards), c, 2 * b,
                  QStringLiteral("%1 ms within 2 x reading the archive and writing the CSV's bytes, "
                                 "flushed (%2 ms)")
                      .arg(c, 0, 'f', 1)
                      .arg(2 * b, 0, 'f', 1));
    const double s = Bench::Median(searchToFile), sb = Bench::Median(searchBase),
                 sr = Bench::Median(searchRatio);
    std::printf("  %-24s %8.1f ms  %-28s %8.1f ms  %5.2f x  (%.1f MB, median of the rounds' ratios)\n",
                "search > file", s, "window + plain write", sb, sr,
                double(QFileInfo(searchOut).size()) / 1048576);
    targets.Check(QStringLiteral("search with no filter at %1 cards").arg(cards), sr, 1.2,
                  QStringLiteral("%1 ms, x %2 the window's search and a plain write of its "
                                 "lines (%3 ms), within x 1.2")
                      .arg(s, 0, 'f', 1)
                      .arg(sr, 0, 'f', 2)
                      .arg(sb, 0, 'f', 1));
    QFile::remove(csvBaseFile);
    QFile::remove(searchOut);
    QFile::remove(searchBaseFile);
    std::fflush(stdout);
    SetProgramFolderOverride(QString());
    return targets.AllMet() ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return Bench::EachSizeApart(argc, argv, "bench_cli", "cards", runOne);
}
