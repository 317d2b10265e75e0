/*
 * Builds the one-page customer card and sends it to the preview, the printer or a PDF. The
 * constructor lays out the template with placeholder texts under fixed object names; Fill finds
 * the objects by those same names, writes the card's values into them and prepares the report. The
 * table Righe decides which fields each row shows. Each command makes its own TRepScheda, fills it
 * from the card window and hands the report on, so Fill has to come before any output.
 */
#include "output/RepScheda.h"
#include "platform/Look.h"

#include "archive/FieldTable.h"
#include "card/TfrmClienti.h"
#include "core/Failure.h"
#include "core/FormatSettings.h"
#include "platform/Messages.h"
#include "core/ProgramFolder.h"
#include "core/TextRules.h"

#include "BuildSettings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <optional>

namespace {

// The title and the foot are black on the dark orange: white on it stands at
// 2.3 : 1 only, black at 9 : 1.
const QColor DarkOrange(0xFF, 0x8C, 0x00);
const QColor Teal(0x00, 0x80, 0x80);

// One row of the card: its value built as before + first field + between +
// second field (each field trimmed), under the first field's report title
// (archive/FieldTable.h).
struct Riga {
    Campo first;
    const char* before = "";
    const char* between = "";
    std::optional<Campo> second = std::nullopt;
};

// Row n of the page is entry n - 1 here, so the order of the entries is the order on paper. An
// entry too many does not compile, but one too few does, and leaves a last row with a default
// Campo; keep the count equal to TRepScheda::Rows.
const std::array<Riga, TRepScheda::Rows> Righe = {{
    {Campo::Cliente},
    {Campo::DataNasc},
    {Campo::ComuneNasc, "", " ", Campo::ProvNasc},
    {Campo::Sesso},
    {Campo::Recapito},
    {Campo::IndirizzoRes},
    {Campo::ComuneRes, "", " ", Campo::ProvRes},
    {Campo::Estremi},
    {Campo::TelCasa},
    {Campo::TelUff},
    {Campo::TelCel},
    {Campo::Fax},
    {Campo::Email},
    {Campo::CodFisc},
    {Campo::PartitaIva},
    {Campo::Carta, "N. ", "  -  Scadenza: ", Campo::ScadeCarta},
    {Campo::Iban},
    {Campo::Documento},
    {Campo::Occupazione},
    {Campo::Titoli},
    {Campo::Prodotti},
    {Campo::Zona},
    {Campo::Questioni},
    {Campo::Note},
}};

Report::TextStyle memo(const QColor& fill, double pointSize, const QColor& color,
                       Qt::Alignment horizontal) {
    Report::TextStyle s;
    s.fill = fill;
    s.family = Look::FaceName(Look::Face::Arial);
    s.pointSize = pointSize;
    s.color = color;
    s.horizontal = horizontal;
    s.centreVertically = true;
    s.singleLine = true;
    return s;
}

} // namespace

// The number is padded to two digits: 7 gives titCampo07 and 24 gives titCampo24. The constructor
// and Fill both take their names from here and from ValueName, which keeps the two in step.
QString TRepScheda::TitleName(int n) {
    return QStringLiteral("titCampo%1").arg(n, 2, 10, QLatin1Char('0'));
}
QString TRepScheda::ValueName(int n) {
    return QStringLiteral("txtCampo%1").arg(n, 2, 10, QLatin1Char('0'));
}

TRepScheda::TRepScheda()
    : report_(QStringLiteral("Scheda informativa"), Report::Units::Millimetres) {
    // Positions are in millimetres. The title, the value boxes, both lines and the foot share the
    // right edge at 188, as in 23 + 165, 60 + 128 and 3 + 185.
    Report::Page* page = report_.addPage(QStringLiteral("Page1"), QSizeF(210, 297), 10);
    using Report::LineObject;
    using Report::PictureObject;
    using Report::TextObject;
    page->add<PictureObject>(QStringLiteral("imgLogo"), QRectF(3, 3, 17, 13), FolderPicture());
    page->add<TextObject>(QStringLiteral("txtTitolo"), QRectF(23, 3, 165, 9),
                          memo(DarkOrange, 16, Qt::black, Qt::AlignHCenter),
                          QStringLiteral("Titolo Scheda"));
    page->add<LineObject>(QStringLiteral("linSepara01"), QRectF(23, 16, 165, 0));
    for (int n = 1; n <= Rows; ++n) {
        // Rows stand 10 mm apart: row 1 starts at 24 and row 24 at 254, ending at 260, just above
        // the line at 265. Another row would run over that line and into the foot.
        const double top = 24 + 10 * (n - 1);
        const QString design = QStringLiteral("Campo %1").arg(n);
        page->add<TextObject>(TitleName(n), QRectF(3, top, 52, 6),
                              memo(Teal, 9, Qt::white, Qt::AlignLeft), design);
        page->add<TextObject>(ValueName(n), QRectF(60, top, 128, 6),
                              memo(QColor(), 10, Qt::black, Qt::AlignLeft), design);
    }
    page->add<LineObject>(QStringLiteral("linSepara02"), QRectF(3, 265, 185, 0));
    page->add<TextObject>(QStringLiteral("txtCalce"), QRectF(3, 269, 185, 6),
                          memo(DarkOrange, 10, Qt::black, Qt::AlignHCenter),
                          QStringLiteral("Termine scheda"));
}

void TRepScheda::Fill(const std::function<QString(Campo)>& field, const QDateTime& now) {
    using Report::TextObject;
    report_.page(QStringLiteral("Page1"))->setOrientation(Report::Orientation::Portrait);
    // The result of Find is used unchecked, so an object renamed in the constructor must be
    // renamed here as well.
    report_.Find<TextObject>(QStringLiteral("txtTitolo"))
        ->setText(QStringLiteral("SCHEDA ANAGRAFICA CLIENTE"));
    auto trimmed = [&field](Campo campo) { return TextRules::Trim(field(campo)); };
    for (int n = 1; n <= Rows; ++n) {
        const Riga& riga = Righe[n - 1];
        // The fixed words are added even when a field is empty. Carta "123" with ScadeCarta
        // "01/2030" gives "N. 123  -  Scadenza: 01/2030"; two empty fields still leave "N.   -
        // Scadenza: ".
        QString value = QString::fromUtf8(riga.before) + trimmed(riga.first);
        if (riga.second)
            value += QString::fromUtf8(riga.between) + trimmed(*riga.second);
        // A row that joins two fields carries the title of the first one alone.
        report_.Find<TextObject>(TitleName(n))->setText(Nome(Nomi(riga.first).report));
        report_.Find<TextObject>(ValueName(n))->setText(value);
    }
    report_.Find<TextObject>(QStringLiteral("txtCalce"))
        ->setText(QStringLiteral("Stampa eseguita in data ") +
                  FormatSettings::FormatShortDate(now.date()) + QStringLiteral(" alle ore ") +
                  FormatSettings::FormatLongTime(now.time()));
    // Comes last, once the texts are in place, so that the prepared pages are made from this card.
    report_.PrepareReport();
}

void TRepScheda::Fill(const TfrmClienti& card, const QDateTime& now) {
    // The lambda refers to the card without copying it, which is enough because the fields are
    // read before Fill returns.
    Fill([&card](Campo campo) { return card.FieldText(campo); }, now);
}

QImage FolderPicture() {
    // Drawing is done in units of 82 x 68; the painter's scale turns them into an image of 328 x
    // 272 pixels.
    constexpr int Scale = 4;
    QImage image(82 * Scale, 68 * Scale, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white); // opaque: the folder lies on white
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(Scale, Scale);

    // The back of the folder with its tab.
    QPainterPath back;
    back.moveTo(6, 58);
    back.lineTo(6, 12);
    back.quadTo(6, 9, 9, 9);
    back.lineTo(28, 9);
    back.lineTo(33, 15);
    back.lineTo(73, 15);
    back.quadTo(76, 15, 76, 18);
    back.lineTo(76, 58);
    back.closeSubpath();
    p.setPen(QPen(QColor(0xB0, 0x7C, 0x00), 1.2));
    p.setBrush(QColor(0xE8, 0xA8, 0x10));
    p.drawPath(back);

    // A sheet of paper inside it.
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 0.8));
    p.setBrush(Qt::white);
    // The order of drawing makes the depth: the sheet runs from 19 to 41, but the flap drawn later
    // covers it from 27 down, so a strip of 8 units shows.
    p.drawRect(QRectF(12, 19, 58, 22));

    // The front flap.
    QPainterPath front;
    front.moveTo(3, 27);
    front.lineTo(79, 27);
    front.lineTo(76, 60);
    front.lineTo(6, 60);
    front.closeSubpath();
    QLinearGradient shade(0, 27, 0, 60);
    shade.setColorAt(0, QColor(0xFF, 0xE8, 0x80));
    shade.setColorAt(1, QColor(0xFF, 0xC2, 0x00));
    p.setPen(QPen(QColor(0xC8, 0x92, 0x00), 1.2));
    p.setBrush(shade);
    p.drawPath(front);
    return image;
}

Report::PdfExport SchedaPdfExport(const QString& fileName) {
    Report::PdfExport pdf;
    pdf.FileName = fileName;
    pdf.Title = QStringLiteral("Scheda informativa");
    pdf.Subject = QStringLiteral("Scheda informativa");
    pdf.Author = QString::fromUtf8(BuildSettings::VendorName);
    pdf.Creator = QString::fromUtf8(BuildSettings::VendorName);
    pdf.KeepOff = ProgramDataFiles();
    return pdf;
}

namespace CardOutput {

// What the preview's page holds, for a screen reader: the page is a picture.
QString PreviewDescription(const QString& cliente) {
    const QString name = TextRules::Trim(cliente);
    // The name is tested after trimming, so one made of spaces counts as missing. The closing
    // words are added to either form.
    return (name.isEmpty() ? QStringLiteral("Scheda informativa di una scheda senza nome")
                           : QStringLiteral("Scheda informativa del cliente ") + name) +
           QStringLiteral(", come sar\u00e0 stampata. La pagina \u00e8 un'immagine: il suo "
                          "testo si legge nel file Cliente.pdf, scritto dal comando PDF della "
                          "scheda.");
}

void cmdAnteprimaClick(TfrmClienti& card) {
    TRepScheda rep;
    rep.Fill(card);
    Report::ShowReport(rep.report(), &card, PreviewDescription(card.FieldText(Campo::Cliente)));
}

void cmdStampaClick(TfrmClienti& card) {
    TRepScheda rep;
    rep.Fill(card);
    Report::Print(rep.report(), &card);
}

void cmdPDFClick(TfrmClienti& card, const std::function<void(const QString&)>& open) {
    const QString path = ProgramFolder() + QStringLiteral("Cliente.pdf");
    TRepScheda rep;
    rep.Fill(card);
    QString reason;
    // The export writes its cause into reason, which goes into the message; returning here keeps
    // the question about opening from following a failure.
    if (!SchedaPdfExport(path).Export(rep.report(), &reason)) {
        Messages::Error(QStringLiteral("Impossibile scrivere il file \"") + path +
                            QStringLiteral("\"."),
                        Failure::Informative(reason), &card);
        return;
    }
    // The question also serves as the notice of success, so it is asked before open is tested:
    // without a callback the user still learns that the file was written.
    if (Messages::Confirm(QStringLiteral("L'esportazione della scheda in PDF è terminata con "
                                         "successo.\r\n\r\nSi vuole aprire il file?"),
                          &card) &&
        open)
        open(path);
}

} // namespace CardOutput
