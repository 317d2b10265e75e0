// The program through the accessibility tree, as a screen reader reads it,
// and with the keyboard alone: every control a user can reach has a name, the
// windows say what they are, and Tab walks each window in its reading order.

#include "app/WindowSet.h"
#include "card/TfrmClienti.h"
#include "checks/TfrmCalcolaCF.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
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
    // Tab walks each window in its reading order: the fields in their order,
    // each button beside a field right after it, then the buttons; from the
    // last control it comes back to the first. A grid or list is one stop.
    void tabFollowsTheScreen_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("card") << "frmClienti" << QStringList{
            "txtCliente", "txtDataNasc", "txtComuneNasc", "txtProvNasc", "txtSesso", "txtRecapito",
            "txtIndirizzoRes", "txtProvRes", "txtComuneRes", "txtCapRes", "txtEstremi",
            "txtTelCasa", "txtTelUff", "txtTelCel", "txtFax", "txtEmail", "btnEmail",
            "txtCodFisc", "btnCodFisc", "txtCarta", "btnCarta", "txtScadeCarta",
            "txtPartitaIva", "btnPartitaIva", "txtIban", "btnIban", "txtDocumento",
            "txtOccupazione", "txtCivile", "txtTitoli", "txtProdotti", "txtZona",
            "txtQuestioni", "chkRicontatta", "txtNote", "cmdNuovo", "cmdDuplica", "cmdFile",
            "cmdSalva", "cmdTrova", "cmdAnteprima", "cmdStampa", "cmdPDF", "cmdRicontatta",
            "cmdEsporta", "cmdGuida", "cmdEsci", "cmdInfo", "cmdPrimo", "cmdIndietro",
            "cmdAvanti", "cmdUltimo"};
        QTest::newRow("search") << "frmTrovaClienti" << QStringList{
            "txtCliente", "txtComuneRes", "txtPartitaIva", "txtCodFisc", "txtDocumento",
            "txtOccupazione", "txtProdotti", "txtZona", "txtQuestioni", "txtNote",
            "btnAnnulla", "btnCerca"};
        QTest::newRow("re-contact") << "frmRicontatta" << QStringList{
            "txtTrova", "btnTrova", "lstRecords", "btnStampa", "btnChiudi"};
        for (const auto& [name, field] :
             {std::pair{"frmCodFisc", "txtCodFisc"}, std::pair{"frmPartitaIva", "txtPartitaIva"},
              std::pair{"frmCarta", "txtNumero"}, std::pair{"frmIban", "txtIban"}})
            QTest::newRow(name) << name << QStringList{field, "btnControlla", "btnChiudi"};
        QTest::newRow("login") << "frmPassword" << QStringList{
            "txtPassword", "cmdOK", "btnCambiaPassword", "cmdEsci"};
        QTest::newRow("change password") << "frmCambiaPassword" << QStringList{
            "txtPasswordOld", "txtPasswordNew", "txtConferma", "cmdOK", "cmdEsci"};
        QTest::newRow("attachments") << "frmAllegaCartella" << QStringList{
            "txtFile01", "imgCancella01", "btnSfoglia01", "txtDesc01",
            "txtFile02", "imgCancella02", "btnSfoglia02", "txtDesc02",
            "txtFile03", "imgCancella03", "btnSfoglia03", "txtDesc03",
            "btnAnnulla", "btnApplica"};
        QTest::newRow("export") << "frmExpClienti" << QStringList{
            "cmdEsporta", "cmdGuida", "cmdEsci", "grdRecords"};
        QTest::newRow("guide") << "frmGuida" << QStringList{"txtGuida", "lnkWeb", "btnChiudi"};
        QTest::newRow("information") << "frmInfo" << QStringList{"lnkWeb", "btnChiudi"};
    }
    void tabFollowsTheScreen() {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        Windows windows;
        QWidget* w = nullptr;
        for (QWidget* candidate : windows.all())
            if (candidate->objectName() == window)
                w = candidate;
        QVERIFY(w);
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The login buttons that wait for a password take part once it is typed.
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->echoMode() == QLineEdit::Password)
                e->setText(QStringLiteral("x"));
        control<QWidget>(w, order.first())->setFocus(Qt::TabFocusReason);
        QStringList walked;
        for (int i = 0; i <= order.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            // A combo's own text field stands for the combo.
            if (focus->objectName().isEmpty() && focus->parentWidget())
                focus = focus->parentWidget();
            walked << focus->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(walked, order + QStringList{order.first()});
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
