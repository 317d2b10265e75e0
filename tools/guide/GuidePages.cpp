#include "guide/GuidePages.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>

namespace GuidePages {
namespace {

QString pagePlaceholder(qsizetype chapter) {
    return QStringLiteral("@PAGINA%1@").arg(chapter + 1);
}

// The fragment of a block that is a picture, if it has one.
QTextFragment pictureIn(const QTextBlock& block) {
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            return it.fragment();
    return {};
}

} // namespace

// The chapters that the contents list: the text of every <h1> after the
// @INDICE@ marker, as HTML.
QStringList ChaptersAfterContents(const QString& html) {
    const qsizetype marker = html.indexOf(QStringLiteral("@INDICE@"));
    QStringList chapters;
    if (marker < 0)
        return chapters;
    static const QRegularExpression heading(QStringLiteral("<h1(?:\\s[^>]*)?>(.*?)</h1>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto it = heading.globalMatch(html, marker); it.hasNext();)
        chapters << it.next().captured(1).simplified();
    return chapters;
}

// The contents as a table, chapter and page, the page yet to be filled in.
QString WithContents(QString html, const QStringList& chapters) {
    QString table = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">");
    for (qsizetype i = 0; i < chapters.size(); ++i)
        table += QStringLiteral("<tr><td>%1</td><td align=\"right\" width=\"12%\">%2</td></tr>")
                     .arg(chapters[i], pagePlaceholder(i));
    table += QStringLiteral("</table>");
    static const QRegularExpression marker(QStringLiteral("<p>\\s*@INDICE@\\s*</p>"));
    return html.replace(marker, table);
}

Pages::Pages(QTextDocument& document, QPdfWriter& writer)
    : document_(document), writer_(writer) {
    writer_.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    document_.documentLayout()->setPaintDevice(&writer_);
    // The margins in the document's own units (1/96 inch), scaled to the
    // writer by the layout.
    const int margin = int(2 / 2.54 * 96);
    QTextFrameFormat frame = document_.rootFrame()->frameFormat();
    frame.setMargin(margin);
    document_.rootFrame()->setFrameFormat(frame);
    marginY_ = margin * writer_.logicalDpiY() / 96.0;
    marginX_ = margin * writer_.logicalDpiX() / 96.0;
    page_ = QSizeF(writer_.width(), writer_.height());
    document_.setPageSize(page_);
}

void Pages::fitPictures() {
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
        const QTextFragment picture = pictureIn(block);
        if (!picture.isValid() || !block.previous().isValid())
            continue;
        // A line that does not fit on a page is moved to the next one,
        // its block staying where it began. (Asking for the block's place
        // lays the document out up to it.)
        const QRectF above = rect(block.previous());
        rect(block);
        const QTextLine line = block.layout()->lineAt(0);
        if (!line.isValid())
            continue;
        const qreal lineTop = block.layout()->position().y() + line.y();
        const int pageAbove = pageOf(above.bottom() - 1);
        if (pageOf(lineTop) == pageAbove)
            continue; // it stayed where it belongs
        const qreal footOfPage = (pageAbove + 1) * page_.height() - marginY_;
        const qreal room = footOfPage - above.bottom();
        const QTextBlockFormat spacing = block.blockFormat();
        const qreal margins =
            (spacing.topMargin() + spacing.bottomMargin()) * writer_.logicalDpiY() / 96.0;
        const QTextBlock caption = block.next();
        const qreal captionH = caption.isValid() ? rect(caption).height() : 0;
        const qreal scale = (room - margins - captionH) / line.height();
        if (scale >= MinScale && scale < 1)
            resize(picture, scale * 0.98); // a little slack against rounding
    }
}

bool Pages::numberContents(const QStringList& chapters) {
    const QList<int> pages = chapterPages(chapters);
    if (pages.contains(0))
        return false;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        QTextCursor at = document_.find(pagePlaceholder(i));
        if (at.isNull())
            return false;
        at.insertText(QString::number(pages[i]));
    }
    relayout();
    return chapterPages(chapters) == pages;
}

QList<int> Pages::chapterPages(const QStringList& chapters) const {
    QList<int> pages;
    for (const QString& chapter : chapters) {
        const QString title = QTextDocumentFragment::fromHtml(chapter).toPlainText();
        int page = 0;
        for (QTextBlock block = document_.begin(); block.isValid() && page == 0;
             block = block.next())
            if (block.blockFormat().headingLevel() == 1 && block.text() == title)
                page = pageOf(rect(block).top()) + 1;
        pages << page;
    }
    return pages;
}

int Pages::pageOfPicture(const QString& name) const {
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
        const QTextFragment picture = pictureIn(block);
        if (!picture.isValid() || picture.charFormat().toImageFormat().name() != name)
            continue;
        rect(block);
        const QTextLine line = block.layout()->lineAt(0);
        return pageOf(block.layout()->position().y() + line.y()) + 1;
    }
    return 0;
}

void Pages::print() {
    QPainter painter(&writer_);
    const int count = document_.pageCount();
    for (int index = 0; index < count; ++index) {
        if (index > 0)
            writer_.newPage();
        printPage(painter, index);
    }
}

QRectF Pages::rect(const QTextBlock& block) const {
    return document_.documentLayout()->blockBoundingRect(block);
}

int Pages::pageOf(double y) const {
    return int(y / page_.height());
}

void Pages::resize(const QTextFragment& picture, double scale) {
    QTextImageFormat format = picture.charFormat().toImageFormat();
    const QImage image =
        document_.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    const qreal width = format.width() > 0 ? format.width() : image.width();
    const qreal height = format.height() > 0 ? format.height()
                                             : width * image.height() / qMax(1, image.width());
    format.setWidth(width * scale);
    format.setHeight(height * scale);
    QTextCursor cursor(&document_);
    cursor.setPosition(picture.position());
    cursor.setPosition(picture.position() + picture.length(), QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
    relayout();
}

void Pages::relayout() {
    document_.markContentsDirty(0, document_.characterCount());
}

void Pages::printPage(QPainter& painter, int index) {
    const QRectF view(0, index * page_.height(), page_.width(), page_.height());
    painter.save();
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    document_.documentLayout()->draw(&painter, context);
    painter.restore();

    painter.setFont(QFont(document_.defaultFont(), &writer_));
    const QString number = QString::number(index + 1);
    const QFontMetricsF metrics(painter.font());
    const qreal baseline =
        page_.height() - marginY_ + metrics.ascent() + 5 * writer_.logicalDpiY() / 72.0;
    painter.drawText(QPointF(page_.width() - marginX_ - metrics.horizontalAdvance(number),
                             baseline),
                     number);
}

} // namespace GuidePages
