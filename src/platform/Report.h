#pragma once
#include "platform/Look.h"
// A small report engine: a template of pages holding named objects (text
// boxes, lines, pictures), either placed directly on the page or in bands
// (a title printed once at the top, a data band that may split across pages,
// a footer printed right after it). Preparing lays the template out into
// pages; the prepared pages are then shown in a preview, printed or written
// to PDF, all three through one painting routine so that they always agree.
//
// Positions and sizes are given in the template's own units: millimetres, or
// report units of 1/96 inch. They are relative to the printable area (inside
// the margins) for objects on a page, and to the band's top for objects in a
// band.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QWidget;

namespace Report {

enum class Units { Millimetres, ReportUnits };

// One report unit is 1/96 inch.
inline constexpr double MmPerReportUnit = 25.4 / 96.0;

enum class Orientation { Portrait, Landscape };

class Object {
public:
    enum class Kind { Text, Line, Picture };

    Object(Kind kind, const QString& name, const QRectF& rect)
        : kind_(kind), name_(name), rect_(rect) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind() const { return kind_; }
    const QString& name() const { return name_; }
    // Place and size, in the template's units.
    const QRectF& rect() const { return rect_; }
    void setHeight(double height) { rect_.setHeight(height); }

private:
    Kind kind_;
    QString name_;
    QRectF rect_;
};

struct TextStyle {
    QColor fill; // invalid: no fill
    QString family = Look::FaceName(Look::Face::Arial);
    double pointSize = 10;
    bool bold = false;
    QColor color = Qt::black;
    Qt::Alignment horizontal = Qt::AlignLeft;
    bool centreVertically = true; // else the lines start at the top
    bool singleLine = true;       // one line, cut at the box's right edge
    bool wordWrap = false;        // for boxes of several lines
    double lineHeight = 0;        // template units per line; 0: the font's
    bool fields = false;          // "[DATE]" in the text becomes today's date
};

// A text box ("memo"): its text is cut at the box's edges, never spills out.
class TextObject : public Object {
public:
    TextObject(const QString& name, const QRectF& rect, const TextStyle& style, const QString& text)
        : Object(Kind::Text, name, rect), style_(style) {
        setText(text);
    }

    const TextStyle& style() const { return style_; }
    TextStyle& style() { return style_; }

    QString text() const { return lines_.join(QLatin1Char('\n')); }
    void setText(const QString& text) { lines_ = text.split(QLatin1Char('\n')); }
    const QStringList& lines() const { return lines_; }
    // One report line per entry, printed as it stands.
    void setLines(const QStringList& lines) { lines_ = lines; }

private:
    TextStyle style_;
    QStringList lines_;
};

// A thin straight line from the rectangle's top-left to its top-right corner
// (horizontal) or bottom-left corner (vertical).
class LineObject : public Object {
public:
    LineObject(const QString& name, const QRectF& rect, const QColor& color = Qt::black)
        : Object(Kind::Line, name, rect), color_(color) {}
    const QColor& color() const { return color_; }

private:
    QColor color_;
};

// A picture scaled into its box, keeping its proportions.
class PictureObject : public Object {
public:
    PictureObject(const QString& name, const QRectF& rect, const QImage& image)
        : Object(Kind::Picture, name, rect), image_(image) {}
    const QImage& image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }

private:
    QImage image_;
};

class Band {
public:
    enum class Kind {
        Title,  // printed once, at the top of the first page
        Data,   // printed once, after the title
        Footer, // printed once, right after the data band
    };

    Band(Kind kind, const QString& name, double height, bool canSplit = false)
        : kind_(kind), name_(name), height_(height), canSplit_(canSplit) {}

    Kind kind() const { return kind_; }
    const QString& name() const { return name_; }
    double height() const { return height_; }
    void setHeight(double height) { height_ = height; }
    bool canSplit() const { return canSplit_; }

    template <typename T, typename... Args> T* add(Args&&... args) {
        objects_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
        return static_cast<T*>(objects_.back().get());
    }
    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }

private:
    Kind kind_;
    QString name_;
    double height_;
    bool canSplit_;
    std::vector<std::unique_ptr<Object>> objects_;
};

class Page {
public:
    // Paper size in millimetres as for portrait; margins in millimetres.
    Page(const QString& name, const QSizeF& paper = QSizeF(210, 297), double margin = 10)
        : name_(name), paper_(paper), margin_(margin) {}

    const QString& name() const { return name_; }
    Orientation orientation() const { return orientation_; }
    void setOrientation(Orientation o) { orientation_ = o; }
    // The paper as it lies, in millimetres.
    QSizeF paperSize() const {
        return orientation_ == Orientation::Portrait ? paper_ : paper_.transposed();
    }
    double margin() const { return margin_; }

    // Objects placed directly on the page, printed once on its first sheet.
    template <typename T, typename... Args> T* add(Args&&... args) {
        objects_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
        return static_cast<T*>(objects_.back().get());
    }
    Band* addBand(Band::Kind kind, const QString& name, double height, bool canSplit = false) {
        bands_.push_back(std::make_unique<Band>(kind, name, height, canSplit));
        return bands_.back().get();
    }
    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
    const std::vector<std::unique_ptr<Band>>& bands() const { return bands_; }

private:
    QString name_;
    QSizeF paper_;
    double margin_;
    Orientation orientation_ = Orientation::Portrait;
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<std::unique_ptr<Band>> bands_;
};

// One object as it is printed on a prepared sheet: a copy of what it shows,
// placed in millimetres from the paper's top-left corner.
struct Item {
    QString name;
    Object::Kind kind = Object::Kind::Text;
    QRectF rect;           // millimetres on the paper
    TextStyle style;       // text boxes
    QStringList lines;     // text boxes: the lines printed on this sheet
    double lineHeight = 0; // text boxes of several lines, millimetres
    QColor color;          // lines
    QImage image;          // pictures
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

struct PreparedPage {
    QSizeF paper; // millimetres, as the sheet lies
    Orientation orientation = Orientation::Portrait;
    QList<Item> items;
    // The first item of that name on the sheet, or null.
    const Item* find(const QString& name) const;
};

class TReport {
public:
    explicit TReport(const QString& name, Units units = Units::Millimetres)
        : name_(name), units_(units) {}
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    const QString& name() const { return name_; }
    Units units() const { return units_; }
    double toMm(double value) const {
        return units_ == Units::Millimetres ? value : value * MmPerReportUnit;
    }

    Page* addPage(const QString& name, const QSizeF& paper = QSizeF(210, 297), double margin = 10) {
        pages_.push_back(std::make_unique<Page>(name, paper, margin));
        return pages_.back().get();
    }
    Page* page(const QString& name) const;
    Band* band(const QString& name) const;
    Object* FindObject(const QString& name) const;
    template <typename T> T* Find(const QString& name) const {
        return dynamic_cast<T*>(FindObject(name));
    }

    // Lays the template out into sheets, discarding those prepared before.
    // In text boxes that allow fields, "[DATE]" becomes today's date in the
    // short date format.
    void PrepareReport();
    const QList<PreparedPage>& PreparedPages() const { return prepared_; }

private:
    void prepareBands(const Page& page);

    QString name_;
    Units units_;
    std::vector<std::unique_ptr<Page>> pages_;
    QList<PreparedPage> prepared_;
};

// Paints one prepared sheet on a device that shows the whole paper, its
// top-left corner at the painter's origin, `dotsPerMm` device pixels per
// millimetre. Preview, printer, PDF and pictures all go through here.
void PaintPage(QPainter& painter, const PreparedPage& page, double dotsPerMm);

// The prepared report in a modal, maximised preview window; returns when the
// user closes it. The preview can print the report; `description` tells a
// screen reader what its page, a picture, holds.
void ShowReport(const TReport& report, QWidget* parent, const QString& description = QString());

// Prints the prepared report: the print dialog comes first (printer, pages,
// copies) and cancelling it prints nothing. A printer (or print file) that
// cannot take the pages is reported to the user. True when the pages were printed.
bool Print(const TReport& report, QWidget* parent);

// The paper of a prepared sheet, without margins (the sheets place their
// objects from the paper's corner).
QPageLayout PageLayout(const PreparedPage& page);

// One prepared sheet as a picture, `dotsPerMm` pixels per millimetre, on white.
QImage RenderPage(const PreparedPage& page, double dotsPerMm);

} // namespace Report
