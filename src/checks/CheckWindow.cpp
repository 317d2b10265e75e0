#include "checks/CheckWindow.h"

#include "platform/FormatSettings.h"
#include "platform/Messages.h"
#include "platform/TextRules.h"
#include "platform/Window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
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

const QColor MidnightBlue(0x19, 0x19, 0x70);
const QColor ContainerGrey(0xF3, 0xF1, 0xF1);
const QColor TitleBlue(0x1F, 0x3A, 0x6E);

// Layout of the content, inside the container.
constexpr int Margin = 10;
constexpr int BannerH = 60;
constexpr int TitleTop = 78, TitleH = 20;
constexpr int StripTop = 104, StripH = 64;
constexpr int FieldH = 38;
constexpr int ButtonW = 110, ButtonH = 32;

QLinearGradient verticalShade(int height, const QColor& top, const QColor& bottom) {
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// A rectangle with a fill or a vertical gradient, drawn behind its children.
class Shape : public QWidget {
public:
    Shape(QWidget* parent, const char* name, QColor top, QColor bottom, int radius)
        : QWidget(parent), top_(top), bottom_(bottom), radius_(radius) {
        setObjectName(QLatin1String(name));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 40), 1));
        p.setBrush(verticalShade(height(), top_, bottom_));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

private:
    QColor top_, bottom_;
    int radius_;
};

// The banner at the top of each window: the program's name and what the
// window checks, beside a check-mark emblem.
QPixmap banner(const QSize& size, const QString& subject, qreal dpr) {
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, size.width(), size.height()), 6, 6);
    QLinearGradient shade(0, 0, size.width(), 0);
    shade.setColorAt(0, MidnightBlue);
    shade.setColorAt(1, QColor(0x5B, 0x7D, 0xB5));
    p.fillPath(frame, shade);

    const int d = size.height() - 18;
    const QRectF emblem(12, 9, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(emblem);
    QPen tick(MidnightBlue, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    const QPointF c = emblem.center();
    const qreal u = d / 6.0;
    p.drawPolyline(QList<QPointF>{c + QPointF(-1.6 * u, 0.1 * u), c + QPointF(-0.4 * u, 1.3 * u),
                                  c + QPointF(1.7 * u, -1.2 * u)});

    const int textX = int(emblem.right()) + 14;
    p.setPen(Qt::white);
    p.setFont(Window::Font(QStringLiteral("Verdana"), 20, true));
    p.drawText(QRect(textX, 6, size.width() - textX - 8, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Rubricora"));
    p.setPen(QColor(0xE0, 0xE8, 0xF5));
    p.setFont(Window::Font(QStringLiteral("Verdana"), 12));
    p.drawText(QRect(textX, 32, size.width() - textX - 8, 20), Qt::AlignLeft | Qt::AlignVCenter,
               subject);
    return pm;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setFont(Window::Font(QStringLiteral("Verdana"), 12));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

TfrmCheck::TfrmCheck(const Design& design, QWidget* parent) : QDialog(parent), design_(design) {
    setObjectName(QLatin1String(design.name));
    const QString caption = QString::fromUtf8(design.caption);
    Window::SetupFixed(this, caption, design.width, design.height);
    // Creation: the program-wide formats, as every check window sets them.
    FormatSettings::Apply();

    auto* panContainer = new QWidget(this);
    panContainer->setObjectName(QStringLiteral("panContainer"));
    const QSize content(design.width - 2 * Margin, design.height - 2 * Margin);
    panContainer->setGeometry(QRect(QPoint(Margin, Margin), content));

    auto* shpContainer = new Shape(panContainer, "shpContainer", ContainerGrey, ContainerGrey, 8);
    shpContainer->setGeometry(QRect(QPoint(0, 0), content));
    const int innerW = content.width() - 2 * Margin;

    auto* imgLogo = new QLabel(shpContainer);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(Margin, Margin, innerW, BannerH);
    imgLogo->setPixmap(banner(imgLogo->size(), TextRules::Trim(caption), devicePixelRatioF()));

    auto* lblTitolo = new QLabel(QString::fromUtf8(design.title), shpContainer);
    lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    lblTitolo->setFont(Window::Font(QStringLiteral("Arial"), 12));
    lblTitolo->setStyleSheet(QStringLiteral("color: #1F3A6E;"));
    lblTitolo->setGeometry(Margin, TitleTop, innerW, TitleH);

    auto* shpCodFisc = new Shape(shpContainer, "shpCodFisc", MidnightBlue, Qt::white, 5);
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

    btnChiudi_ = button(shpContainer, "btnChiudi", "Chiudi");
    btnChiudi_->setGeometry(Margin + innerW - 12 - ButtonW, content.height() - Margin - ButtonH - 2,
                            ButtonW, ButtonH);
    connect(btnChiudi_, &QPushButton::clicked, this, &TfrmCheck::btnChiudiClick);

    setTabOrder(field_, btnControlla_);
    setTabOrder(btnControlla_, btnChiudi_);
    Window::CloseOnEscape(this, [this] { btnChiudiClick(); });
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

void TfrmCheck::report(bool valid, const QString& text) {
    if (valid)
        Messages::Information(text, this);
    else
        Messages::Warning(text, this);
    accept();
}

void TfrmCheck::btnChiudiClick() {
    reject();
}

void TfrmCheck::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmCheck::FormShow() {
    field_->setFocus();
}

void TfrmCheck::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), verticalShade(height(), MidnightBlue, Qt::white));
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
