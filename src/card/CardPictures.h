#pragma once
// The card window's pictures, drawn in code: the command buttons for which the
// style has no fitting icon, the section pictures and the decoration.

#include <QColor>
#include <QPixmap>
#include <QString>

namespace CardPictures {

// A disc in `colour` with a white glyph, size x size.
QPixmap Glyph(const QString& glyph, const QColor& colour, int size);

// Command pictures, 32 x 32.
QPixmap New();
QPixmap Duplicate();
QPixmap Attach();
QPixmap Preview();
QPixmap Print();
QPixmap Pdf();
QPixmap Recall();
QPixmap Spreadsheet();
QPixmap Help();

// The picture of the check buttons beside the tax code, card, VAT and IBAN
// fields: a magnifier over a document. It says "verify" and nothing about the
// outcome, which only the check window tells.
QPixmap Verify();

} // namespace CardPictures
