#pragma once
// The yellow frame shown behind the input field that has the keyboard focus:
// yellow fill, outline shaded from yellow to white. It is placed 4 units larger
// than its field on every side and lets the mouse through.

#include <QWidget>

class Highlight : public QWidget {
public:
    // A hidden frame around `field`'s geometry, in `field`'s parent.
    explicit Highlight(QWidget* field);

protected:
    void paintEvent(QPaintEvent* event) override;
};
