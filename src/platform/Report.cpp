/*
 * Turns a report template into prepared sheets of items placed in millimetres. PrepareReport makes
 * one sheet for each template page, puts the page's own objects on it, then lets prepareBands fill
 * that sheet and add more as the bands need them. Placer does the geometry for both: box measures
 * an object, splitPoint finds where a band may be cut, and place produces what falls between two
 * cuts. Two consecutive parts share the same cut position, and the edge rules in place decide
 * which of them gets an object lying exactly on it.
 */
#include "platform/Report.h"

#include "core/FormatSettings.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace Report {
namespace {

// Tolerance in millimetres for positions that should be equal but differ by rounding, such as sums
// of line heights converted from report units.
constexpr double Eps = 1e-6;

bool splitsByLines(const Object& object) {
    if (object.kind() != Object::Kind::Text)
        return false;
    const auto& style = static_cast<const TextObject&>(object).style();
    // The positive line height is also what makes the divisions by lineHeight further down
    // possible.
    return !style.singleLine && style.lineHeight > 0;
}

// Fields the engine fills in when it prepares a sheet.
QString expand(const TextStyle& style, QString line) {
    if (style.fields && line.contains(QLatin1String("[DATE]")))
        line.replace(QLatin1String("[DATE]"),
                     FormatSettings::FormatShortDate(QDate::currentDate()));
    return line;
}

// Lays out one template's objects, placed by `top` (millimetres, band or
// printable-area coordinates); shared by page objects and band parts.
class Placer {
public:
    explicit Placer(const TReport& report) : report_(report) {}

    struct Box {
        double top, bottom, lineHeight;
        int lineCount; // lines the box can hold (all of them when it does not split)
    };

    Box box(const Object& object) const {
        const QRectF& r = object.rect();
        Box b{report_.toMm(r.top()), report_.toMm(r.bottom()), 0, 0};
        if (splitsByLines(object)) {
            const auto& text = static_cast<const TextObject&>(object);
            b.lineHeight = report_.toMm(text.style().lineHeight);
            // Whole lines only: a box 23 mm high with 5 mm lines holds 4. Eps keeps an exact fit,
            // such as 20 / 5, from coming out as 3 through rounding.
            const int fit = int(std::floor((b.bottom - b.top) / b.lineHeight + Eps));
            b.lineCount = std::min<int>(fit, int(text.lines().size()));
        }
        return b;
    }

    // The item for `object` as printed from band position y0 to y1, moved so
    // that y0 lies at `at` on the sheet; false when nothing of it is there.
    bool place(const Object& object, double y0, double y1, bool lastPart, double left, double at,
               Item& item) const {
        const Box b = box(object);
        const QRectF& r = object.rect();
        item = Item{};
        item.name = object.name();
        item.kind = object.kind();
        // A part owns the objects whose top lies from y0 up to but not including y1, so one that
        // starts exactly at a cut is printed on the next sheet and not twice. The last part also
        // takes its end edge, or a line drawn along the band's bottom would be lost.
        const bool startsHere =
            b.top >= y0 - Eps && (b.top < y1 - Eps || (lastPart && b.top <= y1 + Eps));
        double top = b.top, bottom = b.bottom;
        if (object.kind() == Object::Kind::Text) {
            const auto& text = static_cast<const TextObject&>(object);
            item.style = text.style();
            if (splitsByLines(object)) {
                item.lineHeight = b.lineHeight;
                int first = 0;
                while (first < b.lineCount && b.top + first * b.lineHeight < y0 - Eps)
                    ++first;
                int last = first;
                while (last < b.lineCount && b.top + (last + 1) * b.lineHeight <= y1 + Eps)
                    ++last;
                // A box without lines in this part is still kept where it starts, so that its
                // frame and fill are not lost with the text.
                if (last == first && !startsHere)
                    return false;
                for (int i = first; i < last; ++i)
                    item.lines << expand(item.style, text.lines().at(i));
                // The box is trimmed to the part, so each sheet gets only its own stretch of the
                // fill.
                top = std::max(b.top, y0);
                bottom = std::max(top, std::min(b.bottom, y1));
            } else {
                // Text that does not split goes whole into the part where its top lies, like lines
                // and pictures below.
                if (!startsHere)
                    return false;
                for (const QString& line : text.lines())
                    item.lines << expand(item.style, line);
            }
        } else {
            if (!startsHere)
                return false;
            if (object.kind() == Object::Kind::Line)
                item.color = static_cast<const LineObject&>(object).color();
            else
                item.image = static_cast<const PictureObject&>(object).image();
        }
        item.rect = QRectF(left + report_.toMm(r.left()), at + (top - y0), report_.toMm(r.width()),
                           bottom - top);
        return true;
    }

    // The lowest point at or above `limit` where the band can be cut without
    // cutting a line of text or an object that cannot split.
    double splitPoint(const Band& band, double limit) const {
        double y = limit;
        // Moving the cut up for one object may bring it inside another, so the objects are gone
        // through until none moves it. With 5 mm lines from 0 and a picture from 18 to 30, a limit
        // of 23 becomes 20, then 18, then 15. The cut only ever moves up, which ends the loop.
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& object : band.objects()) {
                const Box b = box(*object);
                if (splitsByLines(*object)) {
                    // The end of the last line, not of the box: empty space beneath the text may
                    // be cut anywhere.
                    const double linesBottom = b.top + b.lineCount * b.lineHeight;
                    if (y > b.top + Eps && y < linesBottom - Eps) {
                        const double cut =
                            b.top + std::floor((y - b.top) / b.lineHeight + Eps) * b.lineHeight;
                        if (cut < y - Eps) {
                            y = cut;
                            changed = true;
                        }
                    }
                } else if (y > b.top + Eps && y < b.bottom - Eps) {
                    y = b.top;
                    changed = true;
                }
            }
        }
        return y;
    }

private:
    const TReport& report_;
};

} // namespace

const Item* PreparedPage::find(const QString& name) const {
    for (const Item& item : items)
        if (item.name == name)
            return &item;
    return nullptr;
}

Page* TReport::page(const QString& name) const {
    for (const auto& p : pages_)
        if (p->name() == name)
            return p.get();
    return nullptr;
}

Band* TReport::band(const QString& name) const {
    for (const auto& p : pages_)
        for (const auto& b : p->bands())
            if (b->name() == name)
                return b.get();
    return nullptr;
}

// Names are not checked for uniqueness: the first match wins, and a page's own objects come before
// those in its bands.
Object* TReport::FindObject(const QString& name) const {
    for (const auto& p : pages_) {
        for (const auto& o : p->objects())
            if (o->name() == name)
                return o.get();
        for (const auto& b : p->bands())
            for (const auto& o : b->objects())
                if (o->name() == name)
                    return o.get();
    }
    return nullptr;
}

void TReport::PrepareReport() {
    prepared_.clear();
    const Placer placer(*this);
    for (const auto& page : pages_) {
        PreparedPage sheet;
        sheet.paper = page->paperSize();
        sheet.orientation = page->orientation();
        const double m = page->margin();
        for (const auto& object : page->objects()) {
            Item item;
            // The huge range and the last-part flag switch cutting off: page objects stay on this
            // sheet even if they run past its end.
            if (placer.place(*object, 0, 1e9, true, m, m, item))
                sheet.items << item;
        }
        prepared_ << sheet;
        // Must follow the append above, since the bands start on prepared_.last().
        prepareBands(*page);
    }
}

void TReport::prepareBands(const Page& page) {
    if (page.bands().empty())
        return;
    const Placer placer(*this);
    const double m = page.margin();
    const double bottom = page.paperSize().height() - m;
    double cursor = m;

    // Continuation sheets start with no items, so the page's own objects are not repeated on them.
    auto newSheet = [&] {
        PreparedPage sheet;
        sheet.paper = page.paperSize();
        sheet.orientation = page.orientation();
        prepared_ << sheet;
        cursor = m;
    };
    auto placePart = [&](const Band& band, double y0, double y1, bool last) {
        for (const auto& object : band.objects()) {
            Item item;
            if (placer.place(*object, y0, y1, last, m, cursor, item))
                prepared_.last().items << item;
        }
        // Advances by the height of the part even where nothing was printed, so blank space in a
        // band is kept.
        cursor += y1 - y0;
    };

    // Title first, then the data band, then the footer right after it.
    std::vector<const Band*> order;
    for (Band::Kind kind : {Band::Kind::Title, Band::Kind::Data, Band::Kind::Footer})
        for (const auto& b : page.bands())
            if (b->kind() == kind)
                order.push_back(b.get());

    for (const Band* band : order) {
        const double height = toMm(band->height());
        double y0 = 0;
        for (;;) {
            const double room = bottom - cursor;
            // True when no band has used any height on this sheet; objects placed directly on the
            // page do not count.
            const bool freshSheet = cursor <= m + Eps;
            if (height - y0 <= room + Eps) {
                placePart(*band, y0, height, true);
                break;
            }
            if (!band->canSplit()) {
                // Without this case a band taller than the printable area would ask for new sheets
                // for ever.
                if (freshSheet) { // taller than a sheet: printed, cut at the sheet's end
                    placePart(*band, y0, height, true);
                    break;
                }
                newSheet();
                continue;
            }
            // The room is measured on the sheet, while the cut is a position in the band, hence
            // the y0. On A4 with 10 mm margins the room is 277 mm, so a 600 mm band with nothing
            // in the way is cut at 277 and 554, leaving 46 for the third sheet.
            double cut = placer.splitPoint(*band, y0 + room);
            // No progress: the first thing left does not fit in the room. A part-filled sheet is
            // given up for a fresh one, where the same y0 is tried again.
            if (cut <= y0 + Eps) {
                if (!freshSheet) {
                    newSheet();
                    continue;
                }
                // Forces y0 forward, as another fresh sheet would offer no more room than this
                // one.
                cut = y0 + room; // nothing whole fits even on a fresh sheet
            }
            placePart(*band, y0, cut, false);
            y0 = cut;
            newSheet();
        }
    }
}

} // namespace Report
