#pragma once
// What the search window and the re-contact window share: the frame, the
// result panel (find field, the sorted list of card lines, Chiudi, Stampa),
// filling the list by one scan of the archive, find-in-list (Trova), loading
// the card of a line into the card window, and printing the list. The two
// windows differ in the last column of their lines, the report title and
// what puts a card on the list.

#include "archive/Scheda.h"
#include "search/Ricerca.h"

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QDialog>
#include <QSize>
#include <QStringList>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TfrmClienti;

// The lines of a list, already sorted, in the archive's code page (decoded only
// when shown); every item is laid out `itemSize` wide so that no line wraps
// and a long one scrolls sideways.
class ClientListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void setLines(Ricerca::Elenco lines, QSize itemSize);
    const Ricerca::Elenco& lines() const { return lines_; }
    // What a screen reader says before the last column's value.
    void setLastCaption(const QString& caption) { lastCaption_ = caption; }

private:
    Ricerca::Elenco lines_;
    QSize itemSize_;
    QString lastCaption_;
};

class ClientListWindow : public QDialog {
    Q_OBJECT
public:
    ~ClientListWindow() override;

    // The list's lines, in list order, and how many there are.
    QStringList Lines() const;
    int LineCount() const { return model_->rowCount(); }

protected:
    // `frmClienti` is the card window that a chosen card is loaded into.
    ClientListWindow(TfrmClienti* frmClienti, Campo lastColumn, QString reportTitle,
                     QWidget* parent);

    // A panel of the window (833 x 529, centred) with its banner.
    QFrame* makePanel(const char* name, const QString& banner);
    // Builds the result panel's controls into `panel`, in their reading order
    // for Tab; `listName` is what a screen reader calls the list.
    void buildResultPanel(QFrame* panel, const QString& listName);
    // A button with the program's look; Enter on it presses it, as Space does.
    QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                            const QRect& geometry);

    // Empties the list, scans every card in file order and lists each one
    // `listed` accepts. False when the archive failed: the list then holds
    // the cards read before the failure, and `error`, if given, the system's
    // error number when the archive gave one.
    bool fillList(const std::function<bool(const TScheda&)>& listed, int* error = nullptr);
    // Shows `lines` as they are, in their order.
    void showLines(Ricerca::Elenco lines);
    void clearList();
    // Last find text emptied, first line selected, find field emptied.
    void resetFind();
    int selectedRow() const;
    void selectRow(int row);

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs each time the window is shown.
    virtual void FormShow() = 0;
    // Runs when the window closes, whichever way.
    virtual void FormClose();
    // Runs when a list that stays open has put card `number` into the card
    // window.
    virtual void CardShown(int number);

    QLineEdit* txtTrova_ = nullptr;
    QPushButton* btnTrova_ = nullptr;
    QListView* lstRecords_ = nullptr;
    QPushButton* btnChiudi_ = nullptr;
    QPushButton* btnStampa_ = nullptr;
    // A list whose lines carry their card's number loads the card of the
    // chosen line by that number, and stays open; a line numbered 0 stands
    // for no card and loads nothing. Otherwise the card is found by its line,
    // as the search window's lines say no more than the line, and the window
    // closes.
    bool loadByNumber_ = false;

protected slots:
    void btnTrovaClick();
    void btnStampaClick();
    void lstRecordsDblClick();
    void btnChiudiClick();

private:
    void loadNumbered();

    TfrmClienti* frmClienti_;
    Campo lastColumn_;
    QString reportTitle_;
    ClientListModel* model_;
    QString lastFind_; // the lowered text of the previous Trova
};
