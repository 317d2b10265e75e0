#pragma once
// The import preview: the rows of a file as the cards they will become,
// what is wrong with each one, a tick for the rows to import (doubles and
// rows without a name left out), and Importa, which appends the ticked rows
// to the archive in one go.

#include "archive/Doubles.h"
#include "exchange/Import.h"

#include <QDialog>

#include <functional>
#include <optional>

class ImportModel;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;

class TfrmImporta : public QDialog {
    Q_OBJECT
public:
    // `source` read from the file named `fileName`; `archive` the archive's
    // cards by the keys doubles are found by.
    TfrmImporta(Import::Source source, Doubles::Index archive, const QString& fileName,
                QWidget* parent = nullptr);

    ImportModel& Model() const { return *model_; }

    // What Importa does in place of appending the ticked rows: for the
    // changes received from an address book, the new cards, the changes and
    // the erasures as ticked, and what the address book is told of the rest.
    struct Applied {
        bool failed = false; // the archive could not be used: text says what was done
        QString text;
        std::optional<SafetyCopies::Failure> copyFailure;
    };
    void SetApply(std::function<Applied(const ImportModel&)> apply) { apply_ = std::move(apply); }

    // Annulla, Esc and the close box: where the user has changed the
    // preview, first asks whether to throw the changes away.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void btnImportaClick();
    void btnAnnullaClick();
    void showCounts();

private:
    void placeControls();

    ImportModel* model_ = nullptr;
    QFrame* panel_ = nullptr;
    QFrame* header_ = nullptr;
    QLabel* lblFile_ = nullptr;
    QLabel* lblColonne_ = nullptr;
    QLabel* lblLegenda_ = nullptr;
    QTableView* grdImporta_ = nullptr;
    QLabel* lblConteggio_ = nullptr;
    bool contacts_ = false; // a vCard file: contacts, not rows and columns
    bool received_ = false; // changes received from an address book
    std::function<Applied(const ImportModel&)> apply_;
    QPushButton* btnImporta_ = nullptr;
    QPushButton* btnAnnulla_ = nullptr;
};
