#pragma once
// A window's status line: it shows the hint of the last control the mouse
// moved over or the keyboard brought the focus to, and nothing after the
// mouse moved over one of the window's backgrounds. A move over a background where a control lies (a field, a
// button passing the move on) leaves the line alone: the control has its say.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QLabel;
class QWidget;

class StatusLine : public QObject {
    Q_OBJECT
public:
    // The status line of `owner`'s window; `line` is the label that shows it,
    // which may be given later (a window builds its controls before the bar
    // that holds the line).
    explicit StatusLine(QObject* owner, QLabel* line = nullptr);
    void setLine(QLabel* line) { line_ = line; }

    // Moving over `control`, or giving it the focus, shows `text`.
    void hint(QWidget* control, const QString& text);
    // Moving over `background` empties the line.
    void clearOver(QWidget* background);

    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);

    QLabel* line_;
    QHash<const QObject*, QString> hints_;
    QSet<const QObject*> backgrounds_;
};
