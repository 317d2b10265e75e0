#pragma once
// A link and its picture, as the guide and information windows show them: the
// link's text turns orange while the mouse button is held on either, dark blue
// again when it is released, and a click on either runs the link's action, as
// Enter or Space does on the link, which Tab reaches.

#include <QObject>

#include <functional>

class QLabel;

class LinkFeedback : public QObject {
public:
    // `link` and `picture` become children of their window as usual; the
    // feedback object is owned by `link`.
    LinkFeedback(QLabel* link, QLabel* picture, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPressed(bool pressed); // orange while pressed, else dark blue

    QLabel* link_;
    std::function<void()> action_;
};
