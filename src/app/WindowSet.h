#pragma once
// The window set: every window created once, at start, in a fixed order, and
// the wiring of the card window's buttons to the windows they open. This is
// the one place that knows which window opens which.

#include <QObject>

#include <functional>

class TfrmCambiaPassword;
class TfrmClienti;
class TfrmPassword;

// Wiring of the card window's buttons, one function per subsystem (Wire*.cpp).

void WireAttach(TfrmClienti* card);
// Opens the guide on the export topic, owned by the given window (for the
// export window's guide button).
std::function<void(QWidget*)> ExportGuideOpener();

void WireExport(TfrmClienti* frmClienti); // cmdEsporta: the export window

// The card window's check buttons, each to the check window it opens.
void WireChecks(TfrmClienti* card);
// The tax-code commands (WireChecks.cpp): the window that computes a code
// from the card's data, and the card's empty birth fields filled from its code.
void OpenCalcolaCF(TfrmClienti* card);
void CompilaDaCodiceFiscale(TfrmClienti* card);

// Card-window buttons that open the search and re-contact windows (WireSearch.cpp).
void WireSearch(TfrmClienti* card);

void WireOutput(TfrmClienti* card); // cmdAnteprima, cmdStampa, cmdPDF: the printed card

// The archive's own menu entries: "Elimina scheda", "Copie di sicurezza..."
// (WireArchive.cpp).
void WireArchive(TfrmClienti* card);

// Import and the other exchanges with other programs (WireExchange.cpp).
void WireExchange(TfrmClienti* card);

class WindowSet : public QObject {
    Q_OBJECT
public:
    WindowSet();
    ~WindowSet() override;

    // Shows the first window of the program.
    void Start();

    // The start-up instances, in creation order.
    QList<QWidget*> Windows() const { return windows_; }
    TfrmPassword* frmPassword() const { return frmPassword_; }
    TfrmClienti* frmClienti() const { return frmClienti_; }
    TfrmCambiaPassword* frmCambiaPassword() const { return frmCambiaPassword_; }

private:
    void wireCard();
    void wireAccess(); // WireAccess.cpp

    QList<QWidget*> windows_;
    TfrmPassword* frmPassword_ = nullptr;
    TfrmClienti* frmClienti_ = nullptr;
    TfrmCambiaPassword* frmCambiaPassword_ = nullptr;
};
