#pragma once
// Common look of the program's windows.

#include <QFont>
#include <QString>

class QColor;
class QIcon;
class QToolButton;
class QFrame;
class QRect;
class QWidget;

namespace Window {

// A window with a fixed single border and no border icons (no close, minimise
// or maximise box), its client area exactly width x height, centred on the
// screen when shown.
void SetupFixed(QWidget* window, const QString& caption, int width, int height);

// Centres a top-level window on its screen.
void CentreOnScreen(QWidget* window);

// A font by family and size in pixels (the window definitions give sizes in
// device-independent pixels). Families missing on the system are substituted
// by fontconfig with their metric-compatible equivalents.
QFont Font(const QString& family, int pixelSize, bool bold = false);

// A picture command button: hand cursor, flat, reachable by Tab, its hint as
// tooltip and accessible name, and mouse tracking on for the status hints.
QToolButton* PictureButton(QWidget* parent, const char* name, const QString& hint,
                           const QIcon& icon);

// A named, filled rectangle at a fixed place in its parent (a background
// shape or a panel); `style` is an optional style sheet body for it.
QFrame* Box(QWidget* parent, const char* name, const QColor& fill, const QRect& geometry,
            const QString& style = QString());

// Shows the wait cursor for as long as it lives, around a long action.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace Window
