#pragma once
// The progress window of long work: the step under way, a bar, the time
// still to go, and "Annulla" while stopping is safe. It is made only when
// the work has gone on for a moment (ShowAfter), so that quick work shows
// nothing; while it is up it is modal, and every Advance keeps the program's
// windows painted and the window itself answering.
//
//     ProgressWindow progress(this, QStringLiteral(" Importa clienti"));
//     Import::Append(path, cards, &progress);
//     if (progress.Stopped()) ...

#include "core/Progress.h"

#include <QElapsedTimer>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class ProgressWindow : public Progress {
public:
    ProgressWindow(QWidget* owner, const QString& caption);
    ~ProgressWindow() override; // the window goes with it
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void Begin(const QString& step, qint64 total, bool stoppable) override;
    bool Advance(qint64 done) override;
    bool Stopped() const override { return stopped_; }

    // The window, once shown (null before); for tests and pictures.
    QDialog* Window() const { return window_; }

    // The text of the time still to go, for `seconds` (negative: not known yet).
    static QString EstimateText(double seconds);

    // How long work runs before the window shows, in milliseconds.
    static constexpr int ShowAfter = 400;
    // Tests: the window at once, and `hook` called after each Advance has
    // brought it up to date (a test presses Annulla from there). An empty
    // hook restores the usual behaviour.
    static void SetHookForTests(std::function<void(ProgressWindow&)> hook);

private:
    void show();
    void update();
    void stop();

    QPointer<QWidget> owner_;
    QString caption_;
    QString step_;
    qint64 total_ = 0;
    qint64 done_ = 0;
    bool stoppable_ = false;
    bool stopped_ = false;
    QElapsedTimer started_;     // since the first step
    QElapsedTimer stepStarted_; // since this step
    QElapsedTimer lastUpdate_;  // since the window was last brought up to date

    QPointer<QDialog> window_;
    QLabel* lblPassaggio_ = nullptr;
    QProgressBar* prgAvanzamento_ = nullptr;
    QLabel* lblStima_ = nullptr;
    QPushButton* btnAnnulla_ = nullptr;
};
