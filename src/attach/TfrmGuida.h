#pragma once
// The guide window: one topic of the built-in guide (a title and a few
// paragraphs), with a link to the whole guide as a PDF document.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

class TfrmGuida : public QDialog {
    Q_OBJECT
public:
    enum class Topic { CardWindow, Export };

    explicit TfrmGuida(QWidget* parent = nullptr);

    // A fresh guide window owned by `owner`, on `topic`, shown modally and
    // destroyed when it closes.
    static void Open(QWidget* owner, Topic topic);

    // The topic's title and its paragraphs.
    static QString Title(Topic topic);
    static QStringList Paragraphs(Topic topic);
    // The paragraphs joined by an empty line (CR LF CR LF), as the window shows them.
    static QString Text(Topic topic);

    void ShowTopic(Topic topic);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void lnkWebClick();

private:
    QLabel* lblTitolo_ = nullptr;
    QPlainTextEdit* txtGuida_ = nullptr;
};
