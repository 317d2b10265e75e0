#pragma once
// Common look of the program's windows.

#include <QFont>
#include <Qt>

#include <functional>
#include <QString>

class QAbstractButton;
class QColor;
class QIcon;
class QToolButton;
class QFrame;
class QRect;
class QScrollArea;
class QWidget;

namespace Window {

// A window with a fixed single border, its client area exactly width x
// height, centred on the screen when shown, drawn with the program's style
// sheet. Its title bar has no minimise or
// maximise box (FixedFlags), and it is kept from being minimised. It is
// fitted to its screen when shown (FitToScreen).
void SetupFixed(QWidget* window, const QString& caption, int width, int height);

// A fixed-size window whose frame does not fit the free area of the screen
// it opens on (a small screen, or a large scale factor: 862 x 560 at 200 %
// on 1920 x 1080) is shrunk to that area, its content scrolling inside it in
// a scroll area that keeps the focused control in view; a window that fits
// is left exactly as it is, at its place, only moved as far as it takes to
// stand whole on the screen. A shrunk window is centred on that area. Called
// each time the window is shown. A window that can be resized, whose content
// scrolls by itself (the card window), is only made as large as that area.
void FitToScreen(QWidget* window);

// The scroll area that holds the content of a window shrunk by FitToScreen,
// or nullptr for a window shown at its own size.
QScrollArea* FittedArea(const QWidget* window);

// The flags of a window with a fixed border: a title bar whose only box is the
// close box. Where the window manager draws it, it closes the window the way
// the window's own close or cancel button does (through its close event).
// Asking for the close box matters on X11: a window that asks for no box at
// all gets no decoration hints, and the manager then draws every box.
Qt::WindowFlags FixedFlags();

// Some window managers draw a minimise box whatever a window asks for
// (Openbox does). Minimising a dialog there hides it with its owner, and so
// the whole program, with nothing on screen to bring it back: a window kept
// from being minimised is shown again at once, its owner with it.
void KeepFromMinimising(QWidget* window);

// Centres a top-level window on its screen.
void CentreOnScreen(QWidget* window);

// Escape typed anywhere in `window` (and not used by the control that has the
// focus) runs `close`: the window's own close or cancel button.
void CloseOnEscape(QWidget* window, std::function<void()> close);

// A font by family and size in pixels (the window definitions give sizes in
// device-independent pixels). Families missing on the system are substituted
// by fontconfig with their metric-compatible equivalents.
QFont Font(const QString& family, int pixelSize, bool bold = false);

// A picture command button: hand cursor, flat, reachable by Tab and pressed
// by Enter or Space, read by `spoken` (its caption) and described by its hint,
// which is also its tooltip; mouse tracking on for the status hints.
QToolButton* PictureButton(QWidget* parent, const char* name, const QString& spoken,
                           const QString& hint, const QIcon& icon);

// Enter and Return press `button` when it has the focus, as Space does.
void PressOnEnter(QAbstractButton* button);

// A named, filled rectangle at a fixed place in its parent (a background
// shape or a panel); `role` is the role by which the program's style sheet
// draws it (Look.h), if any.
QFrame* Box(QWidget* parent, const char* name, const QColor& fill, const QRect& geometry,
            const char* role = nullptr);

// Shows the wait cursor for as long as it lives, around a long action.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace Window
