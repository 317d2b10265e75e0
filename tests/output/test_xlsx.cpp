// The workbook export (.xlsx): read back by LibreOffice (as CSV and as an
// OpenDocument spreadsheet) and by python's zipfile, against the cards built by
// hand.

#include "archive/Archivio.h"
#include "output/XlsxWriter.h"
#include "core/ProgramFolder.h"
#include "support/Record.h"
#include "support/SheetReader.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

using enum Field;

// The columns of the workbook, in order: the field each one holds and its
// header, written out here from what the sheet is to show.
struct SheetColumn {
    Field field;
    const char* header;
};
const SheetColumn Columns[36] = {
    {Cliente, "Cognome e nome Cliente"},
    {DataNasc, "Data di nascita"},
    {ComuneNasc, "Comune di nascita"},
    {ProvNasc, "Provincia di nascita"},
    {Sesso, "Sesso"},
    {Recapito, "Recapito preferenziale"},
    {IndirizzoRes, "Indirizzo di residenza"},
    {ComuneRes, "Comune di residenza"},
    {ProvRes, "Provincia di residenza"},
    {CapRes, "CAP"},
    {Estremi, "Modalit\u00e0 di pagamento"},
    {TelCasa, "Tel. casa"},
    {TelUff, "Tel. ufficio"},
    {TelCel, "Tel. cellulare"},
    {Fax, "Fax"},
    {Email, "E-mail"},
    {CodFisc, "Codice fiscale"},
    {Carta, "Carta di credito n."},
    {ScadeCarta, "Scadenza"},
    {PartitaIva, "Partita IVA"},
    {Iban, "IBAN"},
    {Documento, "Estremi documento"},
    {Occupazione, "Occupazione"},
    {Civile, "Stato civile"},
    {Titoli, "Titoli e qualifiche"},
    {Prodotti, "Prodotti e servizi di interesse"},
    {Zona, "Zona di appartenenza"},
    {Questioni, "Questioni in sospeso"},
    {Note, "Note"},
    {Ricontatta, "Da ricontattare"},
    {File01, "File allegato 1"},
    {Desc01, "Descrizione file 1"},
    {File02, "File allegato 2"},
    {Desc02, "Descrizione file 2"},
    {File03, "File allegato 3"},
    {Desc03, "Descrizione file 3"},
};

using Card = QList<std::pair<Field, QString>>;

// Cards whose texts a spreadsheet program would take for something else
// were they not text cells: numbers with leading zeros, signs, dates,
// fractions, long card numbers, booleans, errors and formulas in every
// spelling; every field used at least once.
const QList<Card> Cards = {
    {{Cliente, "Rossi & Figli <Srl> \"Il Faro\""}, {DataNasc, "01/02/1970"},
     {ComuneNasc, "Forl\u00ec"}, {ProvNasc, "FC"}, {Sesso, "M"}, {Recapito, "@ufficio"},
     {IndirizzoRes, "Via Roma  12"}, {ComuneRes, "Roma"}, {ProvRes, "RM"}, {CapRes, "00184"},
     {Estremi, "-5%"}, {TelCasa, "+39 06 1234567"}, {TelUff, "0612345678"},
     {TelCel, "3331234567"}, {Fax, "+390612345678"}, {Email, "mario@rossi.it"},
     {CodFisc, "RSSMRA70B01D704X"}, {Carta, "1234567890123456789"}, {ScadeCarta, "12/27"},
     {PartitaIva, "01234560157"}, {Iban, "IT60X0542811101000000123456"},
     {Documento, "'001234"}, {Occupazione, "1e5"}, {Civile, "TRUE"}, {Titoli, "3,14"},
     {Prodotti, "\u20ac 100"}, {Zona, "00184"}, {Questioni, "=1+1"},
     {Note, "=HYPERLINK(\"http://esempio.it\";\"clic\")"}, {Ricontatta, "S\u00ec"},
     {File01, "/home/mario/Documenti/contratto 1.pdf"}, {Desc01, "=contratto"},
     {File02, "C:\\Dati\\carta d'identit\u00e0.jpg"}, {Desc02, "+fronte e retro"},
     {File03, "-"}, {Desc03, "@retro"}},
    {{Cliente, "=SUM(1;2)"}, {DataNasc, "1970-02-01"}, {ProvNasc, "RM"}, {Sesso, "F"},
     {Recapito, "+"}, {Estremi, "-"}, {TelCasa, "4.111111E+15"}, {Carta, "4111111111111111"},
     {ScadeCarta, "1/2"}, {PartitaIva, "00000000000"}, {CapRes, "00010"},
     {Occupazione, "(5)"}, {Civile, "#N/A"}, {Zona, "0,5"}, {Questioni, "+1"},
     {Note, "@SUM(A1)"}, {Ricontatta, "No"}, {Desc03, "12:30"}},
    {}, // an erased card: no row
    {{Cliente, "  Bianchi Anna  "}, {TelCel, "  0039 333 1 "}, {Note, "-1"}},
    // The code page's own letters and signs, and slots filled to their width.
    {{Cliente, "D\u2019Angelo \u201cZio\u201d \u2013 \u00e0\u00e8\u00ec\u00f2\u00f9 \u2026 \u0160\u017e"},
     {Sesso, "M"}, {Ricontatta, "S\u00ec"}, {Note, QString(250, u'n')},
     {Desc03, QString(125, u'<') + QString(125, u'&')}},
};

QByteArray archiveBytes() {
    QByteArray archive;
    for (const Card& c : Cards) {
        HandRecord r;
        for (const auto& [field, text] : c)
            r.text(field, text);
        archive += r.bytes;
    }
    return archive;
}

// The rows the sheet must show: the header, then one row per card that is
// not erased, each cell the field as stored, trimmed.
QList<QStringList> expectedRows(const QByteArray& archive) {
    QList<QStringList> rows;
    QStringList header;
    for (const SheetColumn& c : Columns)
        header << QString::fromUtf8(c.header);
    rows << header;
    for (int n = 1; n <= Record::Cards(archive); ++n) {
        const QByteArray record = Record::CardAt(archive, n);
        if (Record::Stored(record, Cliente).trimmed().isEmpty())
            continue;
        QStringList row;
        for (const SheetColumn& c : Columns)
            row << Record::FromWin1252(Record::Stored(record, c.field).trimmed());
        rows << row;
    }
    return rows;
}

// Comma-separated values with double quotes, as LibreOffice writes them.
QList<QStringList> readCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
        } else if (c == u'\n') {
            row << cell;
            cell.clear();
            rows << row;
            row.clear();
        } else if (c != u'\r') {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    return rows;
}

QString findProgram(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Converts `file` with LibreOffice headless, with a profile of its own so
// that no other LibreOffice in use is asked; the converted file's path.
QString convert(const ScratchFolder& folder, const QString& file, const QString& format,
                const QString& extension) {
    QProcess lo;
    lo.setProcessChannelMode(QProcess::MergedChannels);
    lo.start(findProgram("soffice"),
             {QStringLiteral("-env:UserInstallation=file://") + folder.path() + "profilo",
              QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
              QStringLiteral("--outdir"), folder.path() + "convertiti", file});
    if (!lo.waitForFinished(180000))
        qWarning("LibreOffice did not end");
    qDebug("%s", lo.readAll().constData());
    return folder.path() + "convertiti/" + QFileInfo(file).completeBaseName() + u'.' + extension;
}

// python3's zipfile on the workbook: the member names, each member checked
// against its CRC, and the text of one member.
QString python(const QString& script, const QStringList& args, int* status) {
    QProcess p;
    p.start(findProgram("python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(60000);
    *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

class TestXlsx : public QObject {
    Q_OBJECT

private slots:
    // LibreOffice reads every cell as the card holds it, as text, in both
    // its CSV and its OpenDocument conversion; nothing is a formula.
    void libreOfficeReadsEveryCellAsText() {
        if (findProgram("soffice").isEmpty())
            QFAIL("soffice not found: make deps installs libreoffice-calc-nogui");
        ScratchFolder folder;
        const QByteArray archive = archiveBytes();
        folder.write("Clienti.rbc", archive);
        TArchivio archivio;
        archivio.Open(ArchivePath());
        QString error;
        QVERIFY2(XlsxWriter::Export(archivio, folder.file("Clienti.xlsx"), ProgramDataFiles(),
                                    &error),
                 qPrintable(error));
        archivio.Close();
        QCOMPARE(folder.read("Clienti.rbc"), archive);
        const QList<QStringList> expected = expectedRows(archive);
        QCOMPARE(expected.size(), 5);

        // OpenDocument: the sheet as LibreOffice stores it, content.xml of
        // the .ods read out of its zip.
        const QString ods =
            convert(folder, folder.file("Clienti.xlsx"), QStringLiteral("ods"), "ods");
        int status = 0;
        const QByteArray odsXml =
            python(QStringLiteral("import sys, zipfile\n"
                                  "sys.stdout.write(zipfile.ZipFile(sys.argv[1])"
                                  ".read('content.xml').decode())"),
                   {ods}, &status)
                .toUtf8();
        QVERIFY2(status == 0, odsXml.constData());
        QVERIFY(odsXml.contains("table:name=\"Clienti\""));
        const QList<QList<SheetCell>> sheet = readFlatOds(odsXml);
        QCOMPARE(sheet.size(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            for (int c = 0; c < 36; ++c) {
                const SheetCell got = c < sheet[r].size() ? sheet[r][c] : SheetCell();
                const QString want = expected[r][c];
                const QString where = QStringLiteral("row %1, column %2: ").arg(r + 1).arg(c + 1);
                QVERIFY2(!got.formula, qPrintable(where + got.text));
                QVERIFY2(got.text == want, qPrintable(where + got.text + " instead of " + want));
                QVERIFY2(want.isEmpty() || got.type == u"string",
                         qPrintable(where + got.type + " for " + want));
            }
        }

        // CSV: every text cell quoted, UTF-8.
        const QString csv = convert(folder, folder.file("Clienti.xlsx"),
                                    QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true"),
                                    "csv");
        QFile csvFile(csv);
        QVERIFY2(csvFile.open(QIODevice::ReadOnly), qPrintable(csv));
        const QList<QStringList> lines = readCsv(QString::fromUtf8(csvFile.readAll()));
        QCOMPARE(lines.size(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            QStringList row = lines[r];
            while (row.size() < 36)
                row << QString();
            QCOMPARE(row, expected[r]);
        }
    }

    // A valid zip that python's zipfile reads whole; its sheet "Clienti" has
    // a bold header row frozen at the top with an autofilter over the
    // table, a width for every column, and only string cells, no formula.
    void aWorkbookWithItsHeaderFrozenAndFiltered() {
        if (findProgram("python3").isEmpty())
            QFAIL("python3 not found: make deps installs it");
        ScratchFolder folder;
        const QByteArray archive = archiveBytes();
        folder.write("Clienti.rbc", archive);
        TArchivio archivio;
        archivio.Open(ArchivePath());
        QVERIFY(XlsxWriter::Export(archivio, folder.file("Clienti.xlsx"), {}, nullptr));
        archivio.Close();

        int status = 0;
        const QString said = python(QStringLiteral(
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "bad = z.testzip()\n"
            "if bad: sys.exit('damaged member ' + bad)\n"
            "print(' '.join(sorted(z.namelist())))\n"
            "print(z.read('xl/workbook.xml').decode())\n"
            "print(z.read('xl/styles.xml').decode())\n"
            "print(z.read('xl/worksheets/sheet1.xml').decode())\n"),
            {folder.file("Clienti.xlsx")}, &status);
        QVERIFY2(status == 0, qPrintable(said));
        const QStringList names = said.section(u'\n', 0, 0).split(u' ');
        for (const char* part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                 "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
                                 "xl/styles.xml"})
            QVERIFY2(names.contains(QLatin1String(part)), part);
        QVERIFY(said.contains(QStringLiteral("<sheet name=\"Clienti\"")));
        QVERIFY(said.contains(QStringLiteral("<b/>"))); // the bold format of the header
        QVERIFY(said.contains(QStringLiteral("ySplit=\"1\"")));
        QVERIFY(said.contains(QStringLiteral("state=\"frozen\"")));
        QVERIFY(said.contains(QStringLiteral("<autoFilter ref=\"A1:AJ5\"/>")));
        QVERIFY(!said.contains(QStringLiteral("<f>")));
        QVERIFY(!said.contains(QStringLiteral("<f ")));

        // Every cell a string; the header's cells in the bold style.
        const QString sheet = said.mid(said.indexOf(QStringLiteral("<worksheet")));
        const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+)(\\d+)\"([^>]*)>"));
        int cells = 0;
        for (const QRegularExpressionMatch& m : cell.globalMatch(sheet)) {
            ++cells;
            QVERIFY2(m.captured(3).contains(QStringLiteral("t=\"inlineStr\"")),
                     qPrintable(m.captured(0)));
            QCOMPARE(m.captured(3).contains(QStringLiteral("s=\"1\"")), m.captured(2) == u"1");
        }
        QVERIFY(cells > 36 + 36 + 10);

        // A width for every column, each one as wide as its longest text at
        // the least (the long note wider than the sex).
        const QRegularExpression col(
            QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([0-9.]+)\""));
        QList<double> widths(37, 0);
        for (const QRegularExpressionMatch& m : col.globalMatch(sheet))
            for (int c = m.captured(1).toInt(); c <= m.captured(2).toInt() && c <= 36; ++c)
                widths[c] = m.captured(3).toDouble();
        for (int c = 1; c <= 36; ++c)
            QVERIFY2(widths[c] >= 6, qPrintable(QString::number(c)));
        QVERIFY(widths[1] >= 29); // "Rossi & Figli <Srl> "Il Faro"": 29 characters
        QVERIFY(widths[29] > widths[5]);
        QVERIFY(widths[29] <= 61); // a note of 250 characters does not fill the screen
    }

    // An empty archive gives the header row alone; a file that cannot be
    // written is refused with its cause and leaves what was there; the
    // bytes to a device are a workbook as well.
    void emptyArchiveAndFailures() {
        ScratchFolder folder;
        // The working folders go to a temporary folder of this test's own.
        const QByteArray tmpdir = qgetenv("TMPDIR");
        QVERIFY(QDir(folder.path()).mkdir("tmp"));
        qputenv("TMPDIR", QFile::encodeName(folder.file("tmp")));
        TArchivio archivio;
        archivio.Open(ArchivePath());
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(XlsxWriter::Write(archivio, buffer, nullptr));
        QVERIFY(buffer.data().startsWith("PK\x03\x04"));

        QString error;
        QVERIFY(QDir(folder.path()).mkdir("cartella"));
        QVERIFY(!XlsxWriter::Export(archivio, folder.file("cartella"), {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!XlsxWriter::Export(archivio, folder.file("manca/Clienti.xlsx"), {}, &error));
        QVERIFY(!error.isEmpty());
        // Never over the archive.
        QVERIFY(!XlsxWriter::Export(archivio, ArchivePath(), ProgramDataFiles(), &error));
        archivio.Close();
        QStringList entries =
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.sort();
        QCOMPARE(entries, (QStringList{"Clienti.rbc", "cartella", "tmp"}));
        QCOMPARE(QFileInfo(ArchivePath()).size(), 0);
        // No working folder left behind.
        QCOMPARE(QDir(folder.file("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
    }
};

QTEST_GUILESS_MAIN(TestXlsx)
#include "test_xlsx.moc"
