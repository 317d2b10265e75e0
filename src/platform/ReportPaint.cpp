// Painting prepared sheets, and the preview and printer that show them.

#include "platform/Report.h"

#include "platform/Messages.h"
#include "platform/PrintDialogs.h"

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace Report {
namespace {

// The gap between a text box's edges and its text: 2 units at each side.
constexpr double TextGapMm = 2 * MmPerReportUnit;
// A thin line: one unit.
constexpr double ThinLineMm = MmPerReportUnit;

// `box` is already in dots, while the side gap and the line height are still in millimetres and
// are scaled here by `k`, the dots per millimetre. The clip, font and pen set here stay on the
// painter until PaintPage restores it.
void paintText(QPainter& painter, const Item& item, const QRectF& box, double k) {
    const TextStyle& s = item.style;
    if (s.fill.isValid())
        painter.fillRect(box, s.fill);
    QFont font(s.family);
    font.setPointSizeF(s.pointSize);
    font.setBold(s.bold);
    painter.setFont(font);
    painter.setPen(s.color);
    // Whatever does not fit in the box is cut at its edges.
    painter.setClipRect(box, Qt::IntersectClip);
    const QRectF inner = box.adjusted(TextGapMm * k, 0, -TextGapMm * k, 0);
    const int vertical = s.centreVertically ? Qt::AlignVCenter : Qt::AlignTop;
    if (s.singleLine) {
        painter.drawText(inner, int(s.horizontal) | vertical | Qt::TextSingleLine,
                         item.lines.join(QLatin1Char(' ')));
    } else if (item.lineHeight > 0) {
        // Each line gets its own strip, so the spacing follows the item's line height and not the
        // font's: with a height of 5 mm and 10 dots per mm, the third line starts 100 dots below
        // the top of the box. `centreVertically` plays no part here, as each line is centred in
        // its strip.
        const double lh = item.lineHeight * k;
        for (int i = 0; i < item.lines.size(); ++i)
            painter.drawText(QRectF(inner.left(), box.top() + i * lh, inner.width(), lh),
                             int(s.horizontal) | Qt::AlignVCenter | Qt::TextSingleLine,
                             item.lines.at(i));
    } else {
        painter.drawText(inner, int(s.horizontal) | vertical | (s.wordWrap ? Qt::TextWordWrap : 0),
                         item.text());
    }
}

void paintPicture(QPainter& painter, const Item& item, const QRectF& box) {
    if (item.image.isNull())
        return;
    // The picture fills the box as far as its proportions allow, growing if it is smaller: 200 x
    // 100 in a box of 50 x 50 becomes 50 x 25, with 12.5 left free above and below.
    QSizeF size = item.image.size();
    size.scale(box.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(box.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, item.image);
}

void preparePrinter(QPrinter& printer, const TReport& report) {
    printer.setDocName(report.name());
    // Full page mode puts the origin at the corner of the paper, not of the printable area, which
    // is where item positions are counted from.
    printer.setFullPage(true);
    if (!report.PreparedPages().isEmpty())
        printer.setPageLayout(PageLayout(report.PreparedPages().first()));
}

// Paints sheets `from` to `to` (1-based, inclusive), `copies` times over;
// false when the printer could not take them.
bool paintSheets(QPrinter* printer, const QList<PreparedPage>& pages, int from, int to,
                 int copies) {
    QPainter painter;
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int i = from; i <= to; ++i) {
            // The range is not checked here: callers must keep 1 <= from and to <= the number of
            // pages. Sheets 2 to 3 in two copies go out as 2, 3, 2, 3.
            const PreparedPage& page = pages.at(i - 1);
            // The layout comes before begin() or newPage(), since a change applies only to a page
            // not yet started; this lets one job mix paper sizes and orientations.
            printer->setPageLayout(PageLayout(page));
            // begin() opens the first page by itself, so newPage() is left for the later sheets;
            // calling it for the first too would put out a blank one.
            if (first) {
                if (!painter.begin(printer))
                    return false;
                first = false;
            } else {
                printer->newPage();
            }
            PaintPage(painter, page, printer->resolution() / 25.4);
        }
    }
    // The job is ended before the state is read, so that an error met while finishing it counts as
    // well.
    return painter.end() && printer->printerState() != QPrinter::Error;
}

// Says that nothing reached the printer, and which one it was.
void reportFailure(const QPrinter& printer, QWidget* parent) {
    QString text;
    if (!printer.outputFileName().isEmpty()) {
        text =
            QStringLiteral("La stampa non \u00e8 stata eseguita: impossibile scrivere il file \"") +
            printer.outputFileName() + QStringLiteral("\".");
    } else {
        text = QStringLiteral("La stampa non \u00e8 stata eseguita: la stampante \"") +
               printer.printerName() + QStringLiteral("\" non \u00e8 disponibile.");
    }
    Messages::Error(text, parent);
}

} // namespace

QPageLayout PageLayout(const PreparedPage& page) {
    // QPageSize takes the upright size and the orientation turns it: a landscape sheet of 297 x
    // 210 is passed as 210 x 297, or it would be turned twice.
    const QSizeF portrait =
        page.orientation == Orientation::Portrait ? page.paper : page.paper.transposed();
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       page.orientation == Orientation::Portrait ? QPageLayout::Portrait
                                                                 : QPageLayout::Landscape,
                       QMarginsF(0, 0, 0, 0));
}

// Items are painted in list order, so a later one covers an earlier one. Saving and restoring
// round each keeps its clip, pen and font from reaching the next.
void PaintPage(QPainter& painter, const PreparedPage& page, double k) {
    for (const Item& item : page.items) {
        const QRectF box(item.rect.left() * k, item.rect.top() * k, item.rect.width() * k,
                         item.rect.height() * k);
        painter.save();
        switch (item.kind) {
        case Object::Kind::Text:
            paintText(painter, item, box, k);
            break;
        case Object::Kind::Line:
            painter.setPen(QPen(item.color, ThinLineMm * k));
            // The longer side gives the direction, and the line runs along the top or left edge of
            // the box; equal sides give a vertical line.
            if (item.rect.height() < item.rect.width())
                painter.drawLine(box.topLeft(), box.topRight());
            else
                painter.drawLine(box.topLeft(), box.bottomLeft());
            break;
        case Object::Kind::Picture:
            paintPicture(painter, item, box);
            break;
        }
        painter.restore();
    }
}

QImage RenderPage(const PreparedPage& page, double dotsPerMm) {
    QImage image(qRound(page.paper.width() * dotsPerMm), qRound(page.paper.height() * dotsPerMm),
                 QImage::Format_RGB32);
    // Font sizes are in points, which Qt turns into dots by the image's resolution; without these
    // two calls text would not scale with the rest of the sheet.
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintPage(painter, page, dotsPerMm);
    return image;
}

void ShowReport(const TReport& report, QWidget* parent, const QString& description) {
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    const QList<PreparedPage>& pages = report.PreparedPages();
    // The preview may ask for painting more than once, so the lambda starts from the first sheet
    // each time. It holds `pages` by reference and must not be called after this function returns.
    PrintDialogs::ExecPreview(printer, parent, [&pages](QPrinter* p) {
        if (!pages.isEmpty())
            paintSheets(p, pages, 1, int(pages.size()), 1);
    }, description);
}

bool Print(const TReport& report, QWidget* parent) {
    const QList<PreparedPage>& pages = report.PreparedPages();
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    if (!PrintDialogs::ExecPrintDialog(printer, int(pages.size()), parent) || pages.isEmpty())
        return false;
    int from = 1, to = int(pages.size());
    // A first page of 0 means that no range was set. Of 5 sheets, a request for 4 to 9 prints 4 to
    // 5, while 7 to 9 becomes 7 to 5 and is turned away below.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(printer.fromPage(), 1);
        to = std::min(printer.toPage() > 0 ? printer.toPage() : to, to);
    }
    if (from > to)
        return false;
    // Where the printer cannot make copies itself, the pages are sent again.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);
    if (!paintSheets(&printer, pages, from, to, copies)) {
        reportFailure(printer, parent);
        return false;
    }
    return true;
}

} // namespace Report
