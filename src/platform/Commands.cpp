/*
 * Builds a window's commands as QActions and hangs them on its menu bar, its buttons and its
 * keyboard. The constructor lays out the named menus; Add then turns a row into an action, records
 * it in actions_ and files it in a menu, which it creates if needed. Action and Claims search that
 * record, while Button reads back the names Add stored on the action as properties, so an action
 * has to go through Add first.
 */
#include "platform/Commands.h"

#include "platform/Window.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace Commands {

// Skips exactly three characters, so the name must be at least that long: "cmdSalva" gives
// "actSalva", and "actImporta" comes out unchanged.
QString ActionName(const char* name) {
    return QStringLiteral("act") + QLatin1String(name + 3);
}

} // namespace Commands

namespace {

// The property of an action that holds its button's name.
constexpr char ButtonName[] = "commandName";
// And the name its button is read by.
constexpr char SpokenName[] = "commandSpoken";

QString plain(QString title) {
    return title.remove(QLatin1Char('&'));
}

// The title with a mnemonic on its first letter no other menu of the bar
// uses yet, so every menu opens with Alt and a letter.
QString withMnemonic(const QString& title, const QMenuBar* bar) {
    QString taken;
    for (const QAction* a : bar->actions()) {
        const QString t = a->text();
        const qsizetype amp = t.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < t.size())
            taken += t[amp + 1].toLower();
    }
    // With "&Scheda" on the bar, "Strumenti" finds its s taken and becomes "S&trumenti"; a title
    // whose letters are all taken stays without a mnemonic.
    for (qsizetype i = 0; i < title.size(); ++i)
        if (title[i].isLetter() && !taken.contains(title[i].toLower()))
            return title.left(i) + QLatin1Char('&') + title.mid(i);
    return title;
}

} // namespace

CommandTable::CommandTable(QWidget* window, QMenuBar* menuBar, const QStringList& titles)
    : QObject(window), window_(window), menuBar_(menuBar) {
    for (const QString& title : titles)
        menu(title);
    // While the loop runs last_ is still null, so insertMenu appends and the titles keep their
    // order; from here on a new menu goes in before the last one.
    last_ = menuBar_->actions().isEmpty() ? nullptr : menuBar_->actions().last();
}

QMenu* CommandTable::menu(const QString& title) {
    // Titles are compared without their mnemonic, since the bar holds "&Scheda" where a row says
    // "Scheda".
    for (QAction* a : menuBar_->actions())
        if (a->menu() && plain(a->text()) == title)
            return a->menu();
    auto* m = new QMenu(withMnemonic(title, menuBar_), menuBar_);
    m->setObjectName(QStringLiteral("mnu") + QString(title).remove(QLatin1Char(' ')));
    menuBar_->insertMenu(last_, m);
    return m;
}

QAction* CommandTable::Add(const Commands::Row& row, const QIcon& icon) {
    auto* action =
        new QAction(icon, QString::fromUtf8(row.entry ? row.entry : row.caption), window_);
    action->setObjectName(Commands::ActionName(row.name));
    action->setProperty(ButtonName, QLatin1String(row.name));
    action->setProperty(SpokenName, QString::fromUtf8(row.spoken   ? row.spoken
                                                      : row.caption ? row.caption
                                                                    : row.entry));
    action->setIconText(QString::fromUtf8(row.caption ? row.caption : ""));
    if (row.hint)
        action->setToolTip(QString::fromUtf8(row.hint));
    if (row.shortcut) {
        action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // A shortcut works only for an action attached to a widget, so a command with no menu entry
    // depends on this.
    window_->addAction(action);
    actions_ << action;

    if (row.menu) {
        QMenu* m = menu(QString::fromUtf8(row.menu));
        QAction* before = nullptr;
        if (row.after) {
            const QList<QAction*> entries = m->actions();
            // An unknown command gives -1 and the last entry has no successor; both leave `before`
            // null, which appends. In a menu A, B, a row after A with a separator gives A, line,
            // new entry, B, as both insertions go before B.
            const qsizetype at = entries.indexOf(Action(QLatin1String(row.after)));
            if (at >= 0 && at + 1 < entries.size())
                before = entries[at + 1];
        }
        if (row.separator)
            m->insertSeparator(before);
        m->insertAction(before, action);
    }
    return action;
}

QToolButton* CommandTable::Button(QWidget* parent, QAction* action) {
    const QByteArray name = action->property(ButtonName).toString().toLatin1();
    QToolButton* b = Window::PictureButton(parent, name.constData(),
                                           action->property(SpokenName).toString(),
                                           action->toolTip(), action->icon());
    b->setDefaultAction(action);
    return b;
}

QAction* CommandTable::Action(const QString& name) const {
    for (QAction* a : actions_)
        if (a->objectName() == name || a->property(ButtonName).toString() == name)
            return a;
    return nullptr;
}

bool CommandTable::Claims(const QKeyEvent* event) const {
    // Keys of the numeric pad carry KeypadModifier; unless it is masked out, Ctrl+Home from the
    // pad would not equal the shortcut "Ctrl+Home".
    const QKeySequence pressed(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    for (const QAction* a : actions_)
        if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed)
            return true;
    return false;
}
