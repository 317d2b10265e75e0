/*
 * Paints the card window's pictures with QPainter calls instead of loading image files. Each
 * public function passes Drawing::Square a size and a lambda, and the lambda builds the picture
 * from plain shapes and the local helpers for paper, ruled lines and badges. Later shapes cover
 * earlier ones, so the order of the calls decides what lies in front. The helpers set the
 * painter's pen or brush and do not restore them, so code after a helper call either sets its own
 * or relies on what was left.
 */
#include "card/CardPictures.h"

#include "platform/Drawing.h"

#include <QPainter>
#include <QPainterPath>

namespace CardPictures {
namespace {

const QColor Outline(0x55, 0x60, 0x70);
const QColor Rule(0x9A, 0xA5, 0xB5);
const QColor Blue(0x2E, 0x6D, 0xB4);
const QColor Green(0x3B, 0x8E, 0x5A);

// A sheet of paper with a folded corner.
void sheet(QPainter& p, const QRectF& r, const QColor& fill) {
    // The top right corner is cut by 6 units each way: for QRectF(5, 2, 20, 27) the slant runs
    // from (19, 2) to (25, 8).
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 6, r.top());
    path.lineTo(r.right(), r.top() + 6);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(Outline, 1.2));
    p.setBrush(fill);
    p.drawPath(path);
}

// Ruled lines across a sheet, every 4 units from `top` to `bottom`.
void rules(QPainter& p, qreal left, qreal right, int top, int bottom, const QColor& colour) {
    p.setPen(QPen(colour, 1.5));
    // `bottom` is included only when a step of 4 lands on it: 9 to 21 gives four lines, 15 to 25
    // gives three, the last at 23.
    for (int y = top; y <= bottom; y += 4)
        p.drawLine(QPointF(left, y), QPointF(right, y));
}

// A coloured rounded box, or a disc, with white text centred in it.
void badge(QPainter& p, const QRectF& r, const QColor& fill, const QString& text, int pixelSize,
           bool disc = false, bool bold = true) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    if (disc)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, 2, 2);
    Drawing::WhiteText(p, r, pixelSize, text, bold);
}

} // namespace

QPixmap Glyph(const QString& glyph, const QColor& colour, int size) {
    return Drawing::Square(size, size, [&](QPainter& p) {
        // The multiplication comes first because 3 / 5 alone is 0 in integers; a size of 40 gives
        // text of 24 pixels, 28 gives 16.
        badge(p, QRectF(1, 1, size - 2, size - 2), colour, glyph, size * 3 / 5, true, false);
    });
}

QPixmap New() {
    return Drawing::Square(32, 32, [](QPainter& p) {
        sheet(p, QRectF(5, 2, 20, 27), Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        p.drawEllipse(QRectF(15, 15, 15, 15));
        // The plus is centred on the disc, at (22.5, 22.5), with arms of 4 units.
        p.setPen(QPen(Qt::white, 2.4));
        p.drawLine(QPointF(22.5, 18.5), QPointF(22.5, 26.5));
        p.drawLine(QPointF(18.5, 22.5), QPointF(26.5, 22.5));
    });
}

QPixmap Duplicate() {
    return Drawing::Square(32, 32, [](QPainter& p) {
        sheet(p, QRectF(3, 2, 17, 22), QColor(0xDD, 0xE6, 0xF2));
        // Drawn second, so its white fill hides the part of the rear sheet it overlaps.
        sheet(p, QRectF(11, 8, 17, 22), Qt::white);
        rules(p, 14, 25, 15, 25, Blue);
    });
}

QPixmap Attach() {
    return Drawing::Square(32, 32, [](QPainter& p) {
        QPainterPath folder;
        folder.moveTo(2, 8);
        folder.lineTo(11, 8);
        folder.lineTo(14, 11);
        folder.lineTo(30, 11);
        folder.lineTo(30, 28);
        folder.lineTo(2, 28);
        folder.closeSubpath();
        p.setPen(QPen(QColor(0x9A, 0x6B, 0x16), 1.2));
        p.setBrush(QColor(0xF2, 0xC1, 0x4E));
        p.drawPath(folder);
        // a paper clip over it
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Outline, 2));
        p.drawRoundedRect(QRectF(17, 2, 7, 20), 3.5, 3.5);
        p.drawLine(QPointF(20.5, 6), QPointF(20.5, 17));
    });
}

QPixmap Preview() {
    return Drawing::Square(32, 32, [](QPainter& p) {
        sheet(p, QRectF(4, 2, 20, 26), Qt::white);
        rules(p, 8, 20, 9, 21, Rule);
        p.setPen(QPen(Blue, 3));
        // Partly transparent, so the ruled lines stay visible through the lens.
        p.setBrush(QColor(0xDD, 0xEE, 0xFF, 200));
        p.drawEllipse(QPointF(20, 19), 6, 6);
        p.drawLine(QPointF(24.5, 23.5), QPointF(29, 28));
    });
}

QPixmap Print() {
    return Drawing::Square(32, 32, [](QPainter& p) {
        p.setPen(QPen(Outline, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10)); // paper going in
        p.setBrush(QColor(0x6F, 0x7C, 0x8F));
        // The body hides the lower end of the paper going in, and the printed sheet drawn next
        // covers the body from y = 19.
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 3, 3); // the printer
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 19, 16, 10)); // the printed sheet
        rules(p, 11, 21, 23, 27, Rule);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x7C, 0xE0, 0x7C));
        p.drawEllipse(QPointF(25, 15), 1.5, 1.5);
    });
}

QPixmap Pdf() {
    return Drawing::Square(32, 32, [](QPainter& p) {
        sheet(p, QRectF(5, 2, 22, 28), Qt::white);
        badge(p, QRectF(2, 14, 24, 11), QColor(0xC0, 0x39, 0x2B), QStringLiteral("PDF"), 9);
    });
}

QPixmap Spreadsheet() {
    return Drawing::Square(32, 32, [](QPainter& p) {
        sheet(p, QRectF(8, 2, 21, 27), Qt::white);
        rules(p, 16, 27, 9, 25, Green);
        // Uses the green pen that rules() left set; a pen change in between would recolour this
        // column line.
        p.drawLine(QPointF(21.5, 7), QPointF(21.5, 27));
        badge(p, QRectF(2, 8, 15, 16), QColor(0x1F, 0x7A, 0x45), QStringLiteral("X"), 12);
    });
}

QPixmap Recall() {
    return Drawing::Square(32, 32, [](QPainter& p) {
        badge(p, QRectF(1, 1, 30, 30), QColor(0xE0, 0x8A, 0x1E), QStringLiteral("\u260E"), 20, true,
              false);
    });
}

QPixmap Help() {
    return Drawing::Square(32, 32, [](QPainter& p) {
        badge(p, QRectF(2, 2, 28, 28), Blue, QStringLiteral("?"), 20, true);
    });
}

QPixmap Verify() {
    return Drawing::Square(32, 24, [](QPainter& p) {
        // A card-like document, lying across, with lines of text...
        p.setPen(QPen(Outline, 1.1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(1.5, 3.5, 18, 13), 1.5, 1.5);
        p.setPen(QPen(Rule, 1.4));
        // The top line passes above the lens and runs to 16.5; the two lower ones end at 11.5,
        // about where the lens's left rim begins.
        for (qreal y : {7.5, 10.5, 13.5})
            p.drawLine(QPointF(4.5, y), QPointF(y < 10 ? 16.5 : 11.5, y));
        // ...and a magnifier over its corner.
        p.setPen(QPen(Blue, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(0xDD, 0xEE, 0xFF, 220));
        p.drawEllipse(QPointF(15.5, 13.5), 4.5, 4.5);
        p.drawLine(QPointF(18.8, 16.8), QPointF(22.5, 20.5));
    });
}

} // namespace CardPictures
