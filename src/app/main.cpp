#include "app/WindowSet.h"
#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "platform/Language.h"

#include "BuildSettings.h"

#include <QApplication>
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
    Language::InstallItalian();

    // What a copy, restore or export stopped half-way left behind.
    SafetyCopies::RemoveLeftovers(ArchivePath());

    WindowSet windows;
    windows.Start();
    return QApplication::exec();
}
