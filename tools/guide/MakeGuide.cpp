// Writes the user guide as a PDF document: MakeGuide <source.html> <output.pdf>.
//
// The source is HTML as Qt's text document understands it. Two kinds of
// reference are filled in here, so that the guide never disagrees with the
// program it describes:
//  - @VENDOR_NAME@, @VENDOR_EMAIL@ and @INITIAL_PASSWORD@ become the build's values;
//  - <img src="window:NAME"> becomes a picture of the program's window NAME
//    (its objectName), taken offscreen from a fresh window set;
//  - @INDICE@ becomes the contents: every chapter (<h1>) after it, with the
//    number of the page where it starts.
// A picture of a window that the program does not have fails the build.
//
// The pages are laid out here rather than by QTextDocument::print, so that the
// layout can be looked at before it is printed: a picture that does not fit
// at the foot of a page, and would leave a gap there, is made smaller to fit
// when it stays readable; and the contents get their page numbers.

#include "app/WindowSet.h"
#include "attach/TfrmGuida.h"
#include "card/TfrmClienti.h"
#include "platform/ProgramFolder.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QWidget>

#include <cstdio>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "MakeGuide: %s\n", qPrintable(message));
    return 1;
}

QString withBuildValues(QString html) {
    html.replace(QStringLiteral("@VENDOR_NAME@"), QString::fromUtf8(BuildSettings::VendorName));
    html.replace(QStringLiteral("@VENDOR_EMAIL@"), QString::fromUtf8(BuildSettings::VendorEmail));
    html.replace(QStringLiteral("@INITIAL_PASSWORD@"),
                 QString::fromUtf8(BuildSettings::InitialPassword));
    return html;
}

QImage picture(QWidget* window) {
    if (auto* card = qobject_cast<TfrmClienti*>(window))
        card->resize(1016, 713); // its size before it is maximised
    if (auto* guide = qobject_cast<TfrmGuida*>(window))
        guide->ShowTopic(TfrmGuida::Topic::CardWindow);
    window->show();
    QCoreApplication::processEvents();
    QImage image = window->grab().toImage();
    window->hide();
    return image;
}

// The chapters that the contents list: the text of every <h1> after the
// @INDICE@ marker, as HTML.
QStringList chaptersAfterContents(const QString& html) {
    const qsizetype marker = html.indexOf(QStringLiteral("@INDICE@"));
    QStringList chapters;
    if (marker < 0)
        return chapters;
    static const QRegularExpression heading(QStringLiteral("<h1>(.*?)</h1>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto it = heading.globalMatch(html, marker); it.hasNext();)
        chapters << it.next().captured(1).simplified();
    return chapters;
}

QString pagePlaceholder(qsizetype chapter) {
    return QStringLiteral("@PAGINA%1@").arg(chapter + 1);
}

// The contents as a table, chapter and page, the page yet to be filled in.
QString withContents(QString html, const QStringList& chapters) {
    QString table = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">");
    for (qsizetype i = 0; i < chapters.size(); ++i)
        table += QStringLiteral("<tr><td>%1</td><td align=\"right\" width=\"12%\">%2</td></tr>")
                     .arg(chapters[i], pagePlaceholder(i));
    table += QStringLiteral("</table>");
    static const QRegularExpression marker(QStringLiteral("<p>\\s*@INDICE@\\s*</p>"));
    return html.replace(marker, table);
}

// The document laid out on the writer's pages, as QTextDocument::print lays
// out a document without pages of its own: 2 cm margins, the page number at
// the foot on the right.
class Pages {
public:
    Pages(QTextDocument& document, QPdfWriter& writer) : document_(document), writer_(writer) {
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

    // Each picture that was moved to the next page, leaving a gap at the foot
    // of the page before, is made just small enough to stay there (its
    // caption with it), if at least MinScale of its size remains.
    void fitPictures() {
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

    // Fills in the contents' page numbers; false when a chapter of the
    // contents is not found as a heading of the document, or numbering it
    // moved a chapter to another page.
    bool numberContents(const QStringList& chapters) {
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

    void print() {
        QPainter painter(&writer_);
        const int count = document_.pageCount();
        for (int index = 0; index < count; ++index) {
            if (index > 0)
                writer_.newPage();
            printPage(painter, index);
        }
    }

private:
    static constexpr qreal MinScale = 0.6;

    // The page (from 1) where each chapter's heading stands; 0 for one that
    // has no heading in the document.
    QList<int> chapterPages(const QStringList& chapters) const {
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

    QRectF rect(const QTextBlock& block) const {
        return document_.documentLayout()->blockBoundingRect(block);
    }
    int pageOf(qreal y) const { return int(y / page_.height()); }

    static QTextFragment pictureIn(const QTextBlock& block) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return it.fragment();
        return {};
    }

    void resize(const QTextFragment& picture, qreal scale) {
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

    // After a change the layout is redone from scratch: redone only from the
    // change on, it can leave out blocks that follow a table.
    void relayout() { document_.markContentsDirty(0, document_.characterCount()); }

    void printPage(QPainter& painter, int index) {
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

    QTextDocument& document_;
    QPdfWriter& writer_;
    QSizeF page_;
    qreal marginX_ = 0;
    qreal marginY_ = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3)
        return fail(QStringLiteral("usage: MakeGuide <source.html> <output.pdf>"));

    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(source.fileName()));
    const QString html = withBuildValues(QString::fromUtf8(source.readAll()));

    // The windows must not touch any real program folder while they are pictured.
    QTemporaryDir folder;
    SetProgramFolderOverride(folder.path());
    WindowSet windows;

    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 11));
    static const QRegularExpression reference(QStringLiteral("src=\"(window:([A-Za-z]+))\""));
    for (auto it = reference.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QWidget* window = nullptr;
        for (QWidget* w : windows.Windows())
            if (w->objectName() == match.captured(2))
                window = w;
        if (!window)
            return fail(QStringLiteral("the program has no window %1").arg(match.captured(2)));
        document.addResource(QTextDocument::ImageResource, QUrl(match.captured(1)),
                             picture(window));
    }
    const QStringList chapters = chaptersAfterContents(html);
    document.setHtml(withContents(html, chapters));

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Guida all'utilizzo di Rubricora"));
    writer.setCreator(QString::fromUtf8(BuildSettings::VendorName));
    Pages pages(document, writer);
    pages.fitPictures();
    if (!pages.numberContents(chapters))
        return fail(QStringLiteral("the contents do not match the chapters"));
    pages.print();
    return QFile::exists(QString::fromLocal8Bit(argv[2]))
               ? 0
               : fail(QStringLiteral("cannot write %1").arg(QString::fromLocal8Bit(argv[2])));
}
