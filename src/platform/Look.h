#pragma once
// The program's look in one place: its colours, one name each, and its style
// sheet (look.qss). The sheet's rules pick controls by the role a window
// gives them (SetRole) and write each colour as its name between two at
// signs, so that a colour is changed here once for every window that uses it.
// The colours of the pictures the program draws stay with their pictures.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

namespace Look {

// The four faces the windows and reports name, each named here only (the
// system's fontconfig stands in metric-compatible faces where they are
// missing; the two lists' Courier New stays monospaced).
enum class Face { Verdana, Tahoma, Arial, CourierNew };
QString FaceName(Face face);
// A font of `face` at a size in pixels (see Window::Font).
QFont Font(Face face, int pixelSize, bool bold = false);

// The desktop's font against the one the windows are drawn for: Qt's own
// default desktop font, 9 points (12 pixels at 96 dpi), which the platform
// gives where no desktop setting names another (the offscreen and X11
// platforms, Qt's GNOME theme). 1 for that size or a smaller one; 4/3 for a
// 12-point font. The windows set their texts in pixels, so that at the
// default they keep their design; a desktop font set larger (the KDE font
// setting, qt6ct, QApplication::setFont) enlarges them by this ratio, with
// the windows around them. (A larger font DPI, Xft.dpi or QT_FONT_DPI, Qt
// already turns into a scale factor of the whole program.)
qreal DesktopFontScale(const QFont& desktopFont);

// Called in main right after the application is made, before any window,
// with the arguments as the program was given them (QApplication takes out
// its own). Where the desktop font (QApplication::font()) is larger than the
// windows' (DesktopFontScale > 1), the program starts again in its place,
// drawn that much larger: Qt takes a scale factor for the whole program only
// before it starts. In the program started again, Qt's own dialogs and
// message boxes keep the size of the desktop font, and the programs it
// starts see the environment it was given. Does nothing where the font is
// not larger, or where the program cannot start again (it goes on at its
// design size).
void FollowDesktopFont(const QStringList& givenArguments);

// The ratio the program is drawn larger by for the desktop font (1 unless
// FollowDesktopFont started it again).
qreal FollowedFontScale();

enum class Colour {
    CaptionBlue,   // captions, labels and titles over the light backgrounds
    SlateBlue,     // the status strips
    CardWindow,    // the card window around its panel
    CardPanel,     // the card window's panel
    SectionFill,   // the card's sections
    SectionBorder, // the outline of the sections and of the command column
    NoticeCyan,    // the search window's count and wait notices
    Crimson,       // titles and words that call for attention
    PathGrey,      // the attachment paths, which are read only
    HighlightFill, // the frame behind the field that has the focus
    HighlightEdge,
    RoseShade,     // the login windows: the top of their background
    RoseBorder,    // their boxes and fields
    MidnightBlue,  // the check windows: their background and field strip
    ContainerGrey, // their card
    ExportWindow,  // the export window around its panel
    PanelGrey,     // its panel
    PanelBorder,
    HeaderBorder, // its header strip
    GridAlternate, // its grid
    GridLine,
    GridBorder,
    GridHeader,
    GridHeaderLine,
    ResultBorder, // the tax-code calculation's result
    LinkBlue,     // a link, and a link being pressed
    LinkPressed,
    BannerBlue, // the words of the attachment, guide and information banners
    AttachBand, // the attachment window's bands, shaded down to white
    AttachRule, // and their outlines
    GuideShade, // the guide window's background, shaded up from white
    InfoEdge,   // the information window's card outline
    FocusRing,  // the ring around the button, box, link, list or grid with the focus
    Selection,  // the selected line or cell, and selected text, under white text
};

QColor Of(Colour colour);

// The style sheet with every colour name replaced by its colour.
QString StyleSheet();

// Gives `window` the program's style sheet (and the program its selection
// colour); every window calls it once.
void Apply(QWidget* window);

// The role by which the style sheet picks `widget` ("caption", "section", ...).
void SetRole(QWidget* widget, const char* role);

} // namespace Look
