// The names of the card fields: each window and output takes its own column
// of the field table, no column names two fields alike where that would be
// ambiguous, and the import reads back every heading the program writes, the
// captions of its windows and its synonyms, each into its own field.

#include "archive/FieldTable.h"
#include "cli/Formats.h"
#include "exchange/CardVCard.h"
#include "exchange/Import.h"
#include "exchange/VCard.h"
#include "output/CsvWriter.h"
#include "output/ExcelWriter.h"
#include "output/ExpClientiModel.h"
#include "output/XlsxWriter.h"
#include "support/Record.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

using Column = const char* CampoNomi::*;

struct NamedColumn {
    const char* name;
    Column column;
};

// The columns that name what they show by one name a field: the card's
// column is apart (both provinces are "Prov." there, as the card shows them),
// and so is the standard vCard property (the residence's four parts share
// the home address).
const NamedColumn OneNameAField[] = {
    {"label", &CampoNomi::label}, {"search", &CampoNomi::search}, {"report", &CampoNomi::report},
    {"grid", &CampoNomi::grid},   {"sheet", &CampoNomi::sheet},   {"csv", &CampoNomi::csv},
    {"xlsx", &CampoNomi::xlsx},   {"json", &CampoNomi::json},     {"vcardX", &CampoNomi::vcardX},
};

// The columns whose names make a header row the import reads: every
// heading the program writes, the names in its sentences, the captions of
// its windows.
const NamedColumn HeaderRows[] = {
    {"search", &CampoNomi::search}, {"report", &CampoNomi::report}, {"grid", &CampoNomi::grid},
    {"sheet", &CampoNomi::sheet},   {"csv", &CampoNomi::csv},       {"xlsx", &CampoNomi::xlsx},
    {"label", &CampoNomi::label},   {"card", &CampoNomi::card},
};

// A value for each field that every reading keeps as it is.
// clang-format off
QString sample(Campo campo) {
    switch (campo) {
    case Campo::Cliente: return QStringLiteral("Rossi Mario");
    case Campo::DataNasc: return QStringLiteral("31/01/1980");
    case Campo::ComuneNasc: return QStringLiteral("Forl\u00ec");
    case Campo::ProvNasc: return QStringLiteral("FC");
    case Campo::Sesso: return QStringLiteral("M");
    case Campo::Recapito: return QStringLiteral("0543 111111");
    case Campo::IndirizzoRes: return QStringLiteral("Via Roma 1");
    case Campo::ProvRes: return QStringLiteral("MI");
    case Campo::ComuneRes: return QStringLiteral("Milano");
    case Campo::CapRes: return QStringLiteral("20121");
    case Campo::Estremi: return QStringLiteral("Bonifico a 30 giorni");
    case Campo::TelCasa: return QStringLiteral("02 222222");
    case Campo::TelUff: return QStringLiteral("02 333333");
    case Campo::TelCel: return QStringLiteral("333 4444444");
    case Campo::Fax: return QStringLiteral("02 555555");
    case Campo::Email: return QStringLiteral("mario@esempio.it");
    case Campo::CodFisc: return QStringLiteral("PRRNCL80A31D704X");
    case Campo::Carta: return QStringLiteral("4111111111111111");
    case Campo::ScadeCarta: return QStringLiteral("12/2030");
    case Campo::PartitaIva: return QStringLiteral("01234567897");
    case Campo::Iban: return QStringLiteral("IT60X0542811101000000123456");
    case Campo::Documento: return QStringLiteral("Carta d'identit\u00e0 AB1234567");
    case Campo::Occupazione: return QStringLiteral("Geometra");
    case Campo::Civile: return QStringLiteral("Coniugato");
    case Campo::Titoli: return QStringLiteral("Perito edile");
    case Campo::Prodotti: return QStringLiteral("Polizze casa");
    case Campo::Zona: return QStringLiteral("Centro");
    case Campo::Questioni: return QStringLiteral("Preventivo da mandare");
    case Campo::Note: return QStringLiteral("Preferisce la mattina");
    case Campo::Ricontatta: return QStringLiteral("S\u00ec");
    default: return QStringLiteral("Allegato %1").arg(int(campo));
    }
}
// clang-format on

TScheda sampleCard() {
    TScheda s{};
    for (int f = 0; f < CampiCount; ++f)
        if (Campo(f) == Campo::Ricontatta)
            PutFlag(s, true);
        else
            PutField(s, Campo(f), sample(Campo(f)));
    return s;
}

QByteArray quoted(const QStringList& cells) {
    QStringList out;
    for (const QString& c : cells)
        out << u'"' + QString(c).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return out.join(u';').toUtf8() + "\r\n";
}

// The cells of the first CSV line of `csv`, the byte-order mark left out.
QStringList headerCells(const QByteArray& csv) {
    QString line = QString::fromUtf8(csv.left(csv.indexOf("\r\n")));
    if (line.startsWith(QChar(0xFEFF)))
        line.remove(0, 1);
    QStringList cells = line.split(u';');
    for (QString& c : cells)
        c = c.mid(1, c.size() - 2);
    return cells;
}

} // namespace

class TestFieldNames : public QObject {
    Q_OBJECT
private slots:
    // No two fields share a name in a column that names one field a name,
    // nor a name in a sentence; the card's one pair is the two provinces.
    void noTwoFieldsShareAName() {
        for (const NamedColumn& c : OneNameAField) {
            QHash<QString, int> seen;
            for (int f = 0; f < CampiCount; ++f) {
                const char* name = NomiCampi[std::size_t(f)].*c.column;
                if (!name)
                    continue;
                QVERIFY2(!seen.contains(QString::fromUtf8(name)),
                         qPrintable(QStringLiteral("%1: \"%2\" names fields %3 and %4")
                                        .arg(QLatin1String(c.name), QString::fromUtf8(name))
                                        .arg(seen.value(QString::fromUtf8(name)))
                                        .arg(f)));
                seen.insert(QString::fromUtf8(name), f);
            }
        }
        QSet<QString> spoken;
        QStringList twice;
        QSet<QString> captions;
        for (int f = 0; f < CampiCount; ++f) {
            const QString name = NomeCampo(Campo(f));
            QVERIFY2(!name.isEmpty() && !spoken.contains(name), qPrintable(name));
            spoken.insert(name);
            const QString caption = Etichetta(Campo(f));
            if (captions.contains(caption))
                twice << caption;
            captions.insert(caption);
        }
        QCOMPARE(twice, QStringList{QStringLiteral("Prov.")});
        QCOMPARE(NomeCampo(Campo::ProvNasc), QStringLiteral("Prov. di nascita"));
        QCOMPARE(NomeCampo(Campo::ProvRes), QStringLiteral("Prov. di residenza"));
        // Where the places word a field apart, the table says so.
        QCOMPARE(Etichetta(Campo::Prodotti), QStringLiteral("Prodotti o servizi di interesse:"));
        QCOMPARE(Nome(Nomi(Campo::Prodotti).report), QStringLiteral("Prodotti e servizi:"));
        QCOMPARE(Nome(Nomi(Campo::Prodotti).search),
                 QStringLiteral("Prodotti e servizi di interesse:"));
        QCOMPARE(Nome(Nomi(Campo::ComuneNasc).grid),
                 QStringLiteral("Comune / Stato estero di nascita"));
        QCOMPARE(Nome(Nomi(Campo::ComuneNasc).sheet), QStringLiteral("Comune di nascita"));
    }

    // Each output writes its headings from its own column, every field that
    // has a name there once.
    void outputsWriteTheTablesHeadings() {
        // The CSV export, numbered as the command line writes it.
        QByteArray csv;
        CsvWriter::AppendHeader(csv, true);
        QStringList expected{QString::fromUtf8(NumeroHeading)};
        for (const CsvWriter::Colonna& c : CsvWriter::Colonne)
            expected << Nome(Nomi(c.campo).csv);
        QCOMPARE(headerCells(csv), expected);

        // The CSV file and the .xlsx workbook: every field that has a name
        // there, once.
        QList<Campo> inCsv, inXlsx;
        for (const CsvWriter::Colonna& c : CsvWriter::Colonne) {
            QCOMPARE(QString::fromUtf8(c.header), Nome(Nomi(c.campo).csv));
            inCsv << c.campo;
        }
        for (const XlsxWriter::Colonna& c : XlsxWriter::Colonne) {
            QCOMPARE(QString::fromUtf8(c.header), Nome(Nomi(c.campo).xlsx));
            inXlsx << c.campo;
        }
        for (int f = 0; f < CampiCount; ++f) {
            QCOMPARE(inCsv.count(Campo(f)), Nomi(Campo(f)).csv ? 1 : 0);
            QCOMPARE(inXlsx.count(Campo(f)), Nomi(Campo(f)).xlsx ? 1 : 0);
        }

        // The export window's grid and "Clienti.xls".
        ExpClientiModel grid;
        QCOMPARE(grid.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8(NumeroHeading));
        QStringList sheet;
        for (int c = 1; c < ExpClienti::ColumnCount; ++c) {
            const Campo campo = Campo(ExpClienti::Columns[std::size_t(c)].campo);
            QCOMPARE(grid.headerData(c, Qt::Horizontal).toString(), Nome(Nomi(campo).grid));
            sheet << Nome(Nomi(campo).sheet);
        }
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        QVERIFY(ExcelWriter::Write(file, grid));
        const QString page = Record::FromWin1252(file.data());
        static const QRegularExpression headerCell(QStringLiteral(
            "<td style=\"text-align: left; font-weight: bold;\" width=\\d+>(.*?)</td>"));
        QStringList written;
        for (const QRegularExpressionMatch& m : headerCell.globalMatch(page))
            written << m.captured(1);
        QCOMPARE(written, sheet);

        // The command line's JSON: the number, then every field by its key.
        QByteArray json;
        Cli::AppendCardJson(json, sampleCard(), 7);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QCOMPARE(object.size(), CampiCount + 1);
        QCOMPARE(object.value(QLatin1String(NumeroJson)).toInt(), 7);
        for (int f = 0; f < CampiCount; ++f)
            QCOMPARE(object.value(QLatin1String(NomiCampi[std::size_t(f)].json)).toString(),
                     f == int(Campo::Ricontatta) ? QStringLiteral("S\u00ec") : sample(Campo(f)));
    }

    // A vCard written here names its fields by the table's properties and
    // comes back whole: every field a vCard carries, none of the payment
    // card.
    void vCardNamesComeBack() {
        const QByteArray card = CardVCard::Write(sampleCard());
        QSet<QString> names;
        for (const QByteArray& line : card.split('\n')) {
            const QString name = QString::fromUtf8(line.left(line.indexOf(':'))).trimmed();
            if (name.startsWith(u"X-"))
                names << name;
        }
        for (const QString& name : names) {
            bool known = false;
            for (const CampoNomi& n : NomiCampi)
                known = known || Nome(n.vcardX) == name;
            QVERIFY2(known, qPrintable(name));
        }
        for (int f = 0; f < CampiCount; ++f)
            QCOMPARE(CardVCard::ExtraName(Campo(f)), Nome(NomiCampi[std::size_t(f)].vcardX));
        for (const char* standard :
             {"FN", "TITLE", "TEL;TYPE=home", "TEL;TYPE=work", "TEL;TYPE=cell", "TEL;TYPE=fax",
              "EMAIL", "ADR;TYPE=home", "BDAY", "GENDER", "NOTE"})
            QVERIFY2(card.contains("\r\n" + QByteArray(standard) + ':'), standard);

        const Import::Source back = Import::Read(card);
        QCOMPARE(back.rows.size(), 1);
        for (int f = 0; f < Import::FieldCount; ++f)
            QCOMPARE(back.rows[0].values[std::size_t(f)],
                     NomiCampi[std::size_t(f)].vcardX ? sample(Campo(f)) : QString());
    }

    // Every name the table gives a field brings a CSV column into that field:
    // each output's heading, each window's caption, the name in a sentence
    // and each synonym, alone and, for each output, as a whole header row.
    void importReadsEveryName_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("field");
        for (int f = 0; f < Import::FieldCount; ++f) {
            const CampoNomi& n = NomiCampi[std::size_t(f)];
            QStringList names;
            for (const char* name :
                 {n.card, n.label, n.search, n.report, n.grid, n.sheet, n.csv, n.xlsx})
                if (name && !(f == int(Campo::ProvNasc) && name == n.card))
                    names << QString::fromUtf8(name);
            for (const char* name : n.synonyms)
                names << QString::fromUtf8(name);
            names.removeDuplicates();
            for (const QString& name : names)
                QTest::addRow("%s: %s", CampiScheda[std::size_t(f)].name, qPrintable(name))
                    << name << f;
        }
    }
    void importReadsEveryName() {
        QFETCH(QString, header);
        QFETCH(int, field);
        const QString value = sample(Campo(field));
        const Import::Source read = Import::Read(quoted({header}) + quoted({value}));
        QCOMPARE(read.unknownColumns, QStringList());
        QCOMPARE(read.rows.size(), 1);
        QCOMPARE(read.rows[0].values[std::size_t(field)], value);
    }

    void importReadsEachOutputsHeaderRow_data() {
        QTest::addColumn<int>("column");
        for (int i = 0; i < int(std::size(HeaderRows)); ++i)
            QTest::newRow(HeaderRows[i].name) << i;
    }
    void importReadsEachOutputsHeaderRow() {
        QFETCH(int, column);
        const Column c = HeaderRows[column].column;
        QStringList headers, values;
        QList<int> fields;
        for (int f = 0; f < Import::FieldCount; ++f) {
            const char* name = NomiCampi[std::size_t(f)].*c;
            // "Prov." on the card is the residence's.
            if (!name || (c == &CampoNomi::card && f == int(Campo::ProvNasc)))
                continue;
            headers << QString::fromUtf8(name);
            values << sample(Campo(f));
            fields << f;
        }
        const Import::Source read = Import::Read(quoted(headers) + quoted(values));
        QCOMPARE(read.unknownColumns, QStringList());
        QCOMPARE(read.rows.size(), 1);
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(read.rows[0].values[std::size_t(fields[i])], values[i]);
    }
};

QTEST_MAIN(TestFieldNames)
#include "test_fieldnames.moc"
