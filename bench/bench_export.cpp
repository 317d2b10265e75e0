// Export window on large archives: the time from showing the window to the
// grid filled, the time of the export, each against a baseline measured in
// the same run, and the peak memory with the window open.
//
// Each archive size runs in a child process of its own, so that its peak
// memory is its own.

#include "archive/Archivio.h"
#include "archive/Scheda.h"
#include "output/ExpClientiModel.h"
#include "output/TfrmExpClienti.h"
#include "platform/Messages.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Repeats = 5;
constexpr double Target = 3.0;
constexpr int TargetCards = 100000; // the size the targets are set for

const char* const Surnames[] = {
    "Rossi",   "Russo",   "Ferrari",  "Esposito", "Bianchi",  "Romano",  "Colombo",
    "Ricci",   "Marino",  "Greco",    "Bruno",    "Gallo",    "Conti",   "De Luca",
    "Mancini", "Costa",   "Giordano", "Rizzo",    "Lombardi", "Moretti", "Barbieri",
    "Fontana", "Santoro", "Mariani",  "Rinaldi",  "Caruso",   "Ferrara", "Gall\u00ec"};
const char* const Names[] = {"Mario",  "Giuseppe",    "Anna",    "Lucia",  "Francesco",
                             "Giulia", "Nicol\u00f2", "Chiara",  "Andrea", "Sofia",
                             "Luca",   "Martina",     "Marco",   "Sara",   "Alessandro",
                             "Elena",  "Matteo",      "Federica"};
const char* const Places[] = {"Milano",   "Roma",    "Napoli",     "Torino",     "Palermo",
                              "Genova",   "Bologna", "Firenze",    "Bari",       "Catania",
                              "Venezia",  "Verona",  "Forl\u00ec", "Cant\u00f9", "Germania",
                              "Svizzera", "Pavia"};
const char* const Provinces[] = {"MI", "RM", "NA", "TO", "PA", "GE", "BO", "FI", "BA",
                                 "CT", "VE", "VR", "FC", "CO", "",   "",   "PV"};
const char* const Words[] = {
    "cliente",     "storico",  "preferisce", "essere",     "contattato",   "al",        "mattino",
    "interessato", "nuova",    "collezione", "sconto",     "fedelt\u00e0", "pagamento", "rateale",
    "fattura",     "entro",    "fine",       "mese",       "& soci",       "<urgente>", "ordine",
    "consegna",    "garanzia", "preventivo", "richiamare", "luned\u00ec"};

// Cards whose fields vary in presence and length, as a real archive does.
class CardMaker {
public:
    explicit CardMaker(quint32 seed) : random_(seed) {}

    TScheda next() {
        TScheda s;
        const QString surname = pick(Surnames), name = pick(Names);
        PutField(s, Campo::Cliente, surname + QLatin1Char(' ') + name);
        const int place = int(random_.bounded(int(std::size(Places))));
        if (chance(80))
            PutField(s, Campo::DataNasc,
                     QStringLiteral("%1/%2/%3")
                         .arg(random_.bounded(1, 29), 2, 10, QLatin1Char('0'))
                         .arg(random_.bounded(1, 13), 2, 10, QLatin1Char('0'))
                         .arg(random_.bounded(1930, 2005)));
        if (chance(75)) {
            PutField(s, Campo::ComuneNasc, QString::fromUtf8(Places[place]));
            PutField(s, Campo::ProvNasc, QString::fromUtf8(Provinces[place]));
        }
        PutField(s, Campo::Sesso, chance(50) ? QStringLiteral("M") : QStringLiteral("F"));
        if (chance(60))
            PutField(s, Campo::Recapito,
                     chance(50) ? QStringLiteral("Casa") : QStringLiteral("Ufficio"));
        PutField(s, Campo::IndirizzoRes,
                 QStringLiteral("Via %1 %2").arg(pick(Surnames)).arg(random_.bounded(1, 300)));
        const int res = int(random_.bounded(int(std::size(Places))));
        PutField(s, Campo::ComuneRes, QString::fromUtf8(Places[res]));
        PutField(s, Campo::ProvRes, QString::fromUtf8(Provinces[res]));
        PutField(s, Campo::CapRes, QString::number(random_.bounded(10000, 99999)));
        if (chance(50))
            PutField(s, Campo::Estremi, words(3, 30));
        phone(s, Campo::TelCasa, 70);
        phone(s, Campo::TelUff, 40);
        phone(s, Campo::TelCel, 85);
        phone(s, Campo::Fax, 10);
        if (chance(70))
            PutField(s, Campo::Email,
                     (name + QLatin1Char('.') + surname).toLower().remove(QLatin1Char(' ')) +
                         QStringLiteral("@esempio.it"));
        if (chance(70))
            PutField(s, Campo::CodFisc,
                     QStringLiteral("RSSMRA61C12G388%1").arg(QChar(u'A' + random_.bounded(26))));
        if (chance(30))
            PutField(s, Campo::Carta, QStringLiteral("4111111111111111"));
        if (chance(30))
            PutField(s, Campo::ScadeCarta, QStringLiteral("12/2029"));
        if (chance(35))
            PutField(s, Campo::PartitaIva,
                     QString::number(random_.bounded(10000000, 99999999)) + QStringLiteral("123"));
        if (chance(40))
            PutField(s, Campo::Iban, QStringLiteral("IT60X0542811101000000123456"));
        if (chance(40))
            PutField(s, Campo::Documento,
                     QStringLiteral("Carta d'identit\u00e0 n. AX%1")
                         .arg(random_.bounded(100000, 999999)));
        if (chance(60))
            PutField(s, Campo::Occupazione, words(1, 3));
        if (chance(50))
            PutField(s, Campo::Civile,
                     chance(50) ? QStringLiteral("Coniugato") : QStringLiteral("Celibe / nubile"));
        if (chance(30))
            PutField(s, Campo::Titoli, words(1, 8));
        if (chance(50))
            PutField(s, Campo::Prodotti, words(2, 15));
        if (chance(60))
            PutField(s, Campo::Zona, QString::fromUtf8(Places[res]) + QStringLiteral(" centro"));
        if (chance(40))
            PutField(s, Campo::Questioni, words(3, 40));
        if (chance(60))
            PutField(s, Campo::Note, words(3, 45));
        PutFlag(s, chance(30));
        if (chance(15)) {
            PutField(s, Campo::File01,
                     QStringLiteral("/home/negozio/Documenti/contratto %1.pdf")
                         .arg(random_.bounded(1000)));
            PutField(s, Campo::Desc01, QStringLiteral("Contratto firmato"));
        }
        return s;
    }

private:
    template <std::size_t N> QString pick(const char* const (&list)[N]) {
        return QString::fromUtf8(list[random_.bounded(int(N))]);
    }
    bool chance(int percent) { return int(random_.bounded(100)) < percent; }
    QString words(int least, int most) {
        const int n = random_.bounded(least, most + 1);
        QString out;
        for (int i = 0; i < n; ++i) {
            if (i)
                out += QLatin1Char(' ');
            out += pick(Words);
        }
        return out;
    }
    void phone(TScheda& s, Campo c, int percent) {
        if (chance(percent))
            PutField(s, c,
                     QStringLiteral("0%1 %2")
                         .arg(random_.bounded(10, 999))
                         .arg(random_.bounded(100000, 9999999)));
    }

    QRandomGenerator random_;
};

void writeArchive(const QString& path, int cards) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    CardMaker maker(20261220);
    for (int i = 0; i < cards; ++i) {
        const TScheda s = maker.next();
        file.write(reinterpret_cast<const char*>(s.bytes.data()), SchedaSize);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F> double timeMs(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Reading the archive file from the page cache.
void readWhole(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(std::size_t(1) << 20);
    long long total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += n;
    ::close(fd);
    if (total < 0)
        qFatal("read failed");
}

// Writing the same number of bytes through one buffered stream.
void writeBytes(const QString& path, qint64 bytes) {
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    static const std::vector<char> block(65536, 'x');
    for (qint64 left = bytes; left > 0; left -= qint64(block.size()))
        std::fwrite(block.data(), 1, std::size_t(std::min<qint64>(left, qint64(block.size()))), f);
    std::fclose(f);
}

// Peak resident memory of this process so far, in bytes.
qint64 peakMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

double mb(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

int runOne(int cards) {
    QTemporaryDir dir;
    SetProgramFolderOverride(dir.path());
    const QString archive = ArchivePath();
    writeArchive(archive, cards);
    const qint64 archiveBytes = QFile(archive).size();
    readWhole(archive); // into the page cache

    std::vector<double> baseLoad, load, baseExport, exported;
    qint64 fileBytes = 0, peak = 0;
    std::size_t gridBytes = 0;
    const qint64 before = peakMemory();
    for (int i = 0; i < Repeats; ++i) {
        baseLoad.push_back(timeMs([&] { readWhole(archive); }));

        TfrmExpClienti window;
        load.push_back(timeMs([&] {
            window.show();
            QApplication::processEvents();
        }));
        if (window.Grid().rowCount() != cards)
            qFatal("the grid holds %d rows, not %d", window.Grid().rowCount(), cards);
        gridBytes = window.Grid().MemoryUsed();

        Messages::MessageHook hook;
        hook.answers = {true, false};
        auto* cmdEsporta = window.findChild<QToolButton*>(QStringLiteral("cmdEsporta"));
        exported.push_back(timeMs([&] { cmdEsporta->click(); }));
        if (hook.shown.size() != 2)
            qFatal("the export failed");
        fileBytes = QFile(TfrmExpClienti::ExportPath()).size();
        peak = std::max(peak, peakMemory());
        window.close();

        baseExport.push_back(
            timeMs([&] { writeBytes(dir.filePath(QStringLiteral("baseline.out")), fileBytes); }));
    }

    const double l = median(load), bl = median(baseLoad);
    const double e = median(exported), be = median(baseExport);
    QTextStream out(stdout);
    out << QStringLiteral("%1 cards: archive %2 MB, spreadsheet %3 MB\n")
               .arg(cards)
               .arg(mb(archiveBytes), 0, 'f', 1)
               .arg(mb(fileBytes), 0, 'f', 1);
    out << QStringLiteral(
               "  grid load   %1 ms  baseline (read the archive) %2 ms  ratio %3  (target %4)\n")
               .arg(l, 0, 'f', 1)
               .arg(bl, 0, 'f', 1)
               .arg(l / bl, 0, 'f', 2)
               .arg(Target);
    out << QStringLiteral("  export      %1 ms  baseline (write %2 MB buffered) %3 ms  ratio %4  "
                          "(target %5)\n")
               .arg(e, 0, 'f', 1)
               .arg(mb(fileBytes), 0, 'f', 1)
               .arg(be, 0, 'f', 1)
               .arg(e / be, 0, 'f', 2)
               .arg(Target);
    out << QStringLiteral(
               "  peak memory %1 MB with the window open (%2 MB before it, grid rows %3 MB); "
               "archive %4 MB\n")
               .arg(mb(peak), 0, 'f', 1)
               .arg(mb(before), 0, 'f', 1)
               .arg(mb(qint64(gridBytes)), 0, 'f', 1)
               .arg(mb(archiveBytes), 0, 'f', 1);
    if (cards >= TargetCards) {
        const bool met = l <= Target * bl && e <= Target * be && peak < archiveBytes;
        out << QStringLiteral("  targets (load and export within %1 x baseline, peak below the "
                              "archive's size): %2\n")
                   .arg(Target)
                   .arg(met ? QStringLiteral("met") : QStringLiteral("NOT met"));
    }
    SetProgramFolderOverride(QString());
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() > 1)
        return runOne(args[1].toInt());
    for (int cards : {10000, 100000}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QApplication::applicationFilePath(), {QString::number(cards)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return 1;
    }
    return 0;
}
