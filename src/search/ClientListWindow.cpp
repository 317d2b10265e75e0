#include "search/ClientListWindow.h"

#include "archive/Archivio.h"
#include "archive/FieldTable.h"
#include "card/TfrmClienti.h"
#include "core/FormatSettings.h"
#include "platform/Accessible.h"
#include "platform/InputField.h"
#include "platform/Look.h"
#include "core/Memory.h"
#include "platform/Messages.h"
#include "core/TextRules.h"
#include "platform/Window.h"
#include "search/ListLine.h"
#include "search/ListReport.h"
#include "search/Ricerca.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString EmptyListText =
    QStringLiteral("Ricerca non applicabile: la lista non contiene nessuna voce.");

// Every list item is laid out at least this wide, wider when a line needs it.
constexpr int ItemWidth = 1400;
constexpr QRect PanelGeometry(14, 15, 833, 529);

// A panel: a light rounded box with a slate banner across its top, a
// magnifying glass and the banner text on it.
class Panel : public QFrame {
public:
    Panel(QWidget* parent, QString banner) : QFrame(parent), banner_(std::move(banner)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Look::Of(Look::Colour::SectionBorder), 1));
        p.setBrush(Look::Of(Look::Colour::SectionFill));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

        const QRectF banner(8, 8, width() - 16, 40);
        QLinearGradient shade(banner.topLeft(), banner.bottomLeft());
        shade.setColorAt(0, QColor(0x5B, 0x72, 0x96));
        shade.setColorAt(1, QColor(0x3A, 0x4D, 0x6B));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(banner, 4, 4);

        // The magnifying glass.
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(banner.left() + 24, banner.top() + 18), 9, 9);
        p.drawLine(QPointF(banner.left() + 31, banner.top() + 25),
                   QPointF(banner.left() + 38, banner.top() + 32));

        p.setPen(Qt::white);
        p.setFont(Look::Font(Look::Face::Verdana, 16, true));
        p.drawText(banner.adjusted(52, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, banner_);
    }

private:
    QString banner_;
};

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  const QFont& font, const char* role) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(font);
    Look::SetRole(label, role);
    return label;
}

} // namespace

int ClientListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant ClientListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= lines_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ListLine::Decode(lines_.line(index.row()));
    case Qt::AccessibleTextRole:
        return ListLine::Spoken(ListLine::Decode(lines_.line(index.row())), lastCaption_);
    case Qt::SizeHintRole:
        return itemSize_;
    default:
        return {};
    }
}

void ClientListModel::setLines(Ricerca::Elenco lines, QSize itemSize) {
    beginResetModel();
    lines_ = std::move(lines);
    itemSize_ = itemSize;
    endResetModel();
}

ClientListWindow::ClientListWindow(TfrmClienti* frmClienti, Campo lastColumn, QString reportTitle,
                                   QWidget* parent)
    : QDialog(parent), frmClienti_(frmClienti), lastColumn_(lastColumn),
      reportTitle_(std::move(reportTitle)), model_(new ClientListModel(this)) {
    // Creation: the program-wide date and number formats.
    FormatSettings::Apply();
    model_->setLastCaption(Accessible::Spoken(Etichetta(lastColumn_)).toLower());
    Window::CloseOnEscape(this, [this] { btnChiudiClick(); });
}

QFrame* ClientListWindow::makePanel(const char* name, const QString& banner) {
    auto* panel = new Panel(this, banner);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(PanelGeometry);
    return panel;
}

QPushButton* ClientListWindow::makeButton(QWidget* parent, const char* name, const QString& caption,
                                          const QRect& geometry) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setFont(Look::Font(Look::Face::Verdana, 12, true));
    b->setCursor(Qt::PointingHandCursor);
    // No button is the dialog's default: Enter presses only the button that
    // has the focus (see eventFilter).
    b->setAutoDefault(false);
    b->installEventFilter(this);
    return b;
}

void ClientListWindow::buildResultPanel(QFrame* panel, const QString& listName) {
    const QFont hint = Look::Font(Look::Face::Verdana, 11);
    makeLabel(panel, "lblRigo01",
              QStringLiteral("Immettere una o pi\u00f9 parole consecutive presenti nella scheda "
                             "in elenco da cercare e premere il pulsante Trova."),
              QRect(16, 58, 801, 20), hint, "caption");
    makeLabel(panel, "lblRigo02",
              QStringLiteral("Per spostarsi sulla voce successiva contenente la stessa chiave "
                             "di ricerca, fare di nuovo clic su Trova."),
              QRect(16, 78, 801, 20), hint, "caption");

    txtTrova_ = new QLineEdit(panel);
    txtTrova_->setObjectName(QStringLiteral("txtTrova"));
    txtTrova_->setFont(Look::Font(Look::Face::Verdana, 12, true));
    txtTrova_->setGeometry(16, 106, 593, 28);
    btnTrova_ = makeButton(panel, "btnTrova", QStringLiteral("Trova"), QRect(617, 105, 200, 30));
    // Enter hands the focus to Trova; it does not press it.
    (new InputField(txtTrova_, {.highlight = false}))->setEnterFocus(btnTrova_);

    lstRecords_ = new QListView(panel);
    lstRecords_->setObjectName(QStringLiteral("lstRecords"));
    lstRecords_->setGeometry(16, 146, 801, 273);
    lstRecords_->setModel(model_);
    lstRecords_->setUniformItemSizes(true);
    lstRecords_->setWordWrap(false);
    lstRecords_->setTextElideMode(Qt::ElideNone);
    lstRecords_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstRecords_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstRecords_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstRecords_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lstRecords_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont mono = Look::Font(Look::Face::CourierNew, 11);
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    lstRecords_->setFont(mono);
    QPalette pal = lstRecords_->palette();
    pal.setColor(QPalette::Text, Qt::black);
    lstRecords_->setPalette(pal);
    lstRecords_->installEventFilter(this);
    lstRecords_->viewport()->installEventFilter(this);

    makeLabel(panel, "lblRigo03",
              QStringLiteral("Per richiamare i dati di una scheda, selezionarla con un doppio "
                             "clic."),
              QRect(16, 426, 801, 20), hint, "alert");

    btnChiudi_ = makeButton(panel, "btnChiudi", QStringLiteral("Chiudi"), QRect(16, 482, 120, 32));
    btnStampa_ = makeButton(panel, "btnStampa", QStringLiteral("Stampa"), QRect(697, 482, 120, 32));

    connect(btnTrova_, &QPushButton::clicked, this, &ClientListWindow::btnTrovaClick);
    connect(btnStampa_, &QPushButton::clicked, this, &ClientListWindow::btnStampaClick);
    connect(btnChiudi_, &QPushButton::clicked, this, &ClientListWindow::btnChiudiClick);

    txtTrova_->setAccessibleName(QStringLiteral("Testo da trovare nell'elenco"));
    lstRecords_->setAccessibleName(listName);
    setTabOrder(txtTrova_, btnTrova_);
    setTabOrder(btnTrova_, lstRecords_);
    // The bottom pair in reading order, left to right.
    setTabOrder(lstRecords_, btnChiudi_);
    setTabOrder(btnChiudi_, btnStampa_);
}

void ClientListWindow::clearList() {
    model_->setLines({}, QSize());
}

QStringList ClientListWindow::Lines() const {
    QStringList out;
    const Ricerca::Elenco& lines = model_->lines();
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        out << ListLine::Decode(lines.line(i));
    return out;
}

bool ClientListWindow::fillList(const std::function<bool(const TScheda&)>& listed, int* error) {
    Window::WaitCursor wait;
    clearList();
    Ricerca::Elenco lines;
    bool ok = false;
    if (error)
        *error = 0;
    try {
        TArchivio archivio;
        archivio.Open(ArchivePath());
        ok = Ricerca::Elenca(archivio, listed, lastColumn_, lines);
        archivio.Close();
    } catch (const EArchivio& e) {
        if (error)
            *error = e.error();
    }
    showLines(std::move(lines));
    return ok;
}

void ClientListWindow::showLines(Ricerca::Elenco lines) {
    const QFontMetrics metrics(lstRecords_->font());
    const int width =
        std::max<int>(ItemWidth, int(lines.longest() + 2) * metrics.horizontalAdvance(u'M'));
    model_->setLines(std::move(lines), QSize(width, metrics.height() + 2));
}

void ClientListWindow::resetFind() {
    lastFind_.clear();
    if (model_->rowCount() > 0)
        selectRow(0);
    txtTrova_->clear();
}

int ClientListWindow::selectedRow() const {
    const QModelIndexList rows = lstRecords_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ClientListWindow::selectRow(int row) {
    const QModelIndex index = model_->index(row);
    lstRecords_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    lstRecords_->scrollTo(index);
}

void ClientListWindow::btnTrovaClick() {
    const Ricerca::Elenco& lines = model_->lines();
    if (lines.empty()) {
        Messages::Plain(EmptyListText, this);
        return;
    }
    if (selectedRow() < 0)
        selectRow(0);
    const int selected = selectedRow();
    const QString text = TextRules::LowerAZ(txtTrova_->text());
    QByteArray needle;
    const bool possible = ListLine::Needle(text, needle);
    auto matches = [&](int row) {
        return possible && ListLine::ContainsLowered(lines.line(row), needle);
    };
    const int count = int(lines.size());

    // A new text searches from the top, the first line included; the same
    // text again goes on after the selected line and comes back to it last.
    const bool fresh = text != lastFind_;
    const int start = fresh ? 0 : selected;
    int found = fresh && matches(start) ? start : -1;
    for (int step = 1; found < 0 && step <= count; ++step) {
        const int row = (start + step) % count;
        if (matches(row))
            found = row;
    }
    if (found >= 0)
        selectRow(found);
    lastFind_ = text;
}

void ClientListWindow::btnStampaClick() {
    PrintClientList(this, reportTitle_, Lines());
}

void ClientListWindow::lstRecordsDblClick() {
    if (loadByNumber_) {
        loadNumbered();
        return;
    }
    // The card window's edits are saved or let go first; kept, the list stays.
    if (selectedRow() >= 0 && !frmClienti_->AskBeforeReplacing())
        return;
    Window::WaitCursor wait;
    // Every card whose line equals the chosen one is shown in turn, so the
    // last of them in the archive is the one the card window keeps. They are
    // shown once the scan is over, and only those read whole.
    std::vector<std::pair<int, TScheda>> found;
    TArchivio archivio;
    try {
        archivio.Open(ArchivePath());
        const int row = selectedRow();
        if (row >= 0) {
            const QByteArrayView wanted = ListLine::Trimmed(model_->lines().line(row));
            char line[ListLine::MaxSize];
            // Erased cards are never listed, nor loaded.
            archivio.Scan([&](const TScheda& scheda, int position) {
                if (IsErased(scheda))
                    return;
                const int size = ListLine::BuildInto(scheda, lastColumn_, line);
                if (ListLine::Trimmed(QByteArrayView(line, size)) == wanted)
                    found.emplace_back(position, scheda);
            });
        }
    } catch (const EArchivio&) {
        // The window closes all the same; the card window keeps what it
        // shows, with the cards found before the failure.
    }
    const int whole = archivio.Position();
    archivio.Close();
    for (const auto& [position, scheda] : found)
        if (position <= whole)
            frmClienti_->ShowScheda(scheda, position, whole);
    if (!found.empty())
        frmClienti_->FocusField(Campo::Cliente);
    close();
}

void ClientListWindow::loadNumbered() {
    const int row = selectedRow();
    const int number = row >= 0 ? model_->lines().position(row) : 0;
    // A line that stands for no card (a heading) loads nothing.
    if (number <= 0 || !frmClienti_->AskBeforeReplacing())
        return;
    Window::WaitCursor wait;
    try {
        TArchivio archivio;
        archivio.Open(ArchivePath());
        TScheda scheda;
        archivio.Seek(number - 1);
        archivio.Read(scheda);
        archivio.Close();
        // Erased since the list was made: nothing to show.
        if (!IsErased(scheda)) {
            frmClienti_->ShowScheda(scheda, number);
            frmClienti_->FocusField(Campo::Cliente);
            CardShown(number);
        }
    } catch (const EArchivio&) {
        // The card window keeps what it shows.
    }
    // The window stays, on the line chosen, so that the next card or group
    // is one double-click away.
}

void ClientListWindow::btnChiudiClick() {
    close();
}

void ClientListWindow::FormClose() {
    clearList();
    // A list of a large archive takes hundreds of megabytes, freed in
    // pieces the allocator would otherwise keep.
    Memory::GiveBack();
}

ClientListWindow::~ClientListWindow() {
    // Closed without a close event (its opener ended it): the same.
    clearList();
    Memory::GiveBack();
}

void ClientListWindow::CardShown(int) {}

void ClientListWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void ClientListWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, Qt::black);
    shade.setColorAt(1, Qt::white);
    p.fillRect(rect(), shade);
}

void ClientListWindow::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

bool ClientListWindow::eventFilter(QObject* watched, QEvent* event) {
    // The list taking the focus chooses its current line (the first, if
    // none), so that a screen reader reads it and Enter loads it; after the
    // focus itself has been told.
    if (event->type() == QEvent::FocusIn && watched == lstRecords_ && selectedRow() < 0 &&
        model_->rowCount() > 0)
        QTimer::singleShot(0, this, [this] {
            if (!lstRecords_->hasFocus() || selectedRow() >= 0 || model_->rowCount() == 0)
                return;
            const QModelIndex current = lstRecords_->currentIndex();
            lstRecords_->setCurrentIndex(current.isValid() ? current : model_->index(0));
            lstRecords_->selectionModel()->select(lstRecords_->currentIndex(),
                                                  QItemSelectionModel::ClearAndSelect);
            // The line is read as the focus, as the arrow keys would have it.
            QAccessibleEvent focus(lstRecords_, QAccessible::Focus);
            focus.setChild(lstRecords_->currentIndex().row());
            QAccessible::updateAccessibility(&focus);
        });
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter on a chosen line loads it, as a double-click does; with no
        // line chosen it does nothing.
        if (enter && watched == lstRecords_) {
            if (selectedRow() >= 0)
                lstRecordsDblClick();
            return true;
        }
        if (enter) {
            if (auto* b = qobject_cast<QPushButton*>(watched)) {
                b->click();
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && lstRecords_ &&
        watched == lstRecords_->viewport() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lstRecordsDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
