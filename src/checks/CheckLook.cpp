/*
 * Draws and lays out the frame that the check windows build on. The constructor fixes the window's
 * size and nests the grey card in a container, then puts banner, title and close button on the
 * card; a derived window adds its controls to that card afterwards. Showing the window leads to
 * the derived FormShow, while the close button and Escape both end in btnChiudiClick. Backgrounds
 * are painted from the current height at each paint, but the banner is drawn once into a pixmap.
 */
#include "checks/CheckLook.h"
#include "platform/Look.h"

#include "core/FormatSettings.h"
#include "core/TextRules.h"
#include "platform/Window.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>

namespace CheckLook {

// Runs from y = 0 to `height` in the painter's own coordinates; two equal colours give a flat
// fill, as the grey card uses.
QLinearGradient verticalShade(int height, const QColor& top, const QColor& bottom) {
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

Shape::Shape(QWidget* parent, const char* name, QColor top, QColor bottom, int radius)
    : QWidget(parent), top_(top), bottom_(bottom), radius_(radius) {
    setObjectName(QLatin1String(name));
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(verticalShade(height(), top_, bottom_));
    // Moved in by half a pixel so that the 1-pixel border lies on whole pixels and isn't clipped
    // at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

QPixmap banner(const QSize& size, const QString& subject, qreal dpr) {
    // Allocated in device pixels, then marked with the ratio so that all drawing below uses
    // logical units: 400 x 60 at 1.5 makes 600 x 90 pixels.
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined; clearing it also leaves the corners outside the rounded
    // frame see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, size.width(), size.height()), 6, 6);
    QLinearGradient shade(0, 0, size.width(), 0);
    shade.setColorAt(0, MidnightBlue);
    shade.setColorAt(1, QColor(0x5B, 0x7D, 0xB5));
    p.fillPath(frame, shade);

    // The emblem keeps 9 above and below. At a height of 60, d is 42, the centre (33, 30) and u 7,
    // so the tick runs from (21.8, 30.7) through (30.2, 39.1) to (44.9, 21.6), and the text starts
    // at x = 68.
    const int d = size.height() - 18;
    const QRectF emblem(12, 9, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(emblem);
    QPen tick(MidnightBlue, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    const QPointF c = emblem.center();
    const qreal u = d / 6.0;
    p.drawPolyline(QList<QPointF>{c + QPointF(-1.6 * u, 0.1 * u), c + QPointF(-0.4 * u, 1.3 * u),
                                  c + QPointF(1.7 * u, -1.2 * u)});

    const int textX = int(emblem.right()) + 14;
    p.setPen(Qt::white);
    p.setFont(Look::Font(Look::Face::Verdana, 20, true));
    p.drawText(QRect(textX, 6, size.width() - textX - 8, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Rubricora"));
    p.setPen(QColor(0xE0, 0xE8, 0xF5));
    p.setFont(Look::Font(Look::Face::Verdana, 12));
    p.drawText(QRect(textX, 32, size.width() - textX - 8, 20), Qt::AlignLeft | Qt::AlignVCenter,
               subject);
    return pm;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setFont(Look::Font(Look::Face::Verdana, 12));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace CheckLook

using namespace CheckLook;

// The order matters: the card needs its geometry before innerWidth() is read, and the logo its
// size before the banner is drawn to fit it.
CheckFrame::CheckFrame(const Frame& frame, QWidget* parent) : QDialog(parent) {
    setObjectName(QLatin1String(frame.name));
    const QString caption = QString::fromUtf8(frame.caption);
    Window::SetupFixed(this, caption, frame.width, frame.height);
    // Creation: the program-wide formats, as every check window sets them.
    FormatSettings::Apply();

    auto* panContainer = new QWidget(this);
    panContainer->setObjectName(QStringLiteral("panContainer"));
    const QSize content(frame.width - 2 * Margin, frame.height - 2 * Margin);
    panContainer->setGeometry(QRect(QPoint(Margin, Margin), content));

    shpContainer_ = new Shape(panContainer, "shpContainer", ContainerGrey, ContainerGrey, 8);
    shpContainer_->setGeometry(QRect(QPoint(0, 0), content));
    const int innerW = innerWidth();

    auto* imgLogo = new QLabel(shpContainer_);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(Margin, Margin, innerW, BannerH);
    // Trim takes off the caption's leading blank, which would indent the banner's second line.
    imgLogo->setPixmap(banner(imgLogo->size(), TextRules::Trim(caption), devicePixelRatioF()));

    auto* lblTitolo = new QLabel(QString::fromUtf8(frame.title), shpContainer_);
    lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    lblTitolo->setFont(Look::Font(Look::Face::Arial, 12));
    Look::SetRole(lblTitolo, "caption");
    lblTitolo->setGeometry(Margin, TitleTop, innerW, TitleH);

    btnChiudi_ = button(shpContainer_, "btnChiudi", "Chiudi");
    // Ends 12 short of the inner width: in a window 500 wide the card is 480, innerW 460, and the
    // button spans x = 348 to 458.
    btnChiudi_->setGeometry(Margin + innerW - 12 - ButtonW, content.height() - Margin - ButtonH - 2,
                            ButtonW, ButtonH);
    connect(btnChiudi_, &QPushButton::clicked, this, &CheckFrame::btnChiudiClick);
    Window::CloseOnEscape(this, [this] { btnChiudiClick(); });
}

int CheckFrame::innerWidth() const {
    return shpContainer_->width() - 2 * Margin;
}

void CheckFrame::btnChiudiClick() {
    // Closes with the Rejected result, so an opener using exec() can tell this from accept().
    reject();
}

void CheckFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as when a minimised window is
    // restored; skipping them leaves the focus where the user had it. FormShow is pure virtual, so
    // it is called from here and not from the constructor, where the derived part doesn't exist
    // yet.
    if (!event->spontaneous())
        FormShow();
}

void CheckFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), verticalShade(height(), MidnightBlue, Qt::white));
}
