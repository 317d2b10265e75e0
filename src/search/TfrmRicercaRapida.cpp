/*
 * Turns what is typed in one field into a list of cards and loads the chosen one into the card
 * window. A change of the text goes through txtRapidaChange, which folds it into a
 * Ricerca::Rapida, has refreshIndex bring the index up to the archive, and gives the lines found
 * to the list's model. The event filter lets the keyboard drive the list from the field, and
 * loadChosen reads the current line's card afresh from the archive. A refresh stopped by the user
 * rejects the dialog; a card loaded accepts it.
 */
#include "search/TfrmRicercaRapida.h"

#include "archive/Archivio.h"
#include "card/TfrmClienti.h"
#include "core/Memory.h"
#include "platform/Accessible.h"
#include "platform/ProgressWindow.h"
#include "platform/Window.h"
#include "search/ClientListWindow.h"
#include "search/IndiceRapido.h"
#include "search/Ricerca.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int WindowW = 760, WindowH = 460;
const QString Caption = QStringLiteral(" Ricerca rapida");

} // namespace

TfrmRicercaRapida::TfrmRicercaRapida(TfrmClienti* frmClienti, QWidget* parent)
    : QDialog(parent), frmClienti_(frmClienti), model_(new ClientListModel(this)),
      indice_(std::make_unique<Ricerca::IndiceRapido>(ArchivePath())) {
    setObjectName(QStringLiteral("frmRicercaRapida"));
    Window::SetupFixed(this, Caption, WindowW, WindowH);
    Window::CloseOnEscape(this, [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* lblRapida = new QLabel(
        QStringLiteral("Scrivere una o pi\u00f9 parole, in qualunque ordine: nome, telefono, "
                       "e-mail, codice fiscale, partita IVA, comune o note."),
        this);
    lblRapida->setObjectName(QStringLiteral("lblRapida"));
    lblRapida->setWordWrap(true);
    lblRapida->setFont(Window::Font(QStringLiteral("Verdana"), 12));
    layout->addWidget(lblRapida);

    txtRapida_ = new QLineEdit(this);
    txtRapida_->setObjectName(QStringLiteral("txtRapida"));
    txtRapida_->setFont(Window::Font(QStringLiteral("Verdana"), 16));
    txtRapida_->setClearButtonEnabled(true);
    Accessible::Label(txtRapida_, lblRapida, QStringLiteral("Ricerca rapida"));
    layout->addWidget(txtRapida_);

    lstRapida_ = new QListView(this);
    lstRapida_->setObjectName(QStringLiteral("lstRapida"));
    lstRapida_->setAccessibleName(QStringLiteral("Schede trovate"));
    lstRapida_->setFont(Window::Font(QStringLiteral("Courier New"), 13));
    lstRapida_->setModel(model_);
    // The view takes the height of one row for all of them, so a long list need not be measured
    // row by row at each keystroke.
    lstRapida_->setUniformItemSizes(true);
    lstRapida_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstRapida_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lstRapida_, 1);

    lblTrovate_ = new QLabel(this);
    lblTrovate_->setObjectName(QStringLiteral("lblTrovate"));
    lblTrovate_->setFont(Window::Font(QStringLiteral("Verdana"), 12, true));
    layout->addWidget(lblTrovate_);

    connect(txtRapida_, &QLineEdit::textChanged, this, &TfrmRicercaRapida::txtRapidaChange);
    connect(lstRapida_, &QListView::doubleClicked, this, &TfrmRicercaRapida::lstRapidaDblClick);
    // The arrows move in the list while the caret stays in the field; Enter
    // loads the line chosen, from the field or from the list.
    txtRapida_->installEventFilter(this);
    lstRapida_->installEventFilter(this);
    setTabOrder(txtRapida_, lstRapida_);
    txtRapida_->setFocus();
}

TfrmRicercaRapida::~TfrmRicercaRapida() {
    // The list and the index go back to the system with the window.
    model_->setLines({}, QSize());
    indice_.reset();
    Memory::GiveBack();
}

bool TfrmRicercaRapida::refreshIndex() {
    // A call that comes while Refresh is still running, say from a keystroke or the timer, does
    // not start a second one: its caller goes on with the index as it stands.
    if (refreshing_)
        return true;
    refreshing_ = true;
    bool stopped;
    {
        // The inner block ends the wait cursor and the progress window before reject() closes the
        // dialog; Stopped() has to be read while the progress window still exists.
        Window::WaitCursor wait;
        ProgressWindow progress(this, Caption);
        // A failure leaves the index as it was: the list shows what it holds.
        indice_->Refresh(&progress);
        stopped = progress.Stopped();
    }
    refreshing_ = false;
    if (stopped)
        reject();
    return !stopped;
}

void TfrmRicercaRapida::txtRapidaChange() {
    const Ricerca::Rapida rapida(txtRapida_->text());
    Ricerca::Elenco lines;
    // With no word typed the archive is left alone and `lines` stays empty, which clears the list
    // and the count.
    if (!rapida.Empty()) {
        if (!refreshIndex())
            return;
        lines = indice_->Find(rapida);
    }
    // The count and the longest line are taken before setLines, as the move gives the lines away.
    const qsizetype found = lines.size();
    const QFontMetrics metrics(lstRapida_->font());
    // Two characters more than the longest line and at least 60: a longest line of 45 gives 60
    // characters, one of 90 gives 92.
    const int width = int(std::max<qsizetype>(lines.longest() + 2, 60)) *
                      metrics.horizontalAdvance(u'M');
    model_->setLines(std::move(lines), QSize(width, metrics.height() + 2));
    // The first line becomes the current one, so that Enter can load it without an arrow key
    // first.
    if (model_->rowCount() > 0)
        lstRapida_->setCurrentIndex(model_->index(0));
    lblTrovate_->setText(rapida.Empty() ? QString()
                         : found == 1 ? QStringLiteral("1 scheda trovata.")
                                      : QStringLiteral("%1 schede trovate.").arg(found));
}

void TfrmRicercaRapida::lstRapidaDblClick() {
    loadChosen();
}

void TfrmRicercaRapida::loadChosen() {
    const QModelIndex current = lstRapida_->currentIndex();
    // 0 stands for no current line as well as for a line without a card; either way the user is
    // not asked about unsaved edits.
    const int number = current.isValid() ? model_->lines().position(current.row()) : 0;
    if (number <= 0 || !frmClienti_->AskBeforeReplacing())
        return;
    {
        Window::WaitCursor wait;
        try {
            TArchivio archivio;
            archivio.Open(ArchivePath());
            const int count = archivio.Count();
            TScheda scheda;
            // Card numbers start at 1 and archive places at 0, so card 1 is read from place 0.
            archivio.Seek(number - 1);
            archivio.Read(scheda);
            archivio.Close();
            // Erased since the list was made: nothing to show.
            if (IsErased(scheda))
                return;
            frmClienti_->ShowScheda(scheda, number, count);
            frmClienti_->FocusField(Campo::Cliente);
        } catch (const EArchivio&) {
            return; // the card window keeps what it shows
        }
    }
    accept();
}

void TfrmRicercaRapida::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    txtRapida_->setFocus();
    // The archive read as the window opens, so that the first keystroke
    // finds the index made.
    QTimer::singleShot(0, this, [this] {
        // The timer fires once the event loop runs again; by then the window may have been closed.
        if (isVisible())
            refreshIndex();
    });
}

bool TfrmRicercaRapida::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Handled here for both watched widgets, and kept from the dialog even when no line can be
        // loaded.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            loadChosen();
            return true;
        }
        if (watched == txtRapida_ &&
            (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up ||
             key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
            QCoreApplication::sendEvent(lstRapida_, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
