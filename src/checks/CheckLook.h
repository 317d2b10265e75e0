#pragma once
// The look the check windows share: a window shading from midnight blue to
// white, a light grey card with a banner at the top, gradient strips and
// buttons in Verdana with a hand cursor.

#include "platform/Look.h"

#include <QColor>
#include <QDialog>
#include <QLinearGradient>
#include <QPixmap>
#include <QWidget>

class QPushButton;

namespace CheckLook {

inline const QColor MidnightBlue = Look::Of(Look::Colour::MidnightBlue);
inline const QColor ContainerGrey = Look::Of(Look::Colour::ContainerGrey);

// Space between the window's edge and the card, and around the card's content.
constexpr int Margin = 10;
// The banner and the title line under it, at the top of the card.
constexpr int BannerH = 60;
constexpr int TitleTop = 78, TitleH = 20;
constexpr int ButtonW = 110, ButtonH = 32;

QLinearGradient verticalShade(int height, const QColor& top, const QColor& bottom);

// A rectangle with a fill or a vertical gradient, drawn behind its children.
class Shape : public QWidget {
public:
    Shape(QWidget* parent, const char* name, QColor top, QColor bottom, int radius);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor top_, bottom_;
    int radius_;
};

// The banner at the top of each window: the program's name and what the
// window does, beside a check-mark emblem.
QPixmap banner(const QSize& size, const QString& subject, qreal dpr);

QPushButton* button(QWidget* parent, const char* name, const char* caption);

} // namespace CheckLook

// The frame of every check window: a fixed window of its own size that sets
// the program-wide formats when created, a grey card (shpContainer) with the
// banner and a title line (lblTitolo), "Chiudi" at its bottom right, and the
// focus to the window's first control when it is shown.
class CheckFrame : public QDialog {
    Q_OBJECT
protected:
    struct Frame {
        const char* name;    // the window's name
        const char* caption; // UTF-8, leading blank included
        int width;           // client area
        int height;
        const char* title; // lblTitolo, UTF-8
    };
    CheckFrame(const Frame& frame, QWidget* parent);

    QWidget* card() const { return shpContainer_; }
    int innerWidth() const; // the card's width inside its margins
    QPushButton* btnChiudi() const { return btnChiudi_; }

    virtual void FormShow() = 0;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void btnChiudiClick();

private:
    QWidget* shpContainer_ = nullptr;
    QPushButton* btnChiudi_ = nullptr;
};
