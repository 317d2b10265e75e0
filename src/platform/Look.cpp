#include "platform/Look.h"

#include "platform/Window.h"

#include "platform/FocusFrame.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QWidget>

#include <array>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// The style sheet is compiled into this library; a static library's resources
// are registered by hand.
static void registerLook() {
    Q_INIT_RESOURCE(Look);
}

namespace Look {

QString FaceName(Face face) {
    switch (face) {
    case Face::Verdana:
        return QStringLiteral("Verdana");
    case Face::Tahoma:
        return QStringLiteral("Tahoma");
    case Face::Arial:
        return QStringLiteral("Arial");
    case Face::CourierNew:
        return QStringLiteral("Courier New");
    }
    return QString();
}

QFont Font(Face face, int pixelSize, bool bold) {
    return Window::Font(FaceName(face), pixelSize, bold);
}
namespace {

// Qt's default desktop font, the size the windows are drawn for.
constexpr qreal DesignPoints = 9.0;
constexpr qreal PixelsPerPoint = 96.0 / 72.0;

// Set for the program started again: the ratio it is drawn larger by, and
// the scale factor (if any) it was given itself.
constexpr char ScaleVariable[] = "RUBRICORA_DESKTOP_FONT_SCALE";
constexpr char GivenFactorVariable[] = "RUBRICORA_GIVEN_QT_SCALE_FACTOR";
constexpr char QtScaleVariable[] = "QT_SCALE_FACTOR";

qreal& followedScale() {
    static qreal scale = 1.0;
    return scale;
}

} // namespace

qreal DesktopFontScale(const QFont& desktopFont) {
    const qreal points = desktopFont.pointSizeF() > 0 ? desktopFont.pointSizeF()
                         : desktopFont.pixelSize() > 0
                             ? desktopFont.pixelSize() / PixelsPerPoint
                             : DesignPoints;
    // Sizes a hair above the design (a font given as 9.01 points) are the
    // design.
    const qreal ratio = points / DesignPoints;
    return ratio > 1.005 ? ratio : 1.0;
}

void FollowDesktopFont(const QStringList& givenArguments) {
    if (qEnvironmentVariableIsSet(ScaleVariable)) {
        // Started again: the environment back as it was given, for the
        // programs started from here; Qt's own texts at the desktop's size,
        // which the scale factor would enlarge once more.
        const qreal scale = qEnvironmentVariable(ScaleVariable).toDouble();
        if (qEnvironmentVariableIsSet(GivenFactorVariable))
            qputenv(QtScaleVariable, qgetenv(GivenFactorVariable));
        else
            qunsetenv(QtScaleVariable);
        qunsetenv(ScaleVariable);
        qunsetenv(GivenFactorVariable);
        if (scale > 1.0) {
            followedScale() = scale;
            QFont font = QApplication::font();
            if (font.pointSizeF() > 0)
                font.setPointSizeF(font.pointSizeF() / scale);
            else if (font.pixelSize() > 0)
                font.setPixelSize(qMax(1, qRound(font.pixelSize() / scale)));
            QApplication::setFont(font);
        }
        return;
    }
    const qreal scale = DesktopFontScale(QApplication::font());
    if (scale <= 1.0 || givenArguments.isEmpty())
        return;
    const bool factorGiven = qEnvironmentVariableIsSet(QtScaleVariable);
    const QByteArray given = qgetenv(QtScaleVariable);
    bool known = false;
    const qreal factor = factorGiven ? given.toDouble(&known) : 1.0;
    const qreal base = known && factor > 0 ? factor : 1.0;
    qputenv(ScaleVariable, QByteArray::number(scale, 'g', 12));
    if (factorGiven)
        qputenv(GivenFactorVariable, given);
    qputenv(QtScaleVariable, QByteArray::number(base * scale, 'g', 12));
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    std::vector<QByteArray> arguments;
    for (const QString& a : givenArguments)
        arguments.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
#ifdef Q_OS_UNIX
    ::execv(program.constData(), argv.data());
#endif
    // Not started again: on at the design size, the environment as it was.
    if (factorGiven)
        qputenv(QtScaleVariable, given);
    else
        qunsetenv(QtScaleVariable);
    qunsetenv(ScaleVariable);
    qunsetenv(GivenFactorVariable);
}

qreal FollowedFontScale() {
    return followedScale();
}

namespace {

struct Named {
    Colour colour;
    const char* name; // as the style sheet writes it, between @ signs
    QRgb rgb;
};

constexpr Named Colours[] = {
    {Colour::CaptionBlue, "CaptionBlue", 0x1F3A6E},
    {Colour::SlateBlue, "SlateBlue", 0x4A5F80},
    {Colour::CardWindow, "CardWindow", 0x9FB2C8},
    {Colour::CardPanel, "CardPanel", 0xC3D0DE},
    {Colour::SectionFill, "SectionFill", 0xE7EFF7},
    {Colour::SectionBorder, "SectionBorder", 0x9DB1C9},
    // Text colours keep their hue, darkened just enough to stand at 4.5 : 1
    // or more on every background they are written on.
    {Colour::NoticeCyan, "NoticeCyan", 0x007777},
    {Colour::Crimson, "Crimson", 0xD31339},
    {Colour::PathGrey, "PathGrey", 0x757575},
    {Colour::HighlightFill, "HighlightFill", 0xFFF176},
    // Dark enough to stand at 3 : 1 or more around the fields it frames.
    {Colour::HighlightEdge, "HighlightEdge", 0x7C6900},
    {Colour::RoseShade, "RoseShade", 0xBE9C9C},
    {Colour::RoseBorder, "RoseBorder", 0xA98484},
    {Colour::MidnightBlue, "MidnightBlue", 0x191970},
    {Colour::ContainerGrey, "ContainerGrey", 0xF3F1F1},
    {Colour::ExportWindow, "ExportWindow", 0xE4E4E4},
    {Colour::PanelGrey, "PanelGrey", 0xF0F0F0},
    {Colour::PanelBorder, "PanelBorder", 0xB4B4B4},
    {Colour::HeaderBorder, "HeaderBorder", 0xC8C8C8},
    {Colour::GridAlternate, "GridAlternate", 0xEEF3F9},
    {Colour::GridLine, "GridLine", 0xD5DCE4},
    {Colour::GridBorder, "GridBorder", 0xA9B6C6},
    {Colour::GridHeader, "GridHeader", 0xE3E9F0},
    {Colour::GridHeaderLine, "GridHeaderLine", 0xC3CCD7},
    {Colour::ResultBorder, "ResultBorder", 0x8090A8},
    {Colour::LinkBlue, "LinkBlue", 0x00008B},
    {Colour::LinkPressed, "LinkPressed", 0x935F00},
    {Colour::BannerBlue, "BannerBlue", 0x1E3C78},
    {Colour::AttachBand, "AttachBand", 0xC6DCF2},
    {Colour::AttachRule, "AttachRule", 0xB0C4DC},
    {Colour::GuideShade, "GuideShade", 0xBFD8EF},
    {Colour::InfoEdge, "InfoEdge", 0x909090},
    {Colour::FocusRing, "FocusRing", 0x1A4E9E},
    {Colour::Selection, "Selection", 0x2A7BAE},
};

} // namespace

QColor Of(Colour colour) {
    for (const Named& n : Colours)
        if (n.colour == colour)
            return QColor(n.rgb);
    return QColor();
}

QString StyleSheet() {
    static const QString sheet = [] {
        registerLook();
        QFile file(QStringLiteral(":/look/look.qss"));
        file.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(file.readAll());
        for (const Named& n : Colours)
            text.replace(QLatin1Char('@') + QLatin1String(n.name) + QLatin1Char('@'),
                         QColor(n.rgb).name());
        return text;
    }();
    return sheet;
}

void Apply(QWidget* window) {
    // White on the style's own selection blue stands at 3.7 : 1 only.
    // The style's grey of a field's hint text ("gg/mm/aaaa") stands at
    // 4.0 : 1 on white; this one at 5.3 : 1.
    const QColor hint(0x6B, 0x6B, 0x6B);
    QPalette program = QApplication::palette();
    if (program.color(QPalette::Highlight) != Of(Colour::Selection) ||
        program.color(QPalette::PlaceholderText) != hint) {
        program.setColor(QPalette::Highlight, Of(Colour::Selection));
        program.setColor(QPalette::HighlightedText, Qt::white);
        program.setColor(QPalette::PlaceholderText, hint);
        QApplication::setPalette(program);
    }
    window->setStyleSheet(StyleSheet());
    FocusFrame::Install();
}

void SetRole(QWidget* widget, const char* role) {
    widget->setProperty("look", QLatin1String(role));
    // A plain widget paints a style sheet's background only when asked to.
    widget->setAttribute(Qt::WA_StyledBackground);
    // A widget the style has dressed already is dressed again for its role.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

} // namespace Look
