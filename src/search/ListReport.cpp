/*
 * Builds the printed list in two steps: a template with fixed band and object names, then the
 * caller's title and lines put into it. ClientListReport finds the objects again by those names,
 * sizes the body to the number of lines and prepares the report; PrintClientList prints the
 * result.
 */
#include "search/ListReport.h"
#include "platform/Look.h"

namespace {

using Report::Band;
using Report::TextObject;
using Report::TextStyle;

// Report units per printed line of the list.
constexpr double LineHeight = 12.822;

const QColor SlateGrey(0x70, 0x80, 0x90);

TextStyle banner(double pointSize) {
    TextStyle s;
    s.fill = SlateGrey;
    s.family = Look::FaceName(Look::Face::Verdana);
    s.pointSize = pointSize;
    s.bold = true;
    s.color = Qt::white;
    s.horizontal = Qt::AlignHCenter;
    return s;
}

// The template as designed, before the list is put into it.
std::unique_ptr<Report::TReport> listTemplate() {
    auto report = std::make_unique<Report::TReport>(QStringLiteral("Riepilogo dati"),
                                                    Report::Units::ReportUnits);
    Report::Page* page = report->addPage(QStringLiteral("Page1"), QSizeF(210, 297), 10);
    page->setOrientation(Report::Orientation::Landscape);

    page->addBand(Band::Kind::Title, QStringLiteral("ReportTitle"), 30.23624)
        ->add<TextObject>(QStringLiteral("txtTitolo"),
                          QRectF(7.55906, 3.77953, 1031.81169, 18.89765), banner(9),
                          QStringLiteral("Riepilogo"));

    TextStyle list;
    // The list lines are padded with spaces into columns, which line up only in a fixed-width
    // face.
    list.family = Look::FaceName(Look::Face::CourierNew);
    list.pointSize = 8;
    list.color = Qt::black;
    list.horizontal = Qt::AlignLeft;
    list.centreVertically = false;
    list.singleLine = false;
    // Each list line must stay one printed line: the body's height is worked out from the number
    // of lines, and wrapping would make it too small.
    list.wordWrap = false;
    list.lineHeight = LineHeight;
    page->addBand(Band::Kind::Data, QStringLiteral("MasterData"), 105.82684, true)
        ->add<TextObject>(QStringLiteral("txtRiepilogo"),
                          QRectF(11.33859, 0, 1031.81169, 102.04731), list, QString());

    TextStyle footer = banner(8);
    footer.fields = true;
    page->addBand(Band::Kind::Footer, QStringLiteral("Footer"), 30.23624)
        ->add<TextObject>(QStringLiteral("txtPagina"),
                          QRectF(11.33859, 7.55906, 1028.03216, 18.89765), footer,
                          QStringLiteral("Stampa eseguita in data [DATE]"));
    return report;
}

} // namespace

std::unique_ptr<Report::TReport> ClientListReport(const QString& title, const QStringList& lines) {
    auto report = listTemplate();
    // Find's result is used unchecked, here and below, so these names must match those given in
    // listTemplate.
    report->Find<TextObject>(QStringLiteral("txtTitolo"))->setText(title);
    auto* body = report->Find<TextObject>(QStringLiteral("txtRiepilogo"));
    body->setLines(lines);
    // Replaces the template's height: 50 lines take 50 * 12.822 = 641.1 units in a band of 651.1;
    // an empty list leaves 0 and 10.
    const double height = lines.size() * LineHeight;
    body->setHeight(height);
    report->band(QStringLiteral("MasterData"))->setHeight(height + 10);
    report->PrepareReport();
    return report;
}

void PrintClientList(QWidget* parent, const QString& title, const QStringList& lines) {
    const auto report = ClientListReport(title, lines);
    Report::Print(*report, parent);
}
