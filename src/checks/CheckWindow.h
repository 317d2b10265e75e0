#pragma once
// What the four check windows share: one field on a gradient strip, a check
// button and a close button on a grey card under a banner, over a window that
// shades from midnight blue to white. Each window adds its own check.
//
// The field keeps the value its opener hands over as it is, even when longer
// than the field's limit (so that such a value can be reported); the limit
// only stops the user from typing past it.

#include "checks/CheckLook.h"
#include "platform/InputField.h"

class QLineEdit;
class QPushButton;
class TypingLimit;

class TfrmCheck : public CheckFrame {
    Q_OBJECT
public:
    // Puts the opener's value into the field.
    void SetValue(const QString& text);
    QString Value() const;

protected:
    struct Design {
        const char* name;    // the window's name
        const char* caption; // UTF-8, leading blank included
        int width;           // client area
        int height;
        const char* title;       // lblTitolo, UTF-8
        const char* field;       // the field's name
        const char* spoken;      // what a screen reader calls it
        int maxLength;           // what the user can type
        int visibleChars;        // how many characters the field shows at once
        InputField::Rules rules; // what it accepts, how it is tidied
    };

    TfrmCheck(const Design& design, QWidget* parent);

    QLineEdit* field() const { return field_; }

    // An input the check refuses: the warning, then the focus back in the
    // field; the window stays open for correction.
    void refuse(const QString& warning);
    // The verdict: an information box for a valid value, a warning for a
    // wrong one (either with `informative` as its second paragraph, where
    // given); the
    // window then closes, whichever button was pressed.
    void report(bool valid, const QString& text, const QString& informative = QString());

    void FormShow() override;

protected slots:
    virtual void btnControllaClick() = 0;

private:
    Design design_;
    QLineEdit* field_ = nullptr;
    TypingLimit* limit_ = nullptr;
    QPushButton* btnControlla_ = nullptr;
};
