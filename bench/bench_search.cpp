// Drives the real search and re-contact windows offscreen on archives of
// 10,000 and 100,000 varied cards. Each figure is given with its ratio to a
// baseline measured in the same run on the same file: reading it from the
// page cache and scanning it for one byte pattern with memmem, which is the
// least any scan of the archive costs. Peak memory is the growth of the
// resident set during the action (VmHWM reset before it).

#include "archive/Archivio.h"
#include "card/TfrmClienti.h"
#include "platform/ProgramFolder.h"
#include "search/TfrmRicontatta.h"
#include "search/TfrmTrovaClienti.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

const char* const Surnames[] = {
    "Bianchi",    "Romano",     "Colombo",  "Ricci",      "Marino",  "Greco",       "Bruno",
    "Gallo",      "Conti",      "De Luca",  "Mancini",    "Costa",   "Giordano",    "Rizzo",
    "Lombardi",   "Moretti",    "Barbieri", "Fontana",    "Santoro", "Mariani",     "Rinaldi",
    "Caruso",     "Ferrara",    "Galli",    "Martini",    "Leone",   "Longo",       "Gentile",
    "Martinelli", "Vitale",     "Lombardo", "Serra",      "Coppola", "De Santis",   "D'Angelo",
    "Marchetti",  "Parisi",     "Villa",    "Conte",      "Ferraro", "Ferri",       "Fabbri",
    "Bianco",     "Marini",     "Grasso",   "Valentini",  "Messina", "Sala",        "De Angelis",
    "Gatti",      "Pellegrini", "Palumbo",  "Sanna",      "Farina",  "Rizzi",       "Monti",
    "Cattaneo",   "Morelli",    "Amato",    "Silvestri",  "Mazza",   "Testa",       "Grassi",
    "Pellegrino", "Carbone",    "Giuliani", "Benedetti",  "Barone",  "Rossetti",    "Caputo",
    "Montanari",  "Guerra",     "Palmieri", "Bernardi",   "Martino", "Fiore",       "De Rosa",
    "Ferretti",   "Bellini",    "Basile",   "Riva",       "Donati",  "Piras",       "Vitali",
    "Battaglia",  "Sartori",    "Neri",     "Costantini", "Milani",  "Pagano",      "Ruggiero",
    "Sorrentino", "D'Amico",    "Orlando",  "Damico",     "Negri",   "Nicol\u00f2",
};
const char* const Names[] = {
    "Marco",     "Giulia",     "Luca",      "Francesca", "Andrea",  "Chiara",       "Matteo",
    "Sara",      "Alessandro", "Valentina", "Davide",    "Elena",   "Simone",       "Federica",
    "Francesco", "Martina",    "Lorenzo",   "Alessia",   "Stefano", "Silvia",       "Paolo",
    "Laura",     "Giuseppe",   "Anna",      "Antonio",   "Elisa",   "Roberto",      "Paola",
    "Giovanni",  "Roberta",    "Nicola",    "Ilaria",    "Fabio",   "Monica",       "Daniele",
    "Barbara",   "Riccardo",   "Cristina",  "Emanuele",  "Serena",  "Niccol\u00f2", "Mattia",
    "Beatrice",
};
const char* const Comuni[] = {
    "Milano",        "Torino",   "Napoli",  "Palermo",
    "Genova",        "Bologna",  "Firenze", "Bari",
    "Catania",       "Venezia",  "Verona",  "Messina",
    "Padova",        "Trieste",  "Brescia", "Parma",
    "Prato",         "Taranto",  "Modena",  "Reggio Calabria",
    "Reggio Emilia", "Perugia",  "Ravenna", "Livorno",
    "Cagliari",      "Foggia",   "Rimini",  "Salerno",
    "Ferrara",       "Sassari",  "Latina",  "Giugliano in Campania",
    "Monza",         "Siracusa", "Pescara", "Bergamo",
    "Forl\u00ec",    "Trento",   "Vicenza", "Terni",
};
const char* const Occupazioni[] = {
    "Commerciante",
    "Impiegato",
    "Impiegata",
    "Insegnante",
    "Avvocato",
    "Medico",
    "Ingegnere",
    "Architetto",
    "Geometra",
    "Artigiano",
    "Pensionato",
    "Pensionata",
    "Studente",
    "Farmacista",
    "Ristoratore",
    "Agricoltore",
    "Libero professionista",
    "Operaio",
    "Infermiera",
    "Notaio",
    "Commercialista",
    "Idraulico",
    "Elettricista",
    "Parrucchiera",
    "Autotrasportatore",
};
const char* const Prodotti[] = {
    "Polizza vita",
    "Assicurazione casa",
    "RC auto",
    "Fondo pensione integrativo",
    "Mutuo prima casa",
    "Conto deposito",
    "Consulenza fiscale",
    "Polizza infortuni",
    "Piano di accumulo",
    "Tutela legale",
    "Assicurazione sanitaria",
    "Prestito personale",
    "Leasing strumentale",
    "Polizza viaggi",
    "Carta di credito oro",
};
const char* const Recapiti[] = {"Casa", "Ufficio", "Cellulare", "E-mail",
                                "Fax",  "Studio",  "Negozio",   "Sera dopo le 19"};
const char* const Zone[] = {"Centro",    "Nord",      "Sud",     "Est",  "Ovest",
                            "Periferia", "Provincia", "Collina", "Mare", "Zona industriale"};
const char* const Parole[] = {
    "cliente",    "storico",    "preferisce", "essere",      "chiamato",   "al",        "mattino",
    "pomeriggio", "ha",         "chiesto",    "un",          "preventivo", "per",       "la",
    "polizza",    "casa",       "auto",       "rinnovo",     "scadenza",   "marzo",     "aprile",
    "giugno",     "settembre",  "dicembre",   "sconto",      "famiglia",   "figli",     "moglie",
    "marito",     "negozio",    "ufficio",    "in",          "centro",     "segnalato", "da",
    "amico",      "pagamento",  "bonifico",   "contanti",    "assegno",    "rate",      "mensili",
    "annuali",    "richiamare", "dopo",       "le",          "ferie",      "documenti", "mancanti",
    "firma",      "contratto",  "\u00e8",     "perch\u00e9", "citt\u00e0", "gi\u00e0",  "pi\u00f9",
    "trasferito", "nuovo",      "indirizzo",
};

// The one-filter search lists a few hundred cards: that many live in a town
// no other card names.
constexpr double RareTown = 0.004;
constexpr double Flagged = 0.03; // a few thousand cards to call back at 100,000

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    TScheda card(int index, int count) {
        TScheda s{};
        const bool last = index == count - 1;
        put(s, Campo::Cliente,
            last ? QStringLiteral("Zuccherini Ultimo") : pick(Surnames) + u' ' + pick(Names));
        put(s, Campo::DataNasc,
            QStringLiteral("%1/%2/%3")
                .arg(between(1, 28), 2, 10, QChar(u'0'))
                .arg(between(1, 12), 2, 10, QChar(u'0'))
                .arg(between(1930, 2005)));
        put(s, Campo::ComuneNasc, pick(Comuni));
        put(s, Campo::ProvNasc, QStringLiteral("MI"));
        put(s, Campo::Sesso, chance(0.5) ? QStringLiteral("M") : QStringLiteral("F"));
        put(s, Campo::Recapito, pick(Recapiti));
        put(s, Campo::IndirizzoRes,
            QStringLiteral("Via %1 %2").arg(pick(Surnames)).arg(between(1, 200)));
        put(s, Campo::ProvRes, QStringLiteral("RM"));
        put(s, Campo::ComuneRes, chance(RareTown) ? QStringLiteral("Campobasso") : pick(Comuni));
        put(s, Campo::CapRes, QString::number(between(10000, 98999)));
        put(s, Campo::Estremi, chance(0.5) ? QStringLiteral("Bonifico bancario") : words(3, 12));
        put(s, Campo::TelCasa, QStringLiteral("06 %1").arg(between(1000000, 9999999)));
        put(s, Campo::TelCel,
            QStringLiteral("3%1 %2").arg(between(20, 99)).arg(between(1000000, 9999999)));
        put(s, Campo::Email, QStringLiteral("cliente%1@esempio.it").arg(index));
        put(s, Campo::CodFisc, code(16));
        put(s, Campo::Carta, QStringLiteral("4%1").arg(between(100000000, 999999999)));
        put(s, Campo::PartitaIva,
            QString::number(between(10000000, 99999999)) + QStringLiteral("001"));
        put(s, Campo::Iban,
            QStringLiteral("IT60X0542811101000000") + QString::number(between(100000, 999999)));
        put(s, Campo::Documento, QStringLiteral("C.I. %1").arg(code(9)));
        put(s, Campo::Occupazione, pick(Occupazioni));
        put(s, Campo::Civile, chance(0.5) ? QStringLiteral("Coniugato") : QStringLiteral("Celibe"));
        put(s, Campo::Titoli, chance(0.3) ? QStringLiteral("Laurea") : QString());
        put(s, Campo::Prodotti,
            pick(Prodotti) + (chance(0.3) ? QStringLiteral(", ") + pick(Prodotti) : QString()));
        put(s, Campo::Zona, pick(Zone));
        put(s, Campo::Questioni, chance(0.4) ? words(3, 30) : QString());
        put(s, Campo::Note, chance(0.7) ? words(2, 40) : QString());
        PutFlag(s, chance(Flagged));
        if (chance(0.1))
            put(s, Campo::File01,
                QStringLiteral("/home/negozio/documenti/contratto-%1.pdf").arg(index));
        return s;
    }

private:
    static void put(TScheda& s, Campo c, const QString& text) { PutField(s, c, text); }
    template <std::size_t N> QString pick(const char* const (&list)[N]) {
        return QString::fromUtf8(list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng_)]);
    }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    QString words(int lo, int hi) {
        QStringList out;
        for (int n = between(lo, hi); n > 0; --n)
            out << pick(Parole);
        return out.join(u' ');
    }
    QString code(int n) {
        QString out;
        for (int i = 0; i < n; ++i)
            out += QChar(i % 3 == 2 ? u'0' + between(0, 9) : u'A' + between(0, 25));
        return out;
    }
    std::mt19937 rng_;
};

void writeArchive(const QString& path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    Generator gen(20261220u + unsigned(count));
    for (int i = 0; i < count; ++i) {
        const TScheda s = gen.card(i, count);
        file.write(reinterpret_cast<const char*>(s.bytes.data()), SchedaSize);
    }
}

// Reads the whole file in large chunks and scans each for a pattern that is
// not there, so that every byte is looked at.
std::size_t baselineScan(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0)
        qFatal("cannot read %s", qPrintable(path));
    static const char pattern[] = "qZxQ#7!kW";
    std::vector<char> buffer(1 << 20);
    std::size_t hits = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
        hits += ::memmem(buffer.data(), std::size_t(n), pattern, sizeof pattern - 1) != nullptr;
    ::close(fd);
    return hits;
}

long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Figure {
    double ms = 0;
    double peakMb = 0;
};

// The median time of `runs` runs of `action` (each after its own `setup`),
// and the largest growth of the resident set during one.
Figure measure(int runs, const std::function<void()>& setup, const std::function<void()>& action,
               const std::function<void()>& teardown = {}) {
    std::vector<double> times;
    double peak = 0;
    for (int r = 0; r < runs; ++r) {
        if (setup)
            setup();
        QApplication::processEvents();
        resetPeak();
        const long before = statusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        action();
        QApplication::processEvents();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        peak = std::max(peak, double(statusKb("VmHWM:") - before) / 1024.0);
        if (teardown)
            teardown();
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], peak};
}

void clickCerca(QWidget* w) {
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnCerca")), Qt::LeftButton);
}

int listed(QWidget* w) {
    return w->findChild<QListView*>(QStringLiteral("lstRecords"))->model()->rowCount();
}

bool allMet = true;

void report(const char* what, int lines, const Figure& f, double base, double target) {
    const double ratio = f.ms / base;
    if (target > 0 && ratio > target)
        allMet = false;
    std::printf("  %-34s %7d lines %9.1f ms %6.2f x base  peak %+8.2f MB", what, lines, f.ms, ratio,
                f.peakMb);
    if (target > 0)
        std::printf("  (target %.0f x: %s)", target, ratio <= target ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
}

void run(int count) {
    QTemporaryDir dir;
    SetProgramFolderOverride(dir.path());
    const QString path = ArchivePath();
    writeArchive(path, count);
    const bool large = count >= 100000;
    const int runs = 5;

    for (int i = 0; i < 3; ++i) // into the page cache
        baselineScan(path);
    const Figure base = measure(runs, {}, [&] { baselineScan(path); });
    std::printf("%d cards, archive %.1f MB; baseline read + memmem %.1f ms\n", count,
                double(count) * SchedaSize / 1048576.0, base.ms);

    TfrmClienti card;
    std::unique_ptr<TfrmTrovaClienti> trova;
    int lines = 0;
    auto openTrova = [&] {
        trova = std::make_unique<TfrmTrovaClienti>(&card);
        trova->show();
    };
    auto closeTrova = [&] {
        lines = listed(trova.get());
        trova.reset();
    };
    auto setFilter = [&](const char* name, const QString& text) {
        trova->findChild<QLineEdit*>(QLatin1String(name))->setText(text);
    };

    Figure f = measure(
        runs, openTrova, [&] { clickCerca(trova.get()); }, closeTrova);
    report("Cerca, no filter", lines, f, base.ms, large ? 8 : 0);

    f = measure(
        runs,
        [&] {
            openTrova();
            setFilter("txtComuneRes", QStringLiteral("campobasso"));
        },
        [&] { clickCerca(trova.get()); }, closeTrova);
    report("Cerca, one filter", lines, f, base.ms, large ? 3 : 0);

    f = measure(
        runs,
        [&] {
            openTrova();
            setFilter("txtZona", QStringLiteral("nord"));
            setFilter("txtOccupazione", QStringLiteral("impiegat"));
        },
        [&] { clickCerca(trova.get()); }, closeTrova);
    report("Cerca, two filters", lines, f, base.ms, large ? 3 : 0);

    std::unique_ptr<TfrmRicontatta> ricontatta;
    f = measure(
        runs, [&] { ricontatta = std::make_unique<TfrmRicontatta>(&card); },
        [&] { ricontatta->show(); },
        [&] {
            lines = listed(ricontatta.get());
            ricontatta.reset();
        });
    report("Re-contact list, fill on show", lines, f, base.ms, large ? 3 : 0);

    // The last card of the archive, found by its name, loaded by a double-click.
    f = measure(
        runs,
        [&] {
            openTrova();
            setFilter("txtCliente", QStringLiteral("zuccherini ultimo"));
            clickCerca(trova.get());
        },
        [&] {
            QListView* list = trova->findChild<QListView*>(QStringLiteral("lstRecords"));
            const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        },
        closeTrova);
    if (card.Posizione() != QString::number(count))
        qFatal("the last card was not loaded (position %s)", qPrintable(card.Posizione()));
    report("Double-click load of the last card", 1, f, base.ms, 0);

    SetProgramFolderOverride(QString());
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Sizes may be given on the command line; by default both.
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    for (int count : sizes)
        run(count);
    std::printf("targets (at 100,000 cards: filtered searches and the re-contact fill within 3 x "
                "the baseline, all lines within 8 x): %s\n",
                allMet ? "met" : "MISSED");
    return 0;
}
