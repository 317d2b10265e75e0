#pragma once
// The user guide's pages: its contents with their page numbers, its pictures
// kept from leaving gaps, and its printing on A4 pages, laid out as
// QTextDocument::print lays out a document without pages of its own (2 cm
// margins, the page number at the foot on the right), but looked at first.

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QPdfWriter;
class QRectF;
class QTextBlock;
class QTextDocument;
class QTextFragment;

namespace GuidePages {

// The chapters that the contents list: the text of every <h1> after the
// @INDICE@ marker, as HTML.
QStringList ChaptersAfterContents(const QString& html);

// The html with the <p>@INDICE@</p> marker replaced by the contents: a table
// of the chapters, each with a placeholder for its page.
QString WithContents(QString html, const QStringList& chapters);

class Pages {
public:
    // Lays `document` out on the pages of `writer`.
    Pages(QTextDocument& document, QPdfWriter& writer);

    // Each picture that was moved to the next page, leaving a gap at the foot
    // of the page before, is made just small enough to stay there (its
    // caption with it), if at least MinScale of its size remains.
    void fitPictures();

    // Fills in the contents' page numbers; false when a chapter of the
    // contents is not found as a heading of the document, or numbering it
    // moved a chapter to another page.
    bool numberContents(const QStringList& chapters);

    // The page (from 1) where each chapter's heading stands; 0 for one that
    // has no heading in the document.
    QList<int> chapterPages(const QStringList& chapters) const;

    // The page (from 1) of the picture whose source is `name`; 0 when none.
    int pageOfPicture(const QString& name) const;

    // Every page, with its number.
    void print();

    static constexpr double MinScale = 0.6;

private:
    QRectF rect(const QTextBlock& block) const;
    int pageOf(double y) const;
    void resize(const QTextFragment& picture, double scale);
    // After a change the layout is redone from scratch: redone only from the
    // change on, it can leave out blocks that follow a table.
    void relayout();
    void printPage(QPainter& painter, int index);

    QTextDocument& document_;
    QPdfWriter& writer_;
    QSizeF page_;
    double marginX_ = 0;
    double marginY_ = 0;
};

} // namespace GuidePages
