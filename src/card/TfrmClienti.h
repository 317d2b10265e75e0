#pragma once
// The card window: shows one customer card at a time and is the hub of the
// program. The card being worked on is a CardModel (card/CardModel.h): the
// window copies it into its controls and back, asks the questions its use
// cases raise and shows their outcomes. lblPosizione shows the card's number;
// the number is the model's.
//
// The window knows none of the windows it opens: the buttons that open another
// window only announce themselves through a signal, and app/ wires each to
// the window it opens. Its commands (buttons, menu bar, shortcuts) come from
// one command table; app/ adds the menu entries of the windows it wires with
// AddCommand.

#include "archive/Scheda.h"
#include "card/CardModel.h"
#include "platform/Commands.h"

#include <QHash>
#include <QMainWindow>

#include <array>
#include <functional>

class InputField;
class QCheckBox;
class StatusLine;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TArchivio;

class TfrmClienti : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmClienti(QWidget* parent = nullptr);

    // The 29 input fields of the card, in the order of the card's first 29 fields.
    static constexpr int InputCount = 29;

    // Puts a card read from the archive into the window, with its 1-based number
    // (and the number of cards in the archive, where the caller knows it, for a
    // screen reader: "Scheda 3 di 120").
    void ShowScheda(const TScheda& scheda, int position, int count = 0);
    // The card as the window shows it, ready to be written.
    void GatherScheda(TScheda& scheda) const;
    void ClearScheda();

    // True when the card shown differs from what was last shown, cleared or
    // saved: typed or pasted text, the check box, the attachments. What the
    // fields' own normalisation does (capitals, blanks at the ends) is no edit.
    bool Edited() const;
    // To be called before anything replaces or drops the card shown. With
    // edits, asks whether to save them: Sì saves and goes on only when the
    // save succeeded, No goes on and drops them, Annulla (Esc) stays. Without
    // edits, goes on at once. True to go on.
    bool AskBeforeReplacing();

    // What other windows read from or write into the card window.
    QString FieldText(Campo campo) const; // one of the 29 input fields, as shown
    // Puts a text into one of the 29 input fields, as if the user had typed it.
    void SetFieldText(Campo campo, const QString& text);
    // Gives one of the 29 input fields the focus, where the user's work goes
    // on after another window (a card opened, a code checked or computed).
    void FocusField(Campo campo);
    bool Ricontatta() const;
    QString AttachmentLabel(Campo campo) const; // File01 .. Desc03
    void SetAttachmentLabel(Campo campo, const QString& text);
    // The card's number, none for a new card; as lblPosizione shows it.
    std::optional<int> Numero() const { return model_.Number(); }
    QString Posizione() const;

    // Fills the card's empty birth fields from its tax code (the fields
    // filled change as if typed); the outcome says what was done.
    CardModel::Filling FillFromTaxCode();

    // Erases the card shown from the archive, after asking; the window then
    // shows the erased data as a new card with edits, so that Save undoes
    // the erase and leaving it asks first.
    void EliminaScheda();
    // "Scheda/Annulla eliminazione": the card erased last written back into
    // its slot, while the slot is still empty.
    void AnnullaEliminazione();

    // A command that app/ wires (a window this one does not know): its menu
    // entry and shortcut, see platform/Commands.h. Connect the returned
    // action's triggered signal to what it runs.
    QAction* AddCommand(const Commands::Row& row);
    // The command by its button or action name ("cmdSalva", "actSalva").
    QAction* Command(const QString& name) const;

signals:
    void cmdFileClicked();
    void cmdTrovaClicked();
    void cmdAnteprimaClicked();
    void cmdStampaClicked();
    void cmdPDFClicked();
    void cmdRicontattaClicked();
    void cmdEsportaClicked();
    void cmdGuidaClicked();
    void cmdInfoClicked();
    void btnEmailClicked();
    void btnCodFiscClicked();
    void btnPartitaIvaClicked();
    void btnCartaClicked();
    void btnIbanClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void FormShow();
    void cmdNuovoClick();
    void cmdSalvaClick();
    void cmdDuplicaClick();
    void cmdPrimoClick();
    void cmdIndietroClick();
    void cmdAvantiClick();
    void cmdUltimoClick();
    void cmdEsciClick();

private:
    // The window's commands, in the order of the menu bar (TfrmClienti.cpp).
    enum class Place;
    struct CardCommand;
    static const CardCommand CommandRows[];

    struct Input {
        QWidget* widget = nullptr;   // the QLineEdit or the QComboBox
        QLineEdit* edit = nullptr;   // the text the user types into
        QComboBox* combo = nullptr;  // province fields only
        InputField* field = nullptr; // its behaviour: Enter, keys, tidying, highlight
    };

    void buildLayout();
    void buildCommands();
    void buildBottomBar();
    // Makes the picture buttons of the commands that stand at `place`.
    void placeCommands(Place place, QWidget* parent);
    // A move of the arrows: asks about the edits when it would show another
    // card, then shows the card the model moves to.
    void move(CardModel::Move move);
    // Save; true when the card was written.
    bool save();
    bool settleStale(const CardModel::Outcome& stale, const QString& mine, const QString& again);
    void showChanged();
    void updateUndo();
    // The archive's failure message, the system's cause under it.
    void failedArchive(const CardModel::Outcome& out);
    void startAfresh();
    // Every field's caret to its start, so that each shows the beginning of
    // its text; all but `except` (the field being typed in).
    void showStarts(const QWidget* except);
    QString positionText(int count) const;
    void announce(int count, const QString& news = QString());
    void showNumber();
    // The card as the controls show it; into the model; the model into the
    // controls.
    TScheda gathered() const;
    void sync();
    void showModel();

    int inputIndexOf(QObject* watched) const;

    std::array<Input, InputCount> inputs_{};
    CommandTable* commands_ = nullptr;
    QWidget* panContainer_ = nullptr;
    QCheckBox* chkRicontatta_ = nullptr;
    std::array<QLabel*, 6> attachments_{}; // lblFile01..03, lblDesc01..03
    QLabel* lblPosizione_ = nullptr;
    QLabel* panInfo_ = nullptr;
    StatusLine* status_ = nullptr;
    CardModel model_;
};
