#include "exchange/TfrmCopie.h"

#include "archive/Archivio.h"
#include "exchange/ExchangeLook.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "platform/ProgressWindow.h"
#include "platform/Window.h"

#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace {

constexpr int WindowW = 620, WindowH = 440;
constexpr int PanelW = 600, PanelH = 420;
constexpr int Margin = 12, InnerW = PanelW - 2 * Margin;

QString sizeText(qint64 bytes) {
    return QLocale(QLocale::Italian, QLocale::Italy)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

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
    lstCopie_->setFont(Window::Font(QStringLiteral("Tahoma"), 12));
    lstCopie_->header()->setFont(Window::Font(QStringLiteral("Tahoma"), 12, true));
    lstCopie_->header()->setSectionsMovable(false);
    // The date column takes what the two figures leave: a copy with its time
    // and note reads whole.
    lstCopie_->setColumnWidth(0, 410);
    lstCopie_->setColumnWidth(1, 64);
    lstCopie_->setAccessibleName(QStringLiteral("Copie di sicurezza"));
    Look::SetRole(lstCopie_, "grid");
    lblNessuna_ = ExchangeLook::Label(
        panel, "lblNessuna", QStringLiteral("Non c'\u00e8 ancora nessuna copia di sicurezza."),
        QRect(Margin + 12, 130, InnerW - 24, 22), "notice", true);
    lblNessuna_->hide();

    btnChiudi_ =
        ExchangeLook::Button(panel, "btnChiudi", QStringLiteral("Chiudi"), Margin, PanelH, Margin);
    btnRipristina_ = ExchangeLook::Button(panel, "btnRipristina", QStringLiteral("Ripristina"),
                                          PanelW - Margin - 140, PanelH, Margin);
    connect(btnChiudi_, &QPushButton::clicked, this, &TfrmCopie::btnChiudiClick);
    connect(btnRipristina_, &QPushButton::clicked, this, &TfrmCopie::btnRipristinaClick);
    connect(lstCopie_, &QTreeWidget::itemDoubleClicked, this, &TfrmCopie::btnRipristinaClick);
    lstCopie_->installEventFilter(this);
    setTabOrder(lstCopie_, btnRipristina_);
    setTabOrder(btnRipristina_, btnChiudi_);
}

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
    if (!event->spontaneous())
        FormShow();
}

void TfrmCopie::FormShow() {
    copies_ = SafetyCopies::List(ArchivePath());
    lblCartella_->setText(QStringLiteral("Cartella: ") +
                          QDir::toNativeSeparators(SafetyCopies::FolderOf(ArchivePath())));
    lstCopie_->clear();
    for (const SafetyCopies::Copy& c : copies_) {
        auto* item = new QTreeWidgetItem(
            lstCopie_, {LineText(c), QString::number(c.Cards()), sizeText(c.size)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (!copies_.isEmpty())
        lstCopie_->setCurrentItem(lstCopie_->topLevelItem(0));
    lblNessuna_->setVisible(copies_.isEmpty());
    btnRipristina_->setEnabled(!copies_.isEmpty());
    lstCopie_->setFocus();
}

// Enter on a chosen line does what a double-click does, as in the other lists.
bool TfrmCopie::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstCopie_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && lstCopie_->currentItem()) {
            btnRipristinaClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCopie::btnRipristinaClick() {
    const int row =
        lstCopie_->currentItem() ? lstCopie_->indexOfTopLevelItem(lstCopie_->currentItem()) : -1;
    if (row < 0 || row >= copies_.size()) {
        Messages::Warning(QStringLiteral("Selezionare la copia da ripristinare."), this);
        return;
    }
    const SafetyCopies::Copy copy = copies_[row];
    if (!Messages::Confirm(QStringLiteral("Sostituire l'archivio con la copia del %1 (%2 schede)? "
                                          "L'archivio attuale sar\u00e0 conservato tra le copie di "
                                          "sicurezza.")
                               .arg(DateText(copy))
                               .arg(copy.Cards()),
                           this))
        return;
    if (askFirst_ && !askFirst_())
        return;
    SafetyCopies::RestoreOutcome outcome;
    try {
        Window::WaitCursor wait;
        ProgressWindow progress(this, QStringLiteral(" Ripristino della copia di sicurezza"));
        outcome = SafetyCopies::Restore(ArchivePath(), copy.path, &progress);
    } catch (const EArchivio&) {
        Messages::Error(AccessFailureText, this);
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
    if (restored_)
        restored_();
    Messages::Information(QStringLiteral("L'archivio \u00e8 stato ripristinato dalla copia del %1. "
                                         "L'archivio precedente \u00e8 conservato tra le copie di "
                                         "sicurezza.")
                              .arg(DateText(copy)),
                          this);
    FormShow();
}

void TfrmCopie::btnChiudiClick() {
    close();
}
