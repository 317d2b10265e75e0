// The doubles list: the groups of cards that look like one customer, and
// loading one of them into the card window.

#include "card/TfrmClienti.h"
#include "exchange/TfrmDoppioni.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

class TestDoubles : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<TfrmClienti> card;

    std::unique_ptr<TfrmDoppioni> open() {
        auto w = std::make_unique<TfrmDoppioni>(card.get(), card.get());
        w->show();
        return w;
    }
    static void doubleClick(TfrmDoppioni* w, int row) {
        DoubleClickLine(control<QListView>(w, QStringLiteral("lstRecords")), row);
    }

private slots:
    void init() {
        folder = std::make_unique<ScratchFolder>();
        card = std::make_unique<TfrmClienti>();
        card->show();
    }
    void cleanup() {
        card.reset();
        folder.reset();
    }

    // Each kind of double under its heading, kinds in order, keys in order,
    // cards in archive order with their numbers; erased cards and cards
    // without a match stay out.
    void groupsUnderTheirHeadings() {
        folder->write(
            QStringLiteral("Clienti.rbc"),
            HandArchive(
                {HandRecord()
                     .text(Field::Cliente, "Rossi Mario")
                     .text(Field::CodFisc, "RSSMRA80A01H501U")
                     .text(Field::Email, "m@esempio.it"),
                 HandRecord().text(Field::Cliente, "   ").text(Field::CodFisc, "RSSMRA80A01H501U"),
                 HandRecord()
                     .text(Field::Cliente, "ROSSI  MARIO")
                     .text(Field::CodFisc, "rssmra80a01h501u"),
                 HandRecord()
                     .text(Field::Cliente, "Bianchi Anna")
                     .text(Field::Email, "M@Esempio.IT "),
                 HandRecord()
                     .text(Field::Cliente, "Verdi Carlo")
                     .text(Field::PartitaIva, "01234567897"),
                 HandRecord()
                     .text(Field::Cliente, "Verdi Srl")
                     .text(Field::PartitaIva, "01234567897"),
                 HandRecord().text(Field::Cliente, "Neri Ugo")}));
        auto w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral(" Schede doppie"));
        QVERIFY(control<QPushButton>(w.get(), QStringLiteral("btnChiudi")));
        QCOMPARE(w->GroupCount(), 4);
        QCOMPARE(control<QLabel>(w.get(), QStringLiteral("lblGruppi"))->text(),
                 QStringLiteral("Gruppi di schede doppie: 4."));
        const QStringList lines = w->Lines();
        const QStringList expected = {
            "Stesso codice fiscale: RSSMRA80A01H501U (2 schede)",
            "  n. 1      Rossi Mario",
            "  n. 3      ROSSI  MARIO",
            "Stessa partita IVA: 01234567897 (2 schede)",
            "  n. 5      Verdi Carlo",
            "  n. 6      Verdi Srl",
            "Stesso indirizzo e-mail: m@esempio.it (2 schede)",
            "  n. 1      Rossi Mario",
            "  n. 4      Bianchi Anna",
            "Stesso nome: ROSSI MARIO (2 schede)",
            "  n. 1      Rossi Mario",
            "  n. 3      ROSSI  MARIO",
        };
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
        // A card's line is the search list's line after its number.
        QVERIFY(lines[4].contains(QStringLiteral("  Tel. ")));

        // A heading loads nothing; a card's line loads that card, and the
        // list stays open on that line for the next one.
        doubleClick(w.get(), 3);
        QVERIFY(w->isVisible());
        QCOMPARE(card->Posizione(), QString());
        auto* list = control<QListView>(w.get(), QStringLiteral("lstRecords"));
        doubleClick(w.get(), 2);
        QVERIFY(w->isVisible());
        QCOMPARE(list->currentIndex().row(), 2);
        QCOMPARE(card->Posizione(), QStringLiteral("3"));
        QCOMPARE(card->FieldText(Campo::Cliente), QStringLiteral("ROSSI  MARIO"));
        // The window says what the card window now shows behind it.
        QCOMPARE(control<QLabel>(w.get(), QStringLiteral("lblGruppi"))->text(),
                 QStringLiteral("Gruppi di schede doppie: 4. Mostrata la scheda n. 3."));
        // Enter on a line of the next group loads its card the same way.
        list->setCurrentIndex(list->model()->index(5, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(w->isVisible());
        QCOMPARE(card->Posizione(), QStringLiteral("6"));
        QCOMPARE(card->FieldText(Campo::Cliente), QStringLiteral("Verdi Srl"));
        QTest::mouseClick(control<QPushButton>(w.get(), QStringLiteral("btnChiudi")),
                          Qt::LeftButton);
        QVERIFY(!w->isVisible());
    }

    // Where the screen has room, the list stands under the card's first
    // section (name, birth data, address), which it then leaves in sight;
    // else it stands where every window does, whole on the screen.
    void theListLeavesTheCardsFirstSectionInSight() {
        auto w = open();
        QWidget* first = card->findChild<QWidget*>(QStringLiteral("shpSezione01"));
        QVERIFY(first);
        const int below = first->mapToGlobal(QPoint(0, first->height())).y();
        const QRect area = w->screen()->availableGeometry();
        if (below + 8 + w->height() + 32 <= area.bottom() + 1)
            QVERIFY(w->frameGeometry().top() > below);
        else
            QVERIFY(area.contains(w->frameGeometry().topLeft()));
    }

    // A card with edits in the card window is asked about first; Annulla
    // keeps it, and the list stays open.
    void anEditedCardIsAskedAboutFirst() {
        folder->write(QStringLiteral("Clienti.rbc"),
                      HandArchive({HandRecord().text(Field::Cliente, "Rossi"),
                                   HandRecord().text(Field::Cliente, "rossi")}));
        card->SetFieldText(Campo::Cliente, QStringLiteral("Scheda in corso"));
        auto w = open();
        Messages::MessageHook hook;
        hook.replies << Messages::Answer::Cancel;
        doubleClick(w.get(), 1);
        QCOMPARE(hook.shown.size(), 1);
        QVERIFY(w->isVisible());
        QCOMPARE(card->FieldText(Campo::Cliente), QStringLiteral("Scheda in corso"));
    }

    void noDoublesSaysSo() {
        folder->write(QStringLiteral("Clienti.rbc"),
                      HandArchive({HandRecord().text(Field::Cliente, "Rossi"),
                                   HandRecord().text(Field::Cliente, "Verdi")}));
        auto w = open();
        QCOMPARE(w->LineCount(), 0);
        QCOMPARE(control<QLabel>(w.get(), QStringLiteral("lblGruppi"))->text(),
                 QStringLiteral("Nessuna scheda doppia in archivio."));
    }

    // With RUBRICORA_SHOTS set to a folder, saves there a picture of the list.
    void picture() {
        const QString shots = qEnvironmentVariable("RUBRICORA_SHOTS");
        if (shots.isEmpty())
            QSKIP("RUBRICORA_SHOTS not set");
        folder->write(QStringLiteral("Clienti.rbc"),
                      HandArchive({HandRecord()
                                       .text(Field::Cliente, "Rossi Mario")
                                       .text(Field::Recapito, "Ufficio")
                                       .text(Field::CodFisc, "RSSMRA80A01H501U"),
                                   HandRecord()
                                       .text(Field::Cliente, "Rossi Mario")
                                       .text(Field::Occupazione, "Geometra"),
                                   HandRecord()
                                       .text(Field::Cliente, "Bianchi Anna")
                                       .text(Field::CodFisc, "RSSMRA80A01H501U")}));
        auto w = open();
        QTest::qWait(50);
        QVERIFY(w->grab().save(shots + QStringLiteral("/doppioni.png")));
    }
};

QTEST_MAIN(TestDoubles)
#include "test_doubles.moc"
