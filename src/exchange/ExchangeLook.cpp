/*
 * Builds labels and buttons already placed and styled, each a child of the given parent, which
 * deletes it.
 */
#include "exchange/ExchangeLook.h"

#include "platform/Look.h"
#include "platform/Window.h"

#include <QLabel>
#include <QPushButton>

namespace ExchangeLook {

QLabel* Label(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
              const char* role, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(Look::Font(Look::Face::Verdana, 12, bold));
    label->setWordWrap(true);
    Look::SetRole(label, role);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int x,
                    int panelHeight, int margin) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // The top is counted up from the panel's bottom: height 400 and margin 20 give 346, so the
    // button ends at 380.
    b->setGeometry(x, panelHeight - margin - 34, 140, 34);
    b->setFont(Look::Font(Look::Face::Verdana, 12, true));
    b->setCursor(Qt::PointingHandCursor);
    // No button is the window's default: Enter presses the one with the focus.
    b->setAutoDefault(false);
    // With autoDefault off, Qt's own push button ignores Enter even when focused, so the key needs
    // this call.
    Window::PressOnEnter(b);
    return b;
}

} // namespace ExchangeLook
