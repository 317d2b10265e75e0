/*
 * Builds the guide dialog with a placeholder title and fills it by topic. Open creates the window,
 * calls ShowTopic before exec, so that the placeholder is already replaced when the window
 * appears, and deletes it once it closes. The title and the text come from the static Title and
 * Text, while the link at the bottom passes the result of GuidePath to TMisc.
 */
#include "attach/TfrmGuida.h"

#include "attach/Link.h"
#include "attach/Misc.h"
#include "attach/Pictures.h"
#include "platform/Look.h"
#include "core/ProgramFolder.h"
#include "platform/Window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
constexpr int WindowW = 670, WindowH = 572;
constexpr int PanelW = 645, PanelH = 552;
} // namespace

TfrmGuida::TfrmGuida(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGuida"));
    Window::SetupFixed(this, QStringLiteral(" Guida all'utilizzo del software"), WindowW, WindowH);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("panContainer"));
    // Centred with whole-number division: 12 pixels from the left, (670 - 645) / 2, and 10 from
    // the top.
    panel->setGeometry((WindowW - PanelW) / 2, (WindowH - PanelH) / 2, PanelW, PanelH);

    QWidget* banner = Pictures::Banner(panel, Pictures::QuestionMark(48),
                                       QStringLiteral("Guida all'utilizzo del software"));
    banner->setObjectName(QStringLiteral("imgBanner"));
    banner->setGeometry(0, 0, PanelW, 64);

    lblTitolo_ = new QLabel(QStringLiteral("Argomento della guida."), panel);
    lblTitolo_->setObjectName(QStringLiteral("lblTitolo"));
    QFont titleFont(Look::FaceName(Look::Face::Arial));
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    lblTitolo_->setFont(titleFont);
    Look::SetRole(lblTitolo_, "alert");
    lblTitolo_->setGeometry(10, 76, 625, 32);

    txtGuida_ = new QPlainTextEdit(panel);
    txtGuida_->setObjectName(QStringLiteral("txtGuida"));
    txtGuida_->setReadOnly(true);
    txtGuida_->setAccessibleName(QStringLiteral("Testo della guida"));
    txtGuida_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtGuida_->setFont(Look::Font(Look::Face::Verdana, 12, true));
    txtGuida_->setGeometry(10, 116, 625, 350);

    auto* imgPDF = new QLabel(panel);
    imgPDF->setObjectName(QStringLiteral("imgPDF"));
    imgPDF->setPixmap(Pictures::PdfDocument(40));
    imgPDF->setGeometry(10, 484, 40, 40);
    auto* lnkWeb = new QLabel(QStringLiteral("Visualizza guida in formato PDF"), panel);
    lnkWeb->setObjectName(QStringLiteral("lnkWeb"));
    lnkWeb->setFont(Look::Font(Look::Face::Tahoma, 14));
    lnkWeb->setGeometry(58, 494, 300, 22);
    // The picture is handed over together with the text it belongs to. The callback captures
    // `this`, so it must not run after the window has been deleted.
    new LinkFeedback(lnkWeb, imgPDF, [this] { lnkWebClick(); });

    auto* btnChiudi = new QPushButton(QStringLiteral("Chiudi"), panel);
    btnChiudi->setObjectName(QStringLiteral("btnChiudi"));
    btnChiudi->setFont(Look::Font(Look::Face::Verdana, 12));
    btnChiudi->setCursor(Qt::PointingHandCursor);
    btnChiudi->setGeometry(PanelW - 10 - 110, 488, 110, 32);
    connect(btnChiudi, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmGuida::Open(QWidget* owner, Topic topic) {
    auto* window = new TfrmGuida(owner);
    window->ShowTopic(topic);
    window->exec();
    delete window;
}

// Replaces title and text together, so it can be called again on an open window. The guide is set
// as plain text: any markup in it would appear literally.
void TfrmGuida::ShowTopic(Topic topic) {
    lblTitolo_->setText(Title(topic));
    txtGuida_->setPlainText(Text(topic));
}

void TfrmGuida::lnkWebClick() {
    TMisc::OpenFile(GuidePath(), this);
}

// Fills the whole window; the child widgets are painted over it afterwards.
void TfrmGuida::paintEvent(QPaintEvent*) {
    Pictures::PaintVerticalGradient(this, Qt::white, Look::Of(Look::Colour::GuideShade));
}
