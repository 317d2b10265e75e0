/*
 * Builds the widgets of a rose-styled password screen, each placed by fixed pixel geometry, given
 * an object name and, for most, a style role passed to Look. The widgets have no layout, so they
 * do not move or grow when the parent is resized. The given parent owns and deletes what is
 * returned; callers must not delete it twice, and a child added to a parent already on screen
 * stays hidden until shown.
 */
#include "access/AccessLook.h"

#include "access/AccessPictures.h"
#include "platform/InputField.h"
#include "platform/Look.h"
#include "platform/Window.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace AccessLook {

QFont Verdana(int pixelSize, bool bold) {
    return Look::Font(Look::Face::Verdana, pixelSize, bold);
}

QFrame* Sfondo(QWidget* parent, const QRect& geometry) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("shpSfondo"));
    frame->setGeometry(geometry);
    Look::SetRole(frame, "roseShade");
    return frame;
}

QFrame* WhiteBox(QWidget* parent, const char* name, const QRect& geometry) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(geometry);
    Look::SetRole(frame, "roseBox");
    return frame;
}

// Everything is placed from the box's size, in coordinates relative to the box. At 400 by 100 the
// logo is 76 square, the text column starts at 102 and is 290 wide, and the two lines sit at 54
// and 73. The title picture ends at 44, so a height under 90 makes the first line overlap it.
QFrame* Titolo(QWidget* parent, const QRect& geometry, const QString& line1, const QString& line2) {
    QFrame* box = WhiteBox(parent, "shpTitolo", geometry);
    const int h = geometry.height();
    const int logo = h - 24;
    Picture(box, "imgLogo", AccessPictures::Logo(logo), QRect(12, 12, logo, logo));
    // 26 is the logo's left margin of 12 plus a gap of 14; the 8 keeps the column off the right
    // edge.
    const int x = logo + 26, w = geometry.width() - x - 8;
    // The program's name, drawn: read as the name it shows.
    Picture(box, "imgTitolo", AccessPictures::Title(w, 36), QRect(x, 8, w, 36))
        ->setAccessibleName(QStringLiteral("Rubricora"));
    Label(box, "lblRigo01", line1, Verdana(12), QRect(x, h - 46, w, 18));
    Label(box, "lblRigo02", line2, Verdana(12), QRect(x, h - 27, w, 18));
    return box;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, const QFont& font,
              const QRect& geometry, bool alert) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->setGeometry(geometry);
    Look::SetRole(label, alert ? "roseAlert" : "roseText");
    // Clicks pass through to the widget underneath, so a label laid over another control does not
    // block it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* Picture(QWidget* parent, const char* name, const QPixmap& pixmap, const QRect& geometry) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    picture->setPixmap(pixmap);
    picture->setAlignment(Qt::AlignCenter);
    picture->setGeometry(geometry);
    Look::SetRole(picture, "picture");
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return picture;
}

QLineEdit* PasswordField(QWidget* parent, const char* name, const QRect& geometry) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(geometry);
    field->setFont(Verdana(14, true));
    // The echo mode masks only the display; text() still returns what was typed.
    field->setEchoMode(QLineEdit::Password);
    Look::SetRole(field, "password");
    new InputField(field, {});
    return field;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption,
                    const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFont(Verdana(12, true));
    button->setCursor(Qt::PointingHandCursor);
    Window::PressOnEnter(button);
    return button;
}

QLabel* Memory(QWidget* parent) {
    auto* memory = new QLabel(parent);
    memory->setObjectName(QStringLiteral("lblMemory"));
    // Hidden explicitly, so showing the parent does not reveal it.
    memory->hide();
    return memory;
}

} // namespace AccessLook
