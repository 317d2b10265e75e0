// The program through the accessibility tree, as a screen reader reads it,
// and with the keyboard alone: every control a user can reach has a name, the
// windows say what they are, and Tab walks each window in its reading order.

#include "app/WindowSet.h"
#include "archive/Archivio.h"
#include "card/TfrmClienti.h"
#include "checks/TfrmCalcolaCF.h"
#include "exchange/Import.h"
#include "exchange/TfrmCopie.h"
#include "exchange/TfrmDoppioni.h"
#include "exchange/TfrmImporta.h"
#include "platform/FocusFrame.h"
#include "platform/InputField.h"
#include "platform/Messages.h"
#include "support/Record.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QAction>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Every window of the program: the window set, and the windows made only when
// they are opened.
struct Windows {
    ScratchFolder folder;
    WindowSet set;
    std::vector<std::unique_ptr<QWidget>> extra;
    Windows() {
        extra.emplace_back(new TfrmCalcolaCF(set.frmClienti()));
        extra.emplace_back(new TfrmDoppioni(set.frmClienti()));
        extra.emplace_back(new TfrmCopie(set.frmClienti()));
        TArchivio archivio;
        archivio.Open(ArchivePath());
        extra.emplace_back(new TfrmImporta(Import::Read("Cognome e nome;E-mail\r\nRossi;r@x.it\r\n"),
                                           Import::ArchiveIndex(archivio),
                                           QStringLiteral("clienti.csv"), set.frmClienti()));
        archivio.Close();
    }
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


// WCAG 2.1 contrast of two colours: 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// The colour most of `area` of `image` shows: the background of a text.
QColor commonest(const QImage& image, const QRect& area) {
    QHash<QRgb, int> seen;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++seen[image.pixel(x, y) | 0xFF000000];
    QRgb best = 0;
    int most = -1;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    return QColor(best);
}

// Large text (WCAG: 18 pt, or 14 pt bold) needs 3 : 1, other text 4.5 : 1.
double needed(const QFont& font) {
    const double points = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : font.pointSizeF();
    return points >= 18 || (font.bold() && points >= 14) ? 3.0 : 4.5;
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
            "txtTrova", "btnTrova", "lstRecords", "btnChiudi", "btnStampa"};
        for (const auto& [name, field] :
             {std::pair{"frmCodFisc", "txtCodFisc"}, std::pair{"frmPartitaIva", "txtPartitaIva"},
              std::pair{"frmCarta", "txtNumero"}, std::pair{"frmIban", "txtIban"}})
            QTest::newRow(name) << name << QStringList{field, "btnControlla", "btnChiudi"};
        QTest::newRow("login") << "frmPassword" << QStringList{
            "txtPassword", "cmdOK", "cmdEsci", "btnCambiaPassword"};
        QTest::newRow("change password") << "frmCambiaPassword" << QStringList{
            "txtPasswordOld", "txtPasswordNew", "txtConferma", "cmdOK", "cmdEsci"};
        QTest::newRow("attachments") << "frmAllegaCartella" << QStringList{
            "txtFile01", "imgCancella01", "btnSfoglia01", "txtDesc01",
            "txtFile02", "imgCancella02", "btnSfoglia02", "txtDesc02",
            "txtFile03", "imgCancella03", "btnSfoglia03", "txtDesc03",
            "btnAnnulla", "btnApplica"};
        QTest::newRow("export") << "frmExpClienti" << QStringList{
            "cmdEsporta", "cmdGuida", "cmdEsci", "grdRecords"};
        QTest::newRow("import preview") << "frmImporta" << QStringList{
            "grdImporta", "btnAnnulla", "btnImporta"};
        QTest::newRow("tax-code calculation") << "frmCalcolaCF" << QStringList{
            "txtCalcCognome", "txtCalcNome", "txtCalcSesso", "txtCalcData", "txtCalcComune",
            "lblCalcRisultato", "btnChiudi"};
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

    // A screen reader splits a field's text into runs of one look (Orca does,
    // to find each run's language) and reads the runs: each offset lies in a
    // run that holds it, and the runs cover the whole text, so that nothing
    // is left out ("VRDGPP80A01F205" read for "VRDGPP80A01F205X").
    void everyFieldIsReadWhole() {
        Windows windows;
        QStringList short_;
        const QString code = QStringLiteral("VRDGPP80A01F205X");
        for (QWidget* window : windows.all())
            for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
                if (e->echoMode() != QLineEdit::Normal)
                    continue;
                e->setText(code);
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(e);
                QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
                if (!text) {
                    short_ << window->objectName() + QStringLiteral("/") + e->objectName() + QStringLiteral(": no text");
                    continue;
                }
                QString read;
                for (int offset = 0; offset < text->characterCount();) {
                    int start = -1, end = -1;
                    text->attributes(offset, &start, &end);
                    if (start > offset || end <= offset)
                        break;
                    read += text->text(offset, end);
                    offset = end;
                }
                // (A field with a length limit keeps the start of the code.)
                if (read != e->text() || text->text(0, text->characterCount()) != e->text())
                    short_ << QStringLiteral("%1/%2: %3").arg(window->objectName(),
                                                             e->objectName(), read);
            }
        for (const QString& s : short_)
            qWarning("%s", qPrintable(s));
        QVERIFY2(short_.isEmpty(), "fields read short");
    }

    // Enter, Return and Space press the button that has the focus, in every
    // window. What each button runs is cut off first: only the press counts.
    void enterAndSpacePressTheFocusedButton() {
        Windows windows;
        QStringList deaf;
        for (QWidget* window : windows.all()) {
            window->show();
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
                if (!b->isVisibleTo(window) || !b->isEnabled() || !(b->focusPolicy() & Qt::TabFocus) ||
                    qobject_cast<QCheckBox*>(b))
                    continue;
                QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
                if (auto* tool = qobject_cast<QToolButton*>(b); tool && tool->defaultAction())
                    tool->defaultAction()->blockSignals(true);
                for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space)}) {
                    int pressed = 0;
                    const QMetaObject::Connection c =
                        QObject::connect(b, &QAbstractButton::clicked, [&pressed] { ++pressed; });
                    b->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(b, Qt::Key(key));
                    QObject::disconnect(c);
                    if (pressed != 1)
                        deaf << QStringLiteral("%1/%2: key %3")
                                    .arg(window->objectName(), b->objectName())
                                    .arg(key, 0, 16);
                }
            }
            window->hide();
        }
        for (const QString& d : deaf)
            qWarning("%s", qPrintable(d));
        QVERIFY2(deaf.isEmpty(), "focused buttons that a key does not press");
    }

    // Every text stands out from what it is written on, as WCAG 2.1 AA asks:
    // the text's colour against the colour most of its control shows.
    void textsAreReadable() {
        Windows windows;
        // One card, so that the search window shows its list and its count.
        windows.folder.write(QStringLiteral("Clienti.rbc"),
                             HandRecord().text(Field::Cliente, QStringLiteral("Rossi")).flag(true));
        Messages::MessageHook hook;
        QStringList faint;
        for (QWidget* window : windows.all()) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            if (window->objectName() == u"frmTrovaClienti")
                QTest::mouseClick(control<QPushButton>(window, QStringLiteral("btnCerca")),
                                  Qt::LeftButton);
            const QImage shot = window->grab().toImage();
            const auto check = [&](QWidget* w, const QString& text, QPalette::ColorRole role) {
                if (text.trimmed().isEmpty() || !w->isVisibleTo(window) || !w->isEnabled())
                    return;
                const QRect area(w->mapTo(window, QPoint(0, 0)), w->size());
                QColor ink = w->palette().color(role);
                const QColor paper = commonest(shot, area);
                // A see-through ink (Qt's hint text) is what it makes of the paper.
                if (const double a = ink.alphaF(); a < 1.0)
                    ink = QColor::fromRgbF(ink.redF() * a + paper.redF() * (1 - a),
                                           ink.greenF() * a + paper.greenF() * (1 - a),
                                           ink.blueF() * a + paper.blueF() * (1 - a));
                const double ratio = contrast(ink, paper);
                if (ratio < needed(w->font()))
                    faint << QStringLiteral("%1/%2: %3 on %4, %5")
                                 .arg(window->objectName(), w->objectName(), ink.name(),
                                      paper.name())
                                 .arg(ratio, 0, 'f', 2);
            };
            for (QLabel* l : window->findChildren<QLabel*>())
                if (l->pixmap().isNull())
                    check(l, l->text(), QPalette::WindowText);
            for (QCheckBox* c : window->findChildren<QCheckBox*>())
                check(c, c->text(), QPalette::WindowText);
            // The hint an empty field shows ("gg/mm/aaaa").
            for (QLineEdit* e : window->findChildren<QLineEdit*>())
                if (e->text().isEmpty())
                    check(e, e->placeholderText(), QPalette::PlaceholderText);
            window->hide();
        }
        for (const QString& f : faint)
            qWarning("%s", qPrintable(f));
        QVERIFY2(faint.isEmpty(), "texts below their contrast");
    }

    // The selected line of a list, white on the selection colour.
    void theSelectedLineIsReadable() {
        Windows windows;
        for (QAbstractItemView* view : windows.set.Windows()[10]->findChildren<QAbstractItemView*>()) {
            const QPalette p = view->palette();
            QVERIFY(contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)) >= 4.5);
        }
    }

    // The focus shows at 3 : 1 or more against what is around it: the frame
    // behind a field, the ring of a button, a check box, a list or a grid.
    void theFocusIsVisible() {
        Windows windows;
        QStringList faint;
        for (QWidget* window : windows.all()) {
            window->show();
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            for (QWidget* w : window->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
                    w->objectName().isEmpty())
                    continue;
                const bool field = InputField::Of(w) && InputField::Of(w)->highlight();
                const bool ringed = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                                    w->objectName().startsWith(u"lnk");
                if (!field && !ringed)
                    continue;
                if (qobject_cast<QPushButton*>(w))
                    continue; // the program's focus frame, below
                w->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                const QImage shot = window->grab().toImage();
                // The edge of the frame, or the ring, at the middle of the left
                // side; and just outside it.
                const QRect box = field ? InputField::Of(w)->highlight()->geometry()
                                        : w->geometry();
                const QPoint origin = (field ? InputField::Of(w)->highlight()->parentWidget()
                                             : w->parentWidget())
                                          ->mapTo(window, box.topLeft());
                const QPoint edge = origin + QPoint(0, box.height() / 2);
                const QColor mark(shot.pixel(edge));
                const QColor around(shot.pixel(edge - QPoint(2, 0)));
                const double ratio = contrast(mark, around);
                if (ratio < 3.0)
                    faint << QStringLiteral("%1/%2: %3 by %4, %5")
                                 .arg(window->objectName(), w->objectName(), mark.name(),
                                      around.name())
                                 .arg(ratio, 0, 'f', 2);
            }
            window->hide();
        }
        for (const QString& f : faint)
            qWarning("%s", qPrintable(f));
        QVERIFY2(faint.isEmpty(), "focus marks below 3 : 1");
    }

    // A push button, and a text field without a highlight frame, show the
    // program's focus frame: its dark ring stands out at 3 : 1 or more from
    // the white ring around it, and one of the two from what lies outside
    // (the check windows' dark strip, a light window).
    void buttonsAndPlainFieldsShowTheFocusFrame() {
        Windows windows;
        QStringList faint;
        int seen = 0;
        for (QWidget* window : windows.all()) {
            window->show();
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            for (QWidget* w : window->findChildren<QWidget*>()) {
                const bool plainField =
                    (qobject_cast<QLineEdit*>(w) && !w->objectName().isEmpty() &&
                     !(InputField::Of(w) && InputField::Of(w)->highlight()));
                if (!w->isVisibleTo(window) || !w->isEnabled() ||
                    !(w->focusPolicy() & Qt::TabFocus) ||
                    !(qobject_cast<QPushButton*>(w) || plainField))
                    continue;
                w->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                const QString where = window->objectName() + QStringLiteral("/") + w->objectName();
                if (FocusFrame::Around() != w) {
                    faint << where + QStringLiteral(": no focus frame");
                    continue;
                }
                ++seen;
                const QWidget* frame = w->parentWidget()->findChild<QWidget*>(
                    QStringLiteral("focusFrame"), Qt::FindDirectChildrenOnly);
                QVERIFY(frame);
                const QImage shot = window->grab().toImage();
                // RUBRICORA_SHOTS=folder keeps each picture, to look at.
                if (const QString keep = qEnvironmentVariable("RUBRICORA_SHOTS"); !keep.isEmpty())
                    shot.save(keep + QStringLiteral("/focus-%1.png").arg(QString(where).replace(u'/', u'-')));
                const QPoint left = frame->parentWidget()->mapTo(
                    window, QPoint(frame->x(), frame->y() + frame->height() / 2));
                const QColor halo(shot.pixel(left));
                const QColor ring(shot.pixel(left + QPoint(2, 0)));
                const QColor outside(shot.pixel(left - QPoint(2, 0)));
                if (contrast(ring, halo) < 3.0 ||
                    std::max(contrast(halo, outside), contrast(ring, outside)) < 3.0)
                    faint << QStringLiteral("%1: ring %2, white %3, outside %4")
                                 .arg(where, ring.name(), halo.name(), outside.name());
            }
            window->hide();
        }
        for (const QString& f : faint)
            qWarning("%s", qPrintable(f));
        QVERIFY2(faint.isEmpty(), "focused controls without a clear focus frame");
        QVERIFY(seen > 20);
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
