#pragma once
// Computes a tax code from its holder's data: surname, name, sex, birth date
// and birth place (an Italian comune, current or ceased, or a foreign state).
// Opened from the card window with the card's data as a first guess; the code
// follows every change, and "Usa questo codice" hands it to the card.

#include "checks/CheckLook.h"
#include "checks/TaxCode.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmCalcolaCF : public CheckFrame {
    Q_OBJECT
public:
    explicit TfrmCalcolaCF(QWidget* parent = nullptr);

    // The card's data: its "Cognome e nome" (split as a best guess), its
    // birth data, and the tax code it holds now.
    void SetCard(const QString& cliente, const CardBirth& birth, const QString& codFisc);

    // The code shown; empty while the data leave it undefined.
    QString Risultato() const;
    // The birth place the code was computed for; null while there is none.
    Place Luogo() const;

signals:
    // The user chose to put `code` into the card.
    void codeChosen(const QString& code);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void calcChanged();
    void btnCalcUsaClick();

private:
    QLineEdit* addField(QWidget* parent, const char* name, const char* label, QRect geometry);
    // The code, or why there is none yet.
    QString compute(QString& why) const;

    QList<QLineEdit*> fields_;
    QLineEdit* txtCalcCognome_ = nullptr;
    QLineEdit* txtCalcNome_ = nullptr;
    QLineEdit* txtCalcSesso_ = nullptr;
    QLineEdit* txtCalcData_ = nullptr;
    QLineEdit* txtCalcComune_ = nullptr;
    QLabel* lblCalcRisultato_ = nullptr;
    QLabel* lblCalcAvviso_ = nullptr;
    QPushButton* btnCalcUsa_ = nullptr;
    QString cardCode_;
};
