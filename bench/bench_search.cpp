// Drives the real search, re-contact and card windows offscreen on archives
// of 10,000 and 100,000 varied cards (BENCH_CARDS adds larger ones). Each
// figure stands beside its baseline, measured in the same run on the same
// file, one after the other so that both meet the same load on the machine:
// - read + memmem: reading the file from the page cache and scanning every
//   byte for a pattern, the least any scan of the archive costs;
// - a fresh mmap scan of the slots a search tests: the file mapped, each
//   record's slot trimmed, folded and searched, the file unmapped, the
//   mapping and its page faults included.
// An action is timed until its handler returns (the click's or the show's:
// the archive scanned, the list filled and put on screen); the time with the
// window drawn afterwards, which is the same at every size, is printed too.
// Peak memory is the growth of the resident set during the action (VmHWM
// reset before it), the pages of the file mapped while it is scanned
// included. Navigation is timed click by click on the card window;
// start-up is watched for any access to the archive.

#include "BenchSupport.h"

#include "app/WindowSet.h"
#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "card/TfrmClienti.h"
#include "platform/Messages.h"
#include "core/ProgramFolder.h"
#include "search/TfrmRicercaRapida.h"
#include "search/TfrmRicontatta.h"
#include "search/TfrmTrovaClienti.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

using Bench::Targets;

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

// Each click of First, Next, Previous and Last on the card window reads one
// card, whatever the size of the archive.
void navigation(TfrmClienti& card, int count, Targets& targets) {
    auto button = [&](const char* name) {
        return card.findChild<QToolButton*>(QLatin1String(name));
    };
    std::vector<double> clicks;
    auto click = [&](const char* name) {
        QToolButton* b = button(name);
        clicks.push_back(Bench::TimeMs([&] {
            b->click();
            QApplication::processEvents();
        }));
    };
    for (int round = 0; round < 5; ++round) {
        click("cmdPrimo");
        for (int i = 0; i < 10; ++i)
            click("cmdAvanti");
        click("cmdUltimo");
        for (int i = 0; i < 10; ++i)
            click("cmdIndietro");
    }
    if (card.Posizione() != QString::number(count - 10))
        qFatal("navigation ended on card %s", qPrintable(card.Posizione()));
    const double ms = Bench::Median(clicks);
    std::printf("  %-36s %7zu clicks %8.2f ms a click (median), slowest %.2f ms\n",
                "Navigation (first, next, last, prev)", clicks.size(), ms,
                *std::max_element(clicks.begin(), clicks.end()));
    targets.Check(QStringLiteral("Navigation at %1 cards").arg(count), ms, 2.0,
                  QStringLiteral("%1 ms a click within 2 ms").arg(ms, 0, 'f', 2));
}

// Start-up makes every window of the program; none of that may open the
// archive, which inotify would see.
void startUp(int count, Targets& targets) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(ArchivePath()).constData(),
                                         IN_OPEN | IN_ACCESS | IN_MODIFY) < 0)
        qFatal("cannot watch the archive");
    std::unique_ptr<WindowSet> windows;
    const double ms = Bench::TimeMs([&] {
        windows = std::make_unique<WindowSet>();
        windows->Start();
        QApplication::processEvents();
    });
    windows.reset();
    int touches = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n;
             at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            ++touches;
    ::close(watch);
    std::printf("  %-36s %9.1f ms, the archive touched %d times\n", "Start-up (every window)", ms,
                touches);
    targets.Check(QStringLiteral("Start-up at %1 cards").arg(count), touches, 0,
                  QStringLiteral("%1 accesses to the archive, none allowed").arg(touches));
}

struct Figure {
    double ms = 0;      // the action, until its handler returns: median
    double drawnMs = 0; // the same with the window drawn afterwards: median
    double baseMs = 0;  // its baseline, median
    double ratio = 0;   // the action over its baseline, median of the rounds
    double peakMb = 0;  // the largest growth of the resident set during one action
};

// `runs` rounds of: the baseline, then `setup`, the action, `teardown`.
Figure measure(int runs, const std::function<void()>& baseline, const std::function<void()>& setup,
               const std::function<void()>& action, const std::function<void()>& teardown) {
    std::vector<double> times, drawn, bases, ratios;
    double peak = 0;
    for (int r = 0; r < runs; ++r) {
        bases.push_back(Bench::TimeMs(baseline));
        if (setup)
            setup();
        QApplication::processEvents();
        Bench::ResetPeak();
        const long before = Bench::StatusKb("VmRSS:");
        double handled = 0;
        drawn.push_back(Bench::TimeMs([&] {
            handled = Bench::TimeMs(action);
            QApplication::processEvents();
        }));
        times.push_back(handled);
        ratios.push_back(handled / bases.back());
        peak = std::max(peak, double(Bench::StatusKb("VmHWM:") - before) / 1024.0);
        if (teardown)
            teardown();
    }
    return {Bench::Median(times), Bench::Median(drawn), Bench::Median(bases), Bench::Median(ratios),
            peak};
}

void clickCerca(QWidget* w) {
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnCerca")), Qt::LeftButton);
}

int listed(QWidget* w) {
    return w->findChild<QListView*>(QStringLiteral("lstRecords"))->model()->rowCount();
}

void report(const char* what, int lines, const Figure& f, const char* baseline) {
    std::printf(
        "  %-36s %7d lines %9.1f ms (drawn %7.1f)  %-24s %8.1f ms %6.2f x  peak %+8.2f MB\n", what,
        lines, f.ms, f.drawnMs, baseline, f.baseMs, f.ratio, f.peakMb);
    std::fflush(stdout);
}

// The target on the ratio of each round's action to the baseline run just
// before it (their median), so that a burst of load on the machine falls on
// both sides of one ratio.
void check(Targets& targets, const QString& what, double factor, const char* baseline,
           const Figure& f) {
    targets.Check(what, f.ratio, factor,
                  QStringLiteral("%1 ms, x %2 %3 (%4 ms), within x %5")
                      .arg(f.ms, 0, 'f', 1)
                      .arg(f.ratio, 0, 'f', 2)
                      .arg(QLatin1String(baseline))
                      .arg(f.baseMs, 0, 'f', 1)
                      .arg(factor));
}

// Save of a new card whose tax code and VAT number no card holds: the
// question about doubles tests every card, then the card is appended and
// flushed. Its baseline is the least that can cost: a fresh mmap scan of the
// two code slots and one record written and flushed. The archive is cut back
// after each round. The first save of the day also makes the day's safety
// copy, a copy of the whole archive: it is done once beforehand, and shown.
void saveNew(TfrmClienti& card, int count, int runs, Targets& targets) {
    const QString path = ArchivePath();
    const QByteArray codFisc("ZZZZZZ99Z99Z999Z"), partitaIva("00000000000");
    auto twin = [&](const unsigned char* record) {
        auto same = [record](Campo campo, const QByteArray& code) {
            const Bench::Text t = Bench::SlotText(record, Def(campo).offset, Def(campo).width);
            return QByteArrayView(t.data, t.size) == code;
        };
        return same(Campo::CodFisc, codFisc) || same(Campo::PartitaIva, partitaIva);
    };
    const QString written = path + QStringLiteral(".one-record");
    auto baseline = [&] {
        if (Bench::MappedScan(path, twin) != 0)
            qFatal("the new card's codes are in the archive");
        if (Bench::BufferedWrite(written, SchedaSize) != SchedaSize)
            qFatal("one record was not written");
    };
    Messages::MessageHook hook;
    auto fill = [&] {
        card.findChild<QToolButton*>(QStringLiteral("cmdNuovo"))->click();
        card.findChild<QLineEdit*>(QStringLiteral("txtCliente"))->setText(QStringLiteral("Nuovo"));
        card.findChild<QLineEdit*>(QStringLiteral("txtCodFisc"))
            ->setText(QString::fromLatin1(codFisc));
        card.findChild<QLineEdit*>(QStringLiteral("txtPartitaIva"))
            ->setText(QString::fromLatin1(partitaIva));
    };
    auto save = [&] { card.findChild<QToolButton*>(QStringLiteral("cmdSalva"))->click(); };
    auto cutBack = [&] {
        if (card.Posizione() != QString::number(count + 1) ||
            hook.lastKind() != Messages::Kind::Information)
            qFatal("the new card was not saved as card %d", count + 1);
        hook.clear();
        if (!QFile::resize(path, qint64(count) * SchedaSize))
            qFatal("cannot cut the archive back");
    };
    // The sizes share one scratch folder: the day's copy made at a smaller
    // size would stand for this one's, and the first save would copy nothing.
    QDir(SafetyCopies::FolderOf(path)).removeRecursively();
    fill();
    const double first = Bench::TimeMs(save);
    const QList<SafetyCopies::Copy> copies = SafetyCopies::List(path);
    if (copies.size() != 1 || copies.front().Cards() != count)
        qFatal("the first save made no copy of the %d cards", count);
    cutBack();
    const Figure f = measure(runs, baseline, fill, save, cutBack);
    QFile::remove(written);
    report("Save of a new card", 1, f, "mmap scan + one write");
    std::printf("  %-36s %9.1f ms, the day's safety copy of the archive made first\n",
                "First Save of the day", first);
    check(targets, QStringLiteral("Save of a new card at %1 cards").arg(count), 1.5,
          "the mmap scan of its codes and one flushed write", f);
}

// A filtered search and the baseline that scans the slots it tests.
struct Filter {
    const char* field; // the filter field
    Campo campo;       // the card field it tests
    const char* text;  // what is typed, already lower case
};

bool passes(const unsigned char* record, const std::vector<Filter>& filters) {
    for (const Filter& f : filters) {
        const CampoDef& def = Def(f.campo);
        if (!Bench::ContainsFolded(Bench::SlotText(record, def.offset, def.width),
                                   QByteArray(f.text)))
            return false;
    }
    return true;
}

bool flagged(const unsigned char* record) {
    const CampoDef& def = Def(Campo::Ricontatta);
    const Bench::Text t = Bench::SlotText(record, def.offset, def.width);
    return t.size == 2 && t.data[0] == 'S' && t.data[1] == 0xEC;
}

void run(int count, Targets& targets, std::map<int, Figure>& allLines) {
    const QString path = ArchivePath();
    writeArchive(path, count);
    // More rounds where each is short and the machine's noise weighs most.
    const int runs = count >= 1000000 ? 5 : count >= 100000 ? 9 : 31;

    for (int i = 0; i < 2; ++i) // into the page cache
        Bench::ReadWhole(path);
    auto readAndMemmem = [&] {
        if (Bench::ReadAndMemmem(path) != 0)
            qFatal("the absent pattern was found");
    };
    std::printf("%d cards, archive %.1f MB\n", count, double(count) * SchedaSize / 1048576.0);

    TfrmClienti card;
    std::unique_ptr<TfrmTrovaClienti> trova;
    int lines = 0;
    auto openTrova = [&] {
        trova = std::make_unique<TfrmTrovaClienti>(&card);
        trova->show();
    };
    auto setFilter = [&](const char* name, const QString& text) {
        trova->findChild<QLineEdit*>(QLatin1String(name))->setText(text);
    };
    // The window must list exactly what the baseline counted.
    auto closeTrova = [&](std::size_t expected) {
        return [&, expected] {
            lines = listed(trova.get());
            if (std::size_t(lines) != expected)
                qFatal("listed %d lines, the baseline counted %zu", lines, expected);
            trova.reset();
        };
    };

    const long residentBefore = Bench::StatusKb("VmRSS:");
    Figure f = measure(
        runs, readAndMemmem, openTrova, [&] { clickCerca(trova.get()); },
        closeTrova(std::size_t(count)));
    const long residentAfter = Bench::StatusKb("VmRSS:");
    report("Cerca, no filter", lines, f, "read + memmem");
    // What the closed window leaves behind: its list goes back to the system.
    const double kept = double(residentAfter - residentBefore) / 1024.0;
    std::printf("  %-36s %9.1f MB resident after the window closed, %.1f MB before it opened "
                "(%+.1f MB; %.1f MB at its peak)\n",
                "Memory given back", double(residentAfter) / 1024.0,
                double(residentBefore) / 1024.0, kept, double(residentBefore) / 1024.0 + f.peakMb);
    targets.Check(QStringLiteral("Memory kept after the search window at %1 cards").arg(count), kept,
                  16,
                  QStringLiteral("%1 MB more resident than before it opened, within 16 MB (it "
                                 "grew by %2 MB while open)")
                      .arg(kept, 0, 'f', 1)
                      .arg(f.peakMb, 0, 'f', 1));
    check(targets, QStringLiteral("Cerca with no filter at %1 cards").arg(count), 3,
          "read + memmem", f);
    allLines[count] = f;

    const std::vector<std::pair<const char*, std::vector<Filter>>> searches = {
        {"Cerca, one filter", {{"txtComuneRes", Campo::ComuneRes, "campobasso"}}},
        {"Cerca, two filters",
         {{"txtZona", Campo::Zona, "nord"}, {"txtOccupazione", Campo::Occupazione, "impiegat"}}},
    };
    for (const auto& [name, filters] : searches) {
        auto test = [&filters](const unsigned char* record) { return passes(record, filters); };
        const std::size_t expected = Bench::MappedScan(path, test);
        f = measure(
            runs, [&] { Bench::MappedScan(path, test); },
            [&] {
                openTrova();
                for (const Filter& filter : filters)
                    setFilter(filter.field, QString::fromLatin1(filter.text));
            },
            [&] { clickCerca(trova.get()); }, closeTrova(expected));
        report(name, lines, f, "mmap scan of its slots");
        check(targets, QStringLiteral("%1 at %2 cards").arg(QLatin1String(name)).arg(count), 1.5,
              "the mmap scan", f);
    }

    // Ricerca rapida. Opening the window reads the archive into its index:
    // timed from the show until the index is made, against read + memmem
    // (within the unfiltered search's 3 x, as it builds and sorts every
    // card's line too). Then two keystrokes, each until the list is filled
    // and on screen, against a scan testing each word in each of the ten
    // slots the quick search reads (letters a-z folded only: the words hold
    // no accent, so both count the same cards): the Backspace that makes
    // "santor" out of "santoro" (it looks at every card of the index), and
    // the keystroke that completes "luca santoro" (it narrows the list
    // before).
    {
        static constexpr Campo rapidaSlots[] = {Campo::Cliente, Campo::TelCasa,   Campo::TelUff,
                                                Campo::TelCel,  Campo::Fax,       Campo::Email,
                                                Campo::CodFisc, Campo::PartitaIva, Campo::ComuneRes,
                                                Campo::Note};
        auto scanFor = [](std::vector<QByteArray> words) {
            return [words](const unsigned char* record) {
                for (const QByteArray& word : words) {
                    bool found = false;
                    for (const Campo c : rapidaSlots) {
                        const CampoDef& def = Def(c);
                        if (Bench::ContainsFolded(Bench::SlotText(record, def.offset, def.width),
                                                  word)) {
                            found = true;
                            break;
                        }
                    }
                    if (!found)
                        return false;
                }
                return true;
            };
        };
        std::unique_ptr<TfrmRicercaRapida> rapida;
        QLineEdit* txt = nullptr;
        auto rapidaLines = [&] {
            return rapida->findChild<QListView*>(QStringLiteral("lstRapida"))->model()->rowCount();
        };
        auto open = [&] {
            rapida = std::make_unique<TfrmRicercaRapida>(&card);
            txt = rapida->findChild<QLineEdit*>(QStringLiteral("txtRapida"));
        };
        // Opening: the show, and the index made from the event it queues.
        const long rapidaBefore = Bench::StatusKb("VmRSS:");
        f = measure(
            runs, readAndMemmem, open,
            [&] {
                rapida->show();
                QApplication::processEvents();
            },
            [&] {
                lines = 0;
                rapida.reset();
            });
        const long rapidaAfter = Bench::StatusKb("VmRSS:");
        report("Ricerca rapida, opening (index)", count, f, "read + memmem");
        check(targets, QStringLiteral("Ricerca rapida opening at %1 cards").arg(count), 3,
              "read + memmem", f);
        const double rapidaKept = double(rapidaAfter - rapidaBefore) / 1024.0;
        std::printf("  %-36s %9.1f MB resident after the window closed, %.1f MB before it "
                    "opened (%+.1f MB; %.1f MB at its peak)\n",
                    "Memory given back", double(rapidaAfter) / 1024.0,
                    double(rapidaBefore) / 1024.0, rapidaKept,
                    double(rapidaBefore) / 1024.0 + f.peakMb);
        targets.Check(
            QStringLiteral("Memory kept after the quick search window at %1 cards").arg(count),
            rapidaKept, 16,
            QStringLiteral("%1 MB more resident than before it opened, within 16 MB")
                .arg(rapidaKept, 0, 'f', 1));

        struct Keystroke {
            const char* what;
            const char* before;
            const char* after;
            std::vector<QByteArray> words;
        };
        const Keystroke keystrokes[] = {
            {"Ricerca rapida, a keystroke (all)", "santoro", "santor", {"santor"}},
            {"Ricerca rapida, a keystroke (narrowing)", "luca santor", "luca santoro",
             {"luca", "santoro"}},
        };
        for (const Keystroke& k : keystrokes) {
            const auto test = scanFor(k.words);
            const std::size_t expected = Bench::MappedScan(path, test);
            f = measure(
                runs, [&] { Bench::MappedScan(path, test); },
                [&] {
                    open();
                    rapida->show();
                    QApplication::processEvents();
                    txt->setText(QString::fromLatin1(k.before));
                },
                [&] { txt->setText(QString::fromLatin1(k.after)); },
                [&] {
                    lines = rapidaLines();
                    if (std::size_t(lines) != expected)
                        qFatal("the quick search listed %d cards, the baseline counted %zu", lines,
                               expected);
                    rapida.reset();
                });
            report(k.what, lines, f, "mmap scan of its ten slots");
            check(targets, QStringLiteral("%1 at %2 cards").arg(QLatin1String(k.what)).arg(count),
                  1.5, "the mmap scan", f);
        }
    }

    std::unique_ptr<TfrmRicontatta> ricontatta;
    const std::size_t toCall = Bench::MappedScan(path, flagged);
    f = measure(
        runs, [&] { Bench::MappedScan(path, flagged); },
        [&] { ricontatta = std::make_unique<TfrmRicontatta>(&card); }, [&] { ricontatta->show(); },
        [&] {
            lines = listed(ricontatta.get());
            if (std::size_t(lines) != toCall)
                qFatal("listed %d cards to call back, the baseline counted %zu", lines, toCall);
            ricontatta.reset();
        });
    report("Re-contact list, fill on show", lines, f, "mmap scan of the flag");
    check(targets, QStringLiteral("Re-contact fill at %1 cards").arg(count), 1.5, "the mmap scan",
          f);

    // The last card of the archive, found by its name, loaded by a double-click.
    f = measure(
        runs, readAndMemmem,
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
        [&] {
            lines = 1;
            trova.reset();
        });
    if (card.Posizione() != QString::number(count))
        qFatal("the last card was not loaded (position %s)", qPrintable(card.Posizione()));
    report("Double-click load of the last card", 1, f, "read + memmem");

    navigation(card, count, targets);
    saveNew(card, count, runs, targets);
    startUp(count, targets);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Bench::Scratch scratch(QStringLiteral("search"));
    SetProgramFolderOverride(scratch.path());
    Targets targets;
    std::map<int, Figure> allLines; // Cerca with no filter, by size
    for (int count : Bench::Sizes(argc, argv))
        run(count, targets, allLines);
    SetProgramFolderOverride(QString());

    // From one size to the next, the unfiltered search grows no faster than
    // N log N. Its time is set against the baseline's, which reads the same
    // file and should grow as N: on a machine where that scan itself grows
    // faster (the page cache shared with other work), the search is not
    // charged for it. Both growths are printed.
    for (auto it = allLines.begin(); std::next(it) != allLines.end(); ++it) {
        const auto next = std::next(it);
        const double n1 = it->first, n2 = next->first;
        const double allowed = (n2 * std::log(n2)) / (n1 * std::log(n1));
        const double grew = next->second.ms / it->second.ms;
        const double scanGrew = next->second.baseMs / it->second.baseMs;
        const double asIfLinear = grew * (n2 / n1) / scanGrew;
        std::printf("Cerca with no filter, %d -> %d cards: x %.2f, read + memmem x %.2f, so x %.2f "
                    "against a scan growing as N (N log N: x %.2f)\n",
                    it->first, next->first, grew, scanGrew, asIfLinear, allowed);
        // Below 100,000 cards the fixed costs of a search still weigh: the
        // growth is printed, the target is set from there on.
        if (it->first < 100000)
            continue;
        targets.Check(QStringLiteral("Cerca with no filter from %1 to %2 cards")
                          .arg(it->first)
                          .arg(next->first),
                      asIfLinear, allowed,
                      QStringLiteral("grew x %1 against a scan growing as N, within N log N x %2")
                          .arg(asIfLinear, 0, 'f', 2)
                          .arg(allowed, 0, 'f', 2));
    }
    targets.Summary("bench_search");
    return 0;
}
