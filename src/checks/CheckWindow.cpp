#include "checks/CheckWindow.h"
#include "platform/Look.h"

#include "checks/CheckLook.h"

#include "platform/Accessible.h"
#include "platform/Messages.h"
#include "core/TextRules.h"
#include "platform/Window.h"

#include <QLabel>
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
    field_->setFont(Look::Font(Look::Face::CourierNew, 20, true));
    limit_ = new TypingLimit(field_, design.maxLength);
    field_->setValidator(limit_);
    const int fieldW =
        field_->fontMetrics().horizontalAdvance(QString(design.visibleChars, QLatin1Char('0'))) +
        18;
    field_->setGeometry(12, (StripH - FieldH) / 2, fieldW, FieldH);
    InputField::Rules rules = design.rules;
    rules.highlight = false;
    auto* behaviour = new InputField(field_, rules);
    Accessible::Label(field_, findChild<QLabel*>(QStringLiteral("lblTitolo")),
                      QString::fromUtf8(design.spoken));

    btnControlla_ = button(shpCodFisc, "btnControlla", "Controlla");
    btnControlla_->setGeometry(innerW - 12 - ButtonW, (StripH - ButtonH) / 2, ButtonW, ButtonH);
    connect(btnControlla_, &QPushButton::clicked, this, &TfrmCheck::btnControllaClick);
    // Enter hands the focus to the check button; it does not press it.
    behaviour->setEnterFocus(btnControlla_);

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
    else if (!informative.isEmpty())
        Messages::Warning(text, informative, this);
    else
        Messages::Warning(text, this);
    accept();
}

void TfrmCheck::FormShow() {
    field_->setFocus();
}
