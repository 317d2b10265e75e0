#include "platform/Language.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Language {
namespace {

// Every file dialog shown, Qt's own included (the print dialog's "print to
// file", the preview's PDF export), writes sizes and dates the Italian way.
class ItalianFileDialogs : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                Dialogs::UseItalianFileDetails(dialog);
        return false;
    }
};

} // namespace

void InstallItalian() {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // A desktop's native dialogs would speak the system's language.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    qApp->installEventFilter(new ItalianFileDialogs(qApp));
    // The translator installed last is asked first: the program's own texts
    // come before Qt's.
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    auto* extra = new QTranslator(QCoreApplication::instance());
    if (extra->load(QStringLiteral(":/translations/qt_extra_it.qm")))
        QCoreApplication::installTranslator(extra);
}

} // namespace Language
