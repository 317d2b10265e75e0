#pragma once
// The information window: what the program is, and the vendor's contact
// address as a link that starts a new e-mail to it.

#include <QDialog>

class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget* parent = nullptr);

    // A fresh window owned by `owner`, shown modally and destroyed when it closes.
    static void Open(QWidget* owner);

    // "Versione" and the program's version, as the window shows it.
    static QString VersionText();

    // The new message to the vendor: its address, subject and opening line,
    // joined as they stand (the desktop's mail program reads them unencoded).
    static QString ContactTarget();

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void lnkWebClick();
};
