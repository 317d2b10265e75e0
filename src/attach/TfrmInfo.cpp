/*
 * Builds the information dialog: a rounded panel with the program's name, version and vendor, and
 * an e-mail link beneath it. Everything is laid out once in the constructor, with the version,
 * vendor and address taken from BuildSettings. A click on the link goes through lnkWebClick to
 * TMisc::Open with the target that ContactTarget composes. Open creates, runs and deletes the
 * window in one call, so nothing is kept between two showings.
 */
#include "attach/TfrmInfo.h"

#include "attach/Link.h"
#include "attach/Misc.h"
#include "attach/Pictures.h"
#include "platform/Look.h"
#include "platform/Window.h"

#include "BuildSettings.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int WindowW = 473, WindowH = 579;
// The panel starts at 15 and so ends at 435, which leaves 144 of the window's 579 pixels for the
// contact line below it.
constexpr int PanelW = 443, PanelH = 420;

// The panel under the banner: light, so that the dark top of the window
// frames it.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints nothing outside the rounded corners, so the window's gradient stays visible there.
    // The rectangle is one pixel smaller to keep the right and bottom edges of the outline inside
    // the widget.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Look::Of(Look::Colour::InfoEdge));
        p.setBrush(Look::Of(Look::Colour::ContainerGrey));
        p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 6, 6);
    }
};

// One centred, wrapped text, 443 - 40 = 403 pixels wide. `h` is fixed, so a text that wraps to
// more lines than fit is cut off. The label belongs to `parent`; it is returned so that the caller
// can name it.
QLabel* line(QWidget* parent, const QString& text, const QFont& font, int y, int h) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setGeometry(20, y, PanelW - 40, h);
    return label;
}
} // namespace

TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInfo"));
    Window::SetupFixed(this, QStringLiteral(" Informazioni su Rubricora"), WindowW, WindowH);

    auto* panel = new Panel(this);
    panel->setObjectName(QStringLiteral("panContainer"));
    panel->setGeometry((WindowW - PanelW) / 2, 15, PanelW, PanelH);

    QWidget* banner = Pictures::Banner(panel, Pictures::Information(48),
                                       QStringLiteral("Informazioni sul programma"));
    banner->setObjectName(QStringLiteral("imgBanner"));
    // Set in by one pixel on the left, top and right so that it does not cover the panel's
    // outline.
    banner->setGeometry(1, 1, PanelW - 2, 64);

    line(panel, QStringLiteral("Rubricora"), Look::Font(Look::Face::Arial, 34, true), 92,
         44);
    line(panel, VersionText(), Look::Font(Look::Face::Verdana, 12), 136, 20)
        ->setObjectName(QStringLiteral("lblVersione"));
    line(panel, QStringLiteral("L'archivio Clienti per negozi, imprese e professionisti"),
         Look::Font(Look::Face::Verdana, 13, true), 166, 40);
    line(panel,
         QStringLiteral("Schede dei Clienti con allegati, ricerca, elenco dei Clienti da "
                        "ricontattare, controllo di codice fiscale, partita IVA, carta di "
                        "credito e IBAN, stampa, PDF ed esportazione in Excel."),
         Look::Font(Look::Face::Verdana, 12), 214, 80);
    line(panel, QStringLiteral("\u00a9 %1").arg(QString::fromUtf8(BuildSettings::VendorName)),
         Look::Font(Look::Face::Verdana, 12), 306, 22);

    auto* btnChiudi = new QPushButton(QStringLiteral("Chiudi"), panel);
    btnChiudi->setObjectName(QStringLiteral("btnChiudi"));
    btnChiudi->setFont(Look::Font(Look::Face::Verdana, 12));
    btnChiudi->setCursor(Qt::PointingHandCursor);
    btnChiudi->setGeometry((PanelW - 110) / 2, PanelH - 52, 110, 32);
    connect(btnChiudi, &QPushButton::clicked, this, &QDialog::accept);

    auto* intro = new QLabel(QStringLiteral("Per informazioni e assistenza scrivere a:"), this);
    intro->setFont(Look::Font(Look::Face::Verdana, 12));
    intro->setAlignment(Qt::AlignHCenter);
    intro->setGeometry(0, PanelH + 40, WindowW, 20);

    auto* imgEmail = new QLabel(this);
    imgEmail->setObjectName(QStringLiteral("imgEmail"));
    imgEmail->setPixmap(Pictures::Envelope(44));
    auto* lnkWeb = new QLabel(QString::fromUtf8(BuildSettings::VendorEmail), this);
    lnkWeb->setObjectName(QStringLiteral("lnkWeb"));
    lnkWeb->setFont(Look::Font(Look::Face::Tahoma, 14));
    // Measured after setFont, because the width depends on the font as well as on the address.
    const int linkW = lnkWeb->sizeHint().width() + 8;
    // Centres picture, gap and link as one group. With a link 200 wide, left is (473 - 44 - 10 -
    // 200) / 2 = 109 and the link starts at 163.
    const int left = (WindowW - 44 - 10 - linkW) / 2;
    imgEmail->setGeometry(left, PanelH + 70, 44, 44);
    // Eleven pixels lower than the picture: 22 high beside 44, both are then centred on the same
    // height.
    lnkWeb->setGeometry(left + 54, PanelH + 81, linkW, 22);
    new LinkFeedback(lnkWeb, imgEmail, [this] { lnkWebClick(); });
}

void TfrmInfo::Open(QWidget* owner) {
    auto* window = new TfrmInfo(owner);
    window->exec();
    delete window;
}

QString TfrmInfo::VersionText() {
    return QStringLiteral("Versione ") + QString::fromUtf8(BuildSettings::Version);
}

QString TfrmInfo::ContactTarget() {
    return QStringLiteral("mailto:") + QString::fromUtf8(BuildSettings::VendorEmail) +
           QStringLiteral("?subject=") + QStringLiteral("Software Rubricora") +
           QStringLiteral("&body=") +
           QStringLiteral("Salve, desidererei avere le seguenti informazioni sul software in "
                          "oggetto:");
}

void TfrmInfo::lnkWebClick() {
    TMisc::Open(ContactTarget());
}

// The gradient reaches white at the bottom edge, towards which the contact line stands.
void TfrmInfo::paintEvent(QPaintEvent*) {
    Pictures::PaintVerticalGradient(this, Qt::black, Qt::white);
}
