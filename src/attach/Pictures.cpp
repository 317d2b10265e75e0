/*
 * Draws the program's small pictures in code and builds the banner strip that shows one beside a
 * title. Each picture is painted by a function handed to Drawing::Square with coordinates laid out
 * on a 100-unit square, and the caller chooses the size. Later shapes cover earlier ones, so the
 * order of the drawing calls matters.
 */
#include "attach/Pictures.h"

#include "platform/Drawing.h"
#include "platform/Look.h"
#include "platform/Window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace Pictures {
namespace {

// The gradient's centre lies up and left of the disc's, which makes the disc look lit from there.
QPixmap badge(int size, const QColor& fill, const QString& sign) {
    return Drawing::Square(size, 100, [&](QPainter& p) {
        QRadialGradient shade(QPointF(38, 30), 70);
        shade.setColorAt(0, fill.lighter(160));
        shade.setColorAt(1, fill);
        p.setPen(QPen(fill.darker(140), 3));
        p.setBrush(shade);
        p.drawEllipse(QRectF(5, 5, 90, 90));
        Drawing::WhiteText(p, QRectF(5, 5, 90, 90), 64, sign);
    });
}

} // namespace

QPixmap PaperClip(int size) {
    return Drawing::Square(size, 100, [](QPainter& p) {
        // One wire bent into three nested loops, as a clip is.
        QPainterPath wire;
        wire.moveTo(62, 28);
        wire.lineTo(62, 74);
        // Negative sweeps run clockwise: from (62, 74) under the bend to (38, 74), where the next
        // line starts.
        wire.arcTo(QRectF(38, 62, 24, 24), 0, -180);
        wire.lineTo(38, 18);
        wire.arcTo(QRectF(38, 6, 32, 24), 180, -180);
        wire.lineTo(70, 80);
        wire.arcTo(QRectF(30, 70, 40, 26), 0, -180);
        wire.lineTo(30, 34);
        p.rotate(18);
        // The shift applies before the turn, which is about the top left corner. Without it the
        // lowest point, (50, 96), would land near y 107, outside the square; with it, near 96.
        p.translate(8, -14);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0x60, 0x6A, 0x78), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(wire);
        // The same wire again, thinner and lighter: 2.5 over 7 leaves a dark edge of 2.25 on
        // either side.
        p.setPen(QPen(QColor(0xC8, 0xD0, 0xDA), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(wire);
    });
}

QPixmap Eraser(int size) {
    return Drawing::Square(size, 100, [](QPainter& p) {
        // The origin moves to the centre first, so the eraser turns about its own middle.
        p.translate(50, 50);
        p.rotate(-35);
        p.setPen(QPen(QColor(0x70, 0x40, 0x40), 4));
        p.setBrush(QColor(0xF2, 0x8B, 0x9A));
        p.drawRoundedRect(QRectF(-42, -20, 50, 40), 6, 6);
        p.setBrush(QColor(0x5B, 0x8D, 0xD6));
        // Overlaps the pink part from x 2 to 8 and so hides its rounded right corners.
        p.drawRoundedRect(QRectF(2, -20, 40, 40), 6, 6);
    });
}

QPixmap QuestionMark(int size) {
    return badge(size, QColor(0x1E, 0x64, 0xC8), QStringLiteral("?"));
}

QPixmap Information(int size) {
    return badge(size, QColor(0x1E, 0x64, 0xC8), QStringLiteral("i"));
}

QPixmap PdfDocument(int size) {
    return Drawing::Square(size, 100, [](QPainter& p) {
        QPainterPath page;
        page.moveTo(18, 4);
        page.lineTo(64, 4);
        page.lineTo(84, 24);
        page.lineTo(84, 96);
        page.lineTo(18, 96);
        page.closeSubpath();
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 3));
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        // Fills the corner the page outline cuts off, as a folded flap.
        p.drawPolygon(QPolygonF({QPointF(64, 4), QPointF(64, 24), QPointF(84, 24)}));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC8, 0x10, 0x2E));
        p.drawRect(QRectF(8, 52, 70, 30));
        Drawing::WhiteText(p, QRectF(8, 52, 70, 30), 24, QStringLiteral("PDF"));
    });
}

QPixmap Envelope(int size) {
    return Drawing::Square(size, 100, [](QPainter& p) {
        const QRectF body(6, 22, 88, 58);
        p.setPen(QPen(QColor(0x8A, 0x6D, 0x2F), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0xFF, 0xF3, 0xD0));
        p.drawRoundedRect(body, 4, 4);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(
            QPolygonF({QPointF(6, 76), QPointF(40, 48), QPointF(60, 48), QPointF(94, 76)}));
        p.setBrush(QColor(0xFF, 0xE8, 0xA8));
        // Drawn after the lower folds, so that the flap, whose tip reaches y 58, hides their
        // joining line at y 48.
        p.drawPolygon(QPolygonF({QPointF(6, 24), QPointF(50, 58), QPointF(94, 24)}));
    });
}

// Must be called from the widget's own paint event, as Qt requires for painting on a widget.
void PaintVerticalGradient(QWidget* widget, const QColor& top, const QColor& bottom) {
    QPainter p(widget);
    QLinearGradient gradient(0, 0, 0, widget->height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillRect(widget->rect(), gradient);
}

QWidget* Banner(QWidget* parent, const QPixmap& picture, const QString& words) {
    auto* strip = new QWidget(parent);
    // Without this a plain child widget would not paint its palette's white background.
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, Qt::white);
    strip->setPalette(pal);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->setSpacing(14);
    auto* image = new QLabel(strip);
    image->setPixmap(picture);
    auto* text = new QLabel(words, strip);
    text->setFont(Look::Font(Look::Face::Arial, 22, true));
    Look::SetRole(text, "banner");
    layout->addWidget(image);
    // The stretch gives the words all the width the picture leaves.
    layout->addWidget(text, 1);
    return strip;
}

} // namespace Pictures
