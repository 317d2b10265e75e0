#include "platform/Window.h"

#include "platform/Look.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QAbstractButton>
#include <QToolButton>
#include <QWidget>

namespace Window {

namespace {

// Undoes a minimisation as soon as the window manager has made it.
class MinimiseGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->windowState() & Qt::WindowMinimized)
                QTimer::singleShot(0, window, [window] { restore(window); });
        }
        return false;
    }

private:
    static void restore(QWidget* window) {
        if (window->isVisible() && (window->windowState() & Qt::WindowMinimized))
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
};

// Runs a window's close action for an Escape that no control used.
class EscapeCloser : public QObject {
public:
    EscapeCloser(QWidget* window, std::function<void()> close)
        : QObject(window), window_(window), close_(std::move(close)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            close_();
            return true;
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> close_;
};

} // namespace

void SetupFixed(QWidget* window, const QString& caption, int width, int height) {
    window->setWindowTitle(caption);
    window->setWindowFlags(FixedFlags());
    window->setFixedSize(width, height);
    Look::Apply(window);
    KeepFromMinimising(window);
    CentreOnScreen(window);
}

Qt::WindowFlags FixedFlags() {
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

void KeepFromMinimising(QWidget* window) {
    window->installEventFilter(new MinimiseGuard(window));
}

void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame, title bar included, is what stands centred; a window larger
    // than the screen keeps its title bar on it.
    const QSize frame = window->frameGeometry().size();
    const QPoint at = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
    window->move(qMax(at.x(), area.left()), qMax(at.y(), area.top()));
}

void CloseOnEscape(QWidget* window, std::function<void()> close) {
    window->installEventFilter(new EscapeCloser(window, std::move(close)));
}

QFont Font(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QToolButton* PictureButton(QWidget* parent, const char* name, const QString& spoken,
                           const QString& hint, const QIcon& icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(icon);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    b->setToolTip(hint);
    b->setAccessibleName(spoken);
    b->setAccessibleDescription(hint);
    b->setMouseTracking(true);
    PressOnEnter(b);
    return b;
}

namespace {

// Presses the button it watches on Enter or Return.
class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (enter && button && button->isEnabled() &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void PressOnEnter(QAbstractButton* button) {
    button->installEventFilter(new EnterPresses(button));
}

QFrame* Box(QWidget* parent, const char* name, const QColor& fill, const QRect& geometry,
            const char* role) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(geometry);
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, fill);
    frame->setPalette(pal);
    if (role)
        Look::SetRole(frame, role);
    return frame;
}

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

} // namespace Window
