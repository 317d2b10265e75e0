#include "platform/Window.h"

#include "platform/Look.h"

#include <QEvent>
#include <QFrame>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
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

// Fits its window to the screen each time the window is shown.
class ScreenFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent())
            FitToScreen(static_cast<QWidget*>(watched));
        return false;
    }
};

constexpr const char* FittedAreaName = "fittedArea";

// The frame the window manager puts round a window, taken from the window
// once it has been shown; before that, the size of an ordinary title bar and
// border, so that the first showing fits too.
QMargins frameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (frame != inner)
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QMargins(4, qMax(title, 24), 4, 4);
}

} // namespace

void SetupFixed(QWidget* window, const QString& caption, int width, int height) {
    window->setWindowTitle(caption);
    window->setWindowFlags(FixedFlags());
    window->setFixedSize(width, height);
    Look::Apply(window);
    KeepFromMinimising(window);
    window->installEventFilter(new ScreenFitter(window));
    CentreOnScreen(window);
}

QScrollArea* FittedArea(const QWidget* window) {
    return window->findChild<QScrollArea*>(QLatin1String(FittedAreaName),
                                           Qt::FindDirectChildrenOnly);
}

void FitToScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A window that fits keeps the place it was given (centred, or where its
    // own code put it), moved only as far as it takes to stand whole on the
    // screen.
    const auto keepOnScreen = [window](const QRect& area) {
        const QRect frame = window->frameGeometry();
        const int x = qMax(area.left(), qMin(frame.left(), area.right() + 1 - frame.width()));
        const int y = qMax(area.top(), qMin(frame.top(), area.bottom() + 1 - frame.height()));
        if (x != frame.left() || y != frame.top())
            window->move(window->pos() + QPoint(x - frame.left(), y - frame.top()));
    };
    if (FittedArea(window)) {
        keepOnScreen(screen->availableGeometry());
        return;
    }
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameMargins(window);
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    const QSize designed = window->size();
    if (designed.width() <= room.width() && designed.height() <= room.height()) {
        keepOnScreen(area);
        return;
    }
    // A window that can be resized scrolls its content by itself (the card
    // window's panel): it is made as large as the free area, centred on it.
    if (window->minimumSize() != window->maximumSize()) {
        window->resize(designed.boundedTo(room).expandedTo(window->minimumSize()));
        CentreOnScreen(window);
        return;
    }

    // The window's controls move, as they stand, onto a content page of the
    // window's own size inside the scroll area; the window draws its
    // background behind the page, which is transparent. The Tab order is
    // taken before and set again after.
    QList<QWidget*> order;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (!order.contains(w))
            order.append(w);
    const QList<QWidget*> controls =
        window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QWidget* focused = window->focusWidget();

    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QLatin1String(FittedAreaName));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(false);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#fittedArea, QScrollArea#fittedArea > "
                                         "QWidget#qt_scrollarea_viewport, QWidget#fittedPage "
                                         "{ background: transparent; border: none; }"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("fittedPage"));
    page->setAutoFillBackground(false);
    page->setFixedSize(designed);
    for (QWidget* control : controls) {
        // The program's own announcer stays a direct child of its window,
        // where it is looked for.
        if (control == scroll || control->objectName() == QLatin1String("annuncio"))
            continue;
        const QRect at = control->geometry();
        const bool hidden = control->isHidden();
        control->setParent(page);
        control->setGeometry(at);
        control->setVisible(!hidden);
    }
    scroll->setWidget(page);

    // Room is kept for the scroll bar that a side cut short needs, where the
    // screen has it, so that the other side does not need one too.
    QSize fitted = designed.boundedTo(room);
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    if (fitted.height() < designed.height())
        fitted.setWidth(qMin(designed.width() + bar, room.width()));
    if (fitted.width() < designed.width())
        fitted.setHeight(qMin(designed.height() + bar, room.height()));
    window->setFixedSize(fitted);
    scroll->setGeometry(QRect(QPoint(0, 0), fitted));
    scroll->show();
    scroll->lower();

    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (window->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    if (focused)
        focused->setFocus();
    // The control that takes the focus, by Tab or otherwise, is scrolled into view.
    QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll, page](QWidget*, QWidget* now) {
        if (now && page->isAncestorOf(now))
            scroll->ensureWidgetVisible(now, 8, 8);
    });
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
