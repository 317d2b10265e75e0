#pragma once
// The commands of a window: one list feeds its picture buttons, its menu bar
// and its keyboard shortcuts.
//
// Each command is one QAction. Its picture button shows that action (the
// button's default action), its menu entry is that action, and the shortcut
// belongs to it. A click, the menu entry and the shortcut therefore run the
// very same handler, and a disabled command is disabled on the button, in the
// menu and on the keyboard at once.
//
// Adding a command:
//  - one the window runs itself: a row in the window's own command table,
//    with the handler it runs (the card window's table is in TfrmClienti.cpp);
//  - one that opens a window the owner must not know about: app/ adds a row
//    through the owner's AddCommand and connects the action it gets back,
//        QAction* importa = card->AddCommand({.name = "actImporta",
//                                             .menu = "Archivio",
//                                             .entry = "Importa clienti...",
//                                             .after = "cmdEsporta",
//                                             .separator = true});
//        QObject::connect(importa, &QAction::triggered, card, [card] { ... });
//    The entry goes into its menu after the command named by `after` (at the
//    end of the menu when none is given); a menu the window did not name
//    goes before the last one it named (so the help menu stays last).

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QIcon;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QToolButton;
class QWidget;

namespace Commands {

struct Row {
    // The command's name: the objectName of its picture button ("cmdSalva");
    // its action is named "act" and the name without its three-letter prefix
    // ("actSalva"). A command with no button may give that name itself.
    const char* name = nullptr;
    const char* caption = nullptr;  // under the button's picture; none: the picture alone
    const char* spoken = nullptr;   // the button's name for a screen reader; none: its caption
    const char* hint = nullptr;     // the status-line hint; also the tooltip and the
                                    // button's description for a screen reader
    const char* menu = nullptr;     // the title of its menu ("Scheda"); none: no entry
    const char* entry = nullptr;    // its text in the menu
    const char* shortcut = nullptr; // in QKeySequence's portable form ("Ctrl+S")
    const char* after = nullptr;    // the command its entry follows; none: the end of the menu
    bool separator = false;         // a separating line above its entry
};

// The name of a command's action, for a button name such as "cmdSalva".
QString ActionName(const char* name);

} // namespace Commands

class CommandTable : public QObject {
    Q_OBJECT
public:
    // The commands of `window`, their menus in `menuBar`, which shows the
    // menus `titles` in that order. The actions belong to the window, so
    // their shortcuts work while it is the active window.
    CommandTable(QWidget* window, QMenuBar* menuBar, const QStringList& titles);

    // Adds a command and its menu entry; the caller connects what it runs to
    // the action's triggered signal.
    QAction* Add(const Commands::Row& row, const QIcon& icon);

    // A picture button at `parent` that shows the command's action: clicking it
    // triggers the action, and it is enabled exactly when the action is.
    QToolButton* Button(QWidget* parent, QAction* action);

    // The command by its button or action name; null when there is none.
    QAction* Action(const QString& name) const;
    QList<QAction*> Actions() const { return actions_; }

    // True when `event` is the shortcut of an enabled command. A text field
    // that would take the key for itself (Ctrl+Home moving its caret) lets it
    // go when this says so, so the window's shortcuts work in every field.
    bool Claims(const QKeyEvent* event) const;

private:
    QMenu* menu(const QString& title);

    QWidget* window_;
    QMenuBar* menuBar_;
    QAction* last_ = nullptr; // the last menu the window named
    QList<QAction*> actions_;
};
