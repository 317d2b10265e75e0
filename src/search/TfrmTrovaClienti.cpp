/*
 * Shows two panels in turn in one window: first ten filter fields, then the list of the cards
 * found. The Filters table drives the layout of the fields, their tab order and Enter chain, and
 * the card field each text is matched against. btnCercaClick gathers the texts into a
 * Ricerca::Filtri, has the base class fill the list with the cards it matches, and swaps the
 * panels if that succeeds. The waiting notice is put up by eventFilter as the mouse button goes
 * down, before the click starts the search.
 */
#include "search/TfrmTrovaClienti.h"

#include "core/Failure.h"
#include "core/Plural.h"
#include "archive/Archivio.h"
#include "archive/FieldTable.h"
#include "platform/Accessible.h"
#include "platform/Drawing.h"
#include "platform/InputField.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "search/Ricerca.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

namespace {

// One entry of the table the filter panel is built from. filters_[i] holds the widgets of
// Filters[i], so the index alone ties a typed text to its card field.
struct FilterLayout {
    const char* name;    // the field; its highlight is "eff" + name without "txt"
    Campo campo;         // the card field it is matched against; its search caption
                         // (archive/FieldTable.h) is shown above it
    int column;          // 0 left, 1 right, -1 full width
    int row;
};

// The ten filter fields in their order, which is also the tab order and the
// Enter chain (the last one leads back to the first).
const std::array<FilterLayout, TfrmTrovaClienti::FilterCount> Filters = {{
    {"txtCliente", Campo::Cliente, 0, 0},
    {"txtComuneRes", Campo::ComuneRes, 1, 0},
    {"txtPartitaIva", Campo::PartitaIva, 0, 1},
    {"txtCodFisc", Campo::CodFisc, 1, 1},
    {"txtDocumento", Campo::Documento, 0, 2},
    {"txtOccupazione", Campo::Occupazione, 1, 2},
    {"txtProdotti", Campo::Prodotti, 0, 3},
    {"txtZona", Campo::Zona, 1, 3},
    {"txtQuestioni", Campo::Questioni, -1, 4},
    {"txtNote", Campo::Note, -1, 5},
}};

// The left column ends at 144 + 320 = 464, 24 before the right one; a full-width field runs from
// 144 to 808, where the right column ends too.
constexpr int ColumnX[2] = {144, 488};
constexpr int FieldW = 320, FullW = 664;
// A caption of 18, a gap of 1 and a field of 26 take 45 of the 56 between rows. The last row
// starts at 128 + 5 * 56 = 408 and its field ends at 453, above the buttons at 482.
constexpr int FirstRowY = 128, RowPitch = 56, CaptionH = 18, FieldH = 26;

const QString CountText = QStringLiteral("Il presente riepilogo contiene %1.");

} // namespace

TfrmTrovaClienti::TfrmTrovaClienti(TfrmClienti* frmClienti, QWidget* parent)
    : ClientListWindow(frmClienti, Campo::Note, QStringLiteral("Riepilogo Clienti"), parent) {
    setObjectName(QStringLiteral("frmTrovaClienti"));
    Window::SetupFixed(this, QStringLiteral(" Trova Clienti in archivio"), 862, 560);

    panContainer_ = makePanel("panContainer", QStringLiteral("Clienti trovati in archivio"));
    buildResultPanel(panContainer_, QStringLiteral("Clienti trovati in archivio"));
    lblTrovate_ =
        new QLabel(QStringLiteral("Il presente elenco contiene 0 schede."), panContainer_);
    lblTrovate_->setObjectName(QStringLiteral("lblTrovate"));
    lblTrovate_->setGeometry(150, 482, 530, 32);
    lblTrovate_->setFont(Look::Font(Look::Face::Verdana, 12, true));
    Look::SetRole(lblTrovate_, "notice");
    // The result panel stays hidden until btnCercaClick has filled the list.
    panContainer_->hide();

    buildFilterPanel();
}

void TfrmTrovaClienti::buildFilterPanel() {
    panAvvio_ = makePanel("panAvvio", QStringLiteral("Trova Clienti in archivio"));
    const QFont hint = Look::Font(Look::Face::Verdana, 11);
    const QFont caption = Look::Font(Look::Face::Verdana, 12);
    const QFont field = Look::Font(Look::Face::Verdana, 12, true);
    // Object name first, then the text. The accented letters are expected as UTF-8 bytes, which is
    // why the text goes through fromUtf8 while the plain ASCII name does not.
    const char* lines[3][2] = {
        {"lblRigo04", "Immettere nei campi prescelti una o pi\u00f9 parole consecutive presenti "
                      "nelle schede da trovare e premere il pulsante Cerca."},
        {"lblRigo05", "Lasciare in bianco tutti gli altri campi."},
        {"lblRigo06", "Per ogni ricerca \u00e8 possibile utilizzare uno o pi\u00f9 campi "
                      "contemporaneamente."},
    };
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf8(lines[i][1]), panAvvio_);
        label->setObjectName(QLatin1String(lines[i][0]));
        label->setFont(hint);
        Look::SetRole(label, "caption");
        label->setGeometry(16, 58 + 20 * i, 801, 20);
    }

    QWidget* previous = nullptr;
    for (int i = 0; i < FilterCount; ++i) {
        const FilterLayout& filter = Filters[i];
        // txtZona, for example, has column 1 and row 3: x is 488, y is 128 + 3 * 56 = 296, and its
        // field sits at 296 + 18 + 1 = 315.
        const int x = filter.column < 0 ? ColumnX[0] : ColumnX[filter.column];
        const int w = filter.column < 0 ? FullW : FieldW;
        const int y = FirstRowY + filter.row * RowPitch;

        auto* label = new QLabel(Nome(Nomi(filter.campo).search), panAvvio_);
        // Skips the three letters "txt", so the caption of txtCliente is named lblCliente.
        label->setObjectName(QStringLiteral("lbl") + QLatin1String(filter.name + 3));
        label->setFont(caption);
        Look::SetRole(label, "caption");
        label->setGeometry(x, y, w, CaptionH);

        Filter& f = filters_[i];
        f.edit = new QLineEdit(panAvvio_);
        f.edit->setObjectName(QLatin1String(filter.name));
        f.edit->setFont(field);
        f.edit->setGeometry(x, y + CaptionH + 1, w, FieldH);
        f.field = new InputField(f.edit, {});
        Accessible::Label(f.edit, label);
        if (previous)
            setTabOrder(previous, f.edit);
        previous = f.edit;
    }

    // A magnifying glass at the left of the fields.
    auto* imgLente = new QLabel(panAvvio_);
    imgLente->setObjectName(QStringLiteral("imgLente"));
    imgLente->setGeometry(24, 150, 100, 100);
    imgLente->setPixmap(Drawing::Square(100, 100, [](QPainter& p) {
        p.setPen(QPen(QColor(0x4A, 0x5F, 0x80), 9, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(0xD6, 0xE6, 0xF5));
        p.drawEllipse(QPointF(42, 42), 28, 28);
        // The handle starts about 31 from the centre of the lens, within the ring's stroke (radius
        // 28, a pen of 9, so up to 32.5), and the two parts join.
        p.setPen(QPen(QColor(0x3A, 0x4D, 0x6B), 14, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(64, 64), QPointF(88, 88));
    }));

    btnAnnulla_ =
        makeButton(panAvvio_, "btnAnnulla", QStringLiteral("Chiudi"), QRect(16, 482, 120, 32));
    btnCerca_ =
        makeButton(panAvvio_, "btnCerca", QStringLiteral("Cerca"), QRect(697, 482, 120, 32));
    setTabOrder(previous, btnAnnulla_);
    setTabOrder(btnAnnulla_, btnCerca_);
    // A loop of its own, because a field's successor must already exist: field 0 needs field 1,
    // and field 9 wraps to (9 + 1) % 10 = 0.
    for (int i = 0; i < FilterCount; ++i)
        filters_[i].field->setEnterFocus(filters_[(i + 1) % FilterCount].edit);

    lblAttendere_ = new QLabel(QStringLiteral("Ricerca schede in corso. Attendere..."), panAvvio_);
    lblAttendere_->setObjectName(QStringLiteral("lblAttendere"));
    lblAttendere_->setGeometry(150, 482, 533, 32);
    lblAttendere_->setAlignment(Qt::AlignCenter);
    lblAttendere_->setFont(Look::Font(Look::Face::Verdana, 12, true));
    Look::SetRole(lblAttendere_, "notice");
    lblAttendere_->hide();

    connect(btnCerca_, &QPushButton::clicked, this, &TfrmTrovaClienti::btnCercaClick);
    connect(btnAnnulla_, &QPushButton::clicked, this, &TfrmTrovaClienti::btnAnnullaClick);
}

void TfrmTrovaClienti::FormShow() {
    resetFind();
    filters_[0].edit->setFocus(Qt::OtherFocusReason);
}

bool TfrmTrovaClienti::eventFilter(QObject* watched, QEvent* event) {
    if (watched == btnCerca_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Shown before the click is handled, so that it is on screen while
        // the search runs.
        lblAttendere_->show();
        // repaint() draws at once; an ordinary update would wait for the event loop, which does
        // not run while the click is being handled.
        lblAttendere_->repaint();
    }
    return ClientListWindow::eventFilter(watched, event);
}

void TfrmTrovaClienti::btnCercaClick() {
    // Blank fields add no condition, so a search with all ten left blank lists every card that is
    // not erased.
    Ricerca::Filtri filtri;
    for (int i = 0; i < FilterCount; ++i)
        filtri.Add(Filters[i].campo, filters_[i].edit->text());
    int error = 0;
    const bool ok =
        fillList([&filtri](const TScheda& scheda) { return filtri.Matches(scheda); }, &error);
    // On failure the panels are not swapped: the filters stay in view with their texts, and
    // `error` gives the message its details.
    if (!ok) {
        Messages::Plain(AccessFailureText, Failure::Informative(error), this);
        return;
    }
    lblTrovate_->setText(CountText.arg(Italian::Count(LineCount(), "scheda", "schede")));
    panContainer_->show();
    panAvvio_->hide();
    txtTrova_->clear();
    txtTrova_->setFocus(Qt::OtherFocusReason);
    // Announced after the text is set, so that the new count is what gets announced.
    Accessible::Announce(lblTrovate_, lblTrovate_->text());
}

void TfrmTrovaClienti::btnAnnullaClick() {
    close();
}

void TfrmTrovaClienti::FormClose() {
    ClientListWindow::FormClose();
    // A successful search leaves the notice shown inside the hidden filter panel; it is put away
    // here so that it is not there when that panel is seen again.
    lblAttendere_->hide();
}
