#pragma once
// What a screen reader reads of the program's windows: the names of their
// controls, what a window is, and the news a window announces.

#include <QString>

class QLabel;
class QWidget;

namespace Accessible {

// A caption as it is spoken: without its mnemonic and its closing colon
// ("Codice fiscale:" is read "Codice fiscale").
QString Spoken(const QString& caption);

// `control` is read by the caption of `label`, which is its buddy, or by
// `name` where the caption alone would not tell it from another ("Prov." above
// both province fields).
void Label(QWidget* control, QLabel* label, const QString& name = QString());

// A plain top-level widget reads as a window, as dialogs and main windows do.
void ReportAsWindow(QWidget* window);

// Tells the screen reader `news` (a card saved, another card shown): it
// becomes the description of `where`, a status text, which signals the change.
void Announce(QWidget* where, const QString& news);

} // namespace Accessible
