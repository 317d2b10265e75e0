#pragma once
// The yellow frame shown behind the input field that has the keyboard focus:
// a yellow band with a dark gold edge. It lies 4 units outside
// its field on every side, follows the field when it moves or is resized, and
// lets the mouse through.

#include <QWidget>

class Highlight : public QWidget {
public:
    // A hidden frame around `field`, in `field`'s parent.
    explicit Highlight(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QWidget* field_;
};
