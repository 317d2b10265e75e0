#pragma once
// The safety copies window: the daily copies of the archive with their date,
// number of cards and size, and Ripristina, which puts the chosen copy back
// in place of the archive after a question, keeping the archive as it was
// among the copies.

#include "archive/SafetyCopies.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

class TfrmCopie : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCopie(QWidget* parent = nullptr);

    // Asked before a restore replaces the archive under the card window
    // (true to go on), and told once it has.
    void SetAskFirst(std::function<bool()> ask) { askFirst_ = std::move(ask); }
    void SetRestored(std::function<void()> restored) { restored_ = std::move(restored); }

    const QList<SafetyCopies::Copy>& Copies() const { return copies_; }

    // A copy's date, with its time for a copy that has one, as the messages
    // name it; and as its line in the list shows it, with what it is.
    static QString DateText(const SafetyCopies::Copy& copy);
    static QString LineText(const SafetyCopies::Copy& copy);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void FormShow();
    void btnRipristinaClick();
    void btnChiudiClick();

private:
    QTreeWidget* lstCopie_ = nullptr;
    QLabel* lblCartella_ = nullptr;
    QLabel* lblNessuna_ = nullptr;
    QPushButton* btnRipristina_ = nullptr;
    QPushButton* btnChiudi_ = nullptr;
    QList<SafetyCopies::Copy> copies_;
    std::function<bool()> askFirst_;
    std::function<void()> restored_;
};
