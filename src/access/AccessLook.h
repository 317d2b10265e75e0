#pragma once
// What the login and change-password windows have in common: the rose
// background, the white title box, the masked fields with their highlight
// frames, the hand-cursor buttons and the never-visible memory label.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPixmap;
class QPushButton;
class QWidget;

namespace AccessLook {

QFont Verdana(int pixelSize, bool bold = false);

// shpSfondo: the vertical gradient from #BE9C9C to white.
QFrame* Sfondo(QWidget* parent, const QRect& geometry);

// A white rounded box.
QFrame* WhiteBox(QWidget* parent, const char* name, const QRect& geometry);

// shpTitolo: the program picture, the title picture and two lines of text
// (lblRigo01, lblRigo02).
QFrame* Titolo(QWidget* parent, const QRect& geometry, const QString& line1, const QString& line2);

// A label in black, or in crimson when `alert` (a notice to heed).
QLabel* Label(QWidget* parent, const char* name, const QString& text, const QFont& font,
              const QRect& geometry, bool alert = false);

QLabel* Picture(QWidget* parent, const char* name, const QPixmap& pixmap, const QRect& geometry);

// A masked password field (Verdana 14 bold) with the field kit's behaviour:
// its highlight frame while it has the focus, named "eff" + the field's name
// without "txt"; the window gives it its Enter (InputField::Of).
QLineEdit* PasswordField(QWidget* parent, const char* name, const QRect& geometry);

QPushButton* Button(QWidget* parent, const char* name, const QString& caption,
                    const QRect& geometry);

// lblMemory: kept empty and never shown. The password and what is derived
// from it live in locals of the handler that needs them, wiped after use.
QLabel* Memory(QWidget* parent);

} // namespace AccessLook
