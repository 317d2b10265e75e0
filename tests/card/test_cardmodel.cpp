// The card model's use cases without any window: navigation over erased
// slots, save (new and over its own record), the doubles question through its
// seam, erase and its undo, the edited state, filling from the tax code.
// Archives are built by hand (support/Record.h) and read back by hand.

#include "card/CardModel.h"

#include "archive/Archivio.h"
#include "support/FixedClock.h"
#include "support/Record.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

#include <cerrno>

namespace {

QByteArray named(const QString& name) {
    return HandRecord().text(Field::Cliente, name).flag(false);
}

// Cards A, B, C at 1, 3, 5; slots 2, 4 and 6 erased.
QByteArray gappedArchive() {
    const QByteArray erased(Record::Size, '\0');
    return HandArchive({named("A"), erased, named("B"), erased, named("C"), erased});
}

TScheda card(const QByteArray& record) {
    return AsCard<TScheda>(record);
}

} // namespace

Q_DECLARE_METATYPE(CardModel::Move)
Q_DECLARE_METATYPE(CardModel::Result)

class TestCardModel : public QObject {
    Q_OBJECT
private slots:
    void movesStepOverErasedSlots_data() {
        QTest::addColumn<int>("from"); // 0: a new card
        QTest::addColumn<CardModel::Move>("move");
        QTest::addColumn<CardModel::Result>("result");
        QTest::addColumn<int>("to"); // 0: a new card
        using M = CardModel::Move;
        using R = CardModel::Result;
        QTest::newRow("new, first") << 0 << M::First << R::Done << 1;
        QTest::newRow("new, last") << 0 << M::Last << R::Done << 5;
        QTest::newRow("new, next") << 0 << M::Next << R::Done << 1;
        QTest::newRow("new, previous") << 0 << M::Previous << R::Done << 1;
        QTest::newRow("1, next") << 1 << M::Next << R::Done << 3;
        QTest::newRow("3, next") << 3 << M::Next << R::Done << 5;
        QTest::newRow("5, previous") << 5 << M::Previous << R::Done << 3;
        QTest::newRow("3, last") << 3 << M::Last << R::Done << 5;
        QTest::newRow("5, next: the last card") << 5 << M::Next << R::Nothing << 5;
        QTest::newRow("1, previous: the first card") << 1 << M::Previous << R::Nothing << 1;
    }
    void movesStepOverErasedSlots() {
        QFETCH(int, from);
        QFETCH(CardModel::Move, move);
        QFETCH(CardModel::Result, result);
        QFETCH(int, to);
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), gappedArchive());
        CardModel model;
        if (from > 0)
            QVERIFY(model.Show(from).ok());
        const int peeked = model.Peek(move);
        QCOMPARE(model.Number().value_or(0), from); // a peek shows nothing
        QCOMPARE(peeked, result == CardModel::Result::Done ? to : 0);
        QCOMPARE(model.Go(move).result, result);
        QCOMPARE(model.Number().value_or(0), to);
        QCOMPARE(model.ArchiveCount(), 6);
        if (to > 0)
            QCOMPARE(GetField(model.Scheda(), Campo::Cliente),
                     QString(QChar(u'A' + (to - 1) / 2)));
        QVERIFY(!model.Edited());
    }

    // An archive of erased slots only has no card to show: Next from a new
    // card says so and stays on a new card; Next on a card whose followers
    // all went does nothing.
    void onlyErasedSlotsShowNothing() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), HandArchive({QByteArray(Record::Size, '\0'),
                                                                  QByteArray(Record::Size, '\0')}));
        CardModel model;
        QCOMPARE(model.Peek(CardModel::Move::First), -1);
        QCOMPARE(model.Go(CardModel::Move::First).result, CardModel::Result::Empty);
        QCOMPARE(model.Go(CardModel::Move::Next).result, CardModel::Result::Empty);
        QVERIFY(!model.Number());
        model.Load(card(named("Z")), 1);
        QCOMPARE(model.Go(CardModel::Move::Next).result, CardModel::Result::Nothing);
        QCOMPARE(*model.Number(), 1);
    }

    void showTellsAMissingCardAndArchive() {
        ScratchFolder folder;
        CardModel model;
        const CardModel::Outcome missing = model.Show(1);
        QCOMPARE(missing.result, CardModel::Result::Failed);
        QCOMPARE(missing.error, ENOENT);
        QVERIFY(!folder.exists(QStringLiteral("Clienti.rbc"))); // showing creates nothing
        folder.write(QStringLiteral("Clienti.rbc"), gappedArchive());
        QCOMPARE(model.Show(7).result, CardModel::Result::NotFound);
        QCOMPARE(model.Show(2).result, CardModel::Result::NotFound); // erased
        QVERIFY(model.Show(3).ok());
        QCOMPARE(model.Loaded().has_value(), true);
        QCOMPARE(BytesOf(*model.Loaded()), Record::CardAt(gappedArchive(), 3));
    }

    // A new card is appended; saved again, it goes over its own record, which
    // is written afresh (no bytes of the longer text before it stay behind).
    void saveAppendsThenOverwritesItsOwnRecord() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        folder.write(QStringLiteral("Clienti.rbc"), HandArchive({named("A"), named("B")}));
        CardModel model;
        TScheda scheda{};
        PutField(scheda, Campo::Cliente, u"Rossi Mario");
        PutField(scheda, Campo::Note, u"una nota piuttosto lunga");
        model.SetScheda(scheda);
        QVERIFY(model.Edited());
        CardModel::Outcome out = model.Save();
        QVERIFY(out.ok());
        QVERIFY(out.appended);
        QCOMPARE(*model.Number(), 3);
        QVERIFY(!model.Edited());
        QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(Record::Cards(file), 3);
        QCOMPARE(Record::Text(Record::CardAt(file, 3), Field::Note), QStringLiteral("una nota piuttosto lunga"));

        PutField(scheda, Campo::Note, u"breve");
        model.SetScheda(scheda);
        out = model.Save();
        QVERIFY(out.ok());
        QVERIFY(!out.appended);
        QCOMPARE(*model.Number(), 3);
        file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(Record::Cards(file), 3);
        const QByteArray record = Record::CardAt(file, 3);
        QCOMPARE(record, QByteArray(HandRecord()
                                        .text(Field::Cliente, "Rossi Mario")
                                        .text(Field::Note, "breve")));
        QCOMPARE(Record::CardAt(file, 1), named("A"));
        // The day's safety copy was made before the first write.
        QVERIFY(QDir(folder.file(QStringLiteral("Copie"))).exists());
    }

    void saveWithoutANameWritesNothing() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), HandArchive({named("A")}));
        CardModel model;
        TScheda scheda{};
        PutField(scheda, Campo::Note, u"senza nome");
        PutField(scheda, Campo::Cliente, u"   ");
        model.SetScheda(scheda);
        QCOMPARE(model.Save().result, CardModel::Result::NoName);
        QCOMPARE(folder.read(QStringLiteral("Clienti.rbc")), HandArchive({named("A")}));
    }

    // Before a new card goes in, every card with its tax code or VAT number
    // is put to the seam; No keeps the archive as it was.
    void doublesAreAskedThroughTheSeam_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void doublesAreAskedThroughTheSeam() {
        QFETCH(bool, answer);
        ScratchFolder folder;
        const QByteArray archive =
            HandArchive({named("A"), HandRecord().text(Field::Cliente, "Bianchi").text(Field::PartitaIva, "01234567890")});
        folder.write(QStringLiteral("Clienti.rbc"), archive);
        CardModel model;
        QStringList asked;
        model.SetConfirmDouble([&](const QString& q) {
            asked << q;
            return answer;
        });
        TScheda scheda{};
        PutField(scheda, Campo::Cliente, u"Verdi");
        PutField(scheda, Campo::PartitaIva, u" 01234567890 ");
        model.SetScheda(scheda);
        const CardModel::Outcome out = model.Save();
        QCOMPARE(asked, QStringList{QStringLiteral("Esiste gi\u00e0 la scheda n. 2 (Bianchi) con la "
                                                   "stessa partita IVA. Salvare comunque questa "
                                                   "scheda?")});
        QCOMPARE(out.result, answer ? CardModel::Result::Done : CardModel::Result::Declined);
        QCOMPARE(Record::Cards(folder.read(QStringLiteral("Clienti.rbc"))), answer ? 3 : 2);
        // A card saved over its own record is never asked about.
        asked.clear();
        if (answer) {
            QVERIFY(model.Save().ok());
            QVERIFY(asked.isEmpty());
        }
    }

    // Save asks once about what the checks call plainly wrong, after the
    // doubles question: every such field named, No keeps the archive as it
    // was and names the first field to go back to; an empty field, or a
    // card without such values, asks nothing.
    void saveWarnsAboutWhatIsPlainlyWrong_data() {
        QTest::addColumn<QStringList>("values"); // Field=value
        QTest::addColumn<QString>("listed");      // what the question lists; empty: no question
        QTest::addColumn<int>("first");          // the field gone back to
        QTest::newRow("all well") << QStringList{"DataNasc=01/01/1980", "CapRes=00184",
                                                 "Email=mario.rossi@example.it",
                                                 "CodFisc=RSSMRA80A01H501U",
                                                 "PartitaIva=00159560366",
                                                 "Carta=4111 1111 1111 1111",
                                                 "Iban=IT60X0542811101000000123456"}
                                  << "" << -1;
        QTest::newRow("empty fields") << QStringList{} << "" << -1;
        QTest::newRow("the issue's card")
            << QStringList{"DataNasc=31/02/1990", "CapRes=8013", "Email=mario.rossi@",
                           "CodFisc=RSSMRA80A01H501V"}
            << "data di nascita 31/02/1990 inesistente; CAP 8013 non di cinque cifre; e-mail "
               "mario.rossi@ senza nome o dominio; codice fiscale ERRATO"
            << int(Campo::DataNasc);
        QTest::newRow("a code that disagrees with the birth date")
            << QStringList{"DataNasc=02/01/1980", "CodFisc=RSSMRA80A01H501U"}
            << "codice fiscale che non corrisponde ai dati di nascita" << int(Campo::CodFisc);
        QTest::newRow("payment codes")
            << QStringList{"Carta=4111111111111112", "PartitaIva=00000000000",
                           "Iban=IT61X0542811101000000123456"}
            << "numero di carta di credito ERRATO; partita IVA ERRATA; IBAN ERRATO"
            << int(Campo::Carta);
        QTest::newRow("an e-mail without a domain") << QStringList{"Email=@example.it"}
                                                    << "e-mail @example.it senza nome o dominio"
                                                    << int(Campo::Email);
    }
    void saveWarnsAboutWhatIsPlainlyWrong() {
        QFETCH(QStringList, values);
        QFETCH(QString, listed);
        QFETCH(int, first);
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), HandArchive({named("A")}));
        for (const bool answer : {false, true}) {
            CardModel model;
            QStringList asked;
            model.SetConfirmWarnings([&](const QString& q) {
                asked << q;
                return answer;
            });
            TScheda scheda{};
            PutField(scheda, Campo::Cliente, u"Rossi Mario");
            for (const QString& v : values)
                for (int f = 0; f < CampiCount; ++f)
                    if (v.section(u'=', 0, 0) == QLatin1String(CampiScheda[f].name))
                        PutField(scheda, Campo(f), v.section(u'=', 1));
            model.SetScheda(scheda);
            const int before = Record::Cards(folder.read(QStringLiteral("Clienti.rbc")));
            const CardModel::Outcome out = model.Save();
            if (listed.isEmpty()) {
                QVERIFY(asked.isEmpty());
                QVERIFY(out.ok());
                return;
            }
            QCOMPARE(asked, QStringList{QStringLiteral("La scheda contiene dati da verificare: ") +
                                        listed + QStringLiteral(". Salvare comunque?")});
            QCOMPARE(out.result, answer ? CardModel::Result::Done : CardModel::Result::Declined);
            QCOMPARE(Record::Cards(folder.read(QStringLiteral("Clienti.rbc"))),
                     before + (answer ? 1 : 0));
            if (!answer)
                QCOMPARE(int(*out.goTo), first);
        }
    }

    // Erase empties the record as it was read; the model then shows the next
    // card (a new card after the last), and the undo, its own use case,
    // writes the card back into its slot while the slot is empty.
    void eraseThenUndo() {
        ScratchFolder folder;
        FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        const QByteArray b = HandRecord().text(Field::Cliente, "Bianchi").text(Field::Email, "b@x.it").flag(true);
        folder.write(QStringLiteral("Clienti.rbc"), HandArchive({named("A"), b, named("C")}));
        CardModel model;
        QVERIFY(model.Show(2).ok());
        const CardModel::EraseQuestion q = model.PrepareErase();
        QVERIFY(q.outcome.ok());
        QCOMPARE(q.name, QStringLiteral("Bianchi"));
        QVERIFY(!model.CanUndoErase());
        const CardModel::Outcome out = model.Erase();
        QVERIFY(out.ok());
        QByteArray file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(Record::Cards(file), 3);
        QCOMPARE(Record::CardAt(file, 2), QByteArray(Record::Size, '\0'));
        QCOMPARE(*model.Number(), 3);
        QCOMPARE(GetField(model.Scheda(), Campo::Cliente), QStringLiteral("C"));
        QCOMPARE(*model.ErasedFrom(), 2);
        QVERIFY(!model.Edited());
        QVERIFY(model.CanUndoErase());

        QVERIFY(model.UndoErase().ok());
        QCOMPARE(*model.Number(), 2);
        QVERIFY(!model.Edited());
        QVERIFY(!model.CanUndoErase());
        file = folder.read(QStringLiteral("Clienti.rbc"));
        QCOMPARE(Record::Cards(file), 3);
        QCOMPARE(Record::CardAt(file, 2), b);

        // The last card erased leaves a new card.
        QVERIFY(model.Show(3).ok());
        QVERIFY(model.PrepareErase().outcome.ok());
        QVERIFY(model.Erase().ok());
        QVERIFY(!model.Number());
        QVERIFY(model.CanUndoErase());
    }

    void eraseOfANewCardIsRefused() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), HandArchive({named("A")}));
        CardModel model;
        QCOMPARE(model.PrepareErase().outcome.result, CardModel::Result::NotStored);
        QCOMPARE(model.Erase().result, CardModel::Result::NotStored);
        QCOMPARE(model.Duplicate().result, CardModel::Result::NotStored);
    }

    // Another copy of the program changed the card between the question and
    // the erase: nothing is erased.
    void eraseLeavesACardChangedMeanwhile() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"), HandArchive({named("A"), named("B")}));
        CardModel model;
        QVERIFY(model.Show(2).ok());
        QVERIFY(model.PrepareErase().outcome.ok());
        const QByteArray changed = HandArchive({named("A"), named("B2")});
        folder.write(QStringLiteral("Clienti.rbc"), changed);
        QCOMPARE(model.Erase().result, CardModel::Result::Changed);
        QCOMPARE(folder.read(QStringLiteral("Clienti.rbc")), changed);
        QCOMPARE(*model.Number(), 2);
    }

    // What the front end's fields tidy (here: capitals) is no edit; another
    // value is; what was settled is the new start.
    void editedAfterNormalisation() {
        CardModel model;
        model.SetNormaliser([](Campo campo, const QString& text) {
            return campo == Campo::ProvNasc ? text.toUpper() : text;
        });
        model.Load(card(HandRecord().text(Field::Cliente, "Rossi").text(Field::ProvNasc, "rm")), 4);
        QVERIFY(!model.Edited());
        TScheda shown = model.Scheda();
        PutField(shown, Campo::ProvNasc, u"RM ");
        QVERIFY(!model.EditedAs(shown));
        PutField(shown, Campo::ProvNasc, u"MI");
        QVERIFY(model.EditedAs(shown));
        model.Settle(shown);
        QVERIFY(!model.Edited());
        model.New();
        QVERIFY(!model.Edited());
        QVERIFY(!model.Number());
    }

    void duplicateDropsNumberAndAttachments() {
        ScratchFolder folder;
        folder.write(QStringLiteral("Clienti.rbc"),
                     HandArchive({HandRecord().text(Field::Cliente, "A").text(Field::File01, "/tmp/x.pdf").text(Field::Desc01, "x")}));
        CardModel model;
        QVERIFY(model.Show(1).ok());
        QVERIFY(model.Duplicate().ok());
        QVERIFY(!model.Number());
        QCOMPARE(GetField(model.Scheda(), Campo::Cliente), QStringLiteral("A"));
        QVERIFY(GetField(model.Scheda(), Campo::File01).isEmpty());
        QVERIFY(GetField(model.Scheda(), Campo::Desc01).isEmpty());
        QVERIFY(model.Edited());
    }

    void fillFromTheTaxCode() {
        CardModel model;
        using R = CardModel::Filling::Result;
        QCOMPARE(model.FillFromTaxCode(QDate(2026, 1, 1)).result, R::NoCode);
        TScheda s{};
        PutField(s, Campo::CodFisc, u"RSSMRA80A01H501X");
        model.SetScheda(s);
        QCOMPARE(model.FillFromTaxCode(QDate(2026, 1, 1)).result, R::Wrong);
        PutField(s, Campo::CodFisc, u" rssmra80a01h501u ");
        PutField(s, Campo::Sesso, u"F"); // filled already: left as it is
        model.SetScheda(s);
        const CardModel::Filling filling = model.FillFromTaxCode(QDate(2026, 1, 1));
        QCOMPARE(filling.result, R::Filled);
        QCOMPARE(filling.filled, (QList<Campo>{Campo::DataNasc, Campo::ComuneNasc, Campo::ProvNasc}));
        QCOMPARE(GetField(model.Scheda(), Campo::DataNasc), QStringLiteral("01/01/1980"));
        QCOMPARE(GetField(model.Scheda(), Campo::Sesso), QStringLiteral("F"));
        QCOMPARE(GetField(model.Scheda(), Campo::ComuneNasc), QStringLiteral("ROMA"));
        QCOMPARE(GetField(model.Scheda(), Campo::ProvNasc), QStringLiteral("RM"));
        QCOMPARE(model.FillFromTaxCode(QDate(2026, 1, 1)).result, R::AllFilled);
    }
};

QTEST_GUILESS_MAIN(TestCardModel)
#include "test_cardmodel.moc"
