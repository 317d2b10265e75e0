/*
 * Shows the customer archive in an editable grid and exports what the grid holds to an Excel file.
 * The constructor builds the window around one StatusLine, which the header, grid and status strip
 * register with; the archive is read into the model when the window is first shown. A failed load
 * is kept in loadFailed_ and loadError_ without a message, and reported when the user asks for an
 * export. The export reads the model rather than the archive, so edits made in the grid go into
 * the file.
 */
#include "output/TfrmExpClienti.h"

#include "archive/Archivio.h"
#include "output/ExcelWriter.h"
#include "output/ExpClientiModel.h"
#include "platform/Drawing.h"
#include "platform/Accessible.h"
#include "platform/Look.h"
#include "core/Failure.h"
#include "core/Memory.h"
#include "platform/Messages.h"
#include "platform/ProgressWindow.h"
#include "core/ProgramFolder.h"
#include "platform/StatusLine.h"
#include "platform/Window.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QToolButton>

namespace {

const QString Caption = QStringLiteral(" Esporta archivio Clienti in Microsoft Excel");
const QString StatusStart = QStringLiteral("Esportazione archivio in Microsoft Excel.");
const QString HintEsporta = QStringLiteral("Esporta l'archivio in formato Microsoft Excel.");
const QString HintGuida = QStringLiteral("Visualizza la pagina della guida sensibile al contesto.");
const QString HintEsci = QStringLiteral("Esci da questo ambiente di lavoro.");

const QString AskExport = QStringLiteral(
    "L'esportazione dei dati in Excel pu\u00f2 richiedere diversi minuti a seconda del numero "
    "di schede presenti in archivio.\r\n\r\nSi vuole esportare i dati adesso?");
const QString AskOpen =
    QStringLiteral("Le schede in archivio sono state esportate con successo.\r\n\r\n"
                   "Si vuole aprire il file di Excel?");
const QString ExportFailed =
    QStringLiteral("Attenzione: il sistema non permette di esportare i dati.\n\r\n\r"
                   "Accertarsi che il file di Excel non sia gi\u00e0 aperto.");

// The sizes depend on one another. GridW is PanelW less two margins (841 - 20 = 821). Down the
// panel the header takes 10 to 76, the grid 84 to 493 and the status strip 501 to 527, which
// leaves a margin of 10 above the panel's end at 537. Changing one height means moving what lies
// below it.
constexpr int WindowW = 862, WindowH = 560;
constexpr int PanelW = 841, PanelH = 537;
constexpr int Margin = 10;
constexpr int HeaderH = 66;
constexpr int GridTop = 84, GridW = 821, GridH = 409;
constexpr int StatusTop = 501, StatusH = 26;
constexpr int RowH = 21;

const QColor ExcelGreen(0x1E, 0x71, 0x45);

// The grid. Exporting takes what the cells hold, so a cell still being
// typed into is committed first.
class RecordsGrid : public QTableView {
public:
    using QTableView::QTableView;
    // While a cell is being edited, indexWidget gives its editor; otherwise it gives null and
    // nothing is done. The text is committed before the editor is closed, as closing alone would
    // drop it. NoHint keeps the view from opening an editor on a neighbouring cell. Both calls are
    // protected in the view, hence this subclass.
    void FinishEditing() {
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// A transparent picture of w x h drawn by `draw` with an antialiased painter.
template <typename Draw> QPixmap picture(int w, int h, Draw&& draw) {
    QPixmap pixmap = Drawing::Canvas(w, h);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // Painting has to end before the pixmap is handed out, since a painter must not outlive its
    // use of the device.
    p.end();
    return pixmap;
}

// Leaves its own font and white pen set on the painter, so the pictures here call it as their last
// step.
void whiteText(QPainter& p, const QRectF& box, const QString& text, int pixelSize) {
    p.setFont(Window::Font(QStringLiteral("DejaVu Sans"), pixelSize, true));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
}

// The words of the banner in white capitals on green.
QPixmap bannerPicture() {
    return picture(330, 48, [&](QPainter& p) {
        QLinearGradient fill(0, 0, 0, 48);
        fill.setColorAt(0, QColor(0x2F, 0x9A, 0x5E));
        fill.setColorAt(1, ExcelGreen);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // The half-pixel inset keeps the antialiased edge inside the picture: 0.5 + 329 ends at
        // 329.5 of 330.
        p.drawRoundedRect(QRectF(0.5, 0.5, 329, 47), 6, 6);
        whiteText(p, QRectF(0, 0, 330, 48), QStringLiteral("ESPORTAZIONE IN EXCEL"), 20);
    });
}

QPixmap glyphPicture(const QString& glyph, const QColor& colour, int size) {
    return picture(size, size, [&](QPainter& p) {
        // The font takes four fifths of the box in whole pixels: a size of 44 gives 35.
        p.setFont(Window::Font(QStringLiteral("DejaVu Sans"), size * 4 / 5));
        p.setPen(colour);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    });
}

// A sheet with its grid and the green badge of the spreadsheet.
QPixmap sheetPicture(int size) {
    // The measures are shares of size, so the picture scales as a whole. At 48 the sheet starts at
    // x = 14.4 and the badge ends at 25.92: the badge overlaps the sheet and is drawn after it,
    // while the column line at 29.28 stays clear to its right.
    return picture(size, size, [&](QPainter& p) {
        const QRectF sheet(size * 0.30, size * 0.10, size * 0.62, size * 0.80);
        p.setPen(QPen(QColor(0x9A, 0xA5, 0x9F), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(sheet, 2, 2);
        p.setPen(QPen(QColor(0x7F, 0xB8, 0x96), 1));
        for (int i = 1; i < 5; ++i) {
            // Four lines at fifths of the height make five rows; the two outer edges are the
            // sheet's own outline.
            const qreal y = sheet.top() + sheet.height() * i / 5;
            p.drawLine(QPointF(sheet.left() + 2, y), QPointF(sheet.right() - 2, y));
        }
        const qreal x = sheet.left() + sheet.width() / 2;
        p.drawLine(QPointF(x, sheet.top() + 2), QPointF(x, sheet.bottom() - 2));
        const QRectF badge(size * 0.06, size * 0.26, size * 0.48, size * 0.48);
        p.setPen(Qt::NoPen);
        p.setBrush(ExcelGreen);
        p.drawRoundedRect(badge, 3, 3);
        whiteText(p, badge, QStringLiteral("X"), int(size * 0.36));
    });
}

// A white question mark on a blue disc.
QPixmap helpPicture(int size) {
    return picture(size, size, [&](QPainter& p) {
        // The gradient's centre lies up and left of the disc's, which makes the disc look lit from
        // that side.
        QRadialGradient fill(size * 0.4, size * 0.35, size * 0.6);
        fill.setColorAt(0, QColor(0x5B, 0x9B, 0xE6));
        fill.setColorAt(1, QColor(0x1F, 0x5C, 0xB0));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(size * 0.1, size * 0.1, size * 0.8, size * 0.8));
        whiteText(p, QRectF(0, 0, size, size), QStringLiteral("?"), int(size * 0.55));
    });
}

// An open door in its frame.
QPixmap doorPicture(int size) {
    return picture(size, size, [&](QPainter& p) {
        const QRectF frame(size * 0.22, size * 0.08, size * 0.56, size * 0.84);
        p.setPen(QPen(QColor(0x5A, 0x3A, 0x1E), 2));
        p.setBrush(QColor(0xFF, 0xF3, 0xC4));
        p.drawRect(frame);
        QPainterPath leaf;
        leaf.moveTo(frame.left(), frame.top());
        // The free edge of the leaf sits lower than the hinged one, by 0.08 of the size at the top
        // and 0.04 at the bottom, which makes it look swung open. It covers 62 % of the frame's
        // width, and the pale opening shows in the rest.
        leaf.lineTo(frame.left() + frame.width() * 0.62, frame.top() + size * 0.08);
        leaf.lineTo(frame.left() + frame.width() * 0.62, frame.bottom() + size * 0.04);
        leaf.lineTo(frame.left(), frame.bottom());
        leaf.closeSubpath();
        QLinearGradient wood(frame.topLeft(), frame.topRight());
        wood.setColorAt(0, QColor(0xA0, 0x62, 0x2D));
        wood.setColorAt(1, QColor(0x7A, 0x45, 0x1A));
        p.setBrush(wood);
        p.drawPath(leaf);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0xC1, 0x4E));
        // The knob stands at half the frame's width, inside the leaf's 62 % and close to its free
        // edge.
        p.drawEllipse(QPointF(frame.left() + frame.width() * 0.5, frame.center().y() + size * 0.04),
                      size * 0.04, size * 0.04);
    });
}

} // namespace

TfrmExpClienti::TfrmExpClienti(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmExpClienti"));
    Window::SetupFixed(this, Caption, WindowW, WindowH);
    Look::SetRole(this, "exportWindow");
    // The status line has to exist before the build steps below, because each of them registers
    // widgets with it.
    status_ = new StatusLine(this);
    status_->clearOver(this);

    // The panel is centred with whole-number division: (862 - 841) / 2 gives 10 on the left, and
    // (560 - 537) / 2 gives 11 at the top.
    QFrame* panel = Window::Box(
        this, "panContainer", Look::Of(Look::Colour::PanelGrey),
        QRect((WindowW - PanelW) / 2, (WindowH - PanelH) / 2, PanelW, PanelH), "exportPanel");
    status_->clearOver(panel);

    buildHeader(panel);
    buildGrid(panel);
    buildStatus(panel);
}

TfrmExpClienti::~TfrmExpClienti() {
    // The grid's rows of a large archive take hundreds of megabytes, and its
    // view a few bytes a row more (the sections of its row header): both are
    // freed here, before the rest of the window, and given back to the system.
    delete grdRecords_;
    grdRecords_ = nullptr;
    // The model goes after the view that refers to it. Deleting a QObject takes it off its
    // parent's list of children, so neither is deleted a second time with the window.
    delete model_;
    model_ = nullptr;
    // Called last, when the memory of both has been released and can be handed back.
    Memory::GiveBack();
}

QString TfrmExpClienti::ExportPath() {
    return ProgramFolder() + QStringLiteral("Clienti.xls");
}

void TfrmExpClienti::buildHeader(QWidget* panel) {
    QFrame* strip = Window::Box(panel, "shpIntestazione", Qt::white,
                                QRect(Margin, Margin, PanelW - 2 * Margin, HeaderH),
                                "exportHeader");
    status_->clearOver(strip);

    auto* banner = new QLabel(strip);
    banner->setObjectName(QStringLiteral("imgBanner"));
    banner->setPixmap(bannerPicture());
    banner->setGeometry(10, 9, 330, 48);
    // Mouse events pass through the picture to the strip beneath, which is the widget registered
    // with the status line.
    banner->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* hand = new QLabel(strip);
    hand->setObjectName(QStringLiteral("imgMano"));
    hand->setPixmap(glyphPicture(QStringLiteral("\u261E"), QColor(0x55, 0x55, 0x55), 44));
    hand->setGeometry(560, 11, 44, 44);
    hand->setAttribute(Qt::WA_TransparentForMouseEvents);

    struct HeaderButton {
        const char* name;
        const char* spoken; // what a screen reader calls the picture
        // A reference, not a copy: the hints are constants of this file and outlive the array.
        const QString& hint;
        QPixmap picture;
        void (TfrmExpClienti::*slot)();
    };
    const HeaderButton buttons[] = {
        {"cmdEsporta", "Esporta", HintEsporta, sheetPicture(48), &TfrmExpClienti::cmdEsportaClick},
        {"cmdGuida", "Guida", HintGuida, helpPicture(48), &TfrmExpClienti::cmdGuidaClick},
        {"cmdEsci", "Esci", HintEsci, doorPicture(48), &TfrmExpClienti::cmdEsciClick},
    };
    // The buttons are 56 wide and 66 apart, at 620, 686 and 752. The last one ends at 808, inside
    // the strip's width of 821; a fourth would not fit.
    int x = 620;
    for (const HeaderButton& b : buttons) {
        QToolButton* button =
            makeButton(strip, b.name, QString::fromUtf8(b.spoken), b.hint, b.picture);
        button->setGeometry(x, 5, 56, 56);
        connect(button, &QToolButton::clicked, this, b.slot);
        x += 66;
    }
}

void TfrmExpClienti::buildGrid(QWidget* panel) {
    // The model belongs to the window and starts without the archive's cards; FormShow loads them
    // later.
    model_ = new ExpClientiModel(this);
    auto* grid = new RecordsGrid(panel);
    grdRecords_ = grid;
    // The grid taking the focus reads its current cell.
    Accessible::ReadCurrentOnFocus(grid);
    grid->setObjectName(QStringLiteral("grdRecords"));
    grid->setAccessibleName(QStringLiteral("Schede in archivio"));
    // One stop for Tab: the arrows move from cell to cell.
    grid->setTabKeyNavigation(false);
    // The window opens with the grid in focus, ringed (a command in focus
    // would put its hint over the opening status text).
    grid->setFocus();
    grid->setGeometry(Margin, GridTop, GridW, GridH);
    // The model is set before the column widths below, because a header has no sections to size
    // until a model gives it columns.
    grid->setModel(model_);
    grid->setFont(Look::Font(Look::Face::Tahoma, 12));
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Look::SetRole(grid, "grid");

    QHeaderView* rows = grid->verticalHeader();
    rows->setVisible(false);
    // With the minimum at 1, the row height set below is not raised by a larger minimum of the
    // style. Fixed sections also spare the view from measuring the contents of each row, which
    // counts in a large archive.
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(RowH);

    QHeaderView* header = grid->horizontalHeader();
    header->setFont(Look::Font(Look::Face::Tahoma, 12, true));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    for (int c = 0; c < ExpClienti::ColumnCount; ++c)
        grid->setColumnWidth(c, ExpClienti::Columns[c].width);

    // In a scroll area the mouse moves over the viewport, not the outer widget, so the grid and
    // its header are each registered together with their viewport.
    status_->clearOver(grid);
    status_->clearOver(grid->viewport());
    status_->clearOver(header);
    status_->clearOver(header->viewport());
}

void TfrmExpClienti::buildStatus(QWidget* panel) {
    QFrame* strip =
        Window::Box(panel, "shpInfo", Look::Of(Look::Colour::SlateBlue),
                    QRect(Margin, StatusTop, GridW, StatusH), "strip");
    status_->clearOver(strip);
    panInfo_ = new QLabel(StatusStart, strip);
    panInfo_->setObjectName(QStringLiteral("panInfo"));
    panInfo_->setFont(Look::Font(Look::Face::Tahoma, 12));
    Look::SetRole(panInfo_, "status");
    panInfo_->setGeometry(8, 0, GridW - 16, StatusH);
    panInfo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label is made with the opening text and then handed over as the line in which hints
    // appear.
    status_->setLine(panInfo_);
}

QToolButton* TfrmExpClienti::makeButton(QWidget* parent, const char* name,
                                        const QString& spoken, const QString& hint,
                                        const QPixmap& picture) {
    QToolButton* b = Window::PictureButton(parent, name, spoken, hint, QIcon(picture));
    // The size is taken in logical pixels: on a screen with a device pixel ratio of 2, a picture
    // of 96 device pixels still counts as 48.
    b->setIconSize(picture.deviceIndependentSize().toSize());
    status_->hint(b, hint);
    return b;
}

void TfrmExpClienti::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!loaded_) {
        // Set before loading starts, so a further show event that arrives meanwhile cannot begin a
        // second load. Later shows keep the rows, and the edits, already in the grid.
        loaded_ = true;
        FormShow();
    }
}

void TfrmExpClienti::FormShow() {
    Window::WaitCursor wait;
    TArchivio archivio;
    try {
        archivio.Open(ArchivePath());
        // Loading ends silently on a failure: the grid keeps the rows filled
        // so far.
        ProgressWindow progress(this, Caption);
        // Failure comes by two routes: Load returns false and leaves its code in the model, or an
        // EArchivio is thrown, as when the archive cannot be opened, and carries the code itself.
        // Both end in the same two members, which cmdEsportaClick reads.
        loadFailed_ = !model_->Load(archivio, &progress);
        loadError_ = model_->LoadError();
        archivio.Close();
    } catch (const EArchivio& e) {
        loadFailed_ = true;
        loadError_ = e.error();
    }
}

void TfrmExpClienti::cmdEsportaClick() {
    // Comes first, so that a value still being typed is in the model before anything is asked or
    // written. The cast relies on buildGrid having made the grid as a RecordsGrid.
    static_cast<RecordsGrid*>(grdRecords_)->FinishEditing();
    if (!Messages::Confirm(AskExport, this))
        return;
    // A grid that could not be filled from the archive is not the archive:
    // exporting it would end on "exported with success" over missing cards.
    if (loadFailed_) {
        Messages::Error(AccessFailureText, Failure::Informative(loadError_), this);
        return;
    }
    bool written;
    int error = 0;
    {
        // This inner block ends the wait cursor and the progress window before any message below
        // appears. The result and the error code are declared outside it because they are needed
        // afterwards.
        Window::WaitCursor wait;
        ProgressWindow progress(this, Caption);
        written = ExcelWriter::Export(ExportPath(), *model_, &progress, &error);
        // Stopped: the earlier file, if any, is as it was, and nothing more
        // is said.
        if (progress.Stopped())
            return;
    }
    if (!written) {
        Messages::Plain(ExportFailed, Failure::Informative(error), this);
        return;
    }
    // The question tells the user of the success, so it is asked even when no open_ callback is
    // set; the callback is tested after the answer.
    if (Messages::Confirm(AskOpen, this) && open_)
        open_(ExportPath());
}

void TfrmExpClienti::cmdGuidaClick() {
    // The guide comes from a callback; while none is set, the button does nothing.
    if (guide_)
        guide_(this);
}

void TfrmExpClienti::cmdEsciClick() {
    // Leaves by the same path as the window's own close button.
    close();
}
