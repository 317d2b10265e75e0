#pragma once
// The window set: every window created once, at start, in a fixed order, and
// the wiring of the card window's buttons to the windows they open. This is
// the one place that knows which window opens which.

#include <QObject>

class TfrmClienti;

// Card-window buttons wired to the windows they open, one file each.
void WireExport(TfrmClienti* frmClienti); // cmdEsporta: the export window

class WindowSet : public QObject {
    Q_OBJECT
public:
    WindowSet();
    ~WindowSet() override;

    // Shows the first window of the program.
    void Start();

    // The start-up instances, in creation order (null where not built).
    QList<QWidget*> Windows() const { return windows_; }
    TfrmClienti* frmClienti() const { return frmClienti_; }

private:
    void wireCard();

    QList<QWidget*> windows_;
    TfrmClienti* frmClienti_ = nullptr;
};
