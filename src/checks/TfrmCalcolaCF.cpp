/*
 * Runs a dialog that recomputes a tax code on each change to its five fields and hands the chosen
 * code over through a signal. SetCard fills the fields from a card; each text change reaches
 * calcChanged, which calls compute and shows either the code or a hint about the first thing
 * missing. The result label's text is the only store of the current code: Risultato reads it, and
 * Luogo and the button's handler rely on that. The card's own code is kept aside, only to ask
 * before replacing a different one.
 */
#include "checks/TfrmCalcolaCF.h"

#include "checks/CheckLook.h"
#include "platform/Accessible.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "core/TextRules.h"
#include "platform/Window.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>

using namespace CheckLook;

namespace {

constexpr int ClientW = 560, ClientH = 450;
constexpr int LabelH = 16, FieldH = 28;
// The vertical places depend on each other: the last field ends at 232 + 28 = 260, the result
// strip runs from 274 to 334 and the hint from 342 to 362. Moving one row means checking those
// below it.
constexpr int RowTop[3] = {124, 178, 232}; // the fields; each label sits above its field
constexpr int StripTop = 274, StripH = 60;
constexpr int HintTop = 342, HintH = 20;

QString placeText(const Place& place) {
    return place.name + QStringLiteral(" (") + place.province + QLatin1Char(')');
}

} // namespace

// addField connects each field to calcChanged at once, while the result label, the button and the
// hint are created further down. No field may therefore be given a text before they exist; the
// first calcChanged comes as the last step.
TfrmCalcolaCF::TfrmCalcolaCF(QWidget* parent)
    : CheckFrame({"frmCalcolaCF", " Calcola codice fiscale", ClientW, ClientH,
                  "Controllare i dati del titolare: il codice segue ogni modifica."},
                 parent) {
    QWidget* shpContainer = card();
    const int innerW = innerWidth();
    // Two equal columns with a gap of 10 between them; the second row keeps the same gap, as the
    // date starts at 130, after the sex field's 120.
    const int half = (innerW - 10) / 2;
    txtCalcCognome_ = addField(shpContainer, "txtCalcCognome",
                               "Cognome:", QRect(Margin, RowTop[0], half, FieldH));
    txtCalcNome_ = addField(shpContainer, "txtCalcNome",
                            "Nome:", QRect(Margin + half + 10, RowTop[0], half, FieldH));
    txtCalcSesso_ = addField(shpContainer, "txtCalcSesso",
                             "Sesso (M o F):", QRect(Margin, RowTop[1], 120, FieldH));
    // The limit also shortens what SetCard puts in: "MASCHIO" is cut to "M" and "FEMMINA" to "F".
    txtCalcSesso_->setMaxLength(1);
    txtCalcSesso_->setAlignment(Qt::AlignCenter);
    txtCalcData_ = addField(shpContainer, "txtCalcData",
                            "Data di nascita:", QRect(Margin + 130, RowTop[1], 170, FieldH));
    txtCalcData_->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    txtCalcComune_ =
        addField(shpContainer, "txtCalcComune",
                 "Comune o stato estero di nascita:", QRect(Margin, RowTop[2], innerW, FieldH));
    txtCalcComune_->setPlaceholderText(QStringLiteral("ad esempio ROMA (RM) o FRANCIA (EE)"));

    // Completion over every comune and foreign state, each with its province.
    auto* completer = new QCompleter(new QStringListModel(Places::Completions(), this), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Offered in the table's own order (current comuni first within a name),
    // which no sorted search of the completer would keep.
    completer->setModelSorting(QCompleter::UnsortedModel);
    completer->setMaxVisibleItems(12);
    txtCalcComune_->setCompleter(completer);

    auto* shpRisultato = new Shape(shpContainer, "shpRisultato", MidnightBlue, Qt::white, 5);
    shpRisultato->setGeometry(Margin, StripTop, innerW, StripH);
    lblCalcRisultato_ = new QLabel(shpRisultato);
    lblCalcRisultato_->setObjectName(QStringLiteral("lblCalcRisultato"));
    lblCalcRisultato_->setFont(Look::Font(Look::Face::CourierNew, 20, true));
    Look::SetRole(lblCalcRisultato_, "result");
    // Reached by Tab and read with its code (see calcChanged).
    lblCalcRisultato_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                               Qt::TextSelectableByKeyboard);
    lblCalcRisultato_->setFocusPolicy(Qt::StrongFocus);
    lblCalcRisultato_->setAlignment(Qt::AlignCenter);
    // Room for sixteen characters in the label's own font, plus 28 to spare; the font must be set
    // before it is measured.
    const int codeW =
        lblCalcRisultato_->fontMetrics().horizontalAdvance(QString(16, QLatin1Char('M'))) + 28;
    lblCalcRisultato_->setGeometry(12, (StripH - 38) / 2, codeW, 38);

    btnCalcUsa_ = button(shpRisultato, "btnCalcUsa", "Usa questo codice");
    // The button takes what the code leaves free: the 36 is three gaps of 12, at the left edge,
    // between label and button, and at the right edge.
    const int usaW = innerW - codeW - 36;
    btnCalcUsa_->setGeometry(innerW - 12 - usaW, (StripH - ButtonH) / 2, usaW, ButtonH);
    connect(btnCalcUsa_, &QPushButton::clicked, this, &TfrmCalcolaCF::btnCalcUsaClick);

    lblCalcAvviso_ = new QLabel(shpContainer);
    lblCalcAvviso_->setObjectName(QStringLiteral("lblCalcAvviso"));
    lblCalcAvviso_->setFont(Look::Font(Look::Face::Verdana, 11));
    Look::SetRole(lblCalcAvviso_, "caption");
    lblCalcAvviso_->setGeometry(Margin, HintTop, innerW, HintH);

    // Enter goes from field to field, as on the card (see eventFilter), and
    // presses the button that has the focus.
    QWidget* previous = nullptr;
    // The result label is in the Tab chain though it is not in fields_, so Tab stops on it while
    // Enter passes it by.
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtCalcCognome_, txtCalcNome_, txtCalcSesso_, txtCalcData_,
                                         txtCalcComune_, lblCalcRisultato_, btnCalcUsa_,
                                         btnChiudi()}) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    // Brings the empty dialog into a consistent state: the hint asks for the surname and the
    // button is disabled.
    calcChanged();
}

// Creates a caption, its field and their wiring. The order of the calls matters: fields_ grows
// with each one, and eventFilter moves along it when Enter is pressed. The geometry is the
// field's; the caption goes above it with a gap of 2.
QLineEdit* TfrmCalcolaCF::addField(QWidget* parent, const char* name, const char* label,
                                   QRect geometry) {
    auto* caption = new QLabel(QString::fromUtf8(label), parent);
    caption->setFont(Look::Font(Look::Face::Verdana, 11));
    Look::SetRole(caption, "caption");
    caption->setGeometry(geometry.x(), geometry.y() - LabelH - 2, geometry.width(), LabelH);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setFont(Look::Font(Look::Face::Verdana, 12, true));
    field->setGeometry(geometry);
    Accessible::Label(field, caption);
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, &TfrmCalcolaCF::calcChanged);
    fields_.append(field);
    return field;
}

// Each setText that changes a field runs calcChanged, so a code is computed from partly filled
// fields along the way. In an empty dialog none can appear before the place, which is set last.
// The trimmed card code is used only by btnCalcUsaClick.
void TfrmCalcolaCF::SetCard(const QString& cliente, const CardBirth& birth,
                            const QString& codFisc) {
    const SplitName split = SplitCliente(cliente);
    txtCalcCognome_->setText(split.surname);
    txtCalcNome_->setText(split.name);
    txtCalcSesso_->setText(TextRules::Trim(birth.sex).toUpper());
    txtCalcData_->setText(TextRules::Trim(birth.date));
    const QString comune = TextRules::Trim(birth.comune);
    const QString province = TextRules::Trim(birth.province).toUpper();
    // Written in the form of a completion, "ROMA (RM)", which SplitCompletion takes apart again in
    // compute. Without a province the name stands alone and may turn out ambiguous.
    txtCalcComune_->setText(comune.isEmpty() || province.isEmpty()
                                ? comune
                                : comune + QStringLiteral(" (") + province + QLatin1Char(')'));
    cardCode_ = TextRules::UpperAZ(TextRules::Trim(codFisc));
    // Setting a text leaves the cursor at its end; moving it back shows the beginning of a long
    // name.
    for (QLineEdit* f : fields_)
        f->setCursorPosition(0);
}

QString TfrmCalcolaCF::Risultato() const {
    return lblCalcRisultato_->text();
}

// Repeats the lookup made by compute instead of storing its outcome. A code on show means that the
// lookup gave a unique place for the current text; without a code the place is null, even if the
// name typed is a known one.
Place TfrmCalcolaCF::Luogo() const {
    if (Risultato().isEmpty())
        return {};
    const Places::NameAndProvince typed = Places::SplitCompletion(txtCalcComune_->text());
    const Places::Found found = Places::ByName(typed.name, typed.province);
    return found.result == Places::Found::Unique ? found.place : Place{};
}

// Checks the fields in the order they stand in the dialog and stops at the first that fails, so
// the hint names one thing at a time. Sets `why` on each path: the reason when the result is
// empty, the place and its code when it is not.
QString TfrmCalcolaCF::compute(QString& why) const {
    Holder holder;
    holder.surname = txtCalcCognome_->text();
    holder.name = txtCalcNome_->text();
    if (TextRules::Trim(holder.surname).isEmpty()) {
        why = QStringLiteral("Indicare il cognome.");
        return {};
    }
    if (TextRules::Trim(holder.name).isEmpty()) {
        why = QStringLiteral("Indicare il nome.");
        return {};
    }
    const QString sex = TextRules::Trim(txtCalcSesso_->text()).toUpper();
    if (sex != QLatin1String("M") && sex != QLatin1String("F")) {
        why = QStringLiteral("Indicare il sesso: M o F.");
        return {};
    }
    holder.sex = sex[0];
    const std::optional<CardDate> date = ParseCardDate(txtCalcData_->text());
    holder.born = date ? ResolveCardDate(*date, QDate::currentDate()) : QDate();
    // Parsing alone is not enough: 29/02/81 passes ParseCardDate, which cannot judge a two-digit
    // leap year, and becomes invalid when resolved. A four-digit year can also lie in the future.
    if (!holder.born.isValid() || holder.born > QDate::currentDate()) {
        why = QStringLiteral("Indicare la data di nascita, ad esempio 01/01/1980.");
        return {};
    }
    const Places::NameAndProvince typed = Places::SplitCompletion(txtCalcComune_->text());
    if (TextRules::Trim(typed.name).isEmpty()) {
        why = QStringLiteral("Indicare il comune o lo stato estero di nascita.");
        return {};
    }
    const Places::Found found = Places::ByName(typed.name, typed.province);
    if (found.result == Places::Found::Ambiguous) {
        why = QStringLiteral("Pi\u00f9 comuni hanno questo nome: sceglierlo dall'elenco, "
                             "con la provincia.");
        return {};
    }
    if (found.result == Places::Found::Unknown) {
        why = QStringLiteral("Comune o stato estero non trovato nell'elenco.");
        return {};
    }
    holder.placeCode = found.place.code;
    const QString code = ComputeCF(holder);
    // Sex and date have been checked and the place comes from the table, so the message points to
    // the names: a surname of "-" is not blank, yet holds no letter.
    if (code.isEmpty()) {
        why = QStringLiteral("Il cognome e il nome devono contenere delle lettere.");
        return {};
    }
    why = (found.place.foreign() ? found.place.name + QStringLiteral(" (stato estero)")
                                 : placeText(found.place)) +
          QStringLiteral(", codice ") + found.place.code;
    return code;
}

void TfrmCalcolaCF::calcChanged() {
    // The sex is a capital letter as soon as it is typed.
    if (const QString s = txtCalcSesso_->text(); s != s.toUpper())
        txtCalcSesso_->setText(s.toUpper());
    QString why;
    const QString code = compute(why);
    // Has to be read before the label takes the new text. It compares codes only, so a hint that
    // changes while there is still no code is shown but not announced.
    const bool changed = code != lblCalcRisultato_->text();
    lblCalcRisultato_->setText(code);
    lblCalcAvviso_->setText(why);
    btnCalcUsa_->setEnabled(!code.isEmpty());
    // A screen reader reads the code by the result's name, and hears each
    // new code as it follows the typing (or what is missing, once there is
    // none); the result with the focus says its new name by itself.
    const QString spoken = code.isEmpty()
                               ? QStringLiteral("Codice fiscale calcolato: nessuno. ") + why
                               : QStringLiteral("Codice fiscale calcolato: ") + code;
    lblCalcRisultato_->setAccessibleName(spoken);
    if (changed && !lblCalcRisultato_->hasFocus())
        Accessible::Announce(lblCalcRisultato_, spoken);
}

void TfrmCalcolaCF::btnCalcUsaClick() {
    const QString code = Risultato();
    if (code.isEmpty())
        return;
    // Asks only when the card holds a different code. Declining returns without closing, so the
    // user can go on editing.
    if (!cardCode_.isEmpty() && cardCode_ != code &&
        !Messages::Confirm(QStringLiteral("Il codice fiscale della scheda (") + cardCode_ +
                               QStringLiteral(") sar\u00e0 sostituito da ") + code +
                               QStringLiteral(". Continuare?"),
                           this))
        return;
    // The code goes out before the dialog closes, so directly connected receivers can still query
    // Risultato and Luogo.
    emit codeChosen(code);
    accept();
}

void TfrmCalcolaCF::FormShow() {
    txtCalcCognome_->setFocus();
}

bool TfrmCalcolaCF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The cast serves only to compare pointers; a watched object that is not one of the fields
        // gives -1 and goes to the base class.
        const qsizetype i = fields_.indexOf(static_cast<QLineEdit*>(watched));
        const bool popupOpen = txtCalcComune_->completer()->popup()->isVisible();
        // While the completion list is open, Enter belongs to it, for picking the highlighted
        // place.
        if (i >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter) && !popupOpen) {
            // Enter moves on to the next field; from the last one, to the button.
            QWidget* next = i + 1 < fields_.size()     ? static_cast<QWidget*>(fields_[i + 1])
                            : btnCalcUsa_->isEnabled() ? static_cast<QWidget*>(btnCalcUsa_)
                                                       : btnChiudi();
            // The Tab reason makes a line edit select its text, as if reached by Tab. Returning
            // true consumes the key, which QDialog would otherwise use to press its default
            // button.
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
