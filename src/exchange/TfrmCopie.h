#pragma once
// The safety copies window: the daily copies of the archive with their date,
// number of cards and size; Ripristina, which puts the chosen copy back in
// place of the archive after a question, keeping the archive as it was among
// the copies; and "Crea una copia adesso", a copy made on request.
//
// The cards of each copy are counted as the archive's are (erased slots left
// out), which reads every copy whole: that runs beside the window, and each
// figure appears as it is known.

#include "archive/SafetyCopies.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QPushButton;
class QTreeWidget;

class TfrmCopie : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCopie(QWidget* parent = nullptr);
    ~TfrmCopie() override;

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
    void btnCreaCopiaClick();
    void btnChiudiClick();

private:
    // Counts the cards of the copies listed, beside the window.
    void countCopies();
    void stopCounting();
    void counted(int generation, int row, int cards);
    // The cards of copy `row`, counted now when they are not known yet.
    int cardsOf(int row);
    void selectCopy(const QString& path);

    QTreeWidget* lstCopie_ = nullptr;
    QLabel* lblCartella_ = nullptr;
    QLabel* lblNessuna_ = nullptr;
    QPushButton* btnRipristina_ = nullptr;
    QPushButton* btnCreaCopia_ = nullptr;
    QPushButton* btnChiudi_ = nullptr;
    QList<SafetyCopies::Copy> copies_;
    std::function<bool()> askFirst_;
    std::function<void()> restored_;
    std::thread counter_;
    std::atomic<bool> stop_{false};
    int generation_ = 0; // of the list the counts running are for
};
