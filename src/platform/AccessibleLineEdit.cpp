/*
 * Gives a screen reader the text, caret, selection and state of a QLineEdit, and carries its edits
 * back to the field. Nothing is stored here: each answer is read from the widget at the moment of
 * asking. Character counts, ranges and character boxes are measured on what the field displays,
 * through shown(), so a masked field yields its mask. The edits work on the real text and hand the
 * whole result to the field.
 */
#include "platform/AccessibleLineEdit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

AccessibleLineEdit::AccessibleLineEdit(QLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {
    // Objects connected to either signal are reported as controlled by this field.
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit* AccessibleLineEdit::edit() const {
    return static_cast<QLineEdit*>(widget());
}

// The echo mode decides: "abc" comes back as is in Normal, as three mask characters in Password,
// and as nothing in NoEcho, where characterCount() is therefore 0.
QString AccessibleLineEdit::shown() const {
    switch (edit()->echoMode()) {
    case QLineEdit::Normal:
        return edit()->text();
    case QLineEdit::NoEcho:
        return QString();
    default:
        return edit()->displayText();
    }
}

QString AccessibleLineEdit::text(QAccessible::Text t) const {
    QString out;
    // A masked "abc" is given as "***": its length is told, its letters are not. NoEcho leaves the
    // result empty, like an empty field, and falls through to the base class.
    if (t == QAccessible::Value) {
        if (edit()->echoMode() == QLineEdit::Normal)
            out = edit()->text();
        else if (edit()->echoMode() != QLineEdit::NoEcho)
            out = QString(edit()->text().size(), QLatin1Char('*'));
    }
    if (out.isEmpty())
        out = QAccessibleWidget::text(t);
    // The placeholder serves only when the base class has no description, so one set on the widget
    // wins.
    if (out.isEmpty() && t == QAccessible::Description)
        out = edit()->placeholderText();
    return out;
}

void AccessibleLineEdit::setText(QAccessible::Text t, const QString& text) {
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    edit()->setText(text);
}

QAccessible::State AccessibleLineEdit::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    if (edit()->isReadOnly())
        s.readOnly = true;
    else
        s.editable = true;
    if (edit()->echoMode() != QLineEdit::Normal)
        s.passwordEdit = true;
    s.selectableText = true;
    return s;
}

void* AccessibleLineEdit::interface_cast(QAccessible::InterfaceType t) {
    // The caller gets a bare void*, so each cast must pick the exact base first: the bases lie at
    // different addresses within the object.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void AccessibleLineEdit::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

// A field has one look for all its text: one run from the start to the end.
QString AccessibleLineEdit::attributes(int offset, int* startOffset, int* endOffset) const {
    const int count = characterCount();
    // An offset equal to the count is accepted, being the caret's place after the last character:
    // for "abc", 3 gives the run 0 to 3, while 4 gives -1 and -1.
    if (offset < 0 || offset > count) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    *startOffset = 0;
    *endOffset = count;
    return QString();
}

int AccessibleLineEdit::cursorPosition() const {
    return edit()->cursorPosition();
}

QRect AccessibleLineEdit::characterRect(int offset) const {
    const QString all = shown();
    if (offset < 0 || offset >= all.size())
        return QRect();
    QStyleOptionFrame option;
    option.initFrom(edit());
    const QRect area =
        edit()->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit())
            .marginsRemoved(edit()->textMargins());
    const QFontMetrics metrics(edit()->font());
    const int x = area.left() + metrics.horizontalAdvance(all.left(offset));
    // Centres the line in the contents: an area 20 high and a font 14 high put it 3 below the top.
    const int y = area.top() + (area.height() - metrics.height()) / 2;
    const QRect box(x, y, metrics.horizontalAdvance(all.mid(offset, 1)), metrics.height());
    // The box is computed in the widget's coordinates, but accessibility clients expect the
    // screen's.
    return QRect(edit()->mapToGlobal(box.topLeft()), box.size());
}

int AccessibleLineEdit::selectionCount() const {
    return edit()->hasSelectedText() ? 1 : 0;
}

int AccessibleLineEdit::offsetAtPoint(const QPoint& point) const {
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
}

void AccessibleLineEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // The only selection has index 0; any other index, or no selection, leaves the empty range 0
    // to 0.
    if (selectionIndex != 0 || !edit()->hasSelectedText())
        return;
    *startOffset = edit()->selectionStart();
    *endOffset = edit()->selectionEnd();
}

QString AccessibleLineEdit::text(int startOffset, int endOffset) const {
    // Without this test a range such as 3 to 2 would ask mid() for -1 characters, which means all
    // the rest.
    if (startOffset > endOffset)
        return QString();
    return shown().mid(startOffset, endOffset - startOffset);
}

QString AccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                             int* startOffset, int* endOffset) const {
    // A field that hides its text gives out no word or line boundaries.
    if (edit()->echoMode() != QLineEdit::Normal) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    // -2 stands for the caret, and is resolved before the base class searches from the offset.
    if (offset == -2)
        offset = cursorPosition();
    return QAccessibleTextInterface::textBeforeOffset(offset, type, startOffset, endOffset);
}

QString AccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                            int* startOffset, int* endOffset) const {
    if (edit()->echoMode() != QLineEdit::Normal) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    if (offset == -2)
        offset = cursorPosition();
    return QAccessibleTextInterface::textAfterOffset(offset, type, startOffset, endOffset);
}

QString AccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                         int* startOffset, int* endOffset) const {
    if (edit()->echoMode() != QLineEdit::Normal) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    if (offset == -2)
        offset = cursorPosition();
    return QAccessibleTextInterface::textAtOffset(offset, type, startOffset, endOffset);
}

void AccessibleLineEdit::removeSelection(int selectionIndex) {
    if (selectionIndex != 0)
        return;
    // The caret is noted before deselecting and put back after, so that only the selection
    // changes.
    const int caret = edit()->cursorPosition();
    edit()->deselect();
    edit()->setCursorPosition(caret);
}

void AccessibleLineEdit::setCursorPosition(int position) {
    edit()->setCursorPosition(position);
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    // QLineEdit wants a length, not an end: 2 to 5 becomes 3 characters from 2.
    edit()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLineEdit::characterCount() const {
    return int(shown().size());
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex) {
    // Each move scrolls the field to the caret; the start comes last so that it is the end left in
    // view. The caret stays there.
    edit()->setCursorPosition(endIndex);
    edit()->setCursorPosition(startIndex);
}

void AccessibleLineEdit::deleteText(int startOffset, int endOffset) {
    edit()->setText(edit()->text().remove(startOffset, endOffset - startOffset));
}

void AccessibleLineEdit::insertText(int offset, const QString& text) {
    edit()->setText(edit()->text().insert(offset, text));
}

void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString& text) {
    // The end is exclusive: replacing 1 to 3 of "abcde" with "X" gives "aXde". As setText() is
    // used, the field's undo history is cleared.
    edit()->setText(edit()->text().replace(startOffset, endOffset - startOffset, text));
}
