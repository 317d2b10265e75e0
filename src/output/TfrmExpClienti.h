#pragma once
// The export window: every card of the archive in a grid, one row per card,
// and the button that writes the grid to "Clienti.xls" in the program folder.
// Some cells may be edited before exporting; the edits reach the file only,
// never the archive.
//
// The window does not know the guide window nor the desktop's open command:
// its opener hands them in as callbacks.

#include <QDialog>
#include <QHash>

#include <functional>

class ExpClientiModel;
class QLabel;
class QTableView;
class StatusLine;
class QToolButton;

class TfrmExpClienti : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExpClienti(QWidget* parent = nullptr);
    ~TfrmExpClienti() override;

    // Opens the guide on the export topic, with this window as its owner.
    void SetGuide(std::function<void(QWidget* owner)> guide) { guide_ = std::move(guide); }
    // Hands a file to the desktop to open.
    void SetOpenFile(std::function<void(const QString& path)> open) { open_ = std::move(open); }

    // "Clienti.xls" in the program folder.
    static QString ExportPath();

    const ExpClientiModel& Grid() const { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void cmdEsportaClick();
    void cmdGuidaClick();
    void cmdEsciClick();

private:
    void buildHeader(QWidget* panel);
    void buildGrid(QWidget* panel);
    void buildStatus(QWidget* panel);
    QToolButton* makeButton(QWidget* parent, const char* name, const QString& spoken,
                            const QString& hint,
                            const QPixmap& picture);

    ExpClientiModel* model_ = nullptr;
    bool loadFailed_ = false; // the grid lacks cards the archive could not give
    int loadError_ = 0;       // and the system's error number of that, if any
    QTableView* grdRecords_ = nullptr;
    QLabel* panInfo_ = nullptr;
    StatusLine* status_ = nullptr;
    bool loaded_ = false;
    std::function<void(QWidget*)> guide_;
    std::function<void(const QString&)> open_;
};
