#pragma once
// The program's focus frame around a push button or a text field that has
// the keyboard focus and no highlight frame of its own (the card's and the
// search's fields have theirs): a dark ring in the focus colour inside a thin
// white one, so that one of the two stands out at 3 : 1 or more from any
// background, dark or light. One frame follows the focus across the
// program's windows; it lets the mouse through.

#include <QPointer>
#include <QWidget>

class FocusFrame : public QWidget {
public:
    // Follows the focus from now on (once; Look::Apply calls it).
    static void Install();

    // The control the frame surrounds, or null while it is hidden.
    static QWidget* Around();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusFrame(QWidget* control);
    static bool wants(const QWidget* control);
    static void focusChanged(QWidget* now);
    void follow();
    QPointer<QWidget> control_;
};
