#pragma once
// The program's message boxes, one convention for every window:
//  - typed boxes (warning, error, information) show OK and Cancel, and the
//    caller never looks at which was pressed;
//  - questions show Yes and No, and the action goes on unless the answer is No;
//    Enter answers Yes, except for the questions before something that cannot
//    be taken back (an erase, a restore), where it answers No;
//  - the question before unsaved edits are lost shows Yes, No and Cancel;
//  - the plain box has no icon and one OK button.
// Tests install a MessageHook: boxes are then recorded instead of shown, and
// questions take their answers from the hook.

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace Messages {

enum class Kind { Warning, Error, Information, Confirmation, YesNoCancel, Plain, Choice };

enum class Answer { Yes, No, Cancel };

void Warning(const QString& text, QWidget* parent = nullptr);
// A warning with a second paragraph under its text (what is wrong).
void Warning(const QString& text, const QString& informative, QWidget* parent);
void Error(const QString& text, QWidget* parent = nullptr);
// An error with a second paragraph under its text: the cause the system gave
// (Failure::Informative), where it gave one.
void Error(const QString& text, const QString& informative, QWidget* parent);
void Information(const QString& text, QWidget* parent = nullptr);
// An information box with a second paragraph under its text.
void Information(const QString& text, const QString& informative, QWidget* parent);

// Which answer Enter gives to a question.
enum class Default { Yes, No };

// A question with Yes and No; true unless the answer was No.
bool Confirm(const QString& text, QWidget* parent = nullptr, Default byDefault = Default::Yes);

// A question with Sì, No and Annulla; Esc (or closing the box) answers
// Annulla, Enter answers Sì.
Answer Ask(const QString& text, QWidget* parent = nullptr);

// A question whose answers are buttons of its own (`choices`, in order),
// with Annulla after them: the index of the one chosen, or -1 for Annulla,
// Esc or the close box. Enter answers Annulla, so that nothing is done by a
// key pressed out of habit.
int Choose(const QString& text, const QStringList& choices, QWidget* parent = nullptr);

// The plain box: no icon, one OK button.
void Plain(const QString& text, QWidget* parent = nullptr);
// The plain box with a second paragraph under its text: the cause the system
// gave (Failure::Informative), where it gave one.
void Plain(const QString& text, const QString& informative, QWidget* parent);

struct Shown {
    Kind kind;
    QString text;
    QString informative = {}; // the second paragraph, where the box has one
    Default byDefault = Default::Yes; // a question's answer to Enter
    QStringList choices = {};         // a Choice's buttons before Annulla
};

// While one exists, no box is shown: each is recorded in `shown`. A question is
// answered by `onQuestion` when set, else by the next of `answers` (true = Yes),
// else Yes. A Yes/No/Cancel question takes the next of `replies`, else Cancel
// (a test that did not expect it then sees nothing happen). `onShown` runs for
// every box, at the moment it would appear.
class MessageHook {
public:
    MessageHook();
    ~MessageHook();
    MessageHook(const MessageHook&) = delete;
    MessageHook& operator=(const MessageHook&) = delete;

    QList<Shown> shown;
    QList<bool> answers;
    QList<Answer> replies;
    // A Choice takes the next of `picks` (an index of its choices, -1 for
    // Annulla), else Annulla.
    QList<int> picks;
    std::function<bool(const QString&)> onQuestion;
    std::function<void(const Shown&)> onShown;

    // The texts shown so far, and the last one (empty when none).
    QStringList texts() const;
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }
    Kind lastKind() const { return shown.last().kind; }
    void clear() { shown.clear(); }

private:
    MessageHook* previous_;
};

} // namespace Messages
