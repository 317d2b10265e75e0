/*
 * Shows the program's modal message boxes and questions, or, while a MessageHook exists, records
 * them on the hook and answers from it without opening a window. Warnings, errors and informations
 * pass through typed(), while Confirm, Ask and Plain call record() themselves; all of them reach
 * run() only when nothing was recorded. Choose builds its own box, since its buttons carry the
 * caller's texts. The one shared state is the current hook pointer, which hooks set and restore as
 * they come and go.
 */
#include "platform/Messages.h"

#include "platform/Window.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace Messages {
namespace {

// Returned by reference so that the hook's constructor and destructor can assign through it. Null
// means that boxes are really shown.
MessageHook*& currentHook() {
    static MessageHook* hook = nullptr;
    return hook;
}

QString title() { return QStringLiteral("Rubricora"); }

// A parent deep inside a window stands for its whole top-level window. Without a parent the active
// window is taken, which may be null; the box then has no owner.
QWidget* ownerFor(QWidget* parent) {
    return parent ? parent->window() : QApplication::activeWindow();
}

QMessageBox::StandardButton run(QMessageBox::Icon icon, const QString& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton, QWidget* parent,
                                const QString& informative = QString()) {
    QMessageBox box(icon, title(), text, buttons, ownerFor(parent));
    if (!informative.isEmpty()) {
        box.setInformativeText(informative);
        // Wide enough for a sentence a line: the box would otherwise wrap
        // each line of the second paragraph into two.
        box.setStyleSheet(
            QStringLiteral("QLabel#qt_msgbox_informativelabel { min-width: 560px; }"));
    }
    box.setDefaultButton(defaultButton);
    box.setWindowModality(Qt::ApplicationModal);
    // Like every secondary window: no minimise or maximise box; the close box
    // answers as Escape does.
    box.setWindowFlags(Window::FixedFlags());
    Window::KeepFromMinimising(&box);
    // Buttons in Italian whatever the system translation says.
    if (auto* b = box.button(QMessageBox::Ok))
        b->setText(QStringLiteral("OK"));
    // button() gives null for a button the box was not made with, so each text is set only where
    // its button exists.
    if (auto* b = box.button(QMessageBox::Cancel))
        b->setText(QStringLiteral("Annulla"));
    if (auto* b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("Sì"));
    if (auto* b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("No"));
    // The box holds standard buttons only, so exec() returns the value of the one chosen and the
    // cast holds.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Records a box while a hook is installed; true when it did.
bool record(Kind kind, const QString& text, const QString& informative = QString(),
            Default byDefault = Default::Yes) {
    MessageHook* hook = currentHook();
    if (!hook)
        return false;
    // The callback gets this local entry, not the one in the list, so it stays valid even if the
    // callback causes another box to be recorded.
    Shown s{kind, text, informative, byDefault};
    hook->shown.append(s);
    if (hook->onShown)
        hook->onShown(s);
    return true;
}

// Which button was pressed is dropped: OK and Cancel both just let the caller go on.
void typed(Kind kind, QMessageBox::Icon icon, const QString& text, QWidget* parent,
           const QString& informative = QString()) {
    if (record(kind, text, informative))
        return;
    run(icon, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent, informative);
}

} // namespace

void Warning(const QString& text, QWidget* parent) {
    typed(Kind::Warning, QMessageBox::Warning, text, parent);
}
void Warning(const QString& text, const QString& informative, QWidget* parent) {
    typed(Kind::Warning, QMessageBox::Warning, text, parent, informative);
}
void Error(const QString& text, QWidget* parent) {
    typed(Kind::Error, QMessageBox::Critical, text, parent);
}
void Error(const QString& text, const QString& informative, QWidget* parent) {
    typed(Kind::Error, QMessageBox::Critical, text, parent, informative);
}
void Information(const QString& text, QWidget* parent) {
    typed(Kind::Information, QMessageBox::Information, text, parent);
}
void Information(const QString& text, const QString& informative, QWidget* parent) {
    typed(Kind::Information, QMessageBox::Information, text, parent, informative);
}

// Under a hook, onQuestion decides first, then the queued answers, then true. With answers holding
// one false, the first call returns false and the next true; byDefault is recorded but does not
// change this.
bool Confirm(const QString& text, QWidget* parent, Default byDefault) {
    if (record(Kind::Confirmation, text, QString(), byDefault)) {
        MessageHook* hook = currentHook();
        if (hook->onQuestion)
            return hook->onQuestion(text);
        if (!hook->answers.isEmpty())
            return hook->answers.takeFirst();
        return true;
    }
    // Escape and the close box answer No here, the box's only button with a No role, and so give
    // false.
    return run(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
               byDefault == Default::No ? QMessageBox::No : QMessageBox::Yes,
               parent) != QMessageBox::No;
}

// With no reply queued the hook answers Cancel, unlike Confirm, which falls back to true.
Answer Ask(const QString& text, QWidget* parent) {
    if (record(Kind::YesNoCancel, text)) {
        MessageHook* hook = currentHook();
        return hook->replies.isEmpty() ? Answer::Cancel : hook->replies.takeFirst();
    }
    switch (run(QMessageBox::Question, text,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                parent)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

// Returns the position of the pick in choices, or -1 for none: the second of three gives 1.
int Choose(const QString& text, const QStringList& choices, QWidget* parent) {
    if (MessageHook* hook = currentHook()) {
        hook->shown.append(Shown{Kind::Choice, text, QString(), Default::No, choices});
        if (hook->onShown)
            hook->onShown(hook->shown.last());
        return hook->picks.isEmpty() ? -1 : hook->picks.takeFirst();
    }
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::NoButton, ownerFor(parent));
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    // Kept out of the buttons list, so that indexOf() finds no match for it and gives -1.
    QAbstractButton* cancel = box.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
    // Enter on the untouched box therefore cancels instead of taking the first choice; the hook's
    // entry records Default::No to match.
    box.setDefaultButton(qobject_cast<QPushButton*>(cancel));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlags(Window::FixedFlags());
    Window::KeepFromMinimising(&box);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

void Plain(const QString& text, QWidget* parent) {
    if (record(Kind::Plain, text))
        return;
    run(QMessageBox::NoIcon, text, QMessageBox::Ok, QMessageBox::Ok, parent);
}
void Plain(const QString& text, const QString& informative, QWidget* parent) {
    if (record(Kind::Plain, text, informative))
        return;
    run(QMessageBox::NoIcon, text, QMessageBox::Ok, QMessageBox::Ok, parent, informative);
}

// Hooks nest: each remembers the one before it and puts it back when destroyed. They must go in
// the reverse order of their making, or the pointer would return to a hook already destroyed.
MessageHook::MessageHook() : previous_(currentHook()) { currentHook() = this; }
MessageHook::~MessageHook() { currentHook() = previous_; }

// Main texts only, in the order shown; informative texts and choices stay in the entries.
QStringList MessageHook::texts() const {
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

} // namespace Messages
