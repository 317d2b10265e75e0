#pragma once
// What a screen reader reads of the program's windows: the names of their
// controls, what a window is, and the news a window announces.

#include <QString>

class QAbstractItemView;
class QLabel;
class QWidget;

namespace Accessible {

// Sets up, once for the program, how the accessibility bus reads its
// controls (the text fields, the windows, the news) and the order of focus
// and caret. The other functions call it; a window need not.
void Install();

// A caption as it is spoken: without its mnemonic and its closing colon
// ("Codice fiscale:" is read "Codice fiscale").
QString Spoken(const QString& caption);

// `control` is read by the caption of `label`, which is its buddy, or by
// `name` where the caption alone would not tell it from another ("Prov." above
// both province fields).
void Label(QWidget* control, QLabel* label, const QString& name = QString());

// A plain top-level widget reads as a window, as dialogs and main windows do.
void ReportAsWindow(QWidget* window);

// `view` taking the focus has its current line or cell read, as the arrow
// keys would have it. Qt tells the current cell before it tells the focus of
// the view itself, and Orca then reads only the view ("table with 2 rows"):
// the current cell is told again after it.
void ReadCurrentOnFocus(QAbstractItemView* view);

// Tells the screen reader `news` (a card saved, another card shown): it
// becomes the description of `where`, a status text, and a notification of
// the window of `where` appears with it as its name, which Orca speaks.
void Announce(QWidget* where, const QString& news);

// The news last announced in `window`, or nothing.
QString Announced(const QWidget* window);

} // namespace Accessible
