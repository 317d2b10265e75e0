#include "platform/InputField.h"

#include "platform/Highlight.h"
#include "core/TextRules.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

InputField::InputField(QLineEdit* edit, const Rules& rules) : InputField(edit, edit, rules) {}

InputField::InputField(QComboBox* combo, const Rules& rules)
    : InputField(combo, combo->lineEdit(), rules) {}

InputField::InputField(QWidget* widget, QLineEdit* edit, const Rules& rules)
    : QObject(widget), widget_(widget), edit_(edit), widgetType_(widget->metaObject()),
      editType_(edit->metaObject()), editLives_(edit), rules_(rules) {
    widget->installEventFilter(this);
    if (edit != widget)
        edit->installEventFilter(this);
    // The frame lies in the field's parent, behind it; a field on its own
    // has nowhere to show one.
    if (rules.highlight && widget->parentWidget()) {
        highlight_ = new Highlight(widget);
        highlight_->setObjectName(QStringLiteral("eff") + widget->objectName().mid(3));
    }
}

InputField* InputField::Of(const QWidget* widget) {
    return widget ? widget->findChild<InputField*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void InputField::setEnterFocus(QWidget* next) {
    onEnter_ = [next] { next->setFocus(Qt::TabFocusReason); };
}

void InputField::setEnterAction(std::function<void()> action) {
    onEnter_ = std::move(action);
}

QString InputField::Normalised(unsigned rule, const QString& text) {
    QString out = text;
    if (rule & Trim)
        out = TextRules::Trim(out);
    if (rule & Upper)
        out = TextRules::UpperAZ(out);
    return out;
}

QString InputField::Accepted(Accept accept, const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const bool keep = accept == Digits     ? (c >= u'0' && c <= u'9')
                          : accept == NoBlanks ? !TextRules::IsBlank(c)
                                               : true;
        if (keep)
            out += c;
    }
    return out;
}

// A widget being destroyed still sends events (it loses the focus), while
// what it was made of is gone already.
bool InputField::alive() const {
    return editLives_ && widget_->metaObject() == widgetType_ &&
           edit_->metaObject() == editType_;
}

bool InputField::eventFilter(QObject* watched, QEvent* event) {
    if (!alive())
        return QObject::eventFilter(watched, event);
    if (watched == widget_) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // A combo's drop-down list taking the focus for a moment is not
            // leaving the field.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
                break;
            if (highlight_)
                highlight_->setVisible(event->type() == QEvent::FocusIn);
            if (event->type() == QEvent::FocusOut)
                normalise(rules_.onExit);
            break;
        case QEvent::KeyPress:
            if (keyPress(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::KeyRelease:
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                normalise(rules_.onKeyUp);
            break;
        case QEvent::Wheel:
            // The wheel must not change a combo's value the user is only
            // scrolling past.
            if (widget_ != edit_)
                return true;
            break;
        default:
            break;
        }
    }
    // Every other way text comes in (the context menu's Paste, the middle
    // button's paste of the selection, a drop) keeps out what typing may not
    // put in.
    if (watched == edit_ && sifts() && !edit_->isReadOnly()) {
        switch (event->type()) {
        case QEvent::ContextMenu: {
            QMenu* menu = edit_->createStandardContextMenu();
            // The menu's Paste is the entry wired to the line edit's paste.
            for (QAction* entry : menu->actions())
                if (disconnect(entry, SIGNAL(triggered()), edit_, SLOT(paste())) ||
                    disconnect(entry, &QAction::triggered, edit_, &QLineEdit::paste))
                    connect(entry, &QAction::triggered, this,
                            [this] { paste(QGuiApplication::clipboard()->text()); });
            menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            delete menu;
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (mouse->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
                paste(clipboard->text(QClipboard::Selection));
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData()->hasText()) {
                edit_->deselect();
                edit_->setCursorPosition(edit_->cursorPositionAt(drop->position().toPoint()));
                paste(drop->mimeData()->text());
                drop->acceptProposedAction();
            }
            return true;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool InputField::keyPress(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onEnter_) {
        onEnter_();
        return true;
    }
    if (sifts() && event->matches(QKeySequence::Paste)) {
        paste(QGuiApplication::clipboard()->text());
        return true;
    }
    return refuses(event);
}

// A field that keeps characters out, or trims what is typed, takes pastes in
// itself.
bool InputField::sifts() const {
    return rules_.accept != Anything || (rules_.onKeyUp & Trim);
}

// A key that would insert a character the field keeps out. Keys that insert
// nothing (arrows, Home, End, Backspace, Delete, Tab, shortcuts with Ctrl)
// are the field's own business.
bool InputField::refuses(const QKeyEvent* event) const {
    if (rules_.accept == Anything)
        return false;
    const QString text = event->text();
    if (text.isEmpty() || !text.front().isPrint())
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    return Accepted(rules_.accept, text) != text;
}

// Inserts what the field accepts of `text` at the caret (over the selection),
// within the field's limit, as typing would, and tidies it as after a key.
void InputField::paste(const QString& text) {
    QString accepted = Accepted(rules_.accept, text);
    if (rules_.onKeyUp & Trim) {
        // Blanks the tidying would take off the ends right after must not take
        // the room of characters within the field's limit.
        const bool selection = edit_->hasSelectedText();
        const int start = selection ? edit_->selectionStart() : edit_->cursorPosition();
        const int end = selection ? edit_->selectionEnd() : start;
        qsizetype from = 0, to = accepted.size();
        if (start == 0)
            while (from < to && TextRules::IsBlank(accepted[from]))
                ++from;
        if (end == edit_->text().size())
            while (to > from && TextRules::IsBlank(accepted[to - 1]))
                --to;
        accepted = accepted.mid(from, to - from);
    }
    if (accepted.isEmpty())
        return;
    edit_->insert(accepted);
    normalise(rules_.onKeyUp);
}

void InputField::normalise(unsigned rule) {
    if (rule == None)
        return;
    const QString before = edit_->text();
    const QString after = Normalised(rule, before);
    if (after == before)
        return;
    // The caret stays where it was in the text that remains.
    int cursor = edit_->cursorPosition();
    if (rule & Trim) {
        qsizetype lead = 0;
        while (lead < before.size() && TextRules::IsBlank(before[lead]))
            ++lead;
        cursor = int(qBound<qsizetype>(0, cursor - lead, after.size()));
    }
    edit_->setText(after);
    edit_->setCursorPosition(cursor);
}
