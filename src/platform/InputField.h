#pragma once
// A text field that owns its behaviour: where Enter takes the user, which
// characters typing and pasting may put in, how its text is tidied (trimmed,
// capitals) with the caret kept in place, and its highlight frame while it
// has the keyboard focus. Windows only place their fields, from their tables,
// and give each its rules:
//
//     new InputField(edit, {.accept = InputField::Digits});
//     new InputField(combo, {.onKeyUp = InputField::Trim | InputField::Upper,
//                       .onExit = InputField::Trim | InputField::Upper});
//
// An InputField is a helper object that watches a QLineEdit, or an editable
// QComboBox and its line edit; it belongs to the widget and goes with it.

#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include "platform/Highlight.h"
#include <QString>

#include <functional>

class QComboBox;
class QKeyEvent;
class QWidget;

class InputField : public QObject {
    Q_OBJECT
public:
    // How a field tidies its text: trimmed (codes 32 and below at the ends),
    // then a-z turned into A-Z.
    enum Normalise : unsigned { None = 0, Trim = 1, Upper = 2 };

    // What typing and pasting may put into the field.
    enum Accept {
        Anything,
        // Digits only. Keys that would insert anything else do nothing; the
        // editing keys (arrows, Home, End, selection, Ctrl+A/C/X/Z, the context
        // menu) all work; a paste brings in the digits of the pasted text.
        Digits,
        // Anything but blanks: an IBAN pasted or typed in groups arrives
        // without its blanks.
        NoBlanks,
    };

    struct Rules {
        Accept accept = Anything;
        unsigned onKeyUp = None; // applied after every key release and paste
        unsigned onExit = None;  // applied when the focus leaves the field
        bool highlight = true;   // a highlight frame "eff" + name without "txt"
    };

    InputField(QLineEdit* edit, const Rules& rules);
    InputField(QComboBox* combo, const Rules& rules);

    // The InputField that gives `widget` its behaviour, or null.
    static InputField* Of(const QWidget* widget);

    QWidget* widget() const { return widget_; }
    QLineEdit* edit() const { return edit_; }
    Highlight* highlight() const { return highlight_.data(); }

    // Enter (and Return) in the field moves the focus to `next`, as Tab
    // would; or runs `action` instead.
    void setEnterFocus(QWidget* next);
    void setEnterAction(std::function<void()> action);

    // The text after `rule`, and the text with what `accept` keeps out removed.
    static QString Normalised(unsigned rule, const QString& text);
    static QString Accepted(Accept accept, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InputField(QWidget* widget, QLineEdit* edit, const Rules& rules);
    bool keyPress(QKeyEvent* event);
    bool refuses(const QKeyEvent* event) const;
    bool sifts() const;
    void paste(const QString& text);
    void normalise(unsigned rule);

    bool alive() const;

    QWidget* widget_;
    QLineEdit* edit_;
    // What the two are while they are not being destroyed, and whether the
    // line edit of a combo is there still.
    const QMetaObject* widgetType_;
    const QMetaObject* editType_;
    QPointer<QObject> editLives_;
    Rules rules_;
    QPointer<Highlight> highlight_;
    std::function<void()> onEnter_;
};
