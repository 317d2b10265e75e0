// A card written as a vCard 4.0, and read back by the import.

#include "exchange/CardVCard.h"
#include "exchange/Import.h"
#include "exchange/VCard.h"
#include "support/TestSupport.h"

#include <QTest>

class TestVCard : public QObject {
    Q_OBJECT
private slots:
    // Every line as the format wants it: CRLF, values escaped, the phones by
    // kind, the address in its seven parts, the date as yyyymmdd, the codes
    // as notes, and a line longer than 75 octets folded without cutting a
    // character in two.
    void aCardAsVCardLines() {
        const QByteArray card =
            HandRecord()
                .text(Field::Cliente, "Perr\u00e8, Nicol\u00f2; s.n.c.")
                .text(Field::DataNasc, "31/01/1980")
                .text(Field::IndirizzoRes, "Via Roma 1")
                .text(Field::ComuneRes, "Forl\u00ec")
                .text(Field::ProvRes, "FC")
                .text(Field::CapRes, "47121")
                .text(Field::TelCasa, "0543 123456")
                .text(Field::TelCel, "333 1234567")
                .text(Field::Fax, "0543 654321")
                .text(Field::Email, "nicolo@esempio.it")
                .text(Field::CodFisc, "PRRNCL80A31D704X")
                .text(Field::PartitaIva, "01234567897")
                .text(Field::Occupazione, "Geometra")
                .text(Field::Carta, "4111111111111111")
                .text(Field::Iban, "IT60X0542811101000000123456")
                .text(Field::Note, "Cliente dal 2019 \\ preferisce la mattina e una telefonata "
                                   "prima di: \u00e8 molto cortese");
        const QByteArray expected =
            "BEGIN:VCARD\r\n"
            "VERSION:4.0\r\n"
            "FN:Perr\xc3\xa8\\, Nicol\xc3\xb2\\; s.n.c.\r\n"
            "N:Perr\xc3\xa8\\, Nicol\xc3\xb2\\; s.n.c.;;;;\r\n"
            "ORG:Geometra\r\n"
            "TEL;TYPE=home:0543 123456\r\n"
            "TEL;TYPE=cell:333 1234567\r\n"
            "TEL;TYPE=fax:0543 654321\r\n"
            "EMAIL:nicolo@esempio.it\r\n"
            "ADR;TYPE=home:;;Via Roma 1;Forl\xc3\xac;FC;47121;\r\n"
            "BDAY:19800131\r\n"
            // 75 octets, then a blank and the rest: the "è" (two octets)
            // would have straddled the fold, so the cut comes before it.
            "NOTE:Cliente dal 2019 \\\\ preferisce la mattina e una telefonata prima di: \r\n"
            " \xc3\xa8 molto cortese\r\n"
            "NOTE:Codice fiscale: PRRNCL80A31D704X\r\n"
            "NOTE:Partita IVA: 01234567897\r\n"
            "END:VCARD\r\n";
        const QByteArray written = CardVCard::Write(AsCard<TScheda>(card));
        QCOMPARE(written, expected);
        for (const QByteArray& line : written.split('\n'))
            QVERIFY2(line.size() <= 76, line.constData()); // 75 and the CR
        // Nothing that a phone has no business holding: no card number, no IBAN.
        QVERIFY(!written.contains("4111") && !written.contains("IT60"));
    }

    void birthDatesAsVCardWritesThem_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("a full date") << "01/02/1970" << QByteArray("BDAY:19700201");
        QTest::newRow("day and month") << "31/01" << QByteArray("BDAY:--0131");
        QTest::newRow("free text")
            << "primavera 1950" << QByteArray("BDAY;VALUE=text:primavera 1950");
    }
    void birthDatesAsVCardWritesThem() {
        QFETCH(QString, written);
        QFETCH(QByteArray, line);
        const QByteArray v = CardVCard::Write(
            AsCard<TScheda>(HandRecord().text(Field::Cliente, "X").text(Field::DataNasc, written)));
        QVERIFY2(v.contains("\r\n" + line + "\r\n"), v.constData());
    }

    // A file exported and imported again gives the same card, in every field
    // the export carries.
    void exportedAndImportedAgainGivesTheSameCard_data() {
        QTest::addColumn<QByteArray>("card");
        QTest::newRow("a person") << QByteArray(
            HandRecord()
                .text(Field::Cliente, "Perr\u00e8 Nicol\u00f2")
                .text(Field::DataNasc, "31/01/1980")
                .text(Field::IndirizzoRes, "Via \"Roma\", 1; scala B")
                .text(Field::ComuneRes, "Forl\u00ec")
                .text(Field::ProvRes, "FC")
                .text(Field::CapRes, "00184")
                .text(Field::TelCasa, "0543 123456")
                .text(Field::TelUff, "0543 999999")
                .text(Field::TelCel, "+39 333 1234567")
                .text(Field::Fax, "0543 654321")
                .text(Field::Email, "nicolo@esempio.it")
                .text(Field::CodFisc, "RSSMRA80A01H501U")
                .text(Field::PartitaIva, "01234567897")
                .text(Field::Occupazione, "Geometra")
                .text(Field::Note, QString(250, u'\u00e0'))
                .flag(false));
        QTest::newRow("a company with a name of blanks inside")
            << QByteArray(HandRecord()
                              .text(Field::Cliente, "EDILIZIA  BIANCHI \\ C. SRL")
                              .text(Field::DataNasc, "31/01")
                              .text(Field::ProvRes, "MI")
                              .flag(false));
    }
    void exportedAndImportedAgainGivesTheSameCard() {
        QFETCH(QByteArray, card);
        const Import::Source s = Import::Read(CardVCard::Write(AsCard<TScheda>(card)));
        QCOMPARE(s.format, Import::Source::Format::VCard);
        QCOMPARE(s.rows.size(), 1);
        QCOMPARE(s.rows[0].notes, QStringList());
        const QByteArray back = BytesOf(Import::ToScheda(s.rows[0]));
        for (const Field f : {Field::Cliente, Field::DataNasc, Field::IndirizzoRes,
                              Field::ComuneRes, Field::ProvRes, Field::CapRes, Field::TelCasa,
                              Field::TelUff, Field::TelCel, Field::Fax, Field::Email,
                              Field::CodFisc, Field::PartitaIva, Field::Occupazione, Field::Note})
            QCOMPARE(Record::Text(back, f), Record::Text(card, f));
    }

    void fileNamesFileSystemsTake_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Rossi Mario"
                               << "Rossi Mario.vcf";
        QTest::newRow("separators and reserved characters")
            << "Rossi/Bianchi: \"S.n.c.\" <a|b>*?\\"
            << "Rossi_Bianchi_ _S.n.c._ _a_b____.vcf";
        QTest::newRow("a way out of the folder") << "../../etc"
                                                 << "_.._etc.vcf";
        QTest::newRow("dots only") << "..."
                                   << "Cliente.vcf";
        QTest::newRow("accents kept") << "Nicol\u00f2 Perr\u00e8"
                                      << "Nicol\u00f2 Perr\u00e8.vcf";
    }
    void fileNamesFileSystemsTake() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(CardVCard::FileName(name), file);
    }
};

QTEST_GUILESS_MAIN(TestVCard)
#include "test_vcard.moc"
