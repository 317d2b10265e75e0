/*
 * Sends the archive's cards to a CardDAV address book and brings back the changes made there.
 * Connecting, sending and receiving each collect the credentials with account() and do their
 * network work through withClient, which can ask about a certificate and try once more. Sending
 * and receiving also go through chosenBook, which puts the selected book into state_, the record
 * shared by all of them and saved between runs. Received changes are shown in a TfrmImporta
 * preview, whose apply function writes to the archive and the state. When the saved state could
 * not be loaded, stateOk_ stays false: a connection can still be tried, but nothing is sent,
 * received or saved.
 */
#include "exchange/TfrmRubrica.h"

#include "archive/Archivio.h"
#include "carddav/Keyring.h"
#include "carddav/Sync.h"
#include "exchange/ExchangeLook.h"
#include "exchange/ImportModel.h"
#include "exchange/RubricaSync.h"
#include "exchange/TfrmImporta.h"
#include "platform/Accessible.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "platform/ProgressWindow.h"
#include "platform/Window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString Caption = QStringLiteral(" Rubrica condivisa (CardDAV)");

constexpr int WindowW = 640, WindowH = 480;
constexpr int PanelW = 620, PanelH = 460;
constexpr int Margin = 12, InnerW = PanelW - 2 * Margin;
// Fields start at 12 + 170 = 182 and are 596 - 170 = 426 wide, so they end at 608, one margin
// before the panel's edge.
constexpr int CaptionW = 170, FieldX = Margin + CaptionW, FieldW = InnerW - CaptionW;
constexpr int RowH = 26, FieldH = 24;

// A send with more cards than this shows its progress (a few seconds on a
// fast server).
constexpr int ShowProgressFrom = 50;

// The panel owns the field. The caption has to be created first, because it is tied to the field
// here for assistive technology.
QLineEdit* field(QWidget* panel, const char* name, QLabel* caption, int y) {
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(FieldX, y, FieldW, FieldH);
    edit->setFont(Look::Font(Look::Face::Verdana, 12));
    Accessible::Label(edit, caption);
    return edit;
}

// The caption takes the `y` of its field and adds the 2 pixels itself. It ends at 12 + 162 = 174,
// 8 pixels before the field.
QLabel* caption(QWidget* panel, const char* name, const QString& text, int y) {
    return ExchangeLook::Label(panel, name, text, QRect(Margin, y + 2, CaptionW - 8, FieldH),
                               "caption", true);
}

} // namespace

TfrmRubrica::TfrmRubrica(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRubrica"));
    Window::SetupFixed(this, Caption, WindowW, WindowH);
    Look::SetRole(this, "exportWindow");
    QFrame* panel = Window::Box(
        this, "panContainer", Look::Of(Look::Colour::PanelGrey),
        QRect((WindowW - PanelW) / 2, (WindowH - PanelH) / 2, PanelW, PanelH), "exportPanel");

    ExchangeLook::Label(
        panel, "lblRigo01",
        QStringLiteral("Le schede dell'archivio vanno in una rubrica CardDAV (Nextcloud, "
                       "Radicale, SOGo, molti servizi di posta), che il telefono e il "
                       "programma di posta leggono. Della carta di pagamento non esce nulla. "
                       "Quello che cambia sul telefono torna con \"Ricevi le modifiche\", "
                       "nell'anteprima dell'importazione."),
        QRect(Margin, Margin, InnerW, 78), "caption");

    // `y` is the top of the current row and runs down the panel: 100, 132 and 164 for the fields,
    // 192 for the check box, 224 for the button, 264 for the book list and 302 for the status
    // text, which ends at 376.
    int y = 100;
    QLabel* lblServer = caption(panel, "lblServer", QStringLiteral("Indirizzo del server:"), y);
    txtServer_ = field(panel, "txtServer", lblServer, y);
    txtServer_->setPlaceholderText(QStringLiteral("https://cloud.esempio.it"));
    y += RowH + 6;
    QLabel* lblUtente = caption(panel, "lblUtente", QStringLiteral("Nome utente:"), y);
    txtUtente_ = field(panel, "txtUtente", lblUtente, y);
    y += RowH + 6;
    QLabel* lblPassword = caption(panel, "lblPassword", QStringLiteral("Password:"), y);
    txtPassword_ = field(panel, "txtPassword", lblPassword, y);
    txtPassword_->setEchoMode(QLineEdit::Password);
    y += RowH + 2;
    chkRicorda_ = new QCheckBox(QStringLiteral("Ricorda la password nel portachiavi del desktop"),
                                panel);
    chkRicorda_->setObjectName(QStringLiteral("chkRicorda"));
    chkRicorda_->setGeometry(FieldX, y, FieldW, FieldH);
    chkRicorda_->setFont(Look::Font(Look::Face::Verdana, 12));
    chkRicorda_->setChecked(true);
    y += RowH + 6;
    btnProva_ = new QPushButton(QStringLiteral("Prova la connessione"), panel);
    btnProva_->setObjectName(QStringLiteral("btnProva"));
    btnProva_->setGeometry(FieldX, y, 220, 30);
    btnProva_->setFont(Look::Font(Look::Face::Verdana, 12, true));
    // In a QDialog, Enter in a text field presses an auto-default button; without this, Enter
    // while typing could start a connection.
    btnProva_->setAutoDefault(false);
    Window::PressOnEnter(btnProva_);
    y += 30 + 10;
    QLabel* lblRubrica = caption(panel, "lblRubrica", QStringLiteral("Rubrica:"), y);
    cmbRubrica_ = new QComboBox(panel);
    cmbRubrica_->setObjectName(QStringLiteral("cmbRubrica"));
    cmbRubrica_->setGeometry(FieldX, y, FieldW, FieldH + 2);
    cmbRubrica_->setFont(Look::Font(Look::Face::Verdana, 12));
    Accessible::Label(cmbRubrica_, lblRubrica);
    y += RowH + 12;
    lblStato_ = ExchangeLook::Label(panel, "lblStato", QString(), QRect(Margin, y, InnerW, 74),
                                    "notice");

    btnInvia_ = ExchangeLook::Button(panel, "btnInvia", QStringLiteral("Invia le schede"), Margin,
                                     PanelH, Margin);
    btnRicevi_ = ExchangeLook::Button(panel, "btnRicevi", QStringLiteral("Ricevi le modifiche"),
                                      Margin + 150, PanelH, Margin);
    // Wider than its neighbours for its longer text: it runs from 162 to 342, clear of Chiudi,
    // which starts at 468.
    btnRicevi_->setFixedWidth(180);
    btnChiudi_ = ExchangeLook::Button(panel, "btnChiudi", QStringLiteral("Chiudi"),
                                      PanelW - Margin - 140, PanelH, Margin);
    connect(btnProva_, &QPushButton::clicked, this, &TfrmRubrica::btnProvaClick);
    connect(btnInvia_, &QPushButton::clicked, this, &TfrmRubrica::btnInviaClick);
    connect(btnRicevi_, &QPushButton::clicked, this, &TfrmRubrica::btnRiceviClick);
    connect(btnChiudi_, &QPushButton::clicked, this, &TfrmRubrica::btnChiudiClick);
    setTabOrder(txtServer_, txtUtente_);
    setTabOrder(txtUtente_, txtPassword_);
    setTabOrder(txtPassword_, chkRicorda_);
    setTabOrder(chkRicorda_, btnProva_);
    setTabOrder(btnProva_, cmbRubrica_);
    setTabOrder(cmbRubrica_, btnInvia_);
    setTabOrder(btnInvia_, btnRicevi_);
    setTabOrder(btnRicevi_, btnChiudi_);

    // What the window saved the last time (never the password).
    QString error;
    if (auto state = RubricaSync::LoadState(&error)) {
        state_ = std::move(*state);
        txtServer_->setText(state_.server);
        txtUtente_->setText(state_.user);
        // The last book is put in the list with its address as the item's data, so cards can be
        // sent without trying the connection first.
        if (!state_.book.isEmpty())
            cmbRubrica_->addItem(state_.bookName, state_.book);
        if (!state_.book.isEmpty())
            say(QStringLiteral("Ultima rubrica usata: %1 (%2 schede inviate).")
                    .arg(state_.bookName)
                    .arg(state_.cards.size()));
    } else {
        // From here on saveState and chosenBook refuse, so the saved state that could not be read
        // is not overwritten by an empty one.
        stateOk_ = false;
        say(error, true);
    }
    txtServer_->setFocus();
}

// The role is set at each call, so an ordinary message after an alert loses the alert look.
void TfrmRubrica::say(const QString& text, bool alert) {
    lblStato_->setText(text);
    Look::SetRole(lblStato_, alert ? "alert" : "notice");
}

// Returns nothing once the user has been warned and the focus put on the field to fill in, so
// callers just return. The server and user are checked before the password because a stored
// password is looked up by both.
std::optional<CardDav::Account> TfrmRubrica::account() {
    const QUrl server = CardDav::ServerUrl(txtServer_->text());
    if (!server.isValid()) {
        Messages::Warning(QStringLiteral("Attenzione: indicare l'indirizzo del server (http o "
                                         "https), per esempio https://cloud.esempio.it."),
                          this);
        txtServer_->setFocus();
        return std::nullopt;
    }
    const QString user = txtUtente_->text().trimmed();
    if (user.isEmpty()) {
        Messages::Warning(QStringLiteral("Attenzione: indicare il nome utente."), this);
        txtUtente_->setFocus();
        return std::nullopt;
    }
    QString password = txtPassword_->text();
    const QString key = CardDav::ServerKey(server);
    // A typed password wins. Otherwise the one remembered in this run is used, and only then is
    // the desktop keyring read.
    if (password.isEmpty()) {
        if (const auto kept = Keyring::Remembered(key, user))
            password = *kept;
        else if (Keyring::Read(key, user, password) != Keyring::Result::Done)
            password.clear();
        txtPassword_->setText(password);
    }
    // Reached with an empty password only when neither the memory nor the keyring had one.
    if (password.isEmpty()) {
        Messages::Warning(QStringLiteral("Attenzione: indicare la password."), this);
        txtPassword_->setFocus();
        return std::nullopt;
    }
    return CardDav::Account{server, user, password};
}

void TfrmRubrica::keepPassword(const CardDav::Account& a) {
    const QString key = CardDav::ServerKey(a.server);
    // In memory for this run in any case, so that it is asked once.
    Keyring::Remember(key, a.user, a.password);
    // Without the tick nothing is written to the keyring; an entry already there is left as it is.
    if (!chkRicorda_->isChecked())
        return;
    QString kept;
    // An identical entry is not written again.
    if (Keyring::Read(key, a.user, kept) == Keyring::Result::Done && kept == a.password)
        return;
    // The note is added to the status text already shown. Other results of the write are not told.
    if (Keyring::Write(key, a.user, a.password) == Keyring::Result::NoKeyring)
        say(lblStato_->text() +
            QStringLiteral(" Nessun portachiavi sul desktop: la password resta solo in memoria "
                           "fino alla chiusura del programma."));
}

// Runs `work` once, and a second time only after the user has accepted a certificate. `work` must
// therefore bear being repeated, and what it returns decides whether there is a question at all.
CardDav::Failure TfrmRubrica::withClient(
    const CardDav::Account& a, const std::function<CardDav::Failure(CardDav::Client&)>& work) {
    for (int attempt = 0;; ++attempt) {
        // Each attempt gets a new client, so that the second one starts with the fingerprint just
        // accepted.
        CardDav::Client client(a);
        const QString key = CardDav::ServerKey(a.server);
        // Without an accepted certificate for this server, value() gives an empty default.
        client.SetTrusted(state_.certificates.value(key));
        CardDav::Failure failure;
        {
            Window::WaitCursor wait;
            failure = work(client);
        }
        // A second certificate failure goes back to the caller instead of asking again, so the
        // loop ends after two attempts at most.
        if (failure.kind != CardDav::Failure::Certificate || attempt > 0)
            return failure;
        const QString question =
            CardDav::FailureText(failure) +
            QStringLiteral("\n\r\n\rAccettare questo certificato per il server %1? Va accettato "
                           "solo se l'impronta \u00e8 quella che d\u00e0 chi gestisce il server; "
                           "vale per questo server soltanto.")
                .arg(failure.server);
        if (!Messages::Confirm(question, this, Messages::Default::No))
            return failure;
        // Stored under this server's key, so another server asks its own question. It holds for
        // this run even if saving fails.
        state_.certificates.insert(key, failure.fingerprint);
        saveState();
    }
}

// Silent when the state was never loaded; a failed write is shown to the user here, so callers
// need not report it.
bool TfrmRubrica::saveState() {
    if (!stateOk_)
        return false;
    QString error;
    if (RubricaSync::SaveState(state_, &error))
        return true;
    Messages::Error(error, this);
    return false;
}

// Fills `book` and makes the choice the current one in state_, in memory only: saving is left to
// the caller. On false the user has already been told why.
bool TfrmRubrica::chosenBook(QUrl& book) {
    if (!stateOk_) {
        Messages::Error(lblStato_->text(), this);
        return false;
    }
    // The index is -1 while the list is empty, that is before any book was saved or found.
    if (cmbRubrica_->currentIndex() < 0) {
        Messages::Warning(QStringLiteral("Attenzione: scegliere la rubrica. \"Prova la "
                                         "connessione\" elenca quelle del server."),
                          this);
        btnProva_->setFocus();
        return false;
    }
    book = QUrl(cmbRubrica_->currentData().toString());
    state_.server = txtServer_->text().trimmed();
    state_.user = txtUtente_->text().trimmed();
    // The book has to be set before ForArchive, which judges the state as it will be used.
    state_.SetBook(book.toString(), cmbRubrica_->currentText());
    QString error;
    if (!RubricaSync::ForArchive(state_, ArchivePath(), &error)) {
        Messages::Error(error, this);
        return false;
    }
    return true;
}

void TfrmRubrica::btnProvaClick() {
    const std::optional<CardDav::Account> a = account();
    if (!a)
        return;
    QList<CardDav::AddressBook> books;
    const CardDav::Failure failure = withClient(*a, [&](CardDav::Client& client) {
        CardDav::Failure f;
        client.Discover(books, f);
        return f;
    });
    if (failure) {
        say(CardDav::FailureText(failure), true);
        Messages::Error(CardDav::FailureText(failure), this);
        return;
    }
    // Taken before clear(), which would lose the selection.
    const QString chosen = cmbRubrica_->currentData().toString();
    cmbRubrica_->clear();
    for (const CardDav::AddressBook& b : books)
        cmbRubrica_->addItem(b.name, b.url.toString());
    // A book no longer on the server is not found and gives -1; the list then stays on its first
    // entry, which Qt selects when an empty list is filled.
    if (const int i = cmbRubrica_->findData(chosen); i >= 0)
        cmbRubrica_->setCurrentIndex(i);
    // A single book is named. Any other number, zero included, is given as a count.
    say(books.size() == 1
            ? QStringLiteral("Connessione riuscita: il server ha la rubrica %1.").arg(books[0].name)
            : QStringLiteral("Connessione riuscita: il server ha %1 rubriche; scegliere quella "
                             "da usare.")
                  .arg(books.size()));
    // Follows say(), because keepPassword may add its note to the text just set.
    keepPassword(*a);
    if (stateOk_) {
        state_.server = txtServer_->text().trimmed();
        state_.user = txtUtente_->text().trimmed();
        saveState();
    }
    cmbRubrica_->setFocus();
}

void TfrmRubrica::btnInviaClick() {
    const std::optional<CardDav::Account> a = account();
    QUrl book;
    // The book is not looked at when the account is incomplete, so the user gets one warning at a
    // time.
    if (!a || !chosenBook(book))
        return;
    QString error;
    const std::optional<RubricaSync::Register> reg =
        RubricaSync::ReadRegister(ArchivePath(), &error);
    // No value means the archive could not be read, which is not the same as an archive without
    // cards.
    if (!reg) {
        Messages::Error(error, this);
        return;
    }
    // The plan compares the cards with the state and needs no connection. With 3 to create, 2 to
    // update and 1 to erase the total is 6, and unchanged cards do not count.
    const CardDav::Plan plan = CardDav::PlanOf(reg->cards, state_);
    const int total = plan.create + plan.update + plan.erase;
    if (total == 0) {
        // Nothing is sent, but chosenBook may have changed the server, user or book in state_.
        saveState();
        say(QStringLiteral("Nulla da inviare: la rubrica %1 ha gi\u00e0 tutte le %2 schede.")
                .arg(state_.bookName)
                .arg(plan.unchanged));
        Messages::Information(lblStato_->text(), this);
        return;
    }
    CardDav::SendReport report;
    const CardDav::Failure failure = withClient(*a, [&](CardDav::Client& client) {
        // Belongs to the work function, so the progress window is closed before withClient can ask
        // about a certificate. It stays empty for short sends: 49 cards show none, 50 do.
        std::optional<ProgressWindow> progress;
        if (total >= ShowProgressFrom) {
            progress.emplace(this, Caption);
            progress->Begin(QStringLiteral("Invio delle schede alla rubrica %1").arg(state_.bookName),
                            total, true);
        }
        // The last function saves the state while the send is under way. It passes no place for an
        // error, so a failed save does not interrupt; the saveState after the send reports one.
        report = CardDav::Send(
            client, book, reg->cards, state_,
            [&](int done, int) {
                // Advance returning false means the user wants to stop. Without a progress window
                // there is no way to cancel.
                if (progress && !progress->Advance(done))
                    client.Cancel();
            },
            [this](const CardDav::SyncState& s) { RubricaSync::SaveState(s, nullptr); });
        return report.failure;
    });
    // Done before the failure is looked at: cards sent before an interruption have to be recorded
    // for the next send to carry on from there.
    saveState();
    keepPassword(*a);
    QString text = QStringLiteral("Rubrica %1: %2 schede aggiunte, %3 aggiornate, %4 tolte, %5 "
                                  "invariate.")
                       .arg(state_.bookName)
                       .arg(report.created)
                       .arg(report.updated)
                       .arg(report.deleted)
                       .arg(report.unchanged);
    if (failure) {
        text = CardDav::FailureText(failure) + u' ' + text +
               QStringLiteral(" Il prossimo invio riprende da qui.");
        say(text, true);
        Messages::Error(text, this);
        return;
    }
    // Conflicts and refusals concern single cards and do not make the send a failure, so they are
    // added to the counts and turn the final message into a warning.
    if (!report.conflicts.isEmpty())
        text += QStringLiteral(" %1 schede cambiate anche nella rubrica non sono state "
                               "sovrascritte: \"Ricevi le modifiche\" le riporta.")
                    .arg(report.conflicts.size());
    if (!report.refused.isEmpty())
        text += QStringLiteral(" Il server ha rifiutato %1 schede.").arg(report.refused.size());
    say(text, !report.conflicts.isEmpty() || !report.refused.isEmpty());
    if (report.conflicts.isEmpty() && report.refused.isEmpty())
        Messages::Information(text, this);
    else
        Messages::Warning(text, this);
}

void TfrmRubrica::btnRiceviClick() {
    const std::optional<CardDav::Account> a = account();
    QUrl book;
    if (!a || !chosenBook(book))
        return;
    CardDav::ReceiveReport report;
    const CardDav::Failure failure = withClient(*a, [&](CardDav::Client& client) {
        // The report is assigned whole, so a second attempt replaces that of the first.
        report = CardDav::Receive(client, book, state_);
        return report.failure;
    });
    if (failure) {
        say(CardDav::FailureText(failure), true);
        Messages::Error(CardDav::FailureText(failure), this);
        return;
    }
    keepPassword(*a);
    QString error;
    std::optional<RubricaSync::Received> received;
    std::optional<Doubles::Index> archive;
    {
        Window::WaitCursor wait;
        received = RubricaSync::Prepare(report, state_, ArchivePath(), &error);
        if (received) {
            try {
                TArchivio archivio;
                // An index without keys stands in when there is no archive file yet, so that the
                // preview below has an index to take in either case.
                archive.emplace(std::initializer_list<Doubles::Kind>{});
                if (QFileInfo::exists(ArchivePath())) {
                    archivio.OpenForReading(ArchivePath());
                    archive = Import::ArchiveIndex(archivio);
                    archivio.Close();
                }
            } catch (const EArchivio&) {
                // Dropping `received` sends a failed reading of the archive through the same check
                // as a failed Prepare.
                received.reset();
                error = AccessFailureText;
            }
        }
    }
    if (!received) {
        Messages::Error(error, this);
        return;
    }
    if (received->Empty()) {
        // Nothing to ask: only what needs no question goes into the state.
        RubricaSync::Apply(*received, {}, {}, ArchivePath(), state_);
        saveState();
        say(QStringLiteral("Nessuna modifica nella rubrica %1.").arg(state_.bookName));
        Messages::Information(lblStato_->text(), this);
        return;
    }
    // The apply function holds this by reference, so it has to outlive the preview; being declared
    // before it, it is destroyed after it.
    const RubricaSync::Received taken = *received;
    // The source is copied, the index is moved because it is not needed again, and the book's name
    // takes the place of a file name.
    TfrmImporta preview(received->source, std::move(*archive), state_.bookName, this);
    // Has to be set before exec(); otherwise Importa would append the rows as new cards instead of
    // applying changes and erasures.
    preview.SetApply([this, &taken](const ImportModel& rows) {
        std::vector<bool> ticked;
        // One entry for each row, in the order of rows.Rows(), so that the two can be matched by
        // position: ticked, unticked, ticked gives true, false, true.
        for (int r = 0; r < rows.rowCount(); ++r)
            ticked.push_back(rows.Ticked(r));
        const RubricaSync::Applied applied =
            RubricaSync::Apply(taken, rows.Rows(), ticked, ArchivePath(), state_);
        // Saved whether or not Apply failed, so that the state on disk follows what Apply left in
        // state_.
        saveState();
        say(applied.Text());
        // The preview shows this text in its own message, while the same text remains in this
        // window's status line.
        return TfrmImporta::Applied{applied.failed, applied.Text(), applied.copyFailure};
    });
    // The result is not needed: when the preview is cancelled the apply function has not run, so
    // neither the archive nor the state has been changed by it.
    preview.exec();
}

void TfrmRubrica::btnChiudiClick() {
    close();
}
