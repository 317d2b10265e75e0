#include "checks/CheckWindow.h"

#include "checks/CheckLook.h"

#include "platform/Messages.h"
#include "platform/TextRules.h"
#include "platform/Window.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

// Stops typed, pasted or dropped text from making the field longer than its
// limit, while a longer value set by the program stays as it is and can still
// be shortened. (QLineEdit's own maximum length would cut such a value.)
class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit* edit, int limit) : QValidator(edit), limit_(limit) {
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { length_ = text.size(); });
    }
    // Call before the program sets a text of `length` characters.
    void allow(qsizetype length) { length_ = length; }
    int limit() const { return limit_; }

    // What would go past the limit is cut from the text just inserted (it
    // ends at the caret), so a paste keeps what fits, and a key typed into a
    // full field changes nothing.
    State validate(QString& input, int& pos) const override {
        const qsizetype excess = input.size() - qMax<qsizetype>(limit_, length_);
        if (excess <= 0)
            return Acceptable;
        if (excess > pos)
            return Invalid;
        input.remove(pos - excess, excess);
        pos -= int(excess);
        return Acceptable;
    }

private:
    int limit_;
    qsizetype length_ = 0; // the text's length before the edit under way
};

namespace {

using namespace CheckLook;

// The strip with the field and the check button, under the title.
constexpr int StripTop = 104, StripH = 64;
constexpr int FieldH = 38;

} // namespace

TfrmCheck::TfrmCheck(const Design& design, QWidget* parent)
    : CheckFrame({design.name, design.caption, design.width, design.height, design.title}, parent),
      design_(design) {
    const int innerW = innerWidth();
    auto* shpCodFisc = new Shape(card(), "shpCodFisc", MidnightBlue, Qt::white, 5);
    shpCodFisc->setGeometry(Margin, StripTop, innerW, StripH);

    field_ = new QLineEdit(shpCodFisc);
    field_->setObjectName(QLatin1String(design.field));
    field_->setFont(Window::Font(QStringLiteral("Courier New"), 20, true));
    limit_ = new TypingLimit(field_, design.maxLength);
    field_->setValidator(limit_);
    const int fieldW =
        field_->fontMetrics().horizontalAdvance(QString(design.visibleChars, QLatin1Char('0'))) +
        18;
    field_->setGeometry(12, (StripH - FieldH) / 2, fieldW, FieldH);
    field_->installEventFilter(this);

    btnControlla_ = button(shpCodFisc, "btnControlla", "Controlla");
    btnControlla_->setGeometry(innerW - 12 - ButtonW, (StripH - ButtonH) / 2, ButtonW, ButtonH);
    connect(btnControlla_, &QPushButton::clicked, this, &TfrmCheck::btnControllaClick);

    setTabOrder(field_, btnControlla_);
    setTabOrder(btnControlla_, btnChiudi());
}

void TfrmCheck::SetValue(const QString& text) {
    limit_->allow(text.size());
    field_->setText(text);
}

QString TfrmCheck::Value() const {
    return field_->text();
}

void TfrmCheck::refuse(const QString& warning) {
    Messages::Warning(warning, this);
    field_->setFocus();
}

void TfrmCheck::report(bool valid, const QString& text, const QString& informative) {
    if (valid && !informative.isEmpty())
        Messages::Information(text, informative, this);
    else if (valid)
        Messages::Information(text, this);
    else
        Messages::Warning(text, this);
    accept();
}

void TfrmCheck::FormShow() {
    field_->setFocus();
}

bool TfrmCheck::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress)
            return fieldKeyDown(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            fieldKeyUp();
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmCheck::fieldKeyDown(QKeyEvent* event) {
    const int key = event->key();
    // Enter hands the focus to the check button; it does not press it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        btnControlla_->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!design_.digitsOnly)
        return false;
    // Digits and the editing keys pass; every other key press is dropped
    // before the field sees it. Tab still moves the focus and Escape still
    // closes the window.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Backspace ||
        key == Qt::Key_Delete || key == Qt::Key_Left || key == Qt::Key_Right ||
        key == Qt::Key_Escape)
        return false;
    const QString text = event->text();
    return !(text.size() == 1 && text[0] >= u'0' && text[0] <= u'9');
}

void TfrmCheck::fieldKeyUp() {
    if (!design_.keyUpTidy)
        return;
    const QString before = field_->text();
    const QString after = TextRules::UpperAZ(TextRules::Trim(before));
    if (after == before)
        return;
    // The caret stays where it was in the text that remains.
    qsizetype lead = 0;
    while (lead < before.size() && TextRules::IsBlank(before[lead]))
        ++lead;
    const int cursor = int(qBound<qsizetype>(0, field_->cursorPosition() - lead, after.size()));
    field_->setText(after);
    field_->setCursorPosition(cursor);
}
