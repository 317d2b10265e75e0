#include "app/WindowSet.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QStyleFactory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rubricora"));
    QApplication::setApplicationVersion(QString::fromUtf8(BuildSettings::Version));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The program ends when its card window (or the login window's exit
    // button) says so, not when the last window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    // Qt's own dialogs (print, preview, file) speak Italian like the rest.
    QTranslator qtItalian;
    if (qtItalian.load(QStringLiteral("qtbase_it"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtItalian);

    WindowSet windows;
    windows.Start();
    return QApplication::exec();
}
