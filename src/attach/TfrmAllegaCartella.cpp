/*
 * Builds and runs the modal dialog that edits the attachment paths and descriptions of one card.
 * Open fills the fields from the card window's labels through LoadFromCard, the buttons inside the
 * bands then change the fields only, and btnApplicaClick copies them back to the labels; Annulla
 * closes without copying. The slot index ties it together: it picks the card fields in FileCampi
 * and DescCampi, the widgets in slots_ and the band's position, and the connected lambdas carry it
 * to the handlers. buildSlot must have run for a slot before LoadFromCard, which uses the widgets
 * stored there.
 */
#include "attach/TfrmAllegaCartella.h"

#include "archive/FieldTable.h"

#include "attach/Misc.h"
#include "attach/Pictures.h"
#include "card/TfrmClienti.h"
#include "platform/Accessible.h"
#include "platform/Dialogs.h"
#include "platform/Look.h"
#include "core/TextRules.h"
#include "platform/Window.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <limits>

namespace {

// The card fields of each slot: its path and its description.
constexpr Campo FileCampi[TfrmAllegaCartella::Slots] = {Campo::File01, Campo::File02,
                                                        Campo::File03};
constexpr Campo DescCampi[TfrmAllegaCartella::Slots] = {Campo::Desc01, Campo::Desc02,
                                                        Campo::Desc03};

const QString DialogTitle = QStringLiteral("Selezionare il file da allegare:");
const QString DialogFilter = QStringLiteral("Tutti i file (*.*)");

// Kept as UTF-8 bytes and decoded with fromUtf8 in the constructor, whose loop is fixed at three
// lines: a fourth entry here would not be shown.
const char* const Instructions[] = {
    "Selezionare i file da allegare alla scheda corrente servendosi del pulsante Sfoglia.",
    "Quindi fare clic su Applica e chiudi e poi sul pulsante Salva per salvare le modifiche.",
    "Per aprire un file \u00e8 sufficiente premere il pulsante Apri.",
};

// Layout: a white header, then one band per slot, then the two buttons.
constexpr int WindowW = 634, WindowH = 534;
constexpr int HeaderH = 96;
// BandTop is 96 + 6 = 102, so the bands start at 102, 228 and 354 and the last one ends at 474,
// above the buttons at 534 - 44 = 490. A taller band or a fourth slot needs a higher window.
constexpr int BandTop = HeaderH + 6, BandH = 120, BandGap = 6;
// Measured from the window's edge. The widgets in a band use FieldX - 12 because the band itself
// starts at 12.
constexpr int FieldX = 40, FieldH = 26;



// One slot's band: light blue at the top, fading to white.
class Band : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        Pictures::PaintVerticalGradient(this, Look::Of(Look::Colour::AttachBand), Qt::white);
        QPainter p(this);
        p.setPen(Look::Of(Look::Colour::AttachRule));
        // A one-pixel outline covers one pixel more than the rectangle's width and height, so
        // without the -1 its right and bottom edges would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Where Sfoglia opens: at the slot's current file, in its folder, or at the
// user's home folder when the slot is empty or its folder is gone; never in
// the program's working folder among the program's own files.
QString browseStart(const QString& current) {
    const QFileInfo file(TextRules::Trim(current));
    // A relative path is treated like an empty one, since it would be resolved against the working
    // folder. For /data/docs/a.pdf the result is the file itself while it exists, and /data/docs
    // when only the folder is left.
    if (!file.filePath().isEmpty() && file.isAbsolute() && file.absoluteDir().exists())
        return file.exists() ? file.absoluteFilePath() : file.absolutePath();
    return QDir::homePath();
}

// Slots count from 0 in the code and from 1 in the object names: slotName("txtFile", 0) gives
// "txtFile01".
QString slotName(const char* prefix, int slot) {
    return QLatin1String(prefix) + QStringLiteral("0%1").arg(slot + 1);
}

} // namespace

// Leaves the fields empty until LoadFromCard runs. `card` is kept as a plain pointer, may be null
// and is not owned.
TfrmAllegaCartella::TfrmAllegaCartella(TfrmClienti* card, QWidget* parent)
    : QDialog(parent), card_(card) {
    setObjectName(QStringLiteral("frmAllegaCartella"));
    Window::SetupFixed(this, QStringLiteral(" Allega file"), WindowW, WindowH);

    auto* clip = new QLabel(this);
    clip->setObjectName(QStringLiteral("imgClip"));
    clip->setPixmap(Pictures::PaperClip(72));
    clip->setGeometry(18, 12, 72, 72);
    const QFont instructionFont = Look::Font(Look::Face::Verdana, 11);
    for (int i = 0; i < 3; ++i) {
        auto* line = new QLabel(QString::fromUtf8(Instructions[i]), this);
        line->setObjectName(QStringLiteral("lblRigo0%1").arg(i + 1));
        line->setFont(instructionFont);
        line->setGeometry(100, 20 + 22 * i, WindowW - 110, 20);
    }

    for (int slot = 0; slot < Slots; ++slot)
        buildSlot(slot, BandTop + slot * (BandH + BandGap));

    auto* btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    // Placed from the right edge: Applica starts at 634 - 20 - 150 = 464, and Annulla at 354 ends
    // ten pixels before it.
    btnAnnulla->setGeometry(WindowW - 20 - 150 - 10 - 100, WindowH - 44, 100, 30);
    auto* btnApplica = new QPushButton(QStringLiteral("Applica e chiudi"), this);
    btnApplica->setObjectName(QStringLiteral("btnApplica"));
    btnApplica->setGeometry(WindowW - 20 - 150, WindowH - 44, 150, 30);
    for (QPushButton* b : {btnAnnulla, btnApplica}) {
        b->setFont(Look::Font(Look::Face::Verdana, 12));
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        Window::PressOnEnter(b);
    }
    connect(btnAnnulla, &QPushButton::clicked, this, &TfrmAllegaCartella::btnAnnullaClick);
    connect(btnApplica, &QPushButton::clicked, this, &TfrmAllegaCartella::btnApplicaClick);
}

// `top` is in window coordinates, while positions inside the band are relative to the band. Only
// the widgets that other methods use later are stored in slots_; Qt's parent ownership deletes
// them all with the window.
void TfrmAllegaCartella::buildSlot(int slot, int top) {
    auto* band = new Band(this);
    band->setGeometry(12, top, WindowW - 24, BandH);
    const QFont labelFont = Look::Font(Look::Face::Verdana, 11, true);
    const QFont fieldFont = Look::Font(Look::Face::Verdana, 12, true);
    const QFont buttonFont = Look::Font(Look::Face::Verdana, 12);

    // Captures by reference, so it must not outlive this call. The lambdas connected below do
    // outlive it and therefore copy `slot`.
    auto label = [&](const QString& text, int y) {
        auto* l = new QLabel(text, band);
        l->setFont(labelFont);
        Look::SetRole(l, "caption");
        l->setGeometry(FieldX - 12, y, 400, 18);
        return l;
    };
    Slot& s = slots_[slot];
    QLabel* fileLabel = label(Etichetta(FileCampi[slot]), 10);
    s.txtFile = new QLineEdit(band);
    s.txtFile->setObjectName(slotName("txtFile", slot));
    // Read-only stops typing but not setText or clear, so LoadFromCard, Sfoglia and the eraser
    // button can still change the path.
    s.txtFile->setReadOnly(true);
    s.txtFile->setFont(fieldFont);
    Look::SetRole(s.txtFile, "path");
    s.txtFile->setGeometry(FieldX - 12, 30, 338, FieldH);
    Accessible::Label(s.txtFile, fileLabel);

    auto* imgCancella = new QToolButton(band);
    imgCancella->setObjectName(slotName("imgCancella", slot));
    imgCancella->setIcon(QIcon(Pictures::Eraser(48)));
    imgCancella->setIconSize(QSize(22, 22));
    imgCancella->setAutoRaise(true);
    imgCancella->setCursor(Qt::PointingHandCursor);
    imgCancella->setToolTip(QStringLiteral("Cancella il percorso"));
    // The three slots' buttons read alike on screen: each is named with its file.
    const QString file = QStringLiteral(" file %1").arg(slot + 1);
    imgCancella->setAccessibleName(QStringLiteral("Cancella") + file);
    imgCancella->setAccessibleDescription(imgCancella->toolTip());
    Window::PressOnEnter(imgCancella);
    imgCancella->setGeometry(FieldX - 12 + 338 + 6, 30, FieldH, FieldH);

    auto* btnSfoglia = new QPushButton(QStringLiteral("Sfoglia..."), band);
    btnSfoglia->setObjectName(slotName("btnSfoglia", slot));
    // The row runs from the field at 28 to 366, the eraser at 372 to 398 and Sfoglia at 406 to 506
    // to Apri at 514 to 594, within a band 610 wide.
    btnSfoglia->setGeometry(FieldX - 12 + 338 + 6 + FieldH + 8, 29, 100, FieldH + 2);
    s.btnApri = new QPushButton(QStringLiteral("Apri"), band);
    s.btnApri->setObjectName(slotName("btnApri", slot));
    s.btnApri->setGeometry(FieldX - 12 + 338 + 6 + FieldH + 8 + 108, 29, 80, FieldH + 2);
    // Setting an empty text on an empty field emits no textChanged, so txtFileChange would not run
    // for an empty slot and the button has to start disabled.
    s.btnApri->setEnabled(false);
    btnSfoglia->setAccessibleName(QStringLiteral("Sfoglia") + file);
    s.btnApri->setAccessibleName(QStringLiteral("Apri") + file);
    for (QPushButton* b : {btnSfoglia, s.btnApri}) {
        b->setFont(buttonFont);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        Window::PressOnEnter(b);
    }

    QLabel* descLabel = label(Etichetta(DescCampi[slot]), 64);
    s.txtDesc = new QLineEdit(band);
    s.txtDesc->setObjectName(slotName("txtDesc", slot));
    s.txtDesc->setFont(fieldFont);
    // QLineEdit cuts its text at 32767 characters by default; a longer description would be cut on
    // loading and written back shortened by Applica.
    s.txtDesc->setMaxLength(std::numeric_limits<int>::max());
    s.txtDesc->setGeometry(FieldX - 12, 84, 552, FieldH);
    Accessible::Label(s.txtDesc, descLabel);

    // textChanged, unlike textEdited, is also emitted for setText and clear, so loading, browsing
    // and erasing all bring Apri up to date.
    connect(s.txtFile, &QLineEdit::textChanged, this, [this, slot] { txtFileChange(slot); });
    connect(btnSfoglia, &QPushButton::clicked, this, [this, slot] { btnSfogliaClick(slot); });
    connect(imgCancella, &QToolButton::clicked, this, [this, slot] { imgCancellaClick(slot); });
    connect(s.btnApri, &QPushButton::clicked, this, [this, slot] { btnApriClick(slot); });
}

void TfrmAllegaCartella::Open(TfrmClienti* card) {
    auto* window = new TfrmAllegaCartella(card, card);
    window->LoadFromCard();
    window->exec();
    delete window;
}

void TfrmAllegaCartella::LoadFromCard() {
    if (!card_)
        return;
    for (int slot = 0; slot < Slots; ++slot) {
        slots_[slot].txtFile->setText(TextRules::Trim(card_->AttachmentLabel(FileCampi[slot])));
        slots_[slot].txtDesc->setText(TextRules::Trim(card_->AttachmentLabel(DescCampi[slot])));
    }
}

void TfrmAllegaCartella::txtFileChange(int slot) {
    slots_[slot].btnApri->setEnabled(!TextRules::Trim(slots_[slot].txtFile->text()).isEmpty());
}

// An empty result leaves the slot's path as it was; emptying a slot is left to imgCancellaClick.
void TfrmAllegaCartella::btnSfogliaClick(int slot) {
    const QString path = Dialogs::GetOpenFileName(this, DialogTitle, DialogFilter,
                                                  browseStart(slots_[slot].txtFile->text()));
    if (!path.isEmpty())
        slots_[slot].txtFile->setText(path);
}

// Empties the path only: the description stays, and Applica writes it back as it stands.
void TfrmAllegaCartella::imgCancellaClick(int slot) {
    slots_[slot].txtFile->clear();
}

// Opens the path in the field, even one just chosen and not yet applied to the card.
void TfrmAllegaCartella::btnApriClick(int slot) {
    TMisc::Open(TextRules::Trim(slots_[slot].txtFile->text()));
}

// Writes both texts of every slot, changed or not, so an emptied field also empties its label.
// Without a card it only closes.
void TfrmAllegaCartella::btnApplicaClick() {
    if (card_) {
        for (int slot = 0; slot < Slots; ++slot) {
            card_->SetAttachmentLabel(FileCampi[slot],
                                      TextRules::Trim(slots_[slot].txtFile->text()));
            card_->SetAttachmentLabel(DescCampi[slot],
                                      TextRules::Trim(slots_[slot].txtDesc->text()));
        }
    }
    accept();
}

void TfrmAllegaCartella::btnAnnullaClick() {
    reject();
}

void TfrmAllegaCartella::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Look::Of(Look::Colour::AttachRule));
    p.drawLine(0, HeaderH, width(), HeaderH);
}
