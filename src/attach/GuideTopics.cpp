// The texts of the guide window's topics.
#include "attach/TfrmGuida.h"

#include "BuildSettings.h"

namespace {

// Adjacent literals join into one paragraph and only a comma ends it, so a comma lost or added
// merges or splits paragraphs on screen. The array's length is counted by the compiler, so
// paragraphs can be added without changing anything else. The null entry holds the twelfth of the
// thirteen places, and paragraphs() fills it; moving it moves the password text in the guide.
const char* const CardWindowParagraphs[] = {
    "Rubricora \u00e8 un archivio Clienti semplice e intuitivo, pensato per negozianti, "
    "imprenditori, professionisti e per chiunque abbia Clienti da contattare per promozioni o "
    "per questioni rimaste in sospeso. Pu\u00f2 essere usato anche come una completa rubrica "
    "elettronica, con l'invio di e-mail e il controllo del codice fiscale, della partita IVA, "
    "del numero di carta di credito e dell'IBAN.",

    "Ogni scheda raccoglie i dati del Cliente: cognome e nome (o ragione sociale), data e "
    "comune di nascita, residenza, modalit\u00e0 di pagamento preferite, numeri di telefono di "
    "casa, dell'ufficio e del cellulare, fax, indirizzo e-mail, recapito preferenziale, codice "
    "fiscale, partita IVA, carta di credito con la sua scadenza, IBAN, estremi del documento di "
    "identit\u00e0, occupazione, stato civile, titoli e qualifiche, prodotti e servizi di "
    "interesse e zona di appartenenza.",

    "Per inserire una nuova scheda premere il pulsante Nuovo, compilare i campi e premere "
    "Salva. Per modificare una scheda gi\u00e0 presente in archivio, visualizzarla con le frecce "
    "di scorrimento oppure con la ricerca, apportare le modifiche e premere di nuovo Salva.",

    "Nel campo Questioni in sospeso si annota ci\u00f2 che resta da definire con il Cliente; "
    "spuntando la casella \"Da ricontattare\" la scheda entra nell'elenco dei Clienti da "
    "richiamare. Il pulsante Ricontatta mostra in qualsiasi momento questo elenco.",

    "Il pulsante Duplica \u00e8 comodo per le schede con dati quasi uguali, ad esempio quelle "
    "dei componenti di una stessa famiglia che abitano allo stesso indirizzo: visualizzare la "
    "scheda gi\u00e0 salvata, premere Duplica, inserire i dati nuovi e premere Salva.",

    "La ricerca trova le schede con uno o pi\u00f9 filtri contemporaneamente: ad esempio la "
    "zona di appartenenza, i prodotti o servizi di interesse, le questioni in sospeso oppure una "
    "parola contenuta nelle note.",

    "Con il pulsante Allegati (Allega file) si collegano a ogni scheda fino a tre file di "
    "qualsiasi tipo "
    "(ad esempio la copia del documento di identit\u00e0 o l'elenco degli acquisti), ciascuno "
    "con una propria descrizione. I file allegati si aprono in qualsiasi momento con il "
    "pulsante Apri.",

    "I pulsanti accanto ai campi controllano il codice fiscale, il numero di carta di credito, "
    "l'IBAN e la partita IVA; di una partita IVA corretta viene indicato anche l'Ufficio "
    "provinciale che l'ha rilasciata. Il pulsante accanto al campo E-mail avvia il programma di "
    "posta elettronica con il destinatario gi\u00e0 inserito.",

    "Ogni scheda pu\u00f2 essere visualizzata in anteprima, stampata oppure esportata in "
    "formato PDF. L'intero archivio pu\u00f2 inoltre essere esportato in un file di Microsoft "
    "Excel, che qualsiasi programma in grado di leggere i file \".XLS\" \u00e8 in grado di "
    "aprire.",

    "Rubricora si pu\u00f2 usare in una rete locale: l'archivio, posto in una cartella "
    "condivisa, viene consultato e aggiornato da pi\u00f9 postazioni di lavoro.",

    "Il programma funziona anche da una chiavetta USB: basta copiarvi la cartella del "
    "programma. Copiare la cartella \u00e8 anche il modo pi\u00f9 rapido per fare una copia di "
    "sicurezza dell'archivio.",

    nullptr, // the password paragraph names the installation's initial password

    "Rubricora \u00e8 lo strumento ideale per tenere traccia delle questioni in sospeso e "
    "raggiungere rapidamente i propri Clienti, e si impara a usarlo in pochissimo tempo.",
};

// There is no null entry here, so this topic comes out as exactly these three paragraphs and never
// mentions the password.
const char* const ExportParagraphs[] = {
    "Il pulsante di esportazione trasferisce i dati anagrafici di tutti i Clienti in un foglio "
    "di lavoro di Microsoft Excel, che qualsiasi programma in grado di gestire i file \".XLS\" "
    "(ad esempio OpenOffice o Microsoft Office) pu\u00f2 aprire.",

    "Nella finestra con la griglia dei dati, un clic sull'icona di Excel crea subito il file "
    "\".XLS\" con le schede presenti in archivio; rispondendo S\u00ec alla domanda che segue, "
    "il file viene aperto.",

    "A questo punto basta salvare il file sul disco con il nome che si preferisce.",
};

// Built at run time because the password comes from the build settings and cannot be part of a
// constant array. The single arg() call puts it where %1 stands and does not scan the inserted
// text again, so a password that itself contains "%1" is shown as it is.
QString passwordParagraph() {
    return QStringLiteral("L'accesso al programma \u00e8 protetto da una password, che si "
                          "pu\u00f2 cambiare a piacere. Per il primo accesso si usa la password "
                          "iniziale \"%1\", da digitare senza le virgolette.")
        .arg(QString::fromUtf8(BuildSettings::InitialPassword));
}

// Takes the array by reference so that its length N is deduced, 13 for the card window and 3 for
// the export; passed as a plain pointer it would lose its length and the loop below could not run
// over it. The order of the array is the order of the list.
template <std::size_t N> QStringList paragraphs(const char* const (&texts)[N]) {
    QStringList list;
    // The null test must come before the decoding: fromUtf8 of a null pointer gives an empty
    // string, which would leave a blank paragraph where the password text belongs.
    for (const char* text : texts)
        list << (text ? QString::fromUtf8(text) : passwordParagraph());
    return list;
}

} // namespace

// Any topic other than CardWindow gets the export title. Paragraphs makes the same choice with its
// own test, so a further topic needs a branch in both, or it would appear under the export title
// with the export texts.
QString TfrmGuida::Title(Topic topic) {
    return topic == Topic::CardWindow
               ? QStringLiteral("Uno sguardo a Rubricora.")
               : QStringLiteral("Esportazione archivio Clienti in Microsoft Excel.");
}

// The list is built anew on each call, the password paragraph included, so a caller may change its
// copy freely.
QStringList TfrmGuida::Paragraphs(Topic topic) {
    return topic == Topic::CardWindow ? paragraphs(CardWindowParagraphs)
                                      : paragraphs(ExportParagraphs);
}

// The separator goes only between paragraphs: the export topic's three are joined by two blank
// lines, with none after the last.
QString TfrmGuida::Text(Topic topic) {
    return Paragraphs(topic).join(QStringLiteral("\r\n\r\n"));
}
