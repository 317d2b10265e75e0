#pragma once
// The import preview: the rows of a file as the cards they will become,
// what is wrong with each one, a tick for the rows to import (doubles and
// rows without a name left out), and Importa, which appends the ticked rows
// to the archive in one go.

#include "archive/Doubles.h"
#include "exchange/Import.h"

#include <QDialog>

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
    QPushButton* btnImporta_ = nullptr;
    QPushButton* btnAnnulla_ = nullptr;
};
