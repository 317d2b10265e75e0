// A card written as a vCard 4.0, and read back by the import.

#include "exchange/CardUid.h"
#include "exchange/CardVCard.h"
#include "exchange/Import.h"
#include "exchange/VCard.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

// Checks the vCard export of a client card by comparing exact bytes, by feeding the output to the
// import, and by running it through two external programs. Qt Test calls the private slots one by
// one, and a slot with a twin ending in _data runs once for each row the twin adds. The cards are
// built in memory as records and handed to CardVCard::Write, with or without a UID. The slots
// share no member state: those that need files make their own temporary folder, so the order they
// run in does not matter. The slot that tries other programs needs python3 with vobject, and
// khard, and fails where they are missing.
class TestVCard : public QObject {
    Q_OBJECT
private slots:
    // Every line as the format wants it: CRLF, the UID, values escaped, a
    // firm as an organisation, the occupation as TITLE, the phones by kind,
    // the address in its seven parts, the date as yyyymmdd, the fields of no
    // property as X- properties, and a line longer than 75 octets folded
    // without cutting a character in two.
    void aCardAsVCardLines() {
        // The values are picked for what they force on the writer: the name has a comma, a
        // semicolon and two accented letters, the note has a backslash and an accent right at the
        // fold, and Carta is filled so that its absence from the output means something.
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
        // The comparison is byte for byte, so the order of the properties counts as much as their
        // text: moving a property in the writer means moving it here. Accents are spelled as UTF-8
        // octets because the fold counts octets, not characters. The first NOTE line has 74
        // octets: the accented letter would fill the 75th and the 76th, so it moves whole to the
        // next line.
        const QByteArray expected =
            "BEGIN:VCARD\r\n"
            "VERSION:4.0\r\n"
            "UID:urn:uuid:4f0b2a86-0000-5000-8000-000000000003\r\n"
            "FN:Perr\xc3\xa8\\, Nicol\xc3\xb2\\; s.n.c.\r\n"
            "KIND:org\r\n"
            "N:;;;;\r\n"
            "ORG:Perr\xc3\xa8\\, Nicol\xc3\xb2\\; s.n.c.\r\n"
            "TITLE:Geometra\r\n"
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
            // The import would take the first phone as the preferred contact:
            // the card's own, empty, goes with it.
            "X-RUBRICORA-RECAPITO:\r\n"
            "X-RUBRICORA-CODFISC:PRRNCL80A31D704X\r\n"
            "X-RUBRICORA-PARTITAIVA:01234567897\r\n"
            "X-RUBRICORA-IBAN:IT60X0542811101000000123456\r\n"
            "END:VCARD\r\n";
        // The UID is passed in as fixed text, so the expected bytes do not depend on an archive or
        // its identity file.
        const QByteArray written = CardVCard::Write(
            AsCard<TScheda>(card), QStringLiteral("urn:uuid:4f0b2a86-0000-5000-8000-000000000003"));
        QCOMPARE(written, expected);
        // Splitting at the line feed leaves the carriage return on each piece, hence the limit of
        // 76 instead of 75. The piece after the last line feed is empty and passes too.
        for (const QByteArray& line : written.split('\n'))
            QVERIFY2(line.size() <= 76, line.constData()); // 75 and the CR
        // Nothing that a phone has no business holding: no payment card.
        QVERIFY(!written.contains("4111"));
    }

    // A person: N with surname and given name (the particles with the
    // surname), GENDER, BDAY; names that are firms' by their legal form.
    void namesAsAddressBooksWantThem_data() {
        // The third column holds the lines that must come straight after FN: a bare N for a
        // person, and KIND, an empty N and ORG for a firm.
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<QString>("codFisc");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("a person") << "Rossi Mario" << "" << QByteArray("N:Rossi;Mario;;;\r\n");
        // The first word is the surname and all the rest the given name, so a second given name
        // stays in the same component, parted by a blank.
        QTest::newRow("two given names") << "Verdi Laura Maria" << ""
                                         << QByteArray("N:Verdi;Laura Maria;;;\r\n");
        // Surnames of two words, where the first-word rule alone would go wrong: "De Luca Anna"
        // must give N:De Luca;Anna;;; and not N:De;Luca Anna;;;. A particle newly known to the
        // writer belongs in this list.
        for (const char* name : {"De Luca", "Li Causi", "Le Rose", "Lo Presti", "San Martino",
                                 "Santa Croce", "Dos Santos", "Mc Donald", "Della Valle"}) {
            const QByteArray surname(name);
            QTest::newRow(name) << QString::fromLatin1(surname + " Anna") << ""
                                << QByteArray("N:" + surname + ";Anna;;;\r\n");
        }
        // The name goes into ORG as it stands, without escaping, so this helper suits names that
        // have no comma, semicolon or backslash.
        const auto firm = [](const char* name) {
            return QByteArray("KIND:org\r\nN:;;;;\r\nORG:") + name + "\r\n";
        };
        // The same few legal forms with and without dots, in capitals and small letters, with
        // blanks between the letters ("s r l") and with a word after them ("S.r.l. unipersonale"):
        // the form has to be found however it is spelled and not just as the last word.
        for (const char* name : {"Edilizia Bianchi Srl", "Rossi S.p.A.", "Verdi & C. snc",
                                 "Neri S.a.s.", "Gialli S.r.l. unipersonale", "Blu s r l"})
            QTest::newRow(name) << QString::fromLatin1(name) << "" << firm(name);
        // The name has no legal form, so the tax code has to tell: eleven digits, where the codes
        // of persons in these tests have sixteen characters.
        QTest::newRow("a company's tax code") << "Officine Meccaniche Gialli" << "00159560366"
                                              << firm("Officine Meccaniche Gialli");
        // Guards against finding a legal form inside a longer word: "Spada" begins with the
        // letters of "SpA" but is a surname.
        QTest::newRow("Spada is no S.p.A.") << "Spada Luigi" << ""
                                            << QByteArray("N:Spada;Luigi;;;\r\n");
    }
    void namesAsAddressBooksWantThem() {
        QFETCH(QString, cliente);
        QFETCH(QString, codFisc);
        QFETCH(QByteArray, lines);
        // Sesso is F in every row, the firms included, so the GENDER check below holds for both
        // kinds of card.
        const QByteArray v = CardVCard::Write(AsCard<TScheda>(HandRecord()
                                                                   .text(Field::Cliente, cliente)
                                                                   .text(Field::CodFisc, codFisc)
                                                                   .text(Field::Sesso, "F")));
        // Searching for FN and the following lines as one piece proves that they are adjacent and
        // in order, which separate searches would not. FN is compared unescaped, so a name with a
        // comma, semicolon or backslash cannot be added to the rows without escaping it here. On a
        // failure the whole vCard is printed.
        QVERIFY2(v.contains("\r\nFN:" + cliente.toUtf8() + "\r\n" + lines), v.constData());
        QVERIFY(v.contains("\r\nGENDER:F\r\n"));
    }

    void birthDatesAsVCardWritesThem_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("line");
        // The text is read day first: 01/02/1970 is the first of February, so it becomes 19700201
        // and not 19700102.
        QTest::newRow("a full date") << "01/02/1970" << QByteArray("BDAY:19700201");
        // Two hyphens take the place of the missing year, and month and day follow: 31/01 becomes
        // --0131.
        QTest::newRow("day and month") << "31/01" << QByteArray("BDAY:--0131");
        // BDAY is a date or nothing: another text goes as an X- property.
        QTest::newRow("free text")
            << "primavera 1950" << QByteArray("X-RUBRICORA-DATANASC:primavera 1950");
    }
    void birthDatesAsVCardWritesThem() {
        QFETCH(QString, written);
        QFETCH(QByteArray, line);
        const QByteArray v = CardVCard::Write(
            AsCard<TScheda>(HandRecord().text(Field::Cliente, "X").text(Field::DataNasc, written)));
        // The line breaks on both sides make this a match of the whole line: a BDAY with anything
        // more after the expected value would not pass.
        QVERIFY2(v.contains("\r\n" + line + "\r\n"), v.constData());
    }

    // A file exported and imported again gives the same card, in every field
    // the export carries.
    void exportedAndImportedAgainGivesTheSameCard_data() {
        // The column has the type QByteArray, and QTest refuses a value of another type, so the
        // rows convert the record explicitly.
        QTest::addColumn<QByteArray>("card");
        // Ordinary values with a few traps: the postcode has leading zeros that would be lost if
        // it were ever treated as a number, and the street has quotes, a comma and a semicolon.
        // The note is 250 letters of two octets each: with its property name that makes 505
        // octets, so at least seven folded lines to be joined again.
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
        // Values an import might be tempted to tidy up or move to another field: a date with
        // hyphens and a short year, a small f, a town followed by a province code, a postcode of
        // three digits, a telephone starting with tel:, an IBAN in small letters with blanks, a
        // note that looks like a labelled tax code. They must come back letter for letter. This is
        // also the row that fills the two payment card fields, so it gives the check that they
        // come back empty something to catch.
        QTest::newRow("every field, values no property gives back as they are")
            << QByteArray(HandRecord()
                              .text(Field::Cliente, "Li Causi Anna Maria")
                              .text(Field::DataNasc, "1-2-80")
                              .text(Field::ComuneNasc, "Palermo")
                              .text(Field::ProvNasc, "PA")
                              .text(Field::Sesso, "f")
                              .text(Field::Recapito, "ore pasti: 091 1234567")
                              .text(Field::IndirizzoRes, "Via Libert\u00e0 12")
                              .text(Field::ProvRes, "mi")
                              .text(Field::ComuneRes, "Roma RM")
                              .text(Field::CapRes, "123")
                              .text(Field::Estremi, "bonifico a 30 giorni")
                              .text(Field::TelCasa, "tel:091 1")
                              .text(Field::TelUff, "091 2")
                              .text(Field::TelCel, "333 3")
                              .text(Field::Email, "anna@esempio.it")
                              .text(Field::CodFisc, "lcsnmr80b41g273x")
                              .text(Field::Carta, "4111111111111111")
                              .text(Field::ScadeCarta, "12/30")
                              .text(Field::PartitaIva, "IT001595603")
                              .text(Field::Iban, "it60 x054 2811 1010 0000 0")
                              .text(Field::Documento, "C.I. AB1234567")
                              .text(Field::Occupazione, "Farmacista")
                              .text(Field::Civile, "coniugata")
                              .text(Field::Titoli, "Dott.ssa")
                              .text(Field::Prodotti, "cosmetici; integratori")
                              .text(Field::Zona, "centro, nord")
                              .text(Field::Questioni, "reso da chiudere \\ urgente")
                              .text(Field::Note, "Codice fiscale: XYZ")
                              .flag(true));
        // A firm is written with an empty N, so its name has to come back from another property.
        // Occupazione and Titoli are both filled and must not end up in each other's place, and
        // 31/01 must return without a year.
        QTest::newRow("a firm with its title and a day without its year")
            << QByteArray(HandRecord()
                              .text(Field::Cliente, "Edilizia Rossi S.r.l.")
                              .text(Field::DataNasc, "31/01")
                              .text(Field::Sesso, "M")
                              .text(Field::Occupazione, "Costruzioni")
                              .text(Field::CodFisc, "00159560366")
                              .text(Field::Titoli, "Impresa edile")
                              .flag(false));
        // The two blanks in a row and the backslash in the name must survive, and the address has
        // nothing but a province, which must not slip into another part when the empty ones are
        // read.
        QTest::newRow("a company with a name of blanks inside")
            << QByteArray(HandRecord()
                              .text(Field::Cliente, "EDILIZIA  BIANCHI \\ C. SRL")
                              .text(Field::DataNasc, "31/01")
                              .text(Field::ProvRes, "MI")
                              .flag(false));
    }
    void exportedAndImportedAgainGivesTheSameCard() {
        QFETCH(QByteArray, card);
        // The import receives bare bytes without a file name, so it has to recognise the format
        // from the content. No UID is passed here: the import must do without one.
        const Import::Source s = Import::Read(CardVCard::Write(AsCard<TScheda>(card)));
        QCOMPARE(s.format, Import::Source::Format::VCard);
        // Has to come before rows[0] is used: a failed QCOMPARE leaves the function, so an empty
        // result is never indexed.
        QCOMPARE(s.rows.size(), 1);
        const QByteArray back = BytesOf(Import::ToScheda(s.rows[0]));
        // Every field a vCard carries: all but the payment card.
        for (int f = 0; f <= int(Field::Ricontatta); ++f) {
            // Walks the enumeration by number, which relies on the fields being numbered without
            // gaps from 0 and on Ricontatta being the last. A field added after it would go
            // unchecked until this bound is moved.
            const Field field = Field(f);
            // The two payment card fields are expected to be empty whatever the original held,
            // which is why the records are compared field by field and not as a whole.
            if (field == Field::Carta || field == Field::ScadeCarta)
                QCOMPARE(Record::Text(back, field), QString());
            else
                QCOMPARE(Record::Text(back, field), Record::Text(card, field));
        }
    }

    // The UID: the same card number of the same archive gives the same UID
    // at every export, also when the archive is moved with its identity or
    // opened from another path; another archive, or another number, another
    // UID. Two copies of the program making the identity at once agree.
    void uidsStayTheSameForTheSameCard() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The archive itself is never created: its path is enough, since the identity lives in a
        // file beside it.
        const QString archive = dir.filePath(QStringLiteral("Clienti.rbc"));
        const QString idFile = CardUid::IdentityFile(archive);
        QCOMPARE(idFile, archive + QStringLiteral(".id"));
        QVERIFY(!QFile::exists(idFile));
        // The first call finds no identity file and makes one, so asking for an identity writes to
        // the disk. The second call below must return the same value instead of making a new one.
        const QUuid first = CardUid::ArchiveIdentity(archive);
        QVERIFY(!first.isNull());
        QVERIFY(QFile::exists(idFile));
        QCOMPARE(CardUid::ArchiveIdentity(archive), first);
        const QString uid3 = CardUid::Of(first, 3);
        QVERIFY(uid3.startsWith(u"urn:uuid:"));
        // The prefix urn:uuid: has nine characters, so what is left after them is the bare UUID.
        // Sha1 is version 5, made by hashing a namespace and a name: the same input gives the same
        // UUID with nothing stored for the card.
        QCOMPARE(QUuid::fromString(QStringView(uid3).sliced(9)).version(), QUuid::Sha1);
        QCOMPARE(CardUid::Of(first, 3), uid3);
        QVERIFY(CardUid::Of(first, 4) != uid3);

        // Moved, with its identity beside it: the same UIDs.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("altrove")));
        const QString moved = dir.filePath(QStringLiteral("altrove/Clienti.rbc"));
        // The identity file is moved, not copied: the first folder no longer has one for
        // Clienti.rbc, and the list of files at the end counts on that.
        QVERIFY(QFile::rename(idFile, CardUid::IdentityFile(moved)));
        QCOMPARE(CardUid::Of(CardUid::ArchiveIdentity(moved), 3), uid3);
        // Through another path to the same folder.
        QCOMPARE(CardUid::ArchiveIdentity(dir.filePath(QStringLiteral("altrove/../altrove/Clienti.rbc"))),
                 first);
        // Another archive: another identity.
        const QString other = dir.filePath(QStringLiteral("Altro.rbc"));
        QVERIFY(CardUid::ArchiveIdentity(other) != first);
        // An identity file someone edited is still one identity, the same
        // at every export.
        QFile edited(CardUid::IdentityFile(other));
        // Truncating replaces the identity just made with text that is no UUID. The file is closed
        // before the next call so that the text is really on the disk when it is read.
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write("non un uuid\n");
        edited.close();
        const QUuid fromEdited = CardUid::ArchiveIdentity(other);
        QVERIFY(!fromEdited.isNull());
        // What is asked for is an identity that is not null and repeats. It does not have to be
        // the one the file held before the edit.
        QCOMPARE(CardUid::ArchiveIdentity(other), fromEdited);
        // No scratch file left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 (QStringList{"Altro.rbc.id"}));
    }

    // What other programs make of the export: python3-vobject reads every
    // card with its UID, N, ORG, GENDER and BDAY; khard loads every card of
    // an address book folder (it refuses a card without a UID).
    void otherProgramsTakeTheExport() {
        // A person with a particle in the surname, a firm, and a person whose given name contains
        // a semicolon and quotes: three cases where another reader could split the name
        // differently.
        const QByteArray cards[] = {
            HandRecord()
                .text(Field::Cliente, "De Luca Niccol\u00f2")
                .text(Field::Sesso, "M")
                .text(Field::DataNasc, "31/01/1980")
                .text(Field::Occupazione, "Geometra")
                .text(Field::TelCel, "333 1234567")
                .text(Field::CodFisc, "DLCNCL80A31F839W")
                .bytes,
            HandRecord()
                .text(Field::Cliente, "Edilizia Bianchi S.p.A.")
                .text(Field::PartitaIva, "00159560366")
                .text(Field::Email, "info@bianchi.example.it")
                .bytes,
            HandRecord()
                .text(Field::Cliente, "Li Causi Anna; \"Annetta\"")
                .text(Field::Sesso, "F")
                .text(Field::DataNasc, "05/05")
                .text(Field::Note, "line, with; marks \\ and \u00e8")
                .bytes,
        };
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QUuid archive = CardUid::ArchiveIdentity(dir.filePath(QStringLiteral("Clienti.rbc")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("rubrica")));
        QByteArray all;
        QStringList uids;
        // The bound is the number of cards above, and the numbers given to the UIDs start from 1.
        // Another card needs this bound, the expected lines and the count of khard's list changed
        // together.
        for (int n = 0; n < 3; ++n) {
            const QString uid = CardUid::Of(archive, n + 1);
            uids << uid;
            const QByteArray v = CardVCard::Write(AsCard<TScheda>(cards[n]), uid);
            all += v;
            // The same bytes go out twice: joined in one stream for python, and as one file per
            // card for khard. Each file is closed when it goes out of scope at the end of its
            // turn, so khard finds it complete.
            QFile f(dir.filePath(QStringLiteral("rubrica/%1.vcf").arg(n + 1)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(v);
        }

        QProcess python;
        // Prints one line for each card with nine values parted by bars: UID, FN, family name,
        // given name, ORG, GENDER, BDAY, TITLE and the tax code. A property the card lacks is
        // printed as an empty value, so the positions stay fixed.
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, vobject
for c in vobject.readComponents(sys.stdin.read()):
    n = c.n.value
    org = ';'.join(c.org.value) if hasattr(c, 'org') else ''
    print('|'.join([c.uid.value, c.fn.value, n.family, n.given, org,
                    c.gender.value if hasattr(c, 'gender') else '',
                    c.bday.value if hasattr(c, 'bday') else '',
                    c.title.value if hasattr(c, 'title') else '',
                    c.contents.get('x-rubricora-codfisc', [None])[0].value
                        if 'x-rubricora-codfisc' in c.contents else '']))
)PY")});
        QVERIFY2(python.waitForStarted(), "python3 (with python3-vobject) is needed");
        python.write(all);
        // The script reads its input to the end before it prints, so without closing the channel
        // it would wait for more and the test would run into the timeout.
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished(60000));
        // A missing vobject module or a card it cannot parse ends the script with an error: its
        // message is shown as the reason of the failure.
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QStringList read =
            QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Adjacent bars are absent values: the firm has an empty family and given name, then ORG,
        // then four empty values. The semicolon in the third name comes back inside the given
        // name, which shows that its escaping was understood and the name not cut there.
        QCOMPARE(read, (QStringList{
                           uids[0] + "|De Luca Niccol\u00f2|De Luca|Niccol\u00f2||M|19800131|"
                                     "Geometra|DLCNCL80A31F839W",
                           uids[1] + "|Edilizia Bianchi S.p.A.|||Edilizia Bianchi S.p.A.||||",
                           uids[2] + "|Li Causi Anna; \"Annetta\"|Li Causi|Anna; \"Annetta\"||F|"
                                     "--0505||",
                       }));

        QFile config(dir.filePath(QStringLiteral("khard.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The address book is the folder with the three files. The editors are set to /bin/true,
        // which does nothing and ends at once, so nothing can wait for a user.
        config.write("[addressbooks]\n[[rubrica]]\npath = " + dir.filePath(QStringLiteral("rubrica")).toUtf8() +
                     "\n[general]\ndefault_action = list\neditor = /bin/true\n"
                     "merge_editor = /bin/true\n");
        config.close();
        QProcess khard;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Whatever khard looks for under the home folder is then sought in the temporary one, away
        // from the real files of whoever runs the test. The rest of the environment is kept.
        env.insert(QStringLiteral("HOME"), dir.path());
        khard.setProcessEnvironment(env);
        khard.start(QStringLiteral("khard"), {QStringLiteral("-c"), config.fileName(),
                                              QStringLiteral("list"), QStringLiteral("-p")});
        QVERIFY2(khard.waitForStarted(), "khard is needed");
        QVERIFY(khard.waitForFinished(60000));
        const QByteArray err = khard.readAllStandardError();
        QVERIFY2(khard.exitCode() == 0, err.constData());
        // An exit code of 0 is not taken as enough: a message on the error channel that mentions a
        // UID also fails the test.
        QVERIFY2(!err.contains("UID"), err.constData());
        QStringList listed =
            QString::fromUtf8(khard.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(listed.size(), 3);
        // The listing has its columns parted by tabs, and the UID is the first: the rest of the
        // line is dropped.
        for (QString& line : listed)
            line = line.section(u'\t', 0, 0);
        listed.sort();
        // The order of khard's list need not be that of the export, so both sides are sorted. It
        // is done this late because the comparison with python's output needs uids in the order of
        // the cards.
        uids.sort();
        QCOMPARE(listed, uids);
    }

    void fileNamesFileSystemsTake_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Rossi Mario"
                               << "Rossi Mario.vcf";
        // Each reserved character becomes one underscore, while blanks and inner dots stay: the
        // run of >, *, ? and backslash at the end gives four underscores.
        QTest::newRow("separators and reserved characters")
            << "Rossi/Bianchi: \"S.n.c.\" <a|b>*?\\"
            << "Rossi_Bianchi_ _S.n.c._ _a_b____.vcf";
        // The slashes become underscores and the dots at the start are dropped: ../../etc turns
        // into .._.._etc and then _.._etc, a plain name with no folder in it.
        QTest::newRow("a way out of the folder") << "../../etc"
                                                 << "_.._etc.vcf";
        // With the leading dots dropped nothing is left, so a fixed name stands in and the file is
        // not called just .vcf.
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

// Runs the slots under a QCoreApplication, so no display is needed. The class is declared in a
// source file, so the moc output has to be included after it or the program would not link.
QTEST_GUILESS_MAIN(TestVCard)
#include "test_vcard.moc"
