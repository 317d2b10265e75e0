#include "card/TfrmClienti.h"

#include "archive/Archivio.h"
#include "archive/FieldTable.h"
#include "platform/Accessible.h"
#include "archive/SafetyCopies.h"
#include "card/CardPictures.h"
#include "card/Province.h"
#include "core/Failure.h"
#include "core/FormatSettings.h"
#include "platform/InputField.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "platform/ProgressWindow.h"
#include "platform/StatusLine.h"
#include "core/TextRules.h"
#include "platform/Window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

struct FieldLayout {
    const char* name;  // the control; its highlight is "eff" + name without "txt"
    int section;       // 1..5
    int row;           // within the section
    int x;             // left edge within the section's field area
    int width;
    InputField::Rules rules = {};
    bool centred = false;
    bool province = false;   // a combo field with the province codes
};

// The 29 input fields, in the order of the card's fields, which is also the
// Enter chain (the last one leads back to the first).
using enum InputField::Normalise;
using enum InputField::Accept;
// clang-format off
const std::array<FieldLayout, TfrmClienti::InputCount> Fields = {{
    {.name = "txtCliente", .section = 1, .row = 0, .x = 0, .width = 330},
    {.name = "txtDataNasc", .section = 1, .row = 0, .x = 340, .width = 130,
     .centred = true},
    {.name = "txtComuneNasc", .section = 1, .row = 0, .x = 480, .width = 240},
    {.name = "txtProvNasc", .section = 1, .row = 0, .x = 730, .width = 60,
     .rules = {.onKeyUp = Trim | Upper, .onExit = Trim | Upper}, .province = true},
    {.name = "txtSesso", .section = 1, .row = 1, .x = 0, .width = 60,
     .rules = {.onKeyUp = Upper}, .centred = true},
    {.name = "txtRecapito", .section = 1, .row = 1, .x = 70, .width = 260},
    {.name = "txtIndirizzoRes", .section = 1, .row = 1, .x = 340, .width = 380},
    {.name = "txtProvRes", .section = 1, .row = 1, .x = 730, .width = 60,
     .rules = {.onKeyUp = Trim | Upper, .onExit = Trim | Upper}, .province = true},
    {.name = "txtComuneRes", .section = 1, .row = 2, .x = 0, .width = 260},
    {.name = "txtCapRes", .section = 1, .row = 2, .x = 270, .width = 80,
     .rules = {.onKeyUp = Upper}},
    {.name = "txtEstremi", .section = 1, .row = 2, .x = 360, .width = 430},
    {.name = "txtTelCasa", .section = 2, .row = 0, .x = 0, .width = 256},
    {.name = "txtTelUff", .section = 2, .row = 0, .x = 266, .width = 257},
    {.name = "txtTelCel", .section = 2, .row = 0, .x = 533, .width = 257},
    {.name = "txtFax", .section = 2, .row = 1, .x = 0, .width = 256},
    {.name = "txtEmail", .section = 2, .row = 1, .x = 266, .width = 494,
     .rules = {.onKeyUp = Trim, .onExit = Trim}},
    {.name = "txtCodFisc", .section = 3, .row = 0, .x = 0, .width = 250,
     .rules = {.onKeyUp = Trim | Upper}},
    {.name = "txtCarta", .section = 3, .row = 0, .x = 290, .width = 270,
     .rules = {.accept = Digits}},
    {.name = "txtScadeCarta", .section = 3, .row = 0, .x = 600, .width = 190},
    {.name = "txtPartitaIva", .section = 3, .row = 1, .x = 0, .width = 220,
     .rules = {.accept = Digits}},
    {.name = "txtIban", .section = 3, .row = 1, .x = 260, .width = 500,
     .rules = {.accept = NoBlanks, .onKeyUp = Trim | Upper}},
    {.name = "txtDocumento", .section = 4, .row = 0, .x = 0, .width = 390},
    {.name = "txtOccupazione", .section = 4, .row = 0, .x = 400, .width = 190},
    {.name = "txtCivile", .section = 4, .row = 0, .x = 600, .width = 190},
    {.name = "txtTitoli", .section = 4, .row = 1, .x = 0, .width = 290},
    {.name = "txtProdotti", .section = 4, .row = 1, .x = 300, .width = 290},
    {.name = "txtZona", .section = 4, .row = 1, .x = 600, .width = 190},
    {.name = "txtQuestioni", .section = 5, .row = 0, .x = 0, .width = 590},
    {.name = "txtNote", .section = 5, .row = 1, .x = 0, .width = 790},
}};
// clang-format on

constexpr Campo AttachmentCampi[6] = {Campo::File01, Campo::File02, Campo::File03,
                                      Campo::Desc01, Campo::Desc02, Campo::Desc03};

const QString StatusReady = QStringLiteral("Pronto per archiviare una nuova scheda...");
const QString ErasedNotice = QStringLiteral(
    "Scheda eliminata. Per annullare l'eliminazione: Scheda, Annulla eliminazione.");
const QString EmptyArchive = QStringLiteral("L'archivio non contiene nessuna scheda.");

// Panel geometry (the window's content is a fixed panel centred in it).
constexpr int PanelW = 995, PanelH = 692;
constexpr int SectionX = 10, SectionW = 870, FieldsX = 72;
constexpr int RowH = 50, LabelH = 16, FieldH = 28, SectionPad = 8;
constexpr int SectionTop[5] = {8, 178, 298, 418, 538};
constexpr int VerifyIconSize = 20; // the check buttons' picture
constexpr int SectionRows[5] = {3, 2, 2, 2, 2};


} // namespace

// Where a command's picture button stands.
enum class TfrmClienti::Place {
    Column,     // the command column, `slot` from the top
    Arrows,     // the navigation group, `slot` its left edge
    Info,       // the information box of the bottom bar
    BesideField, // right of the input field number `slot`
};

struct TfrmClienti::CardCommand {
    Commands::Row row;
    void (TfrmClienti::*run)(); // a handler, or the signal app/ wires
    Place place;
    int slot = 0;
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase; // the style's picture,
    QPixmap (*picture)() = nullptr;                      // else one drawn here
};

// Every command of the card window, in the order of its menus. The button,
// the menu entry and the shortcut of a row run the same handler.
const TfrmClienti::CardCommand TfrmClienti::CommandRows[] = {
    {.row = {.name = "cmdNuovo",
             .caption = "Nuovo",
             .hint = "Prepara la schermata per la registrazione di una nuova scheda.",
             .menu = "Scheda",
             .entry = "Nuova",
             .shortcut = "Ctrl+N"},
     .run = &TfrmClienti::cmdNuovoClick,
     .place = Place::Column,
     .slot = 0,
     .picture = CardPictures::New},
    {.row = {.name = "cmdDuplica",
             .caption = "Duplica",
             .hint = "Prepara la schermata per la registrazione di una nuova scheda duplicando "
                     "i dati correnti.",
             .menu = "Scheda",
             .entry = "Duplica",
             .shortcut = "Ctrl+D"},
     .run = &TfrmClienti::cmdDuplicaClick,
     .place = Place::Column,
     .slot = 1,
     .picture = CardPictures::Duplicate},
    {.row = {.name = "cmdSalva",
             .caption = "Salva",
             .hint = "Salva la scheda corrente in archivio.",
             .menu = "Scheda",
             .entry = "Salva",
             .shortcut = "Ctrl+S"},
     .run = &TfrmClienti::cmdSalvaClick,
     .place = Place::Column,
     .slot = 3,
     .icon = QStyle::SP_DialogSaveButton},
    {.row = {.name = "cmdFile",
             .caption = "Allegati",
             .hint = "Allega file alla scheda corrente.",
             .menu = "Scheda",
             .entry = "Allegati"},
     .run = &TfrmClienti::cmdFileClicked,
     .place = Place::Column,
     .slot = 2,
     .picture = CardPictures::Attach},
    {.row = {.name = "cmdAnteprima",
             .caption = "Anteprima",
             .hint = "Visualizza l'anteprima di stampa.",
             .menu = "Scheda",
             .entry = "Anteprima",
             .separator = true},
     .run = &TfrmClienti::cmdAnteprimaClicked,
     .place = Place::Column,
     .slot = 5,
     .picture = CardPictures::Preview},
    {.row = {.name = "cmdStampa",
             .caption = "Stampa",
             .hint = "Stampa la scheda corrente.",
             .menu = "Scheda",
             .entry = "Stampa",
             .shortcut = "Ctrl+P"},
     .run = &TfrmClienti::cmdStampaClicked,
     .place = Place::Column,
     .slot = 6,
     .picture = CardPictures::Print},
    {.row = {.name = "cmdPDF",
             .caption = "PDF",
             .hint = "Esporta la scheda in formato PDF.",
             .menu = "Scheda",
             .entry = "PDF"},
     .run = &TfrmClienti::cmdPDFClicked,
     .place = Place::Column,
     .slot = 7,
     .picture = CardPictures::Pdf},
    {.row = {.name = "cmdEsci",
             .caption = "Esci",
             .hint = "Esci dal programma.",
             .menu = "Scheda",
             .entry = "Esci",
             .shortcut = "Ctrl+Q",
             .separator = true},
     .run = &TfrmClienti::cmdEsciClick,
     .place = Place::Column,
     .slot = 11,
     .icon = QStyle::SP_DialogCloseButton},

    {.row = {.name = "cmdPrimo",
             .spoken = "Prima scheda",
             .hint = "Visualizza la prima scheda in archivio.",
             .menu = "Archivio",
             .entry = "Prima",
             .shortcut = "Ctrl+Home"},
     .run = &TfrmClienti::cmdPrimoClick,
     .place = Place::Arrows,
     .slot = 4,
     .icon = QStyle::SP_MediaSkipBackward},
    {.row = {.name = "cmdIndietro",
             .spoken = "Scheda precedente",
             .hint = "Visualizza la scheda precedente in archivio.",
             .menu = "Archivio",
             .entry = "Precedente",
             .shortcut = "Ctrl+PgUp"},
     .run = &TfrmClienti::cmdIndietroClick,
     .place = Place::Arrows,
     .slot = 48,
     .icon = QStyle::SP_MediaSeekBackward},
    {.row = {.name = "cmdAvanti",
             .spoken = "Scheda successiva",
             .hint = "Visualizza la scheda successiva in archivio.",
             .menu = "Archivio",
             .entry = "Successiva",
             .shortcut = "Ctrl+PgDown"},
     .run = &TfrmClienti::cmdAvantiClick,
     .place = Place::Arrows,
     .slot = 207,
     .icon = QStyle::SP_MediaSeekForward},
    {.row = {.name = "cmdUltimo",
             .spoken = "Ultima scheda",
             .hint = "Visualizza l'ultima scheda in archivio.",
             .menu = "Archivio",
             .entry = "Ultima",
             .shortcut = "Ctrl+End"},
     .run = &TfrmClienti::cmdUltimoClick,
     .place = Place::Arrows,
     .slot = 251,
     .icon = QStyle::SP_MediaSkipForward},
    {.row = {.name = "cmdTrova",
             .caption = "Trova",
             .hint = "Trova una scheda in archivio.",
             .menu = "Archivio",
             .entry = "Trova",
             .shortcut = "Ctrl+F",
             .separator = true},
     .run = &TfrmClienti::cmdTrovaClicked,
     .place = Place::Column,
     .slot = 4,
     .icon = QStyle::SP_FileDialogContentsView},
    {.row = {.name = "cmdRicontatta",
             .caption = "Ricontatta",
             .hint = "Visualizza l'elenco dei Clienti da ricontattare.",
             .menu = "Archivio",
             .entry = "Da ricontattare"},
     .run = &TfrmClienti::cmdRicontattaClicked,
     .place = Place::Column,
     .slot = 8,
     .picture = CardPictures::Recall},
    {.row = {.name = "cmdEsporta",
             .caption = "Excel",
             .hint = "Esporta le schede in archivio in un file di Microsoft Excel.",
             .menu = "Archivio",
             .entry = "Esporta in Excel",
             .separator = true},
     .run = &TfrmClienti::cmdEsportaClicked,
     .place = Place::Column,
     .slot = 9,
     .picture = CardPictures::Spreadsheet},

    {.row = {.name = "btnCodFisc",
             .spoken = "Controlla codice fiscale",
             .hint = "Controlla il codice fiscale.",
             .menu = "Controlli",
             .entry = "Codice fiscale"},
     .run = &TfrmClienti::btnCodFiscClicked,
     .place = Place::BesideField,
     .slot = int(Campo::CodFisc),
     .picture = CardPictures::Verify},
    {.row = {.name = "btnPartitaIva",
             .spoken = "Controlla partita IVA",
             .hint = "Controlla il numero di partita IVA.",
             .menu = "Controlli",
             .entry = "Partita IVA"},
     .run = &TfrmClienti::btnPartitaIvaClicked,
     .place = Place::BesideField,
     .slot = int(Campo::PartitaIva),
     .picture = CardPictures::Verify},
    {.row = {.name = "btnCarta",
             .spoken = "Controlla carta di credito",
             .hint = "Controlla il numero di carta di credito.",
             .menu = "Controlli",
             .entry = "Carta di credito"},
     .run = &TfrmClienti::btnCartaClicked,
     .place = Place::BesideField,
     .slot = int(Campo::Carta),
     .picture = CardPictures::Verify},
    {.row = {.name = "btnIban",
             .spoken = "Controlla IBAN", .hint = "Controlla l'IBAN.", .menu = "Controlli", .entry = "IBAN"},
     .run = &TfrmClienti::btnIbanClicked,
     .place = Place::BesideField,
     .slot = int(Campo::Iban),
     .picture = CardPictures::Verify},

    {.row = {.name = "cmdGuida",
             .caption = "Guida",
             .hint = "Visualizza la guida in linea.",
             .menu = "Aiuto",
             .entry = "Guida",
             .shortcut = "F1"},
     .run = &TfrmClienti::cmdGuidaClicked,
     .place = Place::Column,
     .slot = 10,
     .picture = CardPictures::Help},
    {.row = {.name = "cmdInfo",
             .hint = "Visualizza informazioni sul programma.",
             .menu = "Aiuto",
             .entry = "Informazioni"},
     .run = &TfrmClienti::cmdInfoClicked,
     .place = Place::Info,
     .icon = QStyle::SP_MessageBoxInformation},

    // The e-mail button has no menu entry.
    {.row = {.name = "btnEmail",
             .caption = "@",
             .spoken = "Invia e-mail",
             .hint = "Invia una e-mail all'indirizzo indicato."},
     .run = &TfrmClienti::btnEmailClicked,
     .place = Place::BesideField,
     .slot = int(Campo::Email)},
};

TfrmClienti::TfrmClienti(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmClienti"));
    setWindowTitle(QStringLiteral(" Rubricora"));
    // Creation: the program-wide formats, and the field limits below.
    FormatSettings::Apply();
    Look::Apply(this);
    Look::SetRole(this, "cardWindow");
    status_ = new StatusLine(this);
    status_->clearOver(this);

    // The menu bar above the panel, and every command's action.
    menuBar()->setObjectName(QStringLiteral("mnuClienti"));
    menuBar()->setAutoFillBackground(true);
    menuBar()->setBackgroundRole(QPalette::Button);
    commands_ = new CommandTable(this, menuBar(),
                                 {QStringLiteral("Scheda"), QStringLiteral("Archivio"),
                                  QStringLiteral("Controlli"), QStringLiteral("Aiuto")});
    for (const CardCommand& c : CommandRows) {
        const QIcon icon = c.picture                         ? QIcon(c.picture())
                           : c.icon != QStyle::SP_CustomBase ? style()->standardIcon(c.icon)
                                                             : QIcon();
        connect(commands_->Add(c.row, icon), &QAction::triggered, this, c.run);
    }
    // The area under the menu bar has the window's designed size; restored
    // from maximised, the window stands in the middle of the screen.
    resize(1016, 713 + menuBar()->sizeHint().height());
    Window::CentreOnScreen(this);

    buildLayout();
    buildCommands();
    buildBottomBar();

    // Tab order: the Enter chain, each check or e-mail button right after its
    // field and the check box between the open questions and the notes; then
    // the command column, the information button and the arrows.
    QList<QToolButton*> besideFields;
    QWidget* previous = nullptr;
    const auto next = [&](QWidget* w) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    };
    for (int i = 0; i < InputCount; ++i) {
        next(inputs_[i].widget);
        for (const CardCommand& c : CommandRows)
            if (c.place == Place::BesideField && c.slot == i) {
                auto* b = findChild<QToolButton*>(QLatin1String(c.row.name));
                next(b);
                besideFields << b;
            }
        if (i == int(Campo::Questioni))
            next(chkRicontatta_);
    }
    for (QToolButton* b : panContainer_->findChildren<QToolButton*>())
        if (!besideFields.contains(b))
            next(b);
    // The model's seams: edits are told as the fields tidy their text, the
    // doubles question is a question box, the day's copy shows its progress.
    model_.SetNormaliser([](Campo campo, const QString& text) {
        const int i = int(campo);
        if (i >= InputCount)
            return text;
        return InputField::Normalised(
            Fields[i].rules.onKeyUp | Fields[i].rules.onExit | InputField::Trim, text);
    });
    model_.SetConfirmDouble([this](const QString& question) {
        return Messages::Confirm(question, this, Messages::Default::No);
    });
    model_.SetConfirmWarnings([this](const QString& question) {
        return Messages::Confirm(question, this, Messages::Default::No);
    });
    model_.SetCopyProgress([this]() -> std::unique_ptr<Progress> {
        return std::make_unique<ProgressWindow>(this, QStringLiteral(" Copia di sicurezza"));
    });
    startAfresh();
}

QAction* TfrmClienti::AddCommand(const Commands::Row& row) {
    return commands_->Add(row, QIcon());
}

QAction* TfrmClienti::Command(const QString& name) const {
    return commands_->Action(name);
}

void TfrmClienti::placeCommands(Place place, QWidget* parent) {
    std::vector<const CardCommand*> rows;
    for (const CardCommand& c : CommandRows)
        if (c.place == place)
            rows.push_back(&c);
    std::ranges::sort(rows, {}, [](const CardCommand* c) { return c->slot; });
    const QFont captionFont = Look::Font(Look::Face::Verdana, 10);
    for (const CardCommand* c : rows) {
        QWidget* field = place == Place::BesideField ? inputs_[c->slot].widget : nullptr;
        QToolButton* b =
            commands_->Button(field ? field->parentWidget() : parent, Command(c->row.name));
        status_->hint(b, QString::fromUtf8(c->row.hint));
        switch (place) {
        case Place::Column:
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setFont(captionFont);
            b->setIconSize(QSize(24, 24));
            b->setGeometry(4, 4 + 50 * c->slot, 89, 48);
            break;
        case Place::Arrows:
            b->setGeometry(c->slot, 1, 40, 24);
            break;
        case Place::Info:
            b->setGeometry(3, 1, 26, 24);
            break;
        case Place::BesideField:
            if (c->row.caption) // a sign instead of a picture
                b->setFont(Look::Font(Look::Face::Verdana, 14, true));
            else
                b->setIconSize(QSize(VerifyIconSize, VerifyIconSize));
            b->setGeometry(field->geometry().right() + 5, field->geometry().top() + 1, 26, 26);
            break;
        }
    }
}

void TfrmClienti::buildLayout() {
    // The panel keeps its size, centred under the menu bar; a window smaller
    // than the panel scrolls it instead of cutting it off.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setWidgetResizable(false);
    // Tab reaches every control, and the area follows the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    Look::SetRole(scroll, "cardWindow");
    Look::SetRole(scroll->viewport(), "cardWindow");
    setCentralWidget(scroll);
    status_->clearOver(scroll->viewport());

    panContainer_ = new QWidget;
    panContainer_->setObjectName(QStringLiteral("panContainer"));
    panContainer_->setFixedSize(PanelW, PanelH);
    scroll->setWidget(panContainer_);
    status_->clearOver(panContainer_);

    QFrame* shpContainer =
        Window::Box(panContainer_, "shpContainer", Look::Of(Look::Colour::CardPanel),
                    QRect(0, 0, PanelW, PanelH));
    status_->clearOver(shpContainer);

    const QFont fieldFont = Look::Font(Look::Face::Verdana, 12, true);
    const QFont labelFont = Look::Font(Look::Face::Verdana, 11);
    // The section pictures: a glyph on a coloured disc, one per section.
    const char16_t* pictures[5] = {u"\u263A", u"\u260E", u"\u20AC", u"\u270E", u"\u2691"};
    const QColor pictureColours[5] = {QColor(0x2E, 0x6D, 0xB4), QColor(0x3B, 0x8E, 0x5A),
                                      QColor(0xC0, 0x8A, 0x1E), QColor(0x7A, 0x4E, 0xA8),
                                      QColor(0xC0, 0x39, 0x2B)};

    QFrame* sections[5];
    for (int s = 0; s < 5; ++s) {
        const int h = SectionRows[s] * RowH + 2 * SectionPad;
        const QByteArray name = QByteArray("shpSezione0") + char('1' + s);
        sections[s] = Window::Box(
            shpContainer, name.constData(), Look::Of(Look::Colour::SectionFill),
            QRect(SectionX, SectionTop[s], SectionW, h), "section");
        const QByteArray bkgName = QByteArray("bkgSezione0") + char('1' + s);
        QFrame* bkg =
            Window::Box(sections[s], bkgName.constData(), Qt::white, QRect(6, 6, 56, h - 12),
                        "iconBox");
        auto* picture = new QLabel(bkg);
        picture->setObjectName(QStringLiteral("imgSezione0%1").arg(s + 1));
        picture->setPixmap(
            CardPictures::Glyph(QString::fromUtf16(pictures[s]), pictureColours[s], 40));
        picture->setGeometry(8, 8, 40, 40);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        status_->clearOver(sections[s]);
        status_->clearOver(bkg);
    }

    for (int i = 0; i < InputCount; ++i) {
        const FieldLayout& field = Fields[i];
        QFrame* section = sections[field.section - 1];
        const int x = FieldsX + field.x;
        const int y = SectionPad + field.row * RowH;
        Input& in = inputs_[i];

        auto* label = new QLabel(Etichetta(Campo(i)), section);
        label->setObjectName(QStringLiteral("lbl") + QLatin1String(field.name + 3));
        label->setFont(labelFont);
        Look::SetRole(label, "caption");
        label->setGeometry(x, y, field.width, LabelH);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

        const int maxLength = Def(Campo(i)).width;
        if (field.province) {
            in.combo = new ProvinceCombo(section);
            in.edit = in.combo->lineEdit();
            in.widget = in.combo;
        } else {
            in.edit = new QLineEdit(section);
            in.widget = in.edit;
        }
        in.widget->setObjectName(QLatin1String(field.name));
        in.edit->setMaxLength(maxLength);
        in.widget->setFont(fieldFont);
        in.edit->setFont(fieldFont);
        in.widget->setGeometry(x, y + LabelH + 2, field.width, FieldH);
        if (field.centred)
            in.edit->setAlignment(Qt::AlignCenter);
        in.field =
            in.combo ? new InputField(in.combo, field.rules) : new InputField(in.edit, field.rules);
        // Read by its label where the caption alone is ambiguous ("Prov.").
        Accessible::Label(in.widget, label, Nome(Nomi(Campo(i)).label));
        if (in.combo) // the combo's own text field is read as the combo is
            in.edit->setAccessibleName(in.widget->accessibleName());
        in.widget->installEventFilter(this);
    }
    for (int i = 0; i < InputCount; ++i)
        inputs_[i].field->setEnterFocus(inputs_[(i + 1) % InputCount].widget);

    // The check and e-mail buttons right of their fields.
    placeCommands(Place::BesideField, nullptr);

    chkRicontatta_ = new QCheckBox(Etichetta(Campo::Ricontatta), sections[4]);
    chkRicontatta_->setObjectName(QStringLiteral("chkRicontatta"));
    chkRicontatta_->setFont(Look::Font(Look::Face::Verdana, 12, true));
    Look::SetRole(chkRicontatta_, "caption");
    chkRicontatta_->setGeometry(FieldsX + 605, SectionPad + LabelH + 2, 185, FieldH);
    status_->hint(
        chkRicontatta_,
        QStringLiteral("Annota che il Cliente \u00e8 da ricontattare per questioni in sospeso."));

    // The attachments of the card: never visible, stored with it.
    for (int i = 0; i < 6; ++i) {
        attachments_[i] = new QLabel(panContainer_);
        attachments_[i]->setObjectName(QStringLiteral("lbl") +
                                       QLatin1String(Def(AttachmentCampi[i]).name));
        attachments_[i]->hide();
    }
}

void TfrmClienti::buildCommands() {
    QFrame* panControlli = Window::Box(
        panContainer_->findChild<QFrame*>(QStringLiteral("shpContainer")), "panControlli",
        Qt::white, QRect(888, 8, 97, 644), "column");
    status_->clearOver(panControlli);

    placeCommands(Place::Column, panControlli);
    const int y = 4 + 50 * 12;
    auto* imgDecoro = new QLabel(panControlli);
    imgDecoro->setObjectName(QStringLiteral("imgDecoro"));
    imgDecoro->setGeometry(4, y + 2, 89, 636 - y);
    imgDecoro->setAlignment(Qt::AlignCenter);
    imgDecoro->setPixmap(
        CardPictures::Glyph(QStringLiteral("R"), Look::Of(Look::Colour::SlateBlue), 28));
    status_->clearOver(imgDecoro);
}

void TfrmClienti::buildBottomBar() {
    QWidget* shpContainer = panContainer_->findChild<QFrame*>(QStringLiteral("shpContainer"));
    const int y = 660, h = 26;

    QFrame* shpInfo = Window::Box(shpContainer, "shpInfo", Look::Of(Look::Colour::SlateBlue),
                                  QRect(SectionX, y, 636, h), "strip");
    status_->clearOver(shpInfo);
    panInfo_ = new QLabel(StatusReady, shpInfo);
    panInfo_->setObjectName(QStringLiteral("panInfo"));
    panInfo_->setFont(Look::Font(Look::Face::Tahoma, 12));
    Look::SetRole(panInfo_, "status");
    panInfo_->setWordWrap(false);
    panInfo_->setGeometry(8, 0, 620, h);
    panInfo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    status_->setLine(panInfo_);

    QFrame* shpInformazioni =
        Window::Box(shpContainer, "shpInformazioni", Qt::white, QRect(652, y, 32, h));
    status_->clearOver(shpInformazioni);
    placeCommands(Place::Info, shpInformazioni);

    QFrame* shpFrecce = Window::Box(shpContainer, "shpFrecce", Qt::white, QRect(690, y, 295, h));
    status_->clearOver(shpFrecce);
    placeCommands(Place::Arrows, shpFrecce);
    lblPosizione_ = new QLabel(shpFrecce);
    lblPosizione_->setObjectName(QStringLiteral("lblPosizione"));
    lblPosizione_->setAlignment(Qt::AlignCenter);
    lblPosizione_->setFont(Look::Font(Look::Face::Verdana, 12, true));
    lblPosizione_->setGeometry(92, 1, 111, 24);
    status_->clearOver(lblPosizione_);
}

// ---- The card's data -------------------------------------------------------

QString TfrmClienti::positionText(int count) const {
    const std::optional<int> n = model_.Number();
    if (!n)
        return QStringLiteral("Nuova scheda");
    return count > 0 ? QStringLiteral("Scheda %1 di %2").arg(*n).arg(count)
                     : QStringLiteral("Scheda %1").arg(*n);
}

// Which card is shown, for a screen reader: the position's description, and
// `news` (or the position itself) on the status strip.
void TfrmClienti::announce(int count, const QString& news) {
    const QString where = positionText(count);
    lblPosizione_->setAccessibleDescription(where);
    // The card shown is told with its customer's name.
    const QString name = TextRules::Trim(inputs_[0].edit->text());
    Accessible::Announce(panInfo_, !news.isEmpty() ? news
                                   : name.isEmpty() ? where
                                                    : where + QStringLiteral(", ") + name);
}

void TfrmClienti::showNumber() {
    const std::optional<int> n = model_.Number();
    lblPosizione_->setText(n ? QString::number(*n) : QString());
}

TScheda TfrmClienti::gathered() const {
    TScheda scheda{};
    GatherScheda(scheda);
    return scheda;
}

void TfrmClienti::sync() {
    model_.SetScheda(gathered());
}

void TfrmClienti::showModel() {
    const TScheda& scheda = model_.Scheda();
    for (int i = 0; i < InputCount; ++i) {
        const QString text = GetField(scheda, Campo(i));
        if (inputs_[i].combo)
            inputs_[i].combo->setEditText(text);
        else
            inputs_[i].edit->setText(text);
    }
    switch (GetFlag(scheda)) {
    case Flag::Si:
        chkRicontatta_->setChecked(true);
        break;
    case Flag::No:
        chkRicontatta_->setChecked(false);
        break;
    case Flag::Neither:
        break;
    }
    for (int i = 0; i < 6; ++i)
        attachments_[i]->setText(GetField(scheda, AttachmentCampi[i]));
    showNumber();
}

void TfrmClienti::ShowScheda(const TScheda& scheda, int position, int count) {
    model_.Load(scheda, position, count);
    showModel();
    showStarts(nullptr);
    startAfresh();
    announce(count);
}

void TfrmClienti::showStarts(const QWidget* except) {
    // A long text shows its first words (the kind of document before its
    // number), not its last ones.
    for (Input& in : inputs_)
        if (in.widget != except && in.edit != except)
            in.edit->setCursorPosition(0);
}

void TfrmClienti::GatherScheda(TScheda& scheda) const {
    for (int i = 0; i < InputCount; ++i)
        PutField(scheda, Campo(i), inputs_[i].edit->text());
    PutFlag(scheda, chkRicontatta_->isChecked());
    for (int i = 0; i < 6; ++i)
        PutField(scheda, AttachmentCampi[i], attachments_[i]->text());
}

void TfrmClienti::ClearScheda() {
    model_.New();
    for (Input& in : inputs_)
        in.edit->clear();
    chkRicontatta_->setChecked(false);
    for (QLabel* l : attachments_)
        l->clear();
    showNumber();
    startAfresh();
    announce(0);
}

void TfrmClienti::startAfresh() {
    // What the controls show now is what later edits are told from.
    model_.Settle(gathered());
    // The erase notice asks to save the erased card; once that card is saved
    // or another is shown, it would tell of something no longer on screen.
    if (panInfo_->text() == ErasedNotice)
        panInfo_->clear();
}

bool TfrmClienti::Edited() const {
    return model_.EditedAs(gathered());
}

bool TfrmClienti::AskBeforeReplacing() {
    if (!Edited())
        return true;
    switch (Messages::Ask(QStringLiteral("La scheda corrente contiene modifiche non salvate. "
                                         "Salvarle prima di continuare?"),
                          this)) {
    case Messages::Answer::Yes:
        return save();
    case Messages::Answer::No:
        return true;
    case Messages::Answer::Cancel:
        break;
    }
    return false;
}

CardModel::Filling TfrmClienti::FillFromTaxCode() {
    sync();
    const CardModel::Filling filling = model_.FillFromTaxCode(QDate::currentDate());
    // Only the fields filled change, as if the user had typed them.
    for (const Campo campo : filling.filled)
        SetFieldText(campo, GetField(model_.Scheda(), campo));
    return filling;
}

QString TfrmClienti::FieldText(Campo campo) const {
    const int i = int(campo);
    return (i >= 0 && i < InputCount) ? inputs_[i].edit->text() : QString();
}

void TfrmClienti::FocusField(Campo campo) {
    const int i = int(campo);
    if (i >= 0 && i < InputCount)
        inputs_[i].widget->setFocus(Qt::OtherFocusReason);
}

void TfrmClienti::SetFieldText(Campo campo, const QString& text) {
    const int i = int(campo);
    if (i < 0 || i >= InputCount)
        return;
    if (inputs_[i].combo)
        inputs_[i].combo->setEditText(text);
    else
        inputs_[i].edit->setText(text);
}

bool TfrmClienti::Ricontatta() const {
    return chkRicontatta_->isChecked();
}

QString TfrmClienti::AttachmentLabel(Campo campo) const {
    for (int i = 0; i < 6; ++i)
        if (AttachmentCampi[i] == campo)
            return attachments_[i]->text();
    return QString();
}

void TfrmClienti::SetAttachmentLabel(Campo campo, const QString& text) {
    for (int i = 0; i < 6; ++i)
        if (AttachmentCampi[i] == campo)
            attachments_[i]->setText(text);
}

QString TfrmClienti::Posizione() const {
    const std::optional<int> n = model_.Number();
    return n ? QString::number(*n) : QString();
}

// ---- Window events ---------------------------------------------------------

void TfrmClienti::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        // No larger than the screen (a large scale factor, a larger
        // desktop font): the panel scrolls.
        if (!isMaximized())
            Window::FitToScreen(this);
        FormShow();
    }
}

void TfrmClienti::FormShow() {
    ClearScheda();
    inputs_[0].widget->setFocus();
}

void TfrmClienti::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool wasMaximised =
        static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized;
    if (wasMaximised && windowState() == Qt::WindowNoState)
        // Once the window manager has put the window back at its size.
        QTimer::singleShot(0, this, [this] { Window::CentreOnScreen(this); });
}

void TfrmClienti::closeEvent(QCloseEvent* event) {
    // Closing the card window ends the program, once the edits are saved or
    // let go.
    if (!AskBeforeReplacing()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void TfrmClienti::cmdEsciClick() {
    close();
}

// ---- Commands --------------------------------------------------------------

void TfrmClienti::cmdNuovoClick() {
    if (!AskBeforeReplacing())
        return;
    ClearScheda();
    for (Input& in : inputs_)
        if (in.combo) {
            in.combo->setCurrentIndex(-1);
            in.combo->clearEditText();
        }
    inputs_[0].widget->setFocus();
}

void TfrmClienti::cmdSalvaClick() {
    save();
}

// The card the model holds now, on screen as the card shown.
void TfrmClienti::showChanged() {
    showModel();
    showStarts(nullptr);
    startAfresh();
    announce(model_.ArchiveCount());
    updateUndo();
}

void TfrmClienti::updateUndo() {
    if (QAction* undo = Command(QStringLiteral("actAnnullaEliminazione")))
        undo->setEnabled(model_.CanUndoErase());
}

// Another copy of the program changed the record after this card was read
// from it: the user keeps that version (shown as it is now), uses this
// one (`mine`; after a second answer, `again`, when the other copy erased
// it), or cancels (the edits stay, nothing is written). True when the
// action is to be done again over the other version.
bool TfrmClienti::settleStale(const CardModel::Outcome& stale, const QString& mine,
                              const QString& again) {
    const int number = model_.StaleNumber();
    QStringList choices{QStringLiteral("Tieni l'altra versione")};
    if (!mine.isEmpty())
        choices << mine;
    const int choice = Messages::Choose(CardModel::StaleText(number), choices, this);
    if (choice < 0 || choice >= choices.size())
        return false;
    if (choice == 0) {
        model_.KeepTheirs(stale);
        showChanged();
        return false;
    }
    if (stale.TheirsErased() &&
        !Messages::Confirm(QStringLiteral("La scheda n. %1 \u00e8 stata eliminata da un'altra "
                                          "postazione. %2")
                               .arg(number)
                               .arg(again),
                           this, Messages::Default::No))
        return false;
    model_.OverTheirs(stale);
    return true;
}

void TfrmClienti::failedArchive(const CardModel::Outcome& out) {
    Messages::Error(AccessFailureText, Failure::Informative(out.error), this);
}

bool TfrmClienti::save() {
    sync();
    CardModel::Outcome out = model_.Save();
    while (out.result == CardModel::Result::Stale) {
        if (!settleStale(out, QStringLiteral("Salva la mia versione"),
                         QStringLiteral("Salvare di nuovo la scheda con i dati mostrati?")))
            return false;
        out = model_.Save();
    }
    switch (out.result) {
    case CardModel::Result::NoName:
        Messages::Warning(QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario "
                                         "indicare il nome del Cliente."),
                          this);
        inputs_[0].widget->setFocus();
        return false;
    case CardModel::Result::Declined:
        // No to the data to check: back to the first field it named.
        if (out.goTo && int(*out.goTo) < InputCount)
            inputs_[std::size_t(*out.goTo)].widget->setFocus();
        return false;
    default:
        break;
    }
    // The number as it stands: a card the disk did not confirm keeps the
    // number it was written at, so that saving again overwrites it.
    showNumber();
    // The copy never stands in the way of the save; its failure is told after.
    if (out.copyFailure)
        Messages::Warning(SafetyCopies::FailureText(*out.copyFailure), this);
    if (!out.ok()) {
        failedArchive(out);
        return false;
    }
    // The card as stored, from its start; the field being typed in keeps
    // its caret.
    showStarts(QApplication::focusWidget());
    startAfresh();
    const int count = model_.ArchiveCount();
    announce(count, QStringLiteral("%1 salvata in archivio.").arg(positionText(count)));
    updateUndo();
    Messages::Information(
        out.appended
            ? QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio.")
            : QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate "
                             "in archivio."),
        this);
    return true;
}

void TfrmClienti::EliminaScheda() {
    if (!model_.Number() || *model_.Number() < 1) {
        Messages::Warning(QStringLiteral("Attenzione: l'eliminazione di una scheda pu\u00f2 "
                                         "avvenire soltanto dopo che questa \u00e8 stata "
                                         "inserita in archivio."),
                          this);
        return;
    }
    // Edits first: saved (and then erased with the card) or let go.
    if (!AskBeforeReplacing())
        return;
    // The question names the customer whose data go: the card as the archive
    // holds it, whatever the window shows.
    sync();
    CardModel::EraseQuestion question = model_.PrepareErase();
    if (question.outcome.result == CardModel::Result::Stale) {
        // Changed since it was shown: erased there already, there is nothing
        // left to erase; otherwise the user may erase that version.
        const CardModel::Outcome stale = question.outcome;
        if (!settleStale(stale, stale.TheirsErased() ? QString() : QStringLiteral("Elimina comunque"),
                         QString()))
            return;
        question.name = GetField(*stale.theirs, Campo::Cliente);
    } else if (!question.outcome.ok()) {
        failedArchive(question.outcome);
        return;
    }
    if (!Messages::Confirm(QStringLiteral("Eliminare definitivamente la scheda di %1? I dati del "
                                          "Cliente saranno cancellati dall'archivio.")
                               .arg(question.name),
                           this, Messages::Default::No))
        return;
    const std::optional<int> number = model_.Number();
    const CardModel::Outcome out = model_.Erase();
    if (out.copyFailure)
        Messages::Warning(SafetyCopies::FailureText(*out.copyFailure), this);
    if (out.result == CardModel::Result::Changed) {
        Messages::Warning(CardModel::NotErasedText(*number),
                          this);
        return;
    }
    if (!out.ok()) {
        failedArchive(out);
        return;
    }
    // The next card (or a new one) is shown; the erase is undone by its own
    // command, never by the habitual Save.
    showChanged();
    panInfo_->setText(ErasedNotice);
}

void TfrmClienti::AnnullaEliminazione() {
    if (!model_.CanUndoErase())
        return;
    if (!AskBeforeReplacing())
        return;
    CardModel::Outcome out = model_.UndoErase();
    while (out.result == CardModel::Result::Stale) {
        if (!settleStale(out, QStringLiteral("Ripristina comunque"),
                         QStringLiteral("Rimettere comunque la scheda eliminata?"))) {
            updateUndo();
            return;
        }
        out = model_.UndoErase();
    }
    if (out.copyFailure)
        Messages::Warning(SafetyCopies::FailureText(*out.copyFailure), this);
    if (!out.ok()) {
        failedArchive(out);
        return;
    }
    showChanged();
}

void TfrmClienti::cmdDuplicaClick() {
    sync();
    const CardModel::Outcome out = model_.Duplicate();
    if (out.result == CardModel::Result::NotStored) {
        Messages::Warning(QStringLiteral("Attenzione: la duplicazione di una scheda pu\u00f2 "
                                         "avvenire soltanto dopo che questa \u00e8 stata "
                                         "inserita in archivio."),
                          this);
        return;
    }
    for (QLabel* l : attachments_)
        l->clear();
    showNumber();
    if (!out.ok()) {
        failedArchive(out);
        return;
    }
    inputs_[0].widget->setFocus();
    Messages::Information(
        QStringLiteral("E' ora possibile apportare le proprie modifiche alla scheda corrente.") +
            QStringLiteral("\n\r\n\r") +
            QStringLiteral("Al termine premere Salva per inserire la scheda in archivio."),
        this);
}

void TfrmClienti::move(CardModel::Move move) {
    // Only a move that shows another card asks about the edits; on the last
    // card, or on an archive with no card to show, nothing replaces the card.
    if (Edited()) {
        CardModel::Outcome failure;
        failure.result = CardModel::Result::Done;
        const int card = model_.Peek(move, &failure);
        if (!failure.ok()) {
            failedArchive(failure);
            return;
        }
        if (card > 0 && !AskBeforeReplacing())
            return;
    }
    // A Previous on card 1 (perhaps reached by the save just asked for) does
    // nothing.
    if (move == CardModel::Move::Previous && model_.Number() == 1)
        return;
    // The move starts from the card as the window shows it.
    sync();
    const CardModel::Outcome out = model_.Go(move);
    switch (out.result) {
    case CardModel::Result::Done:
        showModel();
        showStarts(nullptr);
        startAfresh();
        announce(model_.ArchiveCount());
        break;
    case CardModel::Result::Empty:
        // The empty-archive box comes after the archive is closed.
        showNumber();
        Messages::Information(EmptyArchive, this);
        break;
    case CardModel::Result::Failed:
        failedArchive(out);
        break;
    default:
        break;
    }
}

// Each move reads the position when it runs: a card saved on the way (Sì to
// the question) moves on from its own place. Erased slots are stepped over:
// each button goes to the nearest card that is not erased in its direction.
void TfrmClienti::cmdPrimoClick() {
    move(CardModel::Move::First);
}

void TfrmClienti::cmdUltimoClick() {
    move(CardModel::Move::Last);
}

void TfrmClienti::cmdAvantiClick() {
    move(CardModel::Move::Next);
}

void TfrmClienti::cmdIndietroClick() {
    if (model_.Number() == 1)
        return;
    move(CardModel::Move::Previous);
}

// ---- InputField behaviour and status hints --------------------------------------

int TfrmClienti::inputIndexOf(QObject* watched) const {
    for (int i = 0; i < InputCount; ++i)
        if (inputs_[i].widget == watched || (inputs_[i].combo && inputs_[i].edit == watched))
            return i;
    return -1;
}

bool TfrmClienti::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The window's shortcuts come before a field's own use of the keys
        // (Ctrl+Home and Ctrl+End move a field's caret, like Home and End).
        if (inputIndexOf(watched) >= 0 && commands_->Claims(static_cast<QKeyEvent*>(event))) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
