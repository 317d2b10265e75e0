#include "app/WindowSet.h"
#include "archive/Archivio.h"
#include "archive/SafetyCopies.h"
#include "platform/Language.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "core/ProgramFolder.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

namespace {

// The folder named by "--cartella PERCORSO" (or "--cartella=PERCORSO"); a
// null text when none is named, an empty one when the option has no value.
QString folderArgument(const QStringList& arguments) {
    const QString option = QStringLiteral("--") + QLatin1String(FolderOption);
    QString folder;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == option)
            folder = i + 1 < arguments.size() ? arguments[++i] : QStringLiteral("");
        else if (arguments[i].startsWith(option + u'='))
            folder = arguments[i].mid(option.size() + 1);
    }
    return folder;
}

} // namespace

int main(int argc, char* argv[]) {
    // The arguments as given: QApplication takes out those it reads itself.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    QApplication app(argc, argv);
    // A desktop font larger than the windows' texts: the program starts
    // again drawn as much larger (this call then does not return).
    Look::FollowDesktopFont(given);
    QApplication::setApplicationName(QStringLiteral("Rubricora"));
    QApplication::setApplicationVersion(QString::fromUtf8(BuildSettings::Version));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The installed program's icon (hicolor), on its windows as in the menu.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("rubricora")));
    // The program ends when its card window (or the login window's exit
    // button) says so, not when the last window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    // Qt's own dialogs (print, preview, file) speak Italian like the rest.
    Language::InstallItalian();

    // The program folder: the one named, else the installation's choice,
    // made ready before any window reads it.
    const QString folder = folderArgument(QApplication::arguments());
    QString error;
    if (!folder.isNull() && folder.isEmpty())
        error = QStringLiteral("Il percorso della cartella del programma \u00e8 vuoto.");
    SetProgramFolderChoice(folder);
    if (!error.isEmpty() || !PrepareProgramFolder(&error)) {
        Messages::Error(QStringLiteral("Attenzione: ") + error);
        return 2;
    }

    // What a copy, restore or export stopped half-way left behind.
    SafetyCopies::RemoveLeftovers(ArchivePath());

    WindowSet windows;
    windows.Start();
    return QApplication::exec();
}
