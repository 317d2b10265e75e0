// Reading customers from CSV and vCard files, what the preview marks in each
// row, and the import's append.

#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "exchange/Csv.h"
#include "exchange/Import.h"
#include "exchange/ImportModel.h"
#include "exchange/ImportRows.h"
#include "exchange/TfrmImporta.h"
#include "exchange/VCard.h"
#include "output/CsvWriter.h"
#include "output/ExcelWriter.h"
#include "output/ExpClientiModel.h"
#include "platform/Accessible.h"
#include "platform/Messages.h"
#include "support/FixedClock.h"
#include "support/ProgressSteps.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <functional>

#include <csignal>
#include <sys/resource.h>

namespace {

using Import::Row;
using Import::Source;

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(RUBRICORA_FIXTURES "/import/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qWarning("no fixture %s", name);
    return f.readAll();
}

QString value(const Row& row, Campo c) {
    return row.values[std::size_t(c)];
}

// The filled fields of a row as "Field=value" texts, in field order.
QStringList filled(const Row& row) {
    QStringList out;
    for (int f = 0; f < Import::FieldCount; ++f) {
        const QString v = row.values[std::size_t(f)];
        if (!v.isEmpty() && !(Campo(f) == Campo::Ricontatta && v == QLatin1String("No")))
            out << QLatin1String(CampiScheda[f].name) + u'=' + v;
    }
    return out;
}

QStringList cellsOf(const Csv::Table& t, int row) {
    return row < 0 ? t.header : t.rows.value(row).cells;
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

    // The archive's cards by the keys of the doubles.
    static Doubles::Index indexOfArchive() {
        TArchivio a;
        a.Open(ArchivePath());
        return Import::ArchiveIndex(a);
    }
    // The preview of a file's bytes over the archive of the program folder.
    static TfrmImporta previewOf(const QByteArray& bytes) {
        return TfrmImporta(Import::Read(bytes), indexOfArchive(), QStringLiteral("clienti.csv"));
    }
    // The preview's column of a card field, or -1.
    static int columnOf(const ImportModel& m, Campo campo) {
        for (int c = 0; c < m.columnCount(); ++c)
            if (m.FieldOf(c) == int(campo))
                return c;
        return -1;
    }

private slots:
    // The CSV reader on what spreadsheet programs write, a difficulty a row.
    void csvAsSpreadsheetsSaveIt_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lastLine");
        QTest::newRow("commas, UTF-8 without a mark")
            << QByteArray("Nome,Citt\xc3\xa0\nRossi,Forl\xc3\xac\n") << ","
            << "UTF-8" << QStringList{"Nome", "Citt\u00e0"} << QStringList{"Rossi", "Forl\u00ec"}
            << 1 << 2;
        QTest::newRow("byte-order mark and semicolons, CRLF")
            << QByteArray("\xef\xbb\xbfNome;Note\r\nRossi;a, b\r\n") << ";"
            << "UTF-8" << QStringList{"Nome", "Note"} << QStringList{"Rossi", "a, b"} << 1 << 2;
        QTest::newRow("Windows-1252") << QByteArray("Nome;Note\r\nNicol\xf2;\x80 5\r\n") << ";"
                                      << "Windows-1252" << QStringList{"Nome", "Note"}
                                      << QStringList{"Nicol\u00f2", "\u20ac 5"} << 1 << 2;
        QTest::newRow("UTF-16 with tabs, as Excel's Unicode text")
            << QByteArray("\xff\xfeN\0o\0m\0e\0\t\0N\0o\0t\0e\0\r\0\n\0R\0\xe8\0\t\0x\0\r\0\n\0",
                          36)
            << "\t"
            << "UTF-16" << QStringList{"Nome", "Note"} << QStringList{"R\u00e8", "x"} << 1 << 2;
        QTest::newRow("quotes doubled, separators and a line break inside")
            << QByteArray(
                   "Nome,Note,Zona\n\"Rossi, Mario\",\"Disse \"\"s\xc3\xac\"\"\nal telefono\","
                   "Nord\nVerdi,,Sud\n")
            << ","
            << "UTF-8" << QStringList{"Nome", "Note", "Zona"}
            << QStringList{"Rossi, Mario", "Disse \"s\u00ec\"\nal telefono", "Nord"} << 2 << 4;
        QTest::newRow("a quote inside an unquoted cell is a character")
            << QByteArray("Nome;Note\n5\" pollici;ok\n") << ";"
            << "UTF-8" << QStringList{"Nome", "Note"} << QStringList{"5\" pollici", "ok"} << 1 << 2;
        QTest::newRow("blank rows left out, old Mac line ends")
            << QByteArray("Nome;Zona\r;\rRossi;Nord\r\r") << ";"
            << "UTF-8" << QStringList{"Nome", "Zona"} << QStringList{"Rossi", "Nord"} << 1 << 3;
        QTest::newRow("Excel's sep= line names the separator")
            << QByteArray("sep=,\nNome;x,Zona\nRossi;y,Nord\n") << ","
            << "UTF-8" << QStringList{"Nome;x", "Zona"} << QStringList{"Rossi;y", "Nord"} << 1 << 3;
        QTest::newRow("the last row without a line end")
            << QByteArray("Nome\tZona\nRossi\tNord") << "\t"
            << "UTF-8" << QStringList{"Nome", "Zona"} << QStringList{"Rossi", "Nord"} << 1 << 2;
    }
    void csvAsSpreadsheetsSaveIt() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, separator);
        QFETCH(QString, encoding);
        QFETCH(QStringList, header);
        QFETCH(QStringList, firstRow);
        QFETCH(int, rows);
        QFETCH(int, lastLine);
        const Csv::Table t = Csv::Read(bytes);
        QCOMPARE(QString(t.separator), separator);
        QCOMPARE(t.encoding, encoding);
        QCOMPARE(cellsOf(t, -1), header);
        QCOMPARE(cellsOf(t, 0), firstRow);
        QCOMPARE(int(t.rows.size()), rows);
        QCOMPARE(t.rows.last().line, lastLine);
    }

    // Headers matched with case and accents folded, by their synonyms, the
    // card window's captions and this program's own exports.
    void headersFindTheirFields_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("field");
        const std::pair<const char*, const char*> rows[] = {
            {"Ragione sociale", "Cliente"},
            {"COGNOME E NOME", "Cliente"},
            {"Cognome e nome o ragione sociale:", "Cliente"},
            {"Telefono", "TelCasa"},
            {"Cellulare", "TelCel"},
            {"Tel. ufficio", "TelUff"},
            {"E-mail", "Email"},
            {"e mail", "Email"},
            {"Posta elettronica", "Email"},
            {"CF", "CodFisc"},
            {"C.F.", "CodFisc"},
            {"P.IVA", "PartitaIva"},
            {"Partita I.V.A.", "PartitaIva"},
            {"Indirizzo", "IndirizzoRes"},
            {"CAP", "CapRes"},
            {"Citt\u00e0", "ComuneRes"},
            {"CITTA'", "ComuneRes"},
            {"Comune", "ComuneRes"},
            {"Provincia", "ProvRes"},
            {"Provincia di nascita", "ProvNasc"},
            {"Modalit\u00e0 di pagamento", "Estremi"},
            {"Note", "Note"},
            {"Da ricontattare", "Ricontatta"},
            {"Sesso", "Sesso"},
            {"Prodotti e servizi di interesse", "Prodotti"},
        };
        for (const auto& [h, f] : rows)
            QTest::newRow(h) << QString::fromUtf8(h) << QString::fromUtf8(f);
    }
    void headersFindTheirFields() {
        QFETCH(QString, header);
        QFETCH(QString, field);
        Csv::Table t;
        t.header = {QStringLiteral("Ragione sociale"), header};
        if (header == u"Ragione sociale" || field == u"Cliente")
            t.header[0] = QStringLiteral("Zona");
        t.rows << Csv::Row{2, {QStringLiteral("Z"), QStringLiteral("1")}};
        const Source s = Import::FromCsv(t);
        QVERIFY2(s.unknownColumns.isEmpty(), qPrintable(s.unknownColumns.join(u',')));
        QStringList f = filled(s.rows[0]);
        f.removeAll(field == u"Cliente" ? QStringLiteral("Zona=Z") : QStringLiteral("Cliente=Z"));
        // A flag of "1" reads as Sì; a one-digit postal code is completed.
        const QString expected = field == u"Ricontatta" ? QStringLiteral("S\u00ec")
                                 : field == u"CapRes"   ? QStringLiteral("00001")
                                                        : QStringLiteral("1");
        // A phone, in a file without a column for the preferred contact, is
        // that contact too.
        QStringList wanted{field + u'=' + expected};
        if (field == u"TelCasa" || field == u"TelUff" || field == u"TelCel")
            wanted.prepend(QStringLiteral("Recapito=1"));
        QCOMPARE(f, wanted);
    }

    // Surname and given name in two columns join as "Cognome Nome"; a name
    // column alone is the whole name; a company names a row without one.
    void namesFromTheirColumns_data() {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("occupation");
        QTest::newRow("Cognome, Nome")
            << QStringList{"Nome", "Cognome"} << QStringList{"Mario", "Rossi"} << "Rossi Mario"
            << "";
        QTest::newRow("Nome alone")
            << QStringList{"Nome"} << QStringList{"Mario Rossi"} << "Mario Rossi"
            << "";
        QTest::newRow("surname only")
            << QStringList{"Cognome", "Nome"} << QStringList{"Rossi", ""} << "Rossi"
            << "";
        QTest::newRow("a company without a person")
            << QStringList{"Cognome", "Nome", "Azienda"} << QStringList{"", "", "Edilizia Srl"}
            << "Edilizia Srl"
            << "";
        QTest::newRow("a person and a company")
            << QStringList{"First Name", "Last Name", "Company"}
            << QStringList{"Anna", "Neri", "Edilizia Srl"} << "Neri Anna"
            << "Edilizia Srl";
    }
    void namesFromTheirColumns() {
        QFETCH(QStringList, header);
        QFETCH(QStringList, cells);
        QFETCH(QString, name);
        QFETCH(QString, occupation);
        Csv::Table t;
        t.header = header;
        t.rows << Csv::Row{2, cells};
        const Source s = Import::FromCsv(t);
        QCOMPARE(value(s.rows[0], Campo::Cliente), name);
        QCOMPARE(value(s.rows[0], Campo::Occupazione), occupation);
    }

    void unknownColumnsAreListed() {
        Csv::Table t;
        t.header = {QStringLiteral("Nome"), QStringLiteral("Colore preferito"), QString(),
                    QString(), QStringLiteral("Telefono")};
        t.rows << Csv::Row{2, {"Rossi", "blu", "", "x", "06 1", "oltre"}};
        const Source s = Import::FromCsv(t);
        QCOMPARE(s.unknownColumns, (QStringList{"Colore preferito", "colonna 4", "colonna 6"}));
        QCOMPARE(filled(s.rows[0]), (QStringList{"Cliente=Rossi", "Recapito=06 1", "TelCasa=06 1"}));
    }

    // Files as the programs save them: each field where the card keeps it.
    void filesAsOtherProgramsSaveThem_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("Google Contacts CSV")
            << fixture("google-contacts.csv") << 0
            << QStringList{"Cliente=Rossi Mario",
                           "DataNasc=31/01/1980",
                           "Recapito=+39 333 1234567",
                           "IndirizzoRes=Via Roma 1",
                           "ProvRes=RM",
                           "ComuneRes=Roma",
                           "CapRes=00184",
                           "TelUff=06 1234567",
                           "TelCel=+39 333 1234567",
                           "Email=mario.rossi@example.it",
                           "Occupazione=Rossi Srl",
                           "Titoli=Geometra",
                           "Note=Cliente dal 2019, \"ottimo\""}
            << QStringList{"E-mail: valore in pi\u00f9 tralasciato (m.rossi@lavoro.example.it)"};
        QTest::newRow("Google Contacts CSV, a fax")
            << fixture("google-contacts.csv") << 1
            << QStringList{"Cliente=Bianchi Anna", "Fax=02 7654321", "Email=anna@example.it"}
            << QStringList{};
        QTest::newRow("Excel, Windows-1252 and semicolons")
            << fixture("excel-italiano.csv") << 0
            << QStringList{"Cliente=Verdi Giuseppe",
                           "Recapito=06 5551234",
                           "IndirizzoRes=Via dell'Universit\u00e0 3",
                           "ProvRes=RM",
                           "ComuneRes=Roma",
                           "CapRes=00184",
                           "TelCasa=06 5551234",
                           "Email=g.verdi@example.it",
                           "CodFisc=VRDGPP80A01H501U",
                           "Note=Acconto 100 \u20ac"}
            << QStringList{"CAP completato con gli zeri iniziali (00184)"};
        QTest::newRow("Excel, a VAT number with its country and a small province")
            << fixture("excel-italiano.csv") << 1
            << QStringList{"Cliente=De Luca Niccol\u00f2",
                           "Recapito=+39 347 7654321",
                           "IndirizzoRes=Corso Garibaldi 10",
                           "ProvRes=NA",
                           "ComuneRes=Napoli",
                           "CapRes=80138",
                           "TelCel=+39 347 7654321",
                           "PartitaIva=01234567897",
                           "Note=Preferisce \"sms\""}
            << QStringList{};
        QTest::newRow("LibreOffice, a line break in a cell")
            << fixture("libreoffice-righe.csv") << 0
            << QStringList{"Cliente=Edilizia Bianchi Srl",
                           "IndirizzoRes=Via Milano 22 Scala B, interno 4", "ComuneRes=Bergamo",
                           "CapRes=24121", "Note=Lavori \"urgenti\""}
            << QStringList{};
        QTest::newRow("Android phone, vCard 2.1 quoted-printable")
            << fixture("telefono-android.vcf") << 0
            << QStringList{"Cliente=Fabbri Nicol\u00f2",
                           "Recapito=+393331112222",
                           "TelCasa=0511234567",
                           "TelCel=+393331112222",
                           "Fax=0517654321",
                           "Email=nicolo@example.it",
                           "Note=Incontrato alla fiera di Bologna, interessato al catalogo "
                           "\u20ac 2024"}
            << QStringList{};
        QTest::newRow("Android phone, Latin-1 and an untyped number")
            << fixture("telefono-android.vcf") << 1
            << QStringList{"Cliente=Sant\u00e0 Lucia", "Recapito=051 998877", "TelCasa=051 998877"}
            << QStringList{};
        QTest::newRow("mail program, vCard 3.0 folded and escaped")
            << fixture("posta-icloud.vcf") << 0
            << QStringList{"Cliente=Verdi Laura Maria",
                           "DataNasc=15/06/1975",
                           "Recapito=+39 348 1112233",
                           "IndirizzoRes=Via Garibaldi 5, scala A Interno 3",
                           "ProvRes=MB",
                           "ComuneRes=Monza",
                           "CapRes=20900",
                           "TelUff=02 55501234",
                           "TelCel=+39 348 1112233",
                           "Email=laura.verdi@studioverdi.example.it",
                           "CodFisc=VRDLMR75H55F205E",
                           "Occupazione=Studio Verdi, Associati Amministrazione",
                           "Titoli=Dott., Commercialista",
                           "Note=Prima riga della nota Seconda riga con punto e virgola; e "
                           "virgola, spezzata"}
            << QStringList{"Titolo del nome messo in Titoli e qualifiche (Dott.)"};
        QTest::newRow("vCard 4.0, a company with URIs and its VAT number in a note")
            << fixture("rubrica-4.vcf") << 0
            << QStringList{"Cliente=Officine Meccaniche Gialli", "Recapito=+39-011-5556677",
                           "TelUff=+39-011-5556677",
                           "Fax=+39-011-5556678", "PartitaIva=01234567897",
                           "Note=Fornitore storico"}
            << QStringList{};
        QTest::newRow("vCard 4.0, a birthday without its year, a region that is no province")
            << fixture("rubrica-4.vcf") << 1
            << QStringList{"Cliente=Blu Elena", "DataNasc=31/01", "IndirizzoRes=Via Po 4",
                           "ComuneRes=Torino",  "CapRes=10123",   "Email=elena@example.it"}
            << QStringList{"E-mail in pi\u00f9 tralasciata (elena.blu@example.it)",
                           "Provincia non riconosciuta, tralasciata (Piemonte)"};
        // Outlook: a firm's contact has its office address only, which is
        // the address there is; Outlook's empty birthday and sex are empty.
        QTest::newRow("Outlook, a company contact with its office address")
            << fixture("outlook.csv") << 0
            << QStringList{"Cliente=Neri Giulia", "Recapito=02 5551234",
                           "IndirizzoRes=Via Torino 8", "ProvRes=MI", "ComuneRes=Milano",
                           "CapRes=20123", "TelUff=02 5551234", "Email=giulia@neri.example.it",
                           "Occupazione=Neri Impianti Srl", "Titoli=Titolare"}
            << QStringList{"Indirizzo dell'ufficio messo nella residenza (Via Torino 8, Milano, "
                           "MI, 20123)"};
        QTest::newRow("Outlook, a home and an office address")
            << fixture("outlook.csv") << 1
            << QStringList{"Cliente=Russo Carla", "DataNasc=12/04/1975", "Sesso=F",
                           "Recapito=+39 333 9998877", "IndirizzoRes=Via Roma 1", "ProvRes=RM",
                           "ComuneRes=Roma", "CapRes=00184", "TelCasa=06 7654321",
                           "TelCel=+39 333 9998877", "Email=carla.russo@example.it",
                           "Note=Cliente dal 2020 Ufficio: Via Po 2, Torino, TO, 10121"}
            << QStringList{"Indirizzo dell'ufficio messo in Note (Via Po 2, Torino, TO, 10121)"};
        // Google: values joined with " ::: " parted, a birthday without its
        // year in Note.
        QTest::newRow("Google, two e-mails and two mobiles in one cell, a birthday without year")
            << fixture("google-multipli.csv") << 0
            << QStringList{"Cliente=Gialli Paolo", "Recapito=+39 333 1111111",
                           "TelCasa=+39 347 2222222", "TelUff=02 3333333",
                           "TelCel=+39 333 1111111", "Email=paolo@casa.example.it",
                           "Note=Conosciuto in fiera E-mail: paolo@lavoro.example.it "
                           "Compleanno: 05/05"}
            << QStringList{"E-mail: valore in pi\u00f9 messo in Note (paolo@lavoro.example.it)",
                           "Tel. cellulare: valore in pi\u00f9 messo in Tel. casa (+39 347 "
                           "2222222)",
                           "Compleanno senza l'anno messo in Note (--05-05)"};
        // A phone's vCard: GENDER, a date-time birthday, the name's prefix and
        // suffix, a post office box and a country, a second mobile.
        QTest::newRow("phone vCard, what the card can hold and the rest marked")
            << fixture("telefono-moderno.vcf") << 0
            << QStringList{"Cliente=Ferri Marco", "DataNasc=21/03/1979", "Sesso=M",
                           "Recapito=+39 340 1234567",
                           "IndirizzoRes=Rue de Rivoli 5 Casella postale 12", "ComuneRes=Paris",
                           "CapRes=75001", "TelCasa=+39 349 7654321", "TelCel=+39 340 1234567",
                           "Titoli=Ing. Jr.", "Note=Paese: Francia"}
            << QStringList{"Tel. cellulare: valore in pi\u00f9 messo in Tel. casa (+39 349 "
                           "7654321)",
                           "Casella postale messa nell'indirizzo (12)",
                           "Paese messo in Note (Francia)",
                           "Titolo del nome messo in Titoli e qualifiche (Ing. Jr.)"};
        QTest::newRow("phone vCard 4.0, a gender with its text, a basic date-time")
            << fixture("telefono-moderno.vcf") << 1
            << QStringList{"Cliente=Costa Elisa", "DataNasc=15/06/1985", "Sesso=F",
                           "IndirizzoRes=Via Dante 3", "ProvRes=GE", "ComuneRes=Genova",
                           "CapRes=16121"}
            << QStringList{};
        // Codes as people write them, in the one form the checks read; a
        // foreign IBAN longer than the card's field is kept whole in Note,
        // never cut into a wrong one.
        QTest::newRow("codes in groups, an IBAN longer than the card")
            << QByteArray("Nome;Codice fiscale;P.IVA;IBAN;Note\n"
                          "Rossi Mario;rss mra 80a01 h501u;IT 001 5956 0366;"
                          "IBAN MT84 MALT 0110 0001 2345 MTLC AST0 01S;cliente di Malta\n")
            << 0
            << QStringList{"Cliente=Rossi Mario", "CodFisc=RSSMRA80A01H501U",
                           "PartitaIva=00159560366",
                           "Note=cliente di Malta IBAN MT84MALT011000012345MTLCAST001S"}
            << QStringList{"IBAN di 31 caratteri, pi\u00f9 dei 27 che la scheda contiene: non "
                           "importato nel campo IBAN, messo in Note "
                           "(MT84MALT011000012345MTLCAST001S)"};
        QTest::newRow("an IBAN whose account holds the letters IBAN")
            << QByteArray("Nome;IBAN\nBianchi Anna;IT96Q6224604414IBAN78045084\n") << 0
            << QStringList{"Cliente=Bianchi Anna", "Iban=IT96Q6224604414IBAN78045084"}
            << QStringList{};
    }
    void filesAsOtherProgramsSaveThem() {
        QFETCH(QByteArray, file);
        QFETCH(int, row);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, notes);
        const Source s = Import::Read(file);
        QVERIFY(row < s.rows.size());
        QCOMPARE(filled(s.rows[row]), fields);
        QCOMPARE(s.rows[row].notes, notes);
    }

    // Files far past any list of Clienti (a log, a dump, a file made to
    // exhaust memory) are refused whole with the reason, read only up to
    // where they go past it; a file just inside every bound is read whole.
    void filesPastWhatCanBeImported_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("refusal"); // empty: read whole
        QTest::addColumn<int>("rows");
        auto csvRows = [](int rows) { return "Nome\n" + QByteArray("Rossi\n").repeated(rows); };
        auto csvWide = [](int cells) {
            return "Nome" + QByteArray(";x").repeated(cells - 1) + "\n";
        };
        auto card = [](int lines) {
            QByteArray c = "BEGIN:VCARD\r\nFN:Rossi\r\n";
            for (int i = 1; i < lines; ++i)
                c += "TEL:" + QByteArray::number(i) + "\r\n";
            return c + "END:VCARD\r\n";
        };
        const QString refused =
            QStringLiteral("Attenzione: il file %1 non si pu\u00f2 importare: ");
        QTest::newRow("CSV, 100000 rows") << csvRows(100000) << QString() << 100000;
        QTest::newRow("CSV, 100001 rows")
            << csvRows(100001)
            << refused + QStringLiteral("contiene pi\u00f9 di 100.000 righe. Dividerlo in file "
                                        "pi\u00f9 piccoli e importarli uno alla volta.")
            << 0;
        QTest::newRow("CSV, a header of 1000 columns") << csvWide(1000) << QString() << 0;
        QTest::newRow("CSV, a header of 1001 columns")
            << csvWide(1001) << refused + QStringLiteral("la riga 1 ha pi\u00f9 di 1.000 colonne.")
            << 0;
        QTest::newRow("CSV, a row of 10 million columns")
            << "Nome\nRossi\n\"Bianchi\n\"" + QByteArray(10000000, ',')
            << refused + QStringLiteral("la riga 3 ha pi\u00f9 di 1.000 colonne.") << 0;
        QTest::newRow("vCard, 1000 lines in a contact") << card(1000) << QString() << 1;
        QTest::newRow("vCard, 1001 lines in a contact")
            << card(1000) + card(1001)
            << refused + QStringLiteral("il contatto 2 ha pi\u00f9 di 1.000 righe.") << 0;
        QTest::newRow("vCard, a million TEL lines")
            << card(1000000)
            << refused + QStringLiteral("il contatto 1 ha pi\u00f9 di 1.000 righe.") << 0;
        QTest::newRow("vCard, 100000 contacts") << card(1).repeated(100000) << QString() << 100000;
        QTest::newRow("vCard, 100001 contacts")
            << card(1).repeated(100001)
            << refused + QStringLiteral("contiene pi\u00f9 di 100.000 contatti. Dividerlo in file "
                                        "pi\u00f9 piccoli e importarli uno alla volta.")
            << 0;
        QTest::newRow("vCard, 1000 contacts of 1000 lines")
            << card(1000).repeated(1000) << QString() << 1000;
        QTest::newRow("vCard, more than a million lines in all")
            << card(1000).repeated(1001)
            << refused + QStringLiteral("contiene pi\u00f9 di 1.000.000 righe.") << 0;
    }
    void filesPastWhatCanBeImported() {
        QFETCH(QByteArray, file);
        QFETCH(QString, refusal);
        QFETCH(int, rows);
        ScratchFolder folder;
        folder.write(QStringLiteral("clienti.txt"), file);
        const QString path = folder.file(QStringLiteral("clienti.txt"));
        QString error;
        const std::optional<Source> s = Import::ReadFile(path, &error);
        if (refusal.isEmpty()) {
            QVERIFY2(s.has_value(), qPrintable(error));
            QCOMPARE(s->over, Source::Over::None);
            QCOMPARE(s->rows.size(), rows);
        } else {
            QVERIFY(!s.has_value());
            QCOMPARE(error, refusal.arg(path));
        }
    }

    // Lines joined without end: a quoted-printable value broken a million
    // times, and folded lines whose name is never closed by a colon, are read
    // in one pass, not once for every line joined.
    void longJoinedLinesAreReadInOnePass_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("note");
        QTest::newRow("soft breaks")
            << "BEGIN:VCARD\r\nFN:Rossi\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\n" +
                   QByteArray("=3D=\r\n").repeated(1000000) + "b\r\nEND:VCARD\r\n"
            << QStringLiteral("a") + QString(1000000, u'=') + u'b';
        QTest::newRow("soft breaks, a name with no colon")
            << "BEGIN:VCARD\r\nFN:Rossi\r\nNOTE;ENCODING=QUOTED-PRINTABLE=\r\n" +
                   QByteArray("a=\r\n").repeated(1000000) + "x\r\nEND:VCARD\r\n"
            << QString();
        QTest::newRow("folds, a quote never closed")
            << "BEGIN:VCARD\r\nFN:Rossi\r\nNOTE;X=\"=\r\n" +
                   QByteArray(" =\r\n").repeated(1000000) + "END:VCARD\r\n"
            << QString();
    }
    void longJoinedLinesAreReadInOnePass() {
        QFETCH(QByteArray, file);
        QFETCH(QString, note);
        const Source s = Import::Read(file);
        QCOMPARE(s.rows.size(), 1);
        QCOMPARE(value(s.rows[0], Campo::Cliente), QStringLiteral("Rossi"));
        QCOMPARE(value(s.rows[0], Campo::Note), note);
    }

    // Control characters a file may hold (an escape sequence for a terminal,
    // a NUL, a bell, DEL) never reach a card: line breaks and tabs become
    // blanks as before, the others go.
    void controlCharactersNeverReachACard_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        QTest::newRow("CSV") << QByteArray("Nome;Note\n\"Ross\x1b[31mi\";\"a\x01"
                                           "b\x7f"
                                           "c\x07\td\"\n")
                             << QStringLiteral("Ross[31mi") << QStringLiteral("abc d");
        QTest::newRow("CSV, a NUL") << QByteArray("Nome;Note\nRo\0ssi;x\0y\n", 20)
                                    << QStringLiteral("Rossi") << QStringLiteral("xy");
        QTest::newRow("vCard") << QByteArray(
                                      "BEGIN:VCARD\r\nFN:Ross\x1b]0;titolo\x07i\r\nNOTE:a\x1b"
                                      "b\\nc\r\n"
                                      "END:VCARD\r\n")
                               << QStringLiteral("Ross]0;titoloi") << QStringLiteral("ab c");
    }
    void controlCharactersNeverReachACard() {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(QString, note);
        const Source s = Import::Read(file);
        QCOMPARE(s.rows.size(), 1);
        QCOMPARE(value(s.rows[0], Campo::Cliente), name);
        QCOMPARE(value(s.rows[0], Campo::Note), note);
        const TScheda card = Import::ToScheda(s.rows[0]);
        for (const QByteArrayView stored :
             {FieldBytes(card, Campo::Cliente), FieldBytes(card, Campo::Note)})
            for (const char b : stored)
                QVERIFY(static_cast<unsigned char>(b) >= 32 && b != 127);
    }

    void googleContactsListsWhatItDoesNotImport() {
        const Source s = Import::Read(fixture("google-contacts.csv"));
        QCOMPARE(s.format, Source::Format::Csv);
        QCOMPARE(s.unknownColumns,
                 (QStringList{"E-mail 1 - Type", "E-mail 2 - Type", "Address 1 - Type",
                              "Address 1 - Country", "Group Membership"}));
        QCOMPARE(Import::Read(fixture("rubrica-4.vcf")).format, Source::Format::VCard);
        QCOMPARE(Import::Read(fixture("rubrica-4.vcf")).Where(1), QStringLiteral("contatto 2"));
        QCOMPARE(s.Where(1), QStringLiteral("riga 3"));
    }

    // What the preview marks: values cut, characters the archive lacks,
    // codes that fail their checks, a row without a name.
    void checksMarkWhatIsWrong_data() {
        QTest::addColumn<QStringList>("values"); // "Field=value"
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("all well") << QStringList{"Cliente=Rossi Mario", "CodFisc=RSSMRA80A01H501U",
                                                 "PartitaIva=01234560157",
                                                 "Iban=IT60X0542811101000000123456"}
                                  << QStringList{};
        QTest::newRow("a foreign IBAN, a VAT number of office 999")
            << QStringList{"Cliente=Muller Hans", "Iban=DE89370400440532013000",
                           "PartitaIva=01234569992"}
            << QStringList{};
        QTest::newRow("codes the checks call wrong whatever their check digit")
            << QStringList{"Cliente=Rossi", "CodFisc=OEXNOE62E40G978W", "PartitaIva=00000000000",
                           "Iban=IT4310542811101000000123456"}
            << QStringList{"Codice fiscale: valore non valido", "Partita IVA: valore non valido",
                           "IBAN: valore non valido"};
        QTest::newRow("a company's tax code is its VAT number")
            << QStringList{"Cliente=Edilizia Srl", "CodFisc=01234560157"} << QStringList{};
        QTest::newRow("codes that fail their checks")
            << QStringList{"Cliente=Rossi", "CodFisc=RSSMRA80A01H501V", "PartitaIva=01234567890",
                           "Iban=IT61X0542811101000000123456"}
            << QStringList{"Codice fiscale: valore non valido", "Partita IVA: valore non valido",
                           "IBAN: valore non valido"};
        QTest::newRow("a tax code too short is no tax code")
            << QStringList{"Cliente=Rossi", "CodFisc=RSSMRA80"}
            << QStringList{"Codice fiscale: valore non valido"};
        QTest::newRow("longer than its field")
            << QStringList{"Cliente=" + QString(51, u'x'), "CapRes=001234"}
            << QStringList{"Cognome e nome o ragione sociale: valore tagliato a 50 caratteri",
                           "CAP: valore tagliato a 5 caratteri"};
        QTest::newRow("characters outside the code page")
            << QStringList{"Cliente=\u0394\u03b9\u03bf\u03bd\u03cd\u03c3\u03b9\u03bf\u03c2",
                           "Note=ok \U0001F600"}
            << QStringList{"Cognome e nome o ragione sociale: caratteri non archiviabili, salvati "
                           "come ?",
                           "Note: caratteri non archiviabili, salvati come ?"};
        QTest::newRow("no name") << QStringList{"Note=solo una nota"}
                                 << QStringList{
                                        "Nome mancante: la riga non pu\u00f2 essere importata"};
    }
    void checksMarkWhatIsWrong() {
        QFETCH(QStringList, values);
        QFETCH(QStringList, texts);
        Source s;
        Row r;
        r.source = 2;
        for (const QString& v : values) {
            const QString name = v.section(u'=', 0, 0);
            for (int f = 0; f < Import::FieldCount; ++f)
                if (name == QLatin1String(CampiScheda[f].name))
                    r.values.Set(std::size_t(f), v.section(u'=', 1));
        }
        s.rows << r;
        const Import::Verdict v = Import::Check(r);
        QCOMPARE(v.Texts(s, 0), texts);
        QCOMPARE(v.noName, values.filter(QStringLiteral("Cliente=")).isEmpty());
    }

    // A row is a double when it shares a tax code, a VAT number, or a name
    // and birth date with a card of the archive, or with an earlier row.
    void doublesOfTheArchiveAndOfEarlierRows() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"),
                     HandArchive({HandRecord()
                                      .text(Field::Cliente, "Rossi Mario")
                                      .text(Field::CodFisc, "RSSMRA80A01H501U"),
                                  QByteArray(Record::Size, '\0'),
                                  HandRecord()
                                      .text(Field::Cliente, "Neri Anna")
                                      .text(Field::DataNasc, "01/02/1970")
                                      .text(Field::PartitaIva, "01234560157")}));
        const QByteArray csv = "Nome;Data di nascita;CF;P.IVA\n"
                               "Rossi Mario Luigi;;rssmra80a01h501u;\n" // the archive's card 1
                               "Ditta Neri;;;01234560157\n"             // card 3's VAT number
                               "NERI  anna;1/2/1970;;\n"                // card 3's name and birth
                               "Verdi Carlo;;VRDGPP80A01H501U;\n"       // new
                               "Verdi C.;;VRDGPP80A01H501U;\n"          // the row before
                               "Neri Anna;;;\n";                        // a name without birth
        const Source s = Import::Read(csv);
        TArchivio a;
        a.Open(ArchivePath());
        const QList<Import::Verdict> v = Import::CheckAll(s.rows, Import::ArchiveIndex(a));
        QCOMPARE(v.size(), 6);
        QCOMPARE(v[0].Texts(s, 0), QStringList{"Doppia: stesso codice fiscale della scheda n. 1 "
                                               "(Rossi Mario)"});
        QCOMPARE(v[1].Texts(s, 1), QStringList{"Doppia: stessa partita IVA della scheda n. 3 "
                                               "(Neri Anna)"});
        QCOMPARE(v[2].Texts(s, 2), QStringList{"Doppia: stesso nome e data di nascita della "
                                               "scheda n. 3 (Neri Anna)"});
        QVERIFY(!v[3].Double());
        QCOMPARE(v[4].Texts(s, 4), QStringList{"Doppia: stesso codice fiscale della riga 5"});
        QVERIFY(!v[5].Double());
    }

    // The doubles "Schede doppie" would list afterwards are doubles in the
    // preview: the same e-mail address, or the same name with the same
    // mobile (written with or without +39); the same name alone is not.
    void doublesByEmailAndByNameWithMobile() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"),
                     HandArchive({HandRecord()
                                      .text(Field::Cliente, "Rossi Mario")
                                      .text(Field::Email, "Mario.Rossi@example.it")
                                      .text(Field::TelCel, "+39 333 1234567")}));
        const QByteArray csv = "Nome;E-mail;Cellulare\n"
                               "Rossi Mario;mario.rossi@example.it;\n" // the card's e-mail
                               "ROSSI  MARIO;;333 123 4567\n"          // its name and mobile
                               "Rossi Mario;;333 7654321\n"            // the name alone
                               "Bianchi Anna;;333 1234567\n"           // the mobile alone
                               "Verdi Carlo;c@example.it;\n"
                               "Verdi Carlo;C@EXAMPLE.IT;\n";          // the row before
        const Source s = Import::Read(csv);
        TArchivio a;
        a.Open(ArchivePath());
        const QList<Import::Verdict> v = Import::CheckAll(s.rows, Import::ArchiveIndex(a));
        QCOMPARE(v.size(), 6);
        QCOMPARE(v[0].Texts(s, 0).value(0),
                 QStringLiteral("Doppia: stesso indirizzo e-mail della scheda n. 1 (Rossi Mario)"));
        QCOMPARE(v[1].Texts(s, 1).value(0),
                 QStringLiteral("Doppia: stesso nome e cellulare della scheda n. 1 (Rossi Mario)"));
        QVERIFY(!v[2].Double());
        QVERIFY(!v[3].Double());
        QVERIFY(!v[4].Double());
        QCOMPARE(v[5].Texts(s, 5).value(0),
                 QStringLiteral("Doppia: stesso indirizzo e-mail della riga 6"));

        // In a vCard file the earlier one is a contact: "del contatto".
        const Source contacts = Import::Read("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Gialli Ugo\r\n"
                                             "EMAIL:ugo@example.it\r\nEND:VCARD\r\n"
                                             "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Gialli U.\r\n"
                                             "EMAIL:ugo@example.it\r\nEND:VCARD\r\n");
        const QList<Import::Verdict> w =
            Import::CheckAll(contacts.rows, Import::ArchiveIndex(a));
        QCOMPARE(w[1].Texts(contacts, 1).value(0),
                 QStringLiteral("Doppia: stesso indirizzo e-mail del contatto 1"));
    }

    // A screen reader reads each row's tick with its row and name, each
    // other cell after its column; Space on a tick says what it became.
    void previewTickIsReadWithItsRow() {
        ScratchFolder folder;
        TfrmImporta w = previewOf("Cognome e nome;E-mail\r\nRossi Mario;r@x.it\r\n"
                                  "Bianchi Anna;b@x.it\r\n");
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ImportModel& m = w.Model();
        const QModelIndex tick = m.index(1, ImportModel::TickColumn);
        QCOMPARE(m.data(tick, Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Importa: s\u00ec, Riga 3, Bianchi Anna"));
        const int email = columnOf(m, Campo::Email);
        QCOMPARE(m.data(m.index(1, email), Qt::AccessibleTextRole).toString(),
                 m.headerData(email, Qt::Horizontal).toString() + QStringLiteral(": b@x.it"));
        auto* grid = control<QTableView>(&w, "grdImporta");
        grid->setFocus();
        grid->setCurrentIndex(tick);
        QTest::keyClick(grid, Qt::Key_Space);
        QVERIFY(!m.Ticked(1));
        QCOMPARE(Accessible::Announced(&w), QStringLiteral("Importa: no, Riga 3, Bianchi Anna"));
    }

    // A file of many columns the card has no field for: the list of them
    // wraps over as many lines as it needs, every name in view, and the
    // preview grows with its window, the grid taking the room.
    void previewOfManyColumnsWrapsAndResizes() {
        ScratchFolder folder;
        QByteArray header = "Nome";
        QByteArray row = "Rossi";
        for (int c = 1; c <= 40; ++c) {
            header += ";Colonna aggiuntiva numero " + QByteArray::number(c);
            row += ";x";
        }
        TfrmImporta w = previewOf(header + '\n' + row + '\n');
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* colonne = control<QLabel>(&w, "lblColonne");
        QVERIFY(colonne->text().endsWith(QStringLiteral("Colonna aggiuntiva numero 40.")));
        QVERIFY(colonne->wordWrap());
        QVERIFY(colonne->height() >= colonne->heightForWidth(colonne->width()));
        auto* header_ = control<QWidget>(&w, "shpIntestazione");
        QVERIFY(colonne->geometry().bottom() <= header_->height());
        auto* grid = control<QWidget>(&w, "grdImporta");
        QVERIFY(grid->geometry().top() > header_->geometry().bottom());
        auto* importa = control<QWidget>(&w, "btnImporta");
        QVERIFY(grid->geometry().bottom() < importa->geometry().top());
        w.grab().save(QStringLiteral("/tmp/i24-preview.png"));

        // Larger: the grid grows, the buttons stay at the foot and the right.
        QVERIFY(w.minimumSize() == w.size());
        QVERIFY(w.maximumSize().width() > w.width());
        const QRect before = grid->geometry();
        w.resize(w.width() + 300, w.height() + 200);
        QCoreApplication::processEvents();
        QCOMPARE(grid->width(), before.width() + 300);
        QVERIFY(grid->height() >= before.height() + 200); // the header may need fewer lines
        QCOMPARE(importa->geometry().right(), importa->parentWidget()->width() - 11);
        QVERIFY(grid->geometry().bottom() < importa->geometry().top());
        w.grab().save(QStringLiteral("/tmp/i24-preview-large.png"));
    }

    // A file exported by this program's CSV export comes back as the same
    // cards (the attachments are not exported).
    void csvExportImportsBackToTheSameCards() {
        const QList<QByteArray> cards = {
            HandRecord()
                .text(Field::Cliente, "Perr\u00e8 Nicol\u00f2")
                .text(Field::DataNasc, "01/02/1970")
                .text(Field::ComuneNasc, "Forl\u00ec")
                .text(Field::ProvNasc, "FC")
                .text(Field::Sesso, "M")
                .text(Field::Recapito, "Ufficio; mattina")
                .text(Field::IndirizzoRes, "Via \"Roma\" 1")
                .text(Field::ProvRes, "RM")
                .text(Field::ComuneRes, "Roma")
                .text(Field::CapRes, "00184")
                .text(Field::Estremi, "Bonifico a 30 gg, fine mese")
                .text(Field::TelCasa, "06 1234567")
                .text(Field::TelUff, "06 7654321")
                .text(Field::TelCel, "333 1234567")
                .text(Field::Fax, "06 1111111")
                .text(Field::Email, "nicolo@example.it")
                .text(Field::CodFisc, "RSSMRA80A01H501U")
                .text(Field::Carta, "4111111111111111")
                .text(Field::ScadeCarta, "12/27")
                .text(Field::PartitaIva, "01234560157")
                .text(Field::Iban, "IT60X0542811101000000123456")
                .text(Field::Documento, "CI AB1234567")
                .text(Field::Occupazione, "Geometra")
                .text(Field::Civile, "Coniugato")
                .text(Field::Titoli, "Geom.")
                .text(Field::Prodotti, "Polizza casa")
                .text(Field::Zona, "Centro")
                .text(Field::Questioni, "Rinnovo in scadenza")
                .text(Field::Note, "Prima riga \u20ac 100")
                .flag(true),
            HandRecord().text(Field::Cliente, "Bianchi").flag(false),
            // Values the export marks as text with an apostrophe, and values
            // that begin with apostrophes of their own: none gains or loses one.
            HandRecord()
                .text(Field::Cliente, "Verdi Ada")
                .text(Field::TelCel, "+39 333 1234567")
                .text(Field::Note, "=1+1")
                .text(Field::Questioni, "'-5 da verificare")
                .text(Field::Zona, "''@centro")
                .text(Field::Documento, "'001234")
                .text(Field::Titoli, "'")
                .flag(false),
        };
        QByteArray csv;
        CsvWriter::AppendHeader(csv, true);
        int n = 0;
        for (const QByteArray& c : cards)
            CsvWriter::AppendRow(csv, AsCard<TScheda>(c), ++n);
        const Source s = Import::Read(csv);
        QCOMPARE(s.unknownColumns, QStringList{"N."});
        QCOMPARE(s.rows.size(), cards.size());
        for (int i = 0; i < cards.size(); ++i) {
            const TScheda back = Import::ToScheda(s.rows[i]);
            for (const Field f : Record::AllFields()) {
                if (f >= Field::File01)
                    continue;
                QCOMPARE(Record::Text(BytesOf(back), f), Record::Text(cards[i], f));
            }
        }
    }

    // The spreadsheet export, opened in LibreOffice and saved as CSV, comes
    // back as the cards it holds: the place and its province the export
    // joins are parted again.
    void spreadsheetSavedAsCsvByLibreOfficeImportsBack() {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QFAIL("soffice not found: make deps installs libreoffice-calc-nogui");
        ScratchFolder folder;
        const QByteArray card = HandRecord()
                                    .text(Field::Cliente, "Galli Bruno")
                                    .text(Field::DataNasc, "03/04/1965")
                                    .text(Field::ComuneNasc, "Reggio di Calabria")
                                    .text(Field::ProvNasc, "RC")
                                    .text(Field::ComuneRes, "Vo")
                                    .text(Field::ProvRes, "PD")
                                    .text(Field::TelCel, "0039 333 1234567")
                                    .text(Field::CodFisc, "GLLBRN65D03H224X")
                                    .text(Field::Note, "1/2");
        folder.write(QStringLiteral("Clienti.rbc"), card);
        ExpClientiModel grid;
        TArchivio a;
        a.Open(ArchivePath());
        QVERIFY(grid.Load(a));
        a.Close();
        QVERIFY(ExcelWriter::Export(folder.file(QStringLiteral("Clienti.xls")), grid));

        // A profile of its own, so that no other LibreOffice in use is asked;
        // commas, double quotes, UTF-8.
        QProcess lo;
        lo.setProcessChannelMode(QProcess::MergedChannels);
        lo.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + folder.path() +
                               QStringLiteral("profilo"),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                           QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                           QStringLiteral("--outdir"), folder.path(),
                           folder.file(QStringLiteral("Clienti.xls"))});
        QVERIFY(lo.waitForFinished(180000));
        const QByteArray said = lo.readAll();
        QVERIFY2(folder.exists(QStringLiteral("Clienti.csv")), said.constData());

        const Source s = Import::Read(folder.read(QStringLiteral("Clienti.csv")));
        QCOMPARE(s.rows.size(), 1);
        QVERIFY2(s.unknownColumns.isEmpty(), qPrintable(s.unknownColumns.join(u',')));
        const TScheda back = Import::ToScheda(s.rows[0]);
        for (const Field f :
             {Field::Cliente, Field::DataNasc, Field::ComuneNasc, Field::ProvNasc, Field::ComuneRes,
              Field::ProvRes, Field::TelCel, Field::CodFisc, Field::Note})
            QCOMPARE(Record::Text(BytesOf(back), f), Record::Text(card, f));
    }

    // The import appends the chosen cards after the day's copy, in one go.
    void appendAddsTheCardsAfterTheDaysCopy() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        const QByteArray before = HandRecord().text(Field::Cliente, "Rossi");
        folder.write(QStringLiteral("Clienti.rbc"), before);
        std::vector<TScheda> cards;
        for (const char* name : {"Uno", "Due", "Tre"}) {
            Row r;
            r.values.Set(0, QString::fromLatin1(name));
            r.values.Set(std::size_t(Campo::Ricontatta), QStringLiteral("No"));
            cards.push_back(Import::ToScheda(r));
        }
        const Import::Outcome o = Import::Append(ArchivePath(), cards);
        QVERIFY(!o.failed);
        QVERIFY(!o.copyFailure);
        QCOMPARE(o.written, 3);
        QCOMPARE(o.first, 2);
        const QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(Record::Cards(file), 4);
        QCOMPARE(Record::Text(Record::CardAt(file, 4), Field::Cliente), QStringLiteral("Tre"));
        QCOMPARE(Record::Stored(Record::CardAt(file, 4), Field::Ricontatta), QByteArray("No"));
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-06-01.rbc")), before);
        QCOMPARE(Import::ResultText(3, 2), QStringLiteral("3 schede importate, 2 tralasciate."));
        QCOMPARE(Import::ResultText(1, 1), QStringLiteral("1 scheda importata, 1 tralasciata."));
        QCOMPARE(Import::ResultText(0, 0), QStringLiteral("0 schede importate, 0 tralasciate."));
    }

    // A file of thousands of rows, read and appended a piece at a time: every
    // row in the file's order, every value whole (quotes, line breaks inside
    // a cell, accents, Windows and Unix line ends), each card where its row
    // says, and nothing past them.
    void largeFileKeepsEveryRowInOrder() {
        for (const bool utf8 : {true, false}) {
            ScratchFolder folder;
            FixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
            const QByteArray before = HandRecord().text(Field::Cliente, "Primo");
            folder.write(QStringLiteral("Clienti.rbc"), before);
            constexpr int Rows = 2500; // several pieces of cards
            const QByteArray accent = utf8 ? QByteArray("\xC3\xA0") : QByteArray("\xE0");
            QByteArray csv = "Cognome;Nome;Citt" + accent + ";Note\r\n";
            for (int i = 0; i < Rows; ++i) {
                const QByteArray n = QByteArray::number(i);
                csv += "Rossi " + n + ";\"Ma;ria\";Forl" + accent + " " + n + ";\"riga " + n +
                       "\n\"\"due\"\"\"" + (i % 2 ? "\n" : "\r\n");
            }
            const Source s = Import::Read(csv);
            QCOMPARE(s.rows.size(), Rows);
            QCOMPARE(s.encoding, utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252"));
            ImportRows rows(s, indexOfArchive());
            const Import::Cards cards = rows.TickedPieces();
            QCOMPARE(cards.count, Rows);
            const Import::Outcome o = Import::Append(ArchivePath(), cards);
            QVERIFY(!o.failed);
            QCOMPARE(o.written, Rows);
            QCOMPARE(o.first, 2);
            const QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
            QCOMPARE(Record::Cards(file), Rows + 1);
            for (int i = 0; i < Rows; ++i) {
                const QString n = QString::number(i);
                QCOMPARE(s.rows[i].source, 2 + 2 * i); // each row takes two lines
                const QByteArray card = Record::CardAt(file, i + 2);
                QCOMPARE(Record::Text(card, Field::Cliente), QStringLiteral("Rossi %1 Ma;ria").arg(n));
                QCOMPARE(Record::Text(card, Field::ComuneRes), QStringLiteral("Forl\u00e0 ") + n);
                QCOMPARE(Record::Text(card, Field::Note), QStringLiteral("riga %1 \"due\"").arg(n));
            }
        }
    }

    // The preview: its names, what it ticks, a cell put right, and Importa.
    void previewTicksCorrectsAndImports() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), HandRecord()
                                                        .text(Field::Cliente, "Rossi Mario")
                                                        .text(Field::CodFisc, "RSSMRA80A01H501U"));
        const QByteArray csv = "Nome;CF;Colore\n"
                               "Rossi M.;RSSMRA80A01H501U;blu\n" // a double of card 1
                               "Verdi;VRDGPP80A01H501X;\n"       // a tax code to put right
                               ";;rosso\n"                       // no name
                               "Neri;;\n";
        TfrmImporta w = previewOf(csv);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral(" Importa clienti"));
        QCOMPARE(control<QPushButton>(&w, "btnImporta")->text(), QStringLiteral("Importa"));
        QCOMPARE(control<QPushButton>(&w, "btnAnnulla")->text(), QStringLiteral("Annulla"));
        QCOMPARE(control<QLabel>(&w, "lblColonne")->text(),
                 QStringLiteral("Colonne non importate: Colore."));
        auto* grid = control<QTableView>(&w, "grdImporta");
        ImportModel& m = w.Model();
        QCOMPARE(grid->model(), &m);
        QCOMPARE(m.rowCount(), 4);
        QCOMPARE((QList<bool>{m.Ticked(0), m.Ticked(1), m.Ticked(2), m.Ticked(3)}),
                 (QList<bool>{false, true, false, true}));
        QVERIFY(!(m.flags(m.index(2, ImportModel::TickColumn)) & Qt::ItemIsUserCheckable));
        QCOMPARE(control<QLabel>(&w, "lblConteggio")->text(),
                 QStringLiteral("Righe lette: 4. Da importare: 2. Doppie: 1. Da controllare: 1. "
                                "Senza nome: 1."));
        // A vCard file holds contacts, not rows and columns.
        {
            TfrmImporta v = previewOf("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bianchi Anna\r\n"
                                      "URL:https://example.com\r\nEND:VCARD\r\n");
            v.show();
            QCOMPARE(control<QLabel>(&v, "lblConteggio")->text(),
                     QStringLiteral("Contatti letti: 1. Da importare: 1. Doppie: 0. "
                                    "Da controllare: 0. Senza nome: 0."));
            QVERIFY(!control<QLabel>(&v, "lblColonne")->text().contains(QStringLiteral("colonne")));
        }
        const int cf = columnOf(m, Campo::CodFisc);
        QVERIFY(cf >= 0);
        QCOMPARE(m.headerData(cf, Qt::Horizontal).toString(), QStringLiteral("Codice fiscale"));
        QCOMPARE(m.data(m.index(1, ImportModel::TextsColumn)).toString(),
                 QStringLiteral("Codice fiscale: valore non valido"));
        QVERIFY(m.data(m.index(1, cf), Qt::BackgroundRole).isValid());

        // Put right in the preview: checked again at once.
        QVERIFY(m.setData(m.index(1, cf), QStringLiteral("VRDGPP80A01H501U")));
        QCOMPARE(m.data(m.index(1, ImportModel::TextsColumn)).toString(), QString());
        QVERIFY(!m.data(m.index(1, cf), Qt::BackgroundRole).isValid());
        // The double ticked by hand goes in too.
        QVERIFY(m.setData(m.index(0, ImportModel::TickColumn), Qt::Checked, Qt::CheckStateRole));

        Messages::MessageHook hook;
        QTest::mouseClick(control<QPushButton>(&w, "btnImporta"), Qt::LeftButton);
        QCOMPARE(hook.texts(), QStringList{"3 schede importate, 1 tralasciata."});
        QCOMPARE(hook.lastKind(), Messages::Kind::Information);
        QVERIFY(!w.isVisible());
        const QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(Record::Cards(file), 4);
        QCOMPARE(Record::Text(Record::CardAt(file, 2), Field::Cliente), QStringLiteral("Rossi M."));
        QCOMPARE(Record::Text(Record::CardAt(file, 3), Field::CodFisc),
                 QStringLiteral("VRDGPP80A01H501U"));
        QCOMPARE(Record::Text(Record::CardAt(file, 4), Field::Cliente), QStringLiteral("Neri"));
    }

    void previewWithNothingTickedWritesNothing() {
        ScratchFolder folder;
        TfrmImporta w = previewOf("Nome\nRossi\n");
        w.show();
        QVERIFY(w.Model().setData(w.Model().index(0, ImportModel::TickColumn), Qt::Unchecked,
                                  Qt::CheckStateRole));
        Messages::MessageHook hook;
        QTest::mouseClick(control<QPushButton>(&w, "btnImporta"), Qt::LeftButton);
        QCOMPARE(hook.texts(), QStringList{"Nessuna riga \u00e8 spuntata: non c'\u00e8 nessuna "
                                           "scheda da importare."});
        QVERIFY(w.isVisible());
        QVERIFY(!folder.exists(QStringLiteral("Clienti.rbc")) ||
                folder.read(QStringLiteral("Clienti.rbc")).isEmpty());
        QTest::mouseClick(control<QPushButton>(&w, "btnAnnulla"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // Closing a preview the user has changed (a value put right, a tick)
    // asks first, by Annulla, Esc or the close box alike: No keeps the window
    // and the change, Sì closes it. A preview left as it was closes at once.
    void closingAChangedPreviewAsks() {
        ScratchFolder folder;
        const QByteArray csv = "Nome;CF\nRossi;RSSMRA80A01H501X\nVerdi;\n";
        const QString question = QStringLiteral("Le modifiche fatte nell'anteprima andranno perse "
                                                "e nessuna scheda sar\u00e0 importata. Chiudere "
                                                "comunque?");
        {
            TfrmImporta w = previewOf(csv);
            w.show();
            ImportModel& m = w.Model();
            // A value written back as it was is no change.
            const int name = columnOf(m, Campo::Cliente);
            QVERIFY(m.setData(m.index(0, name), QStringLiteral("Rossi")));
            Messages::MessageHook hook;
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(hook.texts().isEmpty());
            QVERIFY(!w.isVisible());
        }
        const std::function<void(TfrmImporta&)> closers[] = {
            [](TfrmImporta& w) {
                QTest::mouseClick(control<QPushButton>(&w, "btnAnnulla"), Qt::LeftButton);
            },
            [](TfrmImporta& w) { QTest::keyClick(&w, Qt::Key_Escape); },
            [](TfrmImporta& w) { w.close(); },
        };
        for (const bool byTick : {false, true}) {
            for (const auto& close : closers) {
                TfrmImporta w = previewOf(csv);
                w.show();
                ImportModel& m = w.Model();
                const int cf = columnOf(m, Campo::CodFisc);
                if (byTick)
                    QVERIFY(m.setData(m.index(1, ImportModel::TickColumn), Qt::Unchecked,
                                      Qt::CheckStateRole));
                else
                    QVERIFY(m.setData(m.index(0, cf), QStringLiteral("RSSMRA80A01H501U")));
                Messages::MessageHook hook;
                hook.answers = {false, true};
                close(w);
                QCOMPARE(hook.texts(), QStringList{question});
                QVERIFY(w.isVisible());
                QCOMPARE(m.data(m.index(0, cf)).toString(),
                         byTick ? QStringLiteral("RSSMRA80A01H501X")
                                : QStringLiteral("RSSMRA80A01H501U"));
                QCOMPARE(m.Ticked(1), !byTick);
                close(w);
                QCOMPARE(hook.texts().size(), 2);
                QVERIFY(!w.isVisible());
            }
        }
        QVERIFY(!folder.exists(QStringLiteral("Clienti.rbc")) ||
                folder.read(QStringLiteral("Clienti.rbc")).isEmpty());
    }

    // A disk that fills up part-way: the cards written are said, and they
    // are whole cards in the archive; nothing else is said to be imported.
    void aWriteCutShortSaysHowManyWereWritten() {
        ScratchFolder folder;
        QByteArray csv = "Nome;Note\n";
        for (int i = 1; i <= 200; ++i)
            csv += "Cliente " + QByteArray::number(i) + ";" + QByteArray(200, 'n') + "\n";
        TfrmImporta w = previewOf(csv);
        w.show();
        Messages::MessageHook hook;
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 50 * Record::Size + 1000;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QTest::mouseClick(control<QPushButton>(&w, "btnImporta"), Qt::LeftButton);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        QCOMPARE(hook.lastKind(), Messages::Kind::Error);
        QVERIFY2(
            hook.last().endsWith(QStringLiteral("Importazione interrotta: 50 schede importate, "
                                                "150 tralasciate.")),
            qPrintable(hook.last()));
        const QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(Record::Cards(file), 50);
        QCOMPARE(Record::Text(Record::CardAt(file, 50), Field::Cliente),
                 QStringLiteral("Cliente 50"));
    }

    // Annulla while the cards are written: the archive as it was, byte for
    // byte (a record cut short at its end too), the user told so, and the
    // preview still open. The day's copy before it shows too, without
    // Annulla: it is made whatever comes after.
    void importStoppedLeavesTheArchiveAsItWas_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("permille");
        const QByteArray two = HandArchive({HandRecord().text(Field::Cliente, "Rossi"),
                                            HandRecord().text(Field::Cliente, "Verdi")});
        QTest::newRow("after its first piece") << two << -1;
        QTest::newRow("part-way") << two << 500;
        QTest::newRow("part-way, a record cut short at the end")
            << two + QByteArray(700, 'x') << 500;
    }
    void importStoppedLeavesTheArchiveAsItWas() {
        QFETCH(QByteArray, before);
        QFETCH(int, permille);
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        folder.write(QStringLiteral("Clienti.rbc"), before);
        QByteArray csv = "Nome;Note\n";
        for (int i = 1; i <= 900; ++i)
            csv += "Cliente " + QByteArray::number(i) + ";nota\n";
        TfrmImporta w = previewOf(csv);
        w.show();
        ProgressSteps progress;
        progress.StopDuring(QStringLiteral("Scrittura delle schede"), permille);
        Messages::MessageHook hook;
        QTest::mouseClick(control<QPushButton>(&w, "btnImporta"), Qt::LeftButton);
        QVERIFY(progress.Pressed());
        QCOMPARE(hook.texts(), QStringList{"Importazione annullata: nessuna scheda \u00e8 stata "
                                           "importata, l'archivio \u00e8 rimasto com'era."});
        QVERIFY(w.isVisible());
        QVERIFY(folder.read(QStringLiteral("Clienti.rbc")) == before);
        QVERIFY(progress.steps.size() >= 2);
        QVERIFY(progress.steps[0].step.startsWith(QStringLiteral("Copia di sicurezza")));
        QVERIFY(!progress.steps[0].stoppable);
        QCOMPARE(progress.steps[0].most, progress.steps[0].maximum);
        QVERIFY(progress.steps[1].stoppable);
        QCOMPARE(folder.read(QStringLiteral("Copie/Clienti-2026-06-01.rbc")), before);

        // Importa again, left to run: every card in, the bar at its end.
        ProgressSteps again;
        hook.clear();
        QTest::mouseClick(control<QPushButton>(&w, "btnImporta"), Qt::LeftButton);
        QCOMPARE(hook.texts(), QStringList{"900 schede importate, 0 tralasciate."});
        QCOMPARE(again.steps.size(), 1); // the day has its copy already
        QCOMPARE(again.steps[0].most, again.steps[0].maximum);
        const QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(Record::Cards(file), 902);
        QCOMPARE(Record::Text(Record::CardAt(file, 902), Field::Cliente),
                 QStringLiteral("Cliente 900"));
    }

    // With RUBRICORA_SHOTS set to a folder, saves there a picture of the
    // preview, to look at.
    void picture() {
        const QString shots = qEnvironmentVariable("RUBRICORA_SHOTS");
        if (shots.isEmpty())
            QSKIP("RUBRICORA_SHOTS not set");
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), HandRecord()
                                                        .text(Field::Cliente, "Rossi Mario")
                                                        .text(Field::CodFisc, "RSSMRA80A01H501U"));
        TfrmImporta w(Import::Read(fixture("google-contacts.csv") +
                                   "Rossi Mario,Mario,,Rossi,,,,,,,,,,,,,,,,,,,\n"
                                   "\u0391\u03bd\u03bd\u03b1 K.,,,,,,,,,,,,,,,,,,,,,,\n"
                                   ",,,,,,,,,,,,,,,,,,,,,,\"senza nome\"\n"),
                      indexOfArchive(), folder.file(QStringLiteral("contatti.csv")));
        w.show();
        QTest::qWait(50);
        QVERIFY(w.grab().save(shots + QStringLiteral("/importa.png")));
    }
};

QTEST_MAIN(TestImport)
#include "test_import.moc"
