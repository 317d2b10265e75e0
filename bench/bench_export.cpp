// Export window on archives of 10,000 and 100,000 cards (BENCH_CARDS adds
// larger ones): the grid's load (what the window's show event does: open the
// archive, fill the grid, close) against reading the archive, the memory the
// grid's rows take, and the export from the window against one buffered
// write of the same number of bytes, flushed to the disk as the export is.
// Each baseline runs beside its figure, round by round, in the same process.
// The time to make and show the window with its grid is given too; beyond
// the load it is the same at any size.

#include "BenchSupport.h"
#include "VariedCards.h"

#include "archive/Archivio.h"
#include "archive/Scheda.h"
#include "output/ExpClientiModel.h"
#include "output/TfrmExpClienti.h"
#include "platform/Messages.h"
#include "core/ProgramFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Repeats = 5;

double mb(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

int runOne(int cards, const QString& folder) {
    SetProgramFolderOverride(folder);
    const QString archive = ArchivePath();
    Bench::WriteVariedArchive(archive, cards);
    const long long archiveBytes = QFileInfo(archive).size();
    for (int i = 0; i < 2; ++i) // into the page cache
        Bench::ReadWhole(archive);
    const QString written = folder + QStringLiteral("/baseline.out");

    std::vector<double> baseLoad, load, shown, baseExport, exported;
    qint64 fileBytes = 0;
    long peakGrowth = 0;
    std::size_t gridBytes = 0;
    const long before = Bench::StatusKb("VmHWM:");
    const long residentBefore = Bench::StatusKb("VmRSS:");
    long residentAfter = 0;
    for (int i = 0; i < Repeats; ++i) {
        baseLoad.push_back(Bench::TimeMs([&] {
            if (Bench::ReadWhole(archive) != archiveBytes)
                qFatal("the archive did not read whole");
        }));
        // The load itself, as the window's show event runs it: open the
        // archive, fill the grid, close.
        {
            ExpClientiModel grid;
            load.push_back(Bench::TimeMs([&] {
                TArchivio archivio;
                archivio.Open(ArchivePath());
                if (!grid.Load(archivio))
                    qFatal("the load failed");
                archivio.Close();
            }));
            if (grid.rowCount() != cards || grid.Text(cards - 1, 0) != QString::number(cards))
                qFatal("the grid holds %d rows, not %d", grid.rowCount(), cards);
        }

        // The window: made, shown with its grid filled, then the export.
        Bench::ResetPeak();
        const long rss = Bench::StatusKb("VmRSS:");
        auto made = std::make_unique<TfrmExpClienti>();
        TfrmExpClienti& window = *made;
        shown.push_back(Bench::TimeMs([&] {
            window.show();
            QApplication::processEvents();
        }));
        if (window.Grid().rowCount() != cards)
            qFatal("the grid holds %d rows, not %d", window.Grid().rowCount(), cards);
        gridBytes = window.Grid().MemoryUsed();

        Messages::MessageHook hook;
        hook.answers = {true, false};
        auto* cmdEsporta = window.findChild<QToolButton*>(QStringLiteral("cmdEsporta"));
        exported.push_back(Bench::TimeMs([&] { cmdEsporta->click(); }));
        if (hook.shown.size() != 2)
            qFatal("the export failed");
        fileBytes = QFileInfo(TfrmExpClienti::ExportPath()).size();
        peakGrowth = std::max(peakGrowth, Bench::StatusKb("VmHWM:") - rss);
        window.close();
        made.reset();
        residentAfter = Bench::StatusKb("VmRSS:");

        baseExport.push_back(Bench::TimeMs([&] {
            if (Bench::BufferedWrite(written, fileBytes) != fileBytes)
                qFatal("the baseline file came out short");
        }));
    }

    const double l = Bench::Median(load), bl = Bench::Median(baseLoad);
    const double e = Bench::Median(exported), be = Bench::Median(baseExport);
    const double perCard = double(gridBytes) / cards;
    std::printf("%d cards: archive %.1f MB, spreadsheet %.1f MB\n", cards, mb(archiveBytes),
                mb(fileBytes));
    std::printf("  grid load   %8.1f ms  read the archive         %8.1f ms  %5.2f x\n", l, bl,
                l / bl);
    std::printf("  window      %8.1f ms  made and shown, its grid filled\n", Bench::Median(shown));
    std::printf("  grid rows   %8.1f MB  %.0f bytes a card; peak growth with the window open "
                "%.1f MB (%.0f bytes a card; %.1f MB before it)\n",
                mb(qint64(gridBytes)), perCard, double(peakGrowth) / 1024,
                double(peakGrowth) * 1024 / cards, double(before) / 1024);
    std::printf("  export      %8.1f ms  write %.1f MB buffered, flushed  %8.1f ms  %5.2f x\n", e,
                mb(fileBytes), be, e / be);
    const double kept = double(residentAfter - residentBefore) / 1024.0;
    std::printf("  memory      %8.1f MB  resident after the window closed, %.1f MB before it "
                "opened (%+.1f MB)\n",
                double(residentAfter) / 1024, double(residentBefore) / 1024, kept);
    Bench::Targets targets;
    targets.Check(QStringLiteral("memory kept after the export window at %1 cards").arg(cards),
                  kept, 16,
                  QStringLiteral("%1 MB more resident than before it opened, within 16 MB")
                      .arg(kept, 0, 'f', 1));
    targets.Check(QStringLiteral("grid load at %1 cards").arg(cards), l, 2 * bl,
                  QStringLiteral("%1 ms within 2 x reading the archive (%2 ms)")
                      .arg(l, 0, 'f', 1)
                      .arg(2 * bl, 0, 'f', 1));
    targets.Check(QStringLiteral("grid memory at %1 cards").arg(cards), perCard, 250,
                  QStringLiteral("%1 bytes a card within 250").arg(perCard, 0, 'f', 0));
    targets.Check(QStringLiteral("export at %1 cards").arg(cards), e, 1.5 * be,
                  QStringLiteral("%1 ms within 1.5 x the buffered write (%2 ms)")
                      .arg(e, 0, 'f', 1)
                      .arg(1.5 * be, 0, 'f', 1));
    SetProgramFolderOverride(QString());
    return targets.AllMet() ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return Bench::EachSizeApart(argc, argv, "bench_export", "cards", runOne);
}
