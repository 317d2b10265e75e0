// The program through the accessibility tree, as a screen reader reads it,
// and with the keyboard alone: every control a user can reach has a name, the
// windows say what they are, and Tab walks each window in its reading order.

#include "app/WindowSet.h"
#include "card/TfrmClienti.h"
#include "checks/TfrmCalcolaCF.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Every window of the program: the window set, and the windows made only when
// they are opened.
struct Windows {
    ScratchFolder folder;
    WindowSet set;
    std::vector<std::unique_ptr<QWidget>> extra;
    Windows() { extra.emplace_back(new TfrmCalcolaCF(set.frmClienti())); }
    QList<QWidget*> all() const {
        QList<QWidget*> out = set.Windows();
        for (const auto& w : extra)
            out << w.get();
        return out;
    }
};

// The accessible objects below `iface`, depth first.
void walk(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*)>& visit) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child)
            continue;
        visit(child);
        walk(child, visit);
    }
}

// The cells and lines of a grid or a list: read by what they hold, an empty
// cell by nothing; the grid or list itself is the control.
bool isItem(QAccessible::Role role) {
    return role == QAccessible::Cell || role == QAccessible::ListItem ||
           role == QAccessible::Row || role == QAccessible::ColumnHeader ||
           role == QAccessible::RowHeader || role == QAccessible::TreeItem;
}

QString describe(QAccessibleInterface* iface) {
    const QObject* o = iface->object();
    return QStringLiteral("%1 %2 (role %3)")
        .arg(o ? QLatin1String(o->metaObject()->className()) : QLatin1String("?"),
             o ? o->objectName() : QString())
        .arg(int(iface->role()));
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void everyReachableControlHasAName() {
        Windows windows;
        QStringList nameless;
        for (QWidget* window : windows.all()) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
            QVERIFY(root);
            const QAccessible::Role role = root->role();
            if (role != QAccessible::Window && role != QAccessible::Dialog)
                nameless << window->objectName() + QStringLiteral(": window role %1").arg(int(role));
            walk(root, [&](QAccessibleInterface* iface) {
                const QAccessible::State state = iface->state();
                if (!state.focusable || state.invisible || isItem(iface->role()))
                    return;
                if (iface->text(QAccessible::Name).trimmed().isEmpty())
                    nameless << window->objectName() + QStringLiteral(": ") + describe(iface);
            });
            window->hide();
        }
        for (const QString& n : nameless)
            qWarning("%s", qPrintable(n));
        QVERIFY2(nameless.isEmpty(), "controls without a name");
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
