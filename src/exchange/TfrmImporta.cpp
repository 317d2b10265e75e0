/*
 * Shows the rows of a parsed file, or the changes received from an address book, in an editable
 * grid and has the confirmed ones written to the archive. The constructor gives the source and the
 * index of archive cards to an ImportModel, which from then on supplies the rows, the ticks and
 * the totals, and its signals keep the count line current. Importa takes one of two paths: the
 * function set with SetApply, which has to be in place before the button is pressed, or
 * Import::Append with the ticked cards. A finished or failed import closes the dialog, while an
 * empty selection or a stopped import leaves it open.
 */
#include "exchange/TfrmImporta.h"

#include "core/Failure.h"
#include "archive/Archivio.h"
#include "exchange/ExchangeLook.h"
#include "exchange/ImportModel.h"
#include "platform/Accessible.h"
#include "platform/Drawing.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "platform/ProgressWindow.h"
#include "platform/Window.h"

#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace {

const QString Caption = QStringLiteral(" Importa clienti");

// The window is 20 pixels wider and taller than the panel, and placeControls keeps that difference
// at every size.
constexpr int WindowW = 980, WindowH = 600;
constexpr int PanelW = 960, PanelH = 580;
constexpr int Margin = 10, InnerW = PanelW - 2 * Margin;
constexpr int HeaderH = 84;
// 102 is Margin 10 + HeaderH 84 + a gap of 8. What stays below the grid is 580 - 102 - 360 = 118
// pixels.
constexpr int GridTop = 102, GridH = 360;
constexpr int RowH = 21;

// "IMPORTAZIONE CLIENTI" in white capitals on blue.
QPixmap bannerPicture() {
    QPixmap pixmap = Drawing::Canvas(300, 48);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 48);
    fill.setColorAt(0, QColor(0x4F, 0x7F, 0xC0));
    fill.setColorAt(1, QColor(0x2A, 0x55, 0x96));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Inset by half a pixel on each side, 0.5 to 299.5 across, so that the smoothed edge stays
    // inside the 300 by 48 canvas.
    p.drawRoundedRect(QRectF(0.5, 0.5, 299, 47), 6, 6);
    Drawing::WhiteText(p, QRectF(0, 0, 300, 48), 19, QStringLiteral("IMPORTAZIONE CLIENTI"));
    // The painter must let go of the pixmap before the pixmap is handed to the caller.
    p.end();
    return pixmap;
}

QString describe(const Import::Source& s, const QString& fileName) {
    // For an address book `fileName` is the book's name and not a path, so it is shown as it
    // stands, without QFileInfo.
    if (s.format == Import::Source::Format::CardDav)
        return QStringLiteral("Rubrica: %1 (CardDAV)").arg(fileName);
    // A tab would be invisible between quotes, so it is named in words; a semicolon gives:
    // separatore ";".
    QString what =
        s.format == Import::Source::Format::Csv
            ? QStringLiteral("CSV, %1, separatore %2")
                  .arg(s.encoding, s.separator == u'\t' ? QStringLiteral("tabulazione")
                                                        : QStringLiteral("\"%1\"").arg(s.separator))
            : QStringLiteral("vCard");
    // Both texts go into one arg() call, so a file name that itself contains %2 is not taken for
    // the second placeholder.
    return QStringLiteral("File: %1 (%2)").arg(QFileInfo(fileName).fileName(), what);
}

} // namespace

TfrmImporta::TfrmImporta(Import::Source source, Doubles::Index archive, const QString& fileName,
                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmImporta"));
    // Resizable, unlike the program's other windows: a file of many columns
    // is read better in a larger window. Never smaller than its design.
    setWindowTitle(Caption);
    // CustomizeWindowHint drops the default title bar buttons, so only the ones listed appear:
    // close and maximise, but not minimise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(WindowW, WindowH);
    resize(WindowW, WindowH);
    Look::Apply(this);
    Window::KeepFromMinimising(this);
    Window::CentreOnScreen(this);
    Look::SetRole(this, "exportWindow");

    // What the window needs from `source` is taken here, because the model's construction below
    // moves it away.
    const QString described = describe(source, fileName);
    const QStringList unknown = source.unknownColumns;
    received_ = source.format == Import::Source::Format::CardDav;
    // A received address book counts as contacts too, so wherever the two flags choose a text,
    // received_ has to be tested first.
    contacts_ = source.format == Import::Source::Format::VCard || received_;
    model_ = new ImportModel(std::move(source), std::move(archive), this);

    panel_ = Window::Box(
        this, "panContainer", Look::Of(Look::Colour::PanelGrey),
        QRect((WindowW - PanelW) / 2, (WindowH - PanelH) / 2, PanelW, PanelH), "exportPanel");

    header_ = Window::Box(panel_, "shpIntestazione", Qt::white,
                                 QRect(Margin, Margin, InnerW, HeaderH), "exportHeader");
    auto* banner = new QLabel(header_);
    banner->setObjectName(QStringLiteral("imgBanner"));
    banner->setPixmap(bannerPicture());
    banner->setGeometry(10, 18, 300, 48);
    // 336 is the left edge 326 plus 10 pixels on the right, which leaves 940 - 336 = 604 for the
    // text. placeControls repeats these numbers when it stretches the header, so the two places
    // must agree.
    lblFile_ = ExchangeLook::Label(header_, "lblFile", described, QRect(326, 8, InnerW - 336, 22), "caption",
                        true);
    lblColonne_ = ExchangeLook::Label(
        header_, "lblColonne",
        received_
            ? QStringLiteral("Dalla rubrica: i contatti nuovi, quelli cambiati (sotto la scheda "
                             "com'\u00e8 nell'archivio, in azzurro i valori cambiati) e quelli "
                             "eliminati, da confermare uno per uno.")
        : contacts_ ? QStringLiteral("Dei contatti si importano nome, sesso, telefoni, e-mail, "
                                     "indirizzo, data di nascita, organizzazione, titolo e note.")
        : unknown.isEmpty()
            ? QStringLiteral("Tutte le colonne del file corrispondono a campi della scheda.")
            : QStringLiteral("Colonne non importate: %1.").arg(unknown.join(QStringLiteral(", "))),
        QRect(326, 32, InnerW - 336, 46), unknown.isEmpty() ? "caption" : "alert");
    lblColonne_->setToolTip(lblColonne_->text());

    grdImporta_ = new QTableView(panel_);
    grdImporta_->setObjectName(QStringLiteral("grdImporta"));
    grdImporta_->setAccessibleName(QStringLiteral("Schede da importare"));
    // One stop for Tab: the arrows move from cell to cell.
    grdImporta_->setTabKeyNavigation(false);
    grdImporta_->setGeometry(Margin, GridTop, InnerW, GridH);
    grdImporta_->setModel(model_);
    grdImporta_->setFont(Look::Font(Look::Face::Tahoma, 12));
    grdImporta_->setWordWrap(false);
    grdImporta_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdImporta_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    grdImporta_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Look::SetRole(grdImporta_, "grid");
    grdImporta_->verticalHeader()->setVisible(false);
    // Rows of a fixed height make 3 * RowH in placeControls mean three whole rows.
    grdImporta_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdImporta_->verticalHeader()->setDefaultSectionSize(RowH);
    QHeaderView* columns = grdImporta_->horizontalHeader();
    columns->setFont(Look::Font(Look::Face::Tahoma, 12, true));
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    grdImporta_->setColumnWidth(ImportModel::TickColumn, 70);
    grdImporta_->setColumnWidth(ImportModel::SourceColumn, 70);
    grdImporta_->setColumnWidth(ImportModel::TextsColumn, 300);
    // The number of columns depends on the source, and a width can be set only for a column that
    // exists, so this has to follow setModel.
    for (int c = ImportModel::FirstField; c < model_->columnCount(); ++c)
        grdImporta_->setColumnWidth(c, c == ImportModel::FirstField ? 240 : 160);

    lblLegenda_ = ExchangeLook::Label(
        panel_, "lblLegenda",
        QStringLiteral("In rosso i codici che non superano il controllo, in arancio i valori "
                       "tagliati o con caratteri non archiviabili, in giallo le righe doppie "
                       "(non spuntate). Un doppio clic su una cella permette di correggerla."),
        QRect(Margin, GridTop + GridH + 6, InnerW, 40), "caption");
    lblConteggio_ =
        ExchangeLook::Label(panel_, "lblConteggio", QString(),
                            QRect(Margin, GridTop + GridH + 50, InnerW, 22), "notice", true);

    btnAnnulla_ = ExchangeLook::Button(panel_, "btnAnnulla", QStringLiteral("Annulla"), Margin,
                                       PanelH, Margin);
    btnImporta_ = ExchangeLook::Button(panel_, "btnImporta", QStringLiteral("Importa"),
                                       PanelW - Margin - 140, PanelH, Margin);
    connect(btnAnnulla_, &QPushButton::clicked, this, &TfrmImporta::btnAnnullaClick);
    connect(btnImporta_, &QPushButton::clicked, this, &TfrmImporta::btnImportaClick);
    connect(model_, &ImportModel::countsChanged, this, &TfrmImporta::showCounts);
    // A tick changed (Space, a click) is told with its row.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex&, const QList<int>& roles) {
                // The signal also comes for edits of other cells; only one in the tick column that
                // names the check state role is read out. The row is taken from the top left index
                // alone.
                if (from.column() == ImportModel::TickColumn &&
                    roles.contains(Qt::CheckStateRole))
                    Accessible::Announce(grdImporta_,
                                         model_->data(from, Qt::AccessibleTextRole).toString());
            });

    // The grid taking the focus reads its current row with its tick.
    Accessible::ReadCurrentOnFocus(grdImporta_);

    // The bottom pair in reading order, left to right.
    setTabOrder(grdImporta_, btnAnnulla_);
    setTabOrder(btnAnnulla_, btnImporta_);
    // The model was built before its signal was connected, so the first totals have to be asked
    // for here.
    showCounts();
    placeControls();
    grdImporta_->setFocus();
}

void TfrmImporta::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Needs all the child widgets. Qt holds back the resize event of a window not yet shown, so
    // the resize() in the constructor does not arrive here before they exist.
    placeControls();
}

// The design at its smallest size, stretched to the window: the grid takes
// what the window grows by; the header is as tall as the list of columns not
// imported needs, which wraps over as many lines as it takes.
void TfrmImporta::placeControls() {
    // A window of 1200 by 700 gives a panel of 1180 by 680.
    const int panelW = width() - (WindowW - PanelW), panelH = height() - (WindowH - PanelH);
    const int innerW = panelW - 2 * Margin;
    panel_->setGeometry((width() - panelW) / 2, (height() - panelH) / 2, panelW, panelH);
    const int textW = innerW - 336;
    const int below = PanelH - GridTop - GridH; // legend, counts and buttons
    // However long the list, the grid keeps room for a few rows; the rest of
    // a list longer than that is seen in a larger window or in its tip.
    const int mostH = panelH - below - 3 * RowH - (GridTop - HeaderH) - 32 - 6;
    // The upper bound is raised to at least 46 because std::clamp needs its bounds in order. A
    // label that gives no height for a width returns -1 and so gets 46.
    const int colonneH = std::clamp(lblColonne_->heightForWidth(textW), 46, std::max(46, mostH));
    // A text of up to 46 pixels gives 32 + 46 + 6 = 84, the header of the design.
    const int headerH = std::max(HeaderH, 32 + colonneH + 6);
    header_->setGeometry(Margin, Margin, innerW, headerH);
    lblFile_->setGeometry(326, 8, textW, 22);
    lblColonne_->setGeometry(326, 32, textW, colonneH);
    // Keeps the 8 pixel gap between header and grid, however tall the header has become.
    const int gridTop = Margin + headerH + (GridTop - Margin - HeaderH);
    // With the design sizes this is 580 - 102 - 118 = 360, that is GridH.
    const int gridH = std::max(3 * RowH, panelH - gridTop - below);
    grdImporta_->setGeometry(Margin, gridTop, innerW, gridH);
    lblLegenda_->setGeometry(Margin, gridTop + gridH + 6, innerW, 40);
    lblConteggio_->setGeometry(Margin, gridTop + gridH + 50, innerW, 22);
    btnAnnulla_->move(Margin, panelH - Margin - 34);
    btnImporta_->move(panelW - Margin - 140, panelH - Margin - 34);
}

void TfrmImporta::showCounts() {
    const ImportModel::Counts c = model_->Count();
    // `rows` counts what was read, ticked or not; only for an address book are changed and deleted
    // contacts told apart.
    const QString read =
        received_ ? QStringLiteral("Contatti ricevuti: %1 (cambiati %2, eliminati %3). ")
                        .arg(c.rows)
                        .arg(c.changed)
                        .arg(c.deleted)
        : contacts_ ? QStringLiteral("Contatti letti: %1. ").arg(c.rows)
                    : QStringLiteral("Righe lette: %1. ").arg(c.rows);
    // The arg() calls belong to the second text alone, so the part already filled in is not
    // searched for placeholders again.
    lblConteggio_->setText(read + QStringLiteral("Da importare: %1. Doppie: %2. "
                                                 "Da controllare: %3. Senza nome: %4.")
                                      .arg(c.ticked)
                                      .arg(c.doubles)
                                      .arg(c.marked)
                                      .arg(c.noName));
}

void TfrmImporta::btnImportaClick() {
    // The function gets the whole model, unticked rows included, and is called even when nothing
    // is ticked: for an address book the rows left out matter too.
    if (apply_) {
        Applied applied;
        {
            // The inner block ends the wait cursor before a message box opens.
            Window::WaitCursor wait;
            applied = apply_(*model_);
        }
        // A failed safety copy is told first and does not replace the message about the result.
        if (applied.copyFailure)
            Messages::Warning(SafetyCopies::FailureText(*applied.copyFailure), this);
        if (applied.failed)
            Messages::Error(AccessFailureText + QStringLiteral("\n\r\n\r") + applied.text, this);
        else
            Messages::Information(applied.text, this);
        // Closes after a failure as well, so that the same rows cannot be applied a second time
        // from this window.
        accept();
        return;
    }
    const Import::Cards cards = model_->TickedPieces();
    // All rows, not just the ticked ones: the result text needs it for the number left out.
    const int rows = model_->rowCount();
    if (cards.count == 0) {
        Messages::Information(
            QStringLiteral(
                "Nessuna riga \u00e8 spuntata: non c'\u00e8 nessuna scheda da importare."),
            this);
        return;
    }
    Import::Outcome outcome;
    {
        // The progress window lives only in this block, so it is gone before the messages below.
        Window::WaitCursor wait;
        ProgressWindow progress(this, QStringLiteral(" Importa clienti"));
        outcome = Import::Append(ArchivePath(), cards, &progress);
    }
    if (outcome.copyFailure)
        Messages::Warning(SafetyCopies::FailureText(*outcome.copyFailure), this);
    // Has to come before the result text, since a stopped import leaves the window open with its
    // ticks and edits.
    if (outcome.stopped) {
        // The preview stays as it was, for another try.
        Messages::Information(QStringLiteral("Importazione annullata: nessuna scheda è "
                                             "stata importata, l'archivio è rimasto "
                                             "com'era."),
                              this);
        return;
    }
    // Of 10 rows with 7 written, the text gets 7 and 3; the 3 include rows that were never ticked.
    const QString result = Import::ResultText(outcome.written, rows - outcome.written);
    // A failure can come after some cards were written, so the message carries the counts along
    // with the error.
    if (outcome.failed) {
        Messages::Error(AccessFailureText + QStringLiteral("\n\r\n\r") +
                            QStringLiteral("Importazione interrotta: ") + result,
                        Failure::Informative(outcome.error), this);
        // What is in the archive stays there; the window closes so that it
        // is not imported twice.
        accept();
        return;
    }
    Messages::Information(result, this);
    accept();
}

void TfrmImporta::btnAnnullaClick() {
    // Goes to the override below, so the button asks the same question as the other ways of
    // closing.
    reject();
}

void TfrmImporta::reject() {
    // An untouched preview closes at once. After an import accept() is used, which does not pass
    // through here, so no question follows a finished import.
    if (model_->Changed() &&
        !Messages::Confirm(QStringLiteral("Le modifiche fatte nell'anteprima andranno perse e "
                                          "nessuna scheda sar\u00e0 importata. Chiudere "
                                          "comunque?"),
                           this, Messages::Default::No))
        return;
    QDialog::reject();
}
