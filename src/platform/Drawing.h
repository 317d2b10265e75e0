#pragma once
// Small helpers for the pictures the windows draw in code instead of shipping
// image files.

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>

namespace Drawing {

// A transparent pixmap of width x height at the screen's pixel ratio.
inline QPixmap Canvas(int width, int height) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(width, height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A square picture of `size` pixels, painted by `paint` (antialiased) in a
// `grid` x `grid` design space.
template <typename Paint> QPixmap Square(int size, qreal grid, Paint paint) {
    QPixmap pixmap = Canvas(size, size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / grid, size / grid);
    paint(p);
    p.end();
    return pixmap;
}

// White text centred in `box`.
inline void WhiteText(QPainter& p, const QRectF& box, int pixelSize, const QString& text,
                      bool bold = true) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace Drawing
