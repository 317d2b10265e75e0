// The card window's menu entries that bring customers in from other programs
// and send them out, and the doubles list.

#include "app/WindowSet.h"

#include "archive/Archivio.h"
#include "card/TfrmClienti.h"
#include "exchange/Import.h"
#include "exchange/TfrmDoppioni.h"
#include "exchange/TfrmImporta.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"

#include <QAction>
#include <QStandardPaths>

#include <optional>

namespace {

const QString ImportFilter = QStringLiteral(
    "File di clienti (*.csv *.txt *.vcf *.vcard);;File CSV (*.csv *.txt);;vCard (*.vcf *.vcard);;"
    "Tutti i file (*)");

// Importa clienti: the file, read whole; the archive's cards, for the
// doubles; then the preview, which writes what the user confirms.
void importa(TfrmClienti* card) {
    const QString path = Dialogs::GetOpenFileName(
        card, QStringLiteral("Importa clienti"), ImportFilter,
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (path.isEmpty())
        return;
    QString error;
    std::optional<Import::Source> source = Import::ReadFile(path, &error);
    if (!source) {
        Messages::Error(error, card);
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
    } catch (const EArchivio&) {
        Messages::Error(AccessFailureText, card);
        return;
    }
    TfrmImporta window(std::move(*source), std::move(*archive), path, card);
    window.exec();
}

} // namespace

void WireExchange(TfrmClienti* card) {
    QAction* importaClienti = card->AddCommand({.name = "actImporta",
                                                .hint = "Importa clienti da un file CSV o vCard.",
                                                .menu = "Archivio",
                                                .entry = "Importa clienti...",
                                                .after = "cmdEsporta"});
    QObject::connect(importaClienti, &QAction::triggered, card, [card] { importa(card); });

    // A new doubles list each time, owned by the card window, modal.
    QAction* doppie = card->AddCommand({.name = "actDoppie",
                                        .hint = "Elenca le schede che sembrano dello stesso Cliente.",
                                        .menu = "Archivio",
                                        .entry = "Schede doppie",
                                        .after = "actImporta"});
    QObject::connect(doppie, &QAction::triggered, card, [card] {
        TfrmDoppioni window(card, card);
        window.exec();
    });
}
