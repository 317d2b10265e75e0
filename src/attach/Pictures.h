#pragma once
// The small pictures of the attachments, guide and information windows,
// drawn rather than shipped, so that they stay sharp at any scale and need no
// files beside the program.

#include <QColor>
#include <QPixmap>

class QLabel;
class QWidget;

namespace Pictures {

QPixmap PaperClip(int size);
QPixmap Eraser(int size);
QPixmap QuestionMark(int size);
QPixmap Information(int size);
QPixmap PdfDocument(int size);
QPixmap Envelope(int size);

// Fills `widget` with a vertical gradient, `top` at the top edge and
// `bottom` at the bottom one (called from the widget's paint event).
void PaintVerticalGradient(QWidget* widget, const QColor& top, const QColor& bottom);

// A white banner strip: `picture` at its left, `words` beside it.
QWidget* Banner(QWidget* parent, const QPixmap& picture, const QString& words);

} // namespace Pictures
