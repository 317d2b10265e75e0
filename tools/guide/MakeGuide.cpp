// Writes the user guide as a PDF document:
//   MakeGuide <source.html> <output.pdf> [<screenshot.png>]
// and, when asked, the card window as the screenshot of the package's
// AppStream metadata, taken as the guide's pictures are.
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
#include "guide/GuidePages.h"
#include "core/ProgramFolder.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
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

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return fail(QStringLiteral("usage: MakeGuide <source.html> <output.pdf> [<screenshot.png>]"));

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
    if (argc == 4) {
        const QString screenshot = QString::fromLocal8Bit(argv[3]);
        QWidget* card = nullptr;
        for (QWidget* w : windows.Windows())
            if (w->objectName() == u"frmClienti")
                card = w;
        if (!card || !picture(card).save(screenshot, "PNG"))
            return fail(QStringLiteral("cannot write %1").arg(screenshot));
    }
    const QStringList chapters = GuidePages::ChaptersAfterContents(html);
    document.setHtml(GuidePages::WithContents(html, chapters));

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Guida all'utilizzo di Rubricora"));
    writer.setCreator(QString::fromUtf8(BuildSettings::VendorName));
    GuidePages::Pages pages(document, writer);
    pages.fitPictures();
    if (!pages.numberContents(chapters))
        return fail(QStringLiteral("the contents do not match the chapters"));
    pages.print();
    return QFile::exists(QString::fromLocal8Bit(argv[2]))
               ? 0
               : fail(QStringLiteral("cannot write %1").arg(QString::fromLocal8Bit(argv[2])));
}
