/*
 * Runs the window that lists an archive's safety copies, restores one of them and makes a new one
 * on request. Each showing, and most actions, go through FormShow, which reads the list again,
 * fills the rows and starts a worker thread for the card counts not yet known. The worker touches
 * no widget: it posts each figure to the window's thread, where it is cached for the whole process
 * and written in its row. Row numbers in the list are indexes into copies_, so the two are always
 * rebuilt together. A generation number tells late figures from current ones, and the worker is
 * joined before another starts or the window goes.
 */
#include "exchange/TfrmCopie.h"

#include "core/Failure.h"
#include "core/Plural.h"
#include "archive/Archivio.h"
#include "exchange/ExchangeLook.h"
#include "platform/Accessible.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "platform/ProgressWindow.h"
#include "platform/Window.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace {

constexpr int WindowW = 620, WindowH = 440;
// The panel sits centred in the window, 10 pixels in on every side: (620 - 600) / 2 and (440 -
// 420) / 2. InnerW comes to 576.
constexpr int PanelW = 600, PanelH = 420;
constexpr int Margin = 12, InnerW = PanelW - 2 * Margin;

// The traditional format steps by 1024 and the Italian locale writes a decimal comma, so 1536
// bytes reads as 1,5 of the first larger unit.
QString sizeText(qint64 bytes) {
    return QLocale(QLocale::Italian, QLocale::Italy)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Shown in the cards column while the copy is being counted.
const QString Counting = QStringLiteral("\u2026");

QString cardsText(int cards) {
    return Italian::Count(cards, "scheda", "schede");
}

// The cards counted in each copy, for as long as the program runs: a copy is
// never written again once made, so its count stands while its file does.
struct Counted {
    // Size and time of the file when it was counted; both must still match for the count to be
    // used.
    qint64 size = 0;
    QDateTime modified;
    int cards = -1;
};
// One table for the process, keyed by path, so reopening the window does not count again. It has
// no lock: only the window's thread reads or writes it, and the worker hands its figures over
// instead of storing them here.
QHash<QString, Counted>& countedCopies() {
    static QHash<QString, Counted> counted;
    return counted;
}
// The cached count, or -1 when the copy was never counted or its file now differs in size or time.
// A later count under the same path replaces the outdated entry.
int knownCards(const SafetyCopies::Copy& copy) {
    const auto it = countedCopies().constFind(copy.path);
    if (it == countedCopies().cend() || it->size != copy.size || it->modified != copy.modified)
        return -1;
    return it->cards;
}

// The cards of the archive now, erased slots left out; 0 for no archive, -1
// for one that cannot be read. Read without waiting for the archive's lock:
// the figure is for the question, and a restore refuses anyway while
// another copy of the program writes.
int archiveCards() {
    if (!QFileInfo::exists(ArchivePath()))
        return 0;
    return SafetyCopies::LiveCards(ArchivePath());
}

} // namespace

// Builds the controls only; the list stays empty until showEvent calls FormShow.
TfrmCopie::TfrmCopie(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCopie"));
    Window::SetupFixed(this, QStringLiteral(" Copie di sicurezza"), WindowW, WindowH);
    Look::SetRole(this, "exportWindow");
    QFrame* panel = Window::Box(
        this, "panContainer", Look::Of(Look::Colour::PanelGrey),
        QRect((WindowW - PanelW) / 2, (WindowH - PanelH) / 2, PanelW, PanelH), "exportPanel");

    ExchangeLook::Label(
        panel, "lblRigo01",
        QStringLiteral("Ogni giorno, prima della prima modifica, il programma copia "
                       "l'archivio. Sono conservate le copie degli ultimi 14 giorni di "
                       "lavoro e la prima copia di ciascuno degli ultimi 12 mesi."),
        QRect(Margin, Margin, InnerW, 40), "caption");
    lblCartella_ = ExchangeLook::Label(panel, "lblCartella", QString(),
                                       QRect(Margin, 56, InnerW, 22), "caption", true);

    lstCopie_ = new QTreeWidget(panel);
    lstCopie_->setObjectName(QStringLiteral("lstCopie"));
    lstCopie_->setGeometry(Margin, 84, InnerW, 260);
    lstCopie_->setColumnCount(3);
    lstCopie_->setHeaderLabels({QStringLiteral("Data della copia"), QStringLiteral("Schede"),
                                QStringLiteral("Dimensione")});
    lstCopie_->setRootIsDecorated(false);
    lstCopie_->setUniformRowHeights(true);
    lstCopie_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstCopie_->setFont(Look::Font(Look::Face::Tahoma, 12));
    lstCopie_->header()->setFont(Look::Font(Look::Face::Tahoma, 12, true));
    // Columns stay in place because their numbers are fixed in the code: 0 date, 1 cards, 2 size.
    lstCopie_->header()->setSectionsMovable(false);
    // The date column takes what the two figures leave: a copy with its time
    // and note reads whole.
    lstCopie_->setColumnWidth(0, 410);
    lstCopie_->setColumnWidth(1, 64);
    lstCopie_->setAccessibleName(QStringLiteral("Copie di sicurezza"));
    Look::SetRole(lstCopie_, "grid");
    // Lies over the upper part of the list (y 130, the list starting at 84) and is shown only when
    // there are no copies.
    lblNessuna_ = ExchangeLook::Label(
        panel, "lblNessuna", QStringLiteral("Non c'\u00e8 ancora nessuna copia di sicurezza."),
        QRect(Margin + 12, 130, InnerW - 24, 22), "notice", true);
    lblNessuna_->hide();

    btnChiudi_ =
        ExchangeLook::Button(panel, "btnChiudi", QStringLiteral("Chiudi"), Margin, PanelH, Margin);
    btnRipristina_ = ExchangeLook::Button(panel, "btnRipristina", QStringLiteral("Ripristina"),
                                          PanelW - Margin - 140, PanelH, Margin);
    // What rubricora-cli copies make does, left of Ripristina.
    constexpr int CreaW = 240;
    // Its left edge is 600 - 12 - 140 - 12 - 240 = 196, so once resized to 240 it ends at 436, 12
    // pixels short of Ripristina at 448.
    btnCreaCopia_ =
        ExchangeLook::Button(panel, "btnCreaCopia", QStringLiteral("Crea una copia adesso"),
                             PanelW - Margin - 140 - 12 - CreaW, PanelH, Margin);
    btnCreaCopia_->resize(CreaW, btnCreaCopia_->height());
    connect(btnChiudi_, &QPushButton::clicked, this, &TfrmCopie::btnChiudiClick);
    connect(btnRipristina_, &QPushButton::clicked, this, &TfrmCopie::btnRipristinaClick);
    connect(btnCreaCopia_, &QPushButton::clicked, this, &TfrmCopie::btnCreaCopiaClick);
    connect(lstCopie_, &QTreeWidget::itemDoubleClicked, this, &TfrmCopie::btnRipristinaClick);
    // Lets eventFilter see Enter before the list does.
    lstCopie_->installEventFilter(this);
    // The list taking the focus reads its current copy.
    Accessible::ReadCurrentOnFocus(lstCopie_);
    // The keyboard goes from the list to the action on the chosen copy first, and reaches Chiudi
    // last although it stands at the left.
    setTabOrder(lstCopie_, btnRipristina_);
    setTabOrder(btnRipristina_, btnCreaCopia_);
    setTabOrder(btnCreaCopia_, btnChiudi_);
}

// The worker uses this and stop_, and destroying a std::thread that is still joinable ends the
// program, so it must be joined first.
TfrmCopie::~TfrmCopie() {
    stopCounting();
}

// Gives "05/03/2024" for a daily copy and "05/03/2024 14:07:09" for one with its time, which tells
// apart several copies of one day.
QString TfrmCopie::DateText(const SafetyCopies::Copy& copy) {
    const QString day = copy.date.toString(QStringLiteral("dd/MM/yyyy"));
    if (!copy.BeforeRestore())
        return day;
    return day + u' ' + copy.time.toString(QStringLiteral("HH:mm:ss"));
}

QString TfrmCopie::LineText(const SafetyCopies::Copy& copy) {
    // A copy with its time is one more than the day's: made before a restore,
    // or on request (rubricora-cli copies make, as a nightly job does).
    return copy.BeforeRestore()
               ? DateText(copy) + QStringLiteral(" (prima di un ripristino o su richiesta)")
               : DateText(copy);
}

void TfrmCopie::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, as when the window is restored from
    // minimised; the list and its selection are then left alone.
    if (!event->spontaneous())
        FormShow();
}

namespace {
// Each cell is read with its column's name ("Schede: 3"), not as a bare
// number.
void nameCells(const QTreeWidget* list, QTreeWidgetItem* item) {
    // The spoken text is a snapshot of the cell, so this must run again whenever a cell's text
    // changes, as counted does.
    for (int c = 0; c < list->columnCount(); ++c)
        item->setData(c, Qt::AccessibleTextRole,
                      list->headerItem()->text(c) + QStringLiteral(": ") + item->text(c));
}
} // namespace

// Reads the copies again and rebuilds everything shown from them. The first row becomes the
// current one, so a caller wanting another row selects it afterwards.
void TfrmCopie::FormShow() {
    copies_ = SafetyCopies::List(ArchivePath());
    lblCartella_->setText(QStringLiteral("Cartella: ") +
                          QDir::toNativeSeparators(SafetyCopies::FolderOf(ArchivePath())));
    stopCounting();
    lstCopie_->clear();
    for (const SafetyCopies::Copy& c : copies_) {
        const int cards = knownCards(c);
        // Giving the list as parent appends the item, so its row is the copy's index in copies_.
        // Sorting the rows would break that link.
        auto* item = new QTreeWidgetItem(
            lstCopie_,
            {LineText(c), cards >= 0 ? QString::number(cards) : Counting, sizeText(c.size)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        nameCells(lstCopie_, item);
    }
    if (!copies_.isEmpty())
        lstCopie_->setCurrentItem(lstCopie_->topLevelItem(0));
    lblNessuna_->setVisible(copies_.isEmpty());
    btnRipristina_->setEnabled(!copies_.isEmpty());
    lstCopie_->setFocus();
    countCopies();
}

// Starts the worker on the copies without a known count. It gets its own list of rows and paths,
// so it never reads copies_, which the window may replace meanwhile.
void TfrmCopie::countCopies() {
    // Assigning to a std::thread that is still joinable ends the program, so the previous worker
    // is joined here.
    stopCounting();
    // Raised even when there is nothing to count, so that figures already queued for the previous
    // list are dropped.
    ++generation_;
    QList<std::pair<int, QString>> todo; // row, path
    for (int row = 0; row < copies_.size(); ++row)
        if (knownCards(copies_[row]) < 0)
            todo.append({row, copies_[row].path});
    if (todo.isEmpty())
        return;
    // Cleared only after the old worker has been joined; sooner, that worker could miss its order
    // to stop.
    stop_ = false;
    counter_ = std::thread([this, todo, generation = generation_] {
        for (const auto& [row, path] : todo) {
            const int cards = SafetyCopies::LiveCards(path, &stop_);
            // Tested after the count too: a count cut short must not be posted as if it were a
            // result.
            if (stop_)
                return;
            // Delivered on the window's thread; dropped with the window.
            QMetaObject::invokeMethod(
                this, [this, generation, row = row, cards] { counted(generation, row, cards); },
                Qt::QueuedConnection);
        }
    });
}

// Sets the flag and waits until the worker has left its current copy. With no worker running it
// does nothing but set the flag, so it can be called at any time.
void TfrmCopie::stopCounting() {
    stop_ = true;
    if (counter_.joinable())
        counter_.join();
}

// Takes one figure on the window's thread, caches it and puts it in its row.
void TfrmCopie::counted(int generation, int row, int cards) {
    // A count for a list shown before is for rows that may be others now.
    if (generation != generation_ || row >= copies_.size())
        return;
    const SafetyCopies::Copy& copy = copies_[row];
    // A failed count shows "?" but is not cached, so the next FormShow tries that copy again.
    if (cards >= 0)
        countedCopies().insert(copy.path, {copy.size, copy.modified, cards});
    if (QTreeWidgetItem* item = lstCopie_->topLevelItem(row)) {
        item->setText(1, cards >= 0 ? QString::number(cards) : QStringLiteral("?"));
        nameCells(lstCopie_, item);
    }
}

// Counts on the calling thread when the worker has not delivered the figure yet, so the call can
// last as long as reading the whole copy. The result is -1 when the copy cannot be read. `row`
// must be a valid index into copies_.
int TfrmCopie::cardsOf(int row) {
    const SafetyCopies::Copy& copy = copies_[row];
    int cards = knownCards(copy);
    if (cards < 0) {
        cards = SafetyCopies::LiveCards(copy.path);
        if (cards >= 0)
            countedCopies().insert(copy.path, {copy.size, copy.modified, cards});
    }
    return cards;
}

// With no copy at that path the selection stays as it was.
void TfrmCopie::selectCopy(const QString& path) {
    for (int row = 0; row < copies_.size(); ++row)
        if (copies_[row].path == path)
            lstCopie_->setCurrentItem(lstCopie_->topLevelItem(row));
}

// Enter on a chosen line does what a double-click does, as in the other lists.
bool TfrmCopie::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstCopie_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && lstCopie_->currentItem()) {
            btnRipristinaClick();
            // Stops the key here; passed on, Enter could also press the dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Nothing is replaced until three gates are passed: a chosen row, a Yes to the question, and the
// consent of askFirst_ when one is set. Each outcome of the restore then has its own message, and
// only the last path, a completed restore, calls restored_.
void TfrmCopie::btnRipristinaClick() {
    const int row =
        lstCopie_->currentItem() ? lstCopie_->indexOfTopLevelItem(lstCopie_->currentItem()) : -1;
    if (row < 0 || row >= copies_.size()) {
        Messages::Warning(QStringLiteral("Selezionare la copia da ripristinare."), this);
        return;
    }
    // Held by value, because FormShow replaces copies_ and the name is still needed in the
    // messages after the restore.
    const SafetyCopies::Copy copy = copies_[row];
    // The question sets the two archives side by side: the copy's day and
    // time and cards, and the cards there are now.
    QString copyText = copy.date.toString(QStringLiteral("dd/MM/yyyy"));
    int cards = -1, current = 0;
    {
        // The block ends the wait cursor before the question appears.
        Window::WaitCursor wait;
        if (const QTime at = copy.TakenAt(); at.isValid())
            copyText += QStringLiteral(" delle ") + at.toString(QStringLiteral("HH:mm"));
        cards = cardsOf(row);
        current = archiveCards();
    }
    // The text grows with what is known: "05/03/2024", then " delle 09:15", then ", 120 schede". A
    // count of -1 leaves its part out, while 0 is still shown.
    if (cards >= 0)
        copyText += QStringLiteral(", ") + cardsText(cards);
    const QString currentText =
        current >= 0 ? QStringLiteral("dell'archivio attuale di ") + cardsText(current)
                     : QStringLiteral("dell'archivio attuale");
    // Both texts go in with a single arg call, so nothing in the first can be taken for a
    // placeholder of the second. No is the default, so a stray Enter replaces nothing.
    if (!Messages::Confirm(QStringLiteral("Sostituire l'archivio con la copia del %1, al posto "
                                          "%2? L'archivio attuale sar\u00e0 conservato tra le "
                                          "copie di sicurezza.")
                               .arg(copyText, currentText),
                           this, Messages::Default::No))
        return;
    // Asked after the confirmation, so a No there never troubles the card window. Without a
    // callback the restore goes on.
    if (askFirst_ && !askFirst_())
        return;
    SafetyCopies::RestoreOutcome outcome;
    try {
        // The cursor and the progress window live inside the try, so both are gone before any
        // message, also when Restore throws.
        Window::WaitCursor wait;
        ProgressWindow progress(this, QStringLiteral(" Ripristino della copia di sicurezza"));
        outcome = SafetyCopies::Restore(ArchivePath(), copy.path, &progress);
    } catch (const EArchivio& e) {
        Messages::Error(AccessFailureText, Failure::Informative(e.error()), this);
        FormShow();
        return;
    }
    if (outcome == SafetyCopies::RestoreOutcome::NotWhole) {
        Messages::Warning(SafetyCopies::NotWholeText(copy.size), this);
        return;
    }
    if (outcome == SafetyCopies::RestoreOutcome::Stopped) {
        Messages::Information(QStringLiteral("Ripristino annullato: l'archivio è rimasto "
                                             "com'era."),
                              this);
        FormShow();
        return;
    }
    if (outcome == SafetyCopies::RestoreOutcome::Busy) {
        Messages::Warning(QStringLiteral("Ripristino non eseguito: un'altra copia del programma "
                                         "sta scrivendo nell'archivio. Riprovare tra qualche "
                                         "istante."),
                          this);
        return;
    }
    // Called before the closing message, so the owner has been told of the new archive by the time
    // the user reads about it.
    if (restored_)
        restored_();
    Messages::Information(QStringLiteral("L'archivio \u00e8 stato ripristinato dalla copia del %1. "
                                         "L'archivio precedente \u00e8 conservato tra le copie di "
                                         "sicurezza.")
                              .arg(DateText(copy)),
                          this);
    // The archive just replaced is now among the copies and must appear in the list.
    FormShow();
}

// Opens the archive for reading, copies it through SafetyCopies::Make, then shows the new copy
// selected.
void TfrmCopie::btnCreaCopiaClick() {
    QString made;
    {
        Window::WaitCursor wait;
        TArchivio archivio;
        try {
            // A missing file is not opened, and so ends in the same message as an archive with no
            // cards.
            if (QFileInfo::exists(ArchivePath()))
                archivio.OpenForReading(ArchivePath());
        } catch (const EArchivio& e) {
            Messages::Error(AccessFailureText, Failure::Informative(e.error()), this);
            return;
        }
        if (!archivio.IsOpen() || archivio.Count() == 0) {
            Messages::Information(QStringLiteral("L'archivio non contiene nessuna scheda: non "
                                                 "c'\u00e8 nulla da copiare."),
                                  this);
            return;
        }
        try {
            made = SafetyCopies::Make(archivio, ArchivePath());
            archivio.Close();
        } catch (const EArchivio& e) {
            Messages::Warning(
                QStringLiteral("Attenzione: non \u00e8 stato possibile creare la copia di "
                               "sicurezza dell'archivio nella cartella %1 (%2).")
                    .arg(QDir::toNativeSeparators(SafetyCopies::FolderOf(ArchivePath())),
                         Failure::Cause(e.error(), QStringLiteral("della copia"))),
                this);
            // The list is read again after a failure too, so it shows what the folder holds now.
            FormShow();
            return;
        }
    }
    // The order matters: selectCopy and the loop below search copies_, which holds the new copy
    // only after FormShow, and FormShow itself selects the first row.
    FormShow();
    selectCopy(made);
    // The date in the message comes from the listed entry, since Make gives only a path; if the
    // list does not hold that path, no message appears.
    for (const SafetyCopies::Copy& c : copies_)
        if (c.path == made)
            Messages::Information(
                QStringLiteral("\u00c8 stata creata la copia di sicurezza del %1.").arg(DateText(c)),
                this);
}

void TfrmCopie::btnChiudiClick() {
    close();
}
