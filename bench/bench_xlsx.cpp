// The workbook export (.xlsx) on archives of 10,000 and 100,000 cards
// (BENCH_CARDS adds larger ones): the whole export as the menu entry runs it
// (open the archive, read every card, build the workbook, write it through
// the save-file helper, close) against one buffered write of the same
// number of bytes, flushed to the disk as the export is. The time the
// workbook takes to build on its own is printed beside them: it is most of
// the figure (libxlsxwriter writes the sheet's XML and compresses it into
// the zip container).

#include "BenchSupport.h"
#include "VariedCards.h"

#include "archive/Archivio.h"
#include "output/XlsxWriter.h"
#include "core/ProgramFolder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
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
    for (int i = 0; i < 2; ++i) // into the page cache
        Bench::ReadWhole(archive);
    const QString target = folder + QStringLiteral("/Clienti.xlsx");
    const QString written = folder + QStringLiteral("/baseline.out");

    std::vector<double> exported, built, baseline;
    qint64 fileBytes = 0;
    for (int i = 0; i < Repeats; ++i) {
        exported.push_back(Bench::TimeMs([&] {
            TArchivio archivio;
            archivio.Open(ArchivePath());
            QString error;
            if (!XlsxWriter::Export(archivio, target, ProgramDataFiles(), &error))
                qFatal("the export failed: %s", qPrintable(error));
            archivio.Close();
        }));
        fileBytes = QFileInfo(target).size();
        baseline.push_back(Bench::TimeMs([&] {
            if (Bench::BufferedWrite(written, fileBytes) != fileBytes)
                qFatal("the baseline file came out short");
        }));
        // The workbook alone, into memory: no save-file helper, no flush.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        built.push_back(Bench::TimeMs([&] {
            TArchivio archivio;
            archivio.Open(ArchivePath());
            if (!XlsxWriter::Write(archivio, buffer, nullptr))
                qFatal("the workbook was not built");
            archivio.Close();
        }));
        if (buffer.size() < fileBytes / 2)
            qFatal("the workbook came out short");
    }

    const double e = Bench::Median(exported), b = Bench::Median(baseline);
    std::printf("%d cards: workbook %.1f MB\n", cards, mb(fileBytes));
    std::printf("  export      %8.1f ms  write %.1f MB buffered, flushed  %8.1f ms  %5.2f x\n", e,
                mb(fileBytes), b, e / b);
    std::printf("  workbook    %8.1f ms  built into memory, unflushed\n", Bench::Median(built));
    Bench::Targets targets;
    targets.Check(QStringLiteral("xlsx export at %1 cards").arg(cards), e, 1.5 * b,
                  QStringLiteral("%1 ms within 1.5 x the buffered write (%2 ms)")
                      .arg(e, 0, 'f', 1)
                      .arg(1.5 * b, 0, 'f', 1));
    SetProgramFolderOverride(QString());
    return targets.AllMet() ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    return Bench::EachSizeApart(argc, argv, "bench_xlsx", "cards", runOne);
}
