#pragma once
// The controls the import, copies windows share: a label of the program's
// look by its role, and a push button with the look of the list windows'.

#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace ExchangeLook {

// A word-wrapping label in Verdana 12, drawn as its `role` says (Look.h).
QLabel* Label(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
              const char* role, bool bold = false);

// A button 140 x 34 at `x`, on the bottom line of a panel `panelHeight` high
// with `margin` around; no button is the window's default, so Enter presses
// only the one that has the focus.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int x,
                    int panelHeight, int margin);

} // namespace ExchangeLook
