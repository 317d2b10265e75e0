// The card window's menu entries that bring customers in from other programs
// and send them out, and the doubles list.

#include "app/WindowSet.h"

#include "archive/Archivio.h"
#include "card/TfrmClienti.h"
#include "exchange/CardUid.h"
#include "exchange/CardVCard.h"
#include "exchange/Import.h"
#include "exchange/TfrmDoppioni.h"
#include "exchange/TfrmImporta.h"
#include "exchange/TfrmRubrica.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Failure.h"
#include "core/SaveFile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace {

const QString ImportFilter = QStringLiteral(
    "File di clienti (*.csv *.txt *.vcf *.vcard);;File CSV (*.csv *.txt);;vCard (*.vcf *.vcard);;"
    "Tutti i file (*)");

// Where the import and vCard dialogs open: the documents folder, or the home
// folder on a desktop that has none (a folder that is not there would be
// offered as the name of the file).
QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Importa clienti: the file, read whole; the archive's cards, for the
// doubles; then the preview, which writes what the user confirms.
void importa(TfrmClienti* card) {
    const QString path = Dialogs::GetOpenFileName(
        card, QStringLiteral("Importa clienti"), ImportFilter, documentsFolder());
    if (path.isEmpty())
        return;
    QString error, cause;
    std::optional<Import::Source> source = Import::ReadFile(path, &error, &cause);
    if (!source) {
        Messages::Error(error, Failure::Informative(cause), card);
        return;
    }
    if (source->rows.isEmpty()) {
        Messages::Information(QStringLiteral("Il file non contiene nessun Cliente da importare."),
                              card);
        return;
    }
    std::optional<Doubles::Index> archive;
    try {
        TArchivio archivio;
        archivio.Open(ArchivePath());
        archive = Import::ArchiveIndex(archivio);
        archivio.Close();
    } catch (const EArchivio& e) {
        Messages::Error(AccessFailureText, Failure::Informative(e.error()), card);
        return;
    }
    TfrmImporta window(std::move(*source), std::move(*archive), path, card);
    window.exec();
}

// Esporta vCard: the card as the window shows it, into a file the user names
// (offered in the documents folder under the customer's name).
void esportaVCard(TfrmClienti* card) {
    TScheda scheda{};
    card->GatherScheda(scheda);
    const QString name = GetField(scheda, Campo::Cliente);
    if (name.isEmpty()) {
        Messages::Warning(QStringLiteral("Attenzione: per esportare la scheda in formato vCard "
                                         "\u00e8 necessario indicare il nome del Cliente."),
                          card);
        return;
    }
    QString path = Dialogs::GetSaveFileName(
        card, QStringLiteral("Esporta vCard"), QStringLiteral("vCard (*.vcf)"),
        documentsFolder() + u'/' + CardVCard::FileName(name));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".vcf");
    // A card of the archive has its UID; a new one not saved yet has none.
    const std::optional<int> number = card->Numero();
    const QString uid =
        number ? CardUid::Of(CardUid::ArchiveIdentity(ArchivePath()), *number) : QString();
    QString cause;
    if (!SaveFile::Replace(path, CardVCard::Write(scheda, uid), ProgramDataFiles(), &cause)) {
        Messages::Error(QStringLiteral("Attenzione: il sistema non permette di scrivere il file ") +
                            QDir::toNativeSeparators(path) + u'.',
                        Failure::Informative(cause), card);
        return;
    }
    Messages::Information(QStringLiteral("La scheda \u00e8 stata esportata nel file ") +
                              QDir::toNativeSeparators(path) + u'.',
                          card);
}

} // namespace

void WireExchange(TfrmClienti* card) {
    QAction* vcard = card->AddCommand({.name = "actEsportaVCard",
                                       .hint = "Esporta la scheda corrente in formato vCard, per "
                                               "un telefono o un programma di posta.",
                                       .menu = "Scheda",
                                       .entry = "Esporta vCard",
                                       .after = "cmdPDF"});
    QObject::connect(vcard, &QAction::triggered, card, [card] { esportaVCard(card); });

    QAction* importaClienti = card->AddCommand({.name = "actImporta",
                                                .hint = "Importa clienti da un file CSV o vCard.",
                                                .menu = "Archivio",
                                                .entry = "Importa clienti...",
                                                .after = "actEsportaXlsx"});
    QObject::connect(importaClienti, &QAction::triggered, card, [card] { importa(card); });

    // A new doubles list each time, owned by the card window, modal.
    QAction* doppie =
        card->AddCommand({.name = "actDoppie",
                          .hint = "Elenca le schede che sembrano dello stesso Cliente.",
                          .menu = "Archivio",
                          .entry = "Schede doppie",
                          .after = "actImporta"});
    QObject::connect(doppie, &QAction::triggered, card, [card] {
        TfrmDoppioni window(card, card);
        window.exec();
    });

    // The register in an address book that phones read; a new window each
    // time, modal. A change received there reaches the archive only through
    // the import preview.
    QAction* rubrica = card->AddCommand(
        {.name = "actRubrica",
         .hint = "Invia le schede a una rubrica CardDAV, che il telefono e il programma di posta "
                 "leggono, e riceve quello che vi \u00e8 cambiato.",
         .menu = "Archivio",
         .entry = "Rubrica condivisa (CardDAV)...",
         .after = "actDoppie"});
    QObject::connect(rubrica, &QAction::triggered, card, [card] {
        TfrmRubrica window(card);
        window.exec();
    });
}
