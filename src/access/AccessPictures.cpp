/*
 * Paints the pictures of the access windows with QPainter at the size asked for. The square ones
 * are laid out on a grid of 64 by 64 units, and Drawing::Square receives that 64 with the wanted
 * size; the title derives its font and baseline from its height instead. Later shapes cover
 * earlier ones, so the order of the drawing steps matters. The four named colours are shared, so
 * changing one alters more than one picture.
 */
#include "access/AccessPictures.h"
#include "platform/Look.h"

#include "platform/Drawing.h"
#include "platform/Window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace AccessPictures {
namespace {

const QColor Maroon(0x8C, 0x3B, 0x3B);
const QColor DarkMaroon(0x5E, 0x22, 0x22);
const QColor Gold(0xE8, 0xB8, 0x30);
const QColor DarkGold(0xA8, 0x7C, 0x12);

void paintLogo(QPainter& p) {
    // The cover.
    QLinearGradient cover(0, 0, 64, 64);
    cover.setColorAt(0, Maroon.lighter(125));
    cover.setColorAt(1, DarkMaroon);
    p.setPen(QPen(DarkMaroon, 1.5));
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(8, 4, 48, 56), 5, 5);
    // The page with its lines.
    p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(17, 9, 35, 46), 2, 2);
    p.setPen(QPen(QColor(0xBE, 0x9C, 0x9C), 1.4));
    for (int y = 30; y <= 48; y += 6)
        p.drawLine(QPointF(22, y), QPointF(47, y));
    // The initial on the page.
    p.setPen(Maroon);
    p.setFont(Look::Font(Look::Face::Verdana, 17, true));
    p.drawText(QRectF(17, 9, 35, 20), Qt::AlignCenter, QStringLiteral("R"));
    // The rings of the spine.
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 2.2));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, so 360 * 16 is a full ellipse. The four rings, at
    // y 12, 24, 36 and 48, span x 4 to 16, across the cover's left edge at 8.
    for (int y = 12; y <= 48; y += 12)
        p.drawArc(QRectF(4, y, 12, 6), 0, 360 * 16);
    // The index tabs on the right.
    const QColor tabs[3] = {QColor(0x3A, 0x7C, 0xC9), QColor(0x4C, 0xA8, 0x4C), Gold};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(tabs[i]);
        p.drawRoundedRect(QRectF(54, 10 + i * 14, 7, 10), 2, 2);
    }
}

void paintPadlock(QPainter& p) {
    // The shackle.
    p.setPen(QPen(QColor(0x80, 0x86, 0x8C), 6, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(19, 30);
    shackle.lineTo(19, 20);
    // The arc starts at 180 degrees, the left point (19, 20) where the line ended, and the
    // negative sweep runs clockwise over the top to (45, 20).
    shackle.arcTo(QRectF(19, 6, 26, 28), 180, -180);
    shackle.lineTo(45, 30);
    p.drawPath(shackle);
    // The body.
    QLinearGradient body(0, 28, 0, 60);
    body.setColorAt(0, Gold.lighter(120));
    body.setColorAt(1, DarkGold);
    p.setPen(QPen(DarkGold.darker(130), 1.5));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(11, 28, 42, 32), 5, 5);
    // The keyhole.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x30, 0x10));
    p.drawEllipse(QPointF(32, 41), 4, 4);
    p.drawRect(QRectF(30.5, 42, 3, 10));
}

void paintKey(QPainter& p) {
    // Turns the key about the centre of the square: laid out flat with its bow on the left, it
    // ends up pointing to the upper right.
    p.translate(32, 32);
    p.rotate(-45);
    p.translate(-32, -32);
    QLinearGradient metal(0, 22, 0, 42);
    metal.setColorAt(0, Gold.lighter(125));
    metal.setColorAt(1, DarkGold);
    QPainterPath key;
    key.addEllipse(QPointF(15, 32), 12, 12);
    key.addRect(QRectF(25, 29, 34, 6));
    key.addRect(QRectF(47, 35, 4, 8));
    key.addRect(QRectF(54, 35, 4, 10));
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 32), 4.5, 4.5);
    // Bow and shaft overlap from x 25 to 27, and the default odd-even fill would leave that
    // overlap empty; simplified() merges the parts into one outline before the hole is cut.
    key = key.simplified().subtracted(hole);
    p.setPen(QPen(DarkGold.darker(130), 1.2));
    p.setBrush(metal);
    p.drawPath(key);
}

} // namespace

QPixmap Logo(int size) {
    return Drawing::Square(size, 64, paintLogo);
}

QPixmap Title(int width, int height) {
    QPixmap pixmap = Drawing::Canvas(width, height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = Look::Font(Look::Face::Verdana, height * 3 / 4, true);
    font.setLetterSpacing(QFont::PercentageSpacing, 104);
    QPainterPath path;
    const QString name = QStringLiteral("Rubricora");
    const QFontMetrics metrics(font);
    // addText takes the baseline: with a height of 40 and capitals 22 high it is 31, so the
    // capitals fill 9 to 31, centred. The width is not used to fit the text.
    path.addText(0, (height + metrics.capHeight()) / 2.0, font, name);
    // A soft shadow, then the name shaded from maroon to a lighter rose.
    p.translate(1.5, 1.5);
    p.fillPath(path, QColor(0, 0, 0, 40));
    p.translate(-1.5, -1.5);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, Maroon.lighter(140));
    fill.setColorAt(1, DarkMaroon);
    p.fillPath(path, fill);
    return pixmap;
}

QPixmap Padlock(int size) {
    return Drawing::Square(size, 64, paintPadlock);
}

QPixmap Key(int size) {
    return Drawing::Square(size, 64, paintKey);
}

} // namespace AccessPictures
