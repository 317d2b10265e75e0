#pragma once
// Everything that names a card field, once, beside the record's layout
// (CampiScheda in archive/Scheda.h): the caption each window gives it, the
// heading each output writes for it, the names the command line and the
// vCard use, and the headers the import knows it by. Where two places word a
// field differently ("Prodotti o servizi di interesse:" on the card,
// "Prodotti e servizi:" on the printed card), each keeps its own column here,
// so that the difference is visible and deliberate. A place that does not
// show a field has none (nullptr).

#include "archive/Scheda.h"

#include <QString>

#include <array>
#include <initializer_list>

struct CampoNomi {
    Campo campo;
    // The card window's caption above the field (the re-contact check box's
    // text; for the attachment fields, the attachments window's caption).
    const char* card = nullptr;
    // The field's name in a sentence (the import's notes and its preview's
    // headings, the command line's card text, what a screen reader calls the
    // control), where the card's caption without its colon would not do:
    // both provinces are captioned "Prov.".
    const char* label = nullptr;
    // The search window's caption above the filter field.
    const char* search = nullptr;
    // The title of the printed card's row that shows the field (the birth
    // place's and the residence's rows also show the province, the payment
    // card's row its expiry).
    const char* report = nullptr;
    // The export window's grid heading of the column that shows the field
    // (the birth place's and the residence's columns also show the
    // province), and that column's heading in "Clienti.xls".
    const char* grid = nullptr;
    const char* sheet = nullptr;
    // The column heading of the CSV export (rubricora-cli export --format
    // csv) and of the .xlsx workbook.
    const char* csv = nullptr;
    const char* xlsx = nullptr;
    // The key of the field in the command line's JSON.
    const char* json = nullptr;
    // The standard vCard property the field is written as (the four parts of
    // the residence share the home address, ADR), and the program's own
    // X- property that carries the field exactly. The payment card has
    // neither: it never leaves the program in a vCard.
    const char* vcard = nullptr;
    const char* vcardX = nullptr;
    // Further headers the import takes for the field, besides all the
    // headings above: Italian and English names as spreadsheet programs,
    // Outlook and Google Contacts write them. Compared without case, accents,
    // blanks or punctuation.
    std::initializer_list<const char*> synonyms = {};
};

// The heading of the card number where an output shows it (the export
// window's first column, a numbered CSV file), and its key in the JSON.
inline constexpr const char* NumeroHeading = "N.";
inline constexpr const char* NumeroJson = "numero";

// clang-format off
inline constexpr std::array<CampoNomi, CampiCount> NomiCampi = {{
    {.campo = Campo::Cliente,
     .card = "Cognome e nome o ragione sociale:",
     .search = "Cognome e nome Cliente:",
     .report = "Cognome e nome:",
     .grid = "Cognome e nome Cliente",
     .sheet = "Cognome e nome Cliente",
     .csv = "Cognome e nome Cliente",
     .xlsx = "Cognome e nome Cliente",
     .json = "Cliente",
     .vcard = "FN",
     .vcardX = "X-RUBRICORA-CLIENTE",
     .synonyms = {"cognome e nome", "cognome e nome cliente", "cognome e nome o ragione sociale",
                  "nome e cognome", "nominativo", "cliente", "ragione sociale", "denominazione",
                  "nome completo", "name", "full name", "display name", "nome visualizzato"}},
    {.campo = Campo::DataNasc,
     .card = "Data di nascita:",
     .report = "Data di nascita:",
     .grid = "Data di nascita",
     .sheet = "Data di nascita",
     .csv = "Data di nascita",
     .xlsx = "Data di nascita",
     .json = "DataNasc",
     .vcard = "BDAY",
     .vcardX = "X-RUBRICORA-DATANASC",
     .synonyms = {"data di nascita", "data nascita", "nato il", "nata il", "nascita", "compleanno",
                  "birthday", "date of birth", "bday"}},
    {.campo = Campo::ComuneNasc,
     .card = "Comune di nascita:",
     .report = "Comune di nascita:",
     .grid = "Comune / Stato estero di nascita",
     .sheet = "Comune di nascita",
     .csv = "Comune di nascita",
     .xlsx = "Comune di nascita",
     .json = "ComuneNasc",
     .vcardX = "X-RUBRICORA-COMUNENASC",
     .synonyms = {"comune di nascita", "luogo di nascita", "comune nascita",
                  "comune / stato estero di nascita", "nato a", "nata a", "place of birth"}},
    {.campo = Campo::ProvNasc,
     .card = "Prov.",
     .label = "Prov. di nascita",
     .csv = "Provincia di nascita",
     .xlsx = "Provincia di nascita",
     .json = "ProvNasc",
     .vcardX = "X-RUBRICORA-PROVNASC",
     .synonyms = {"provincia di nascita", "prov nascita", "prov di nascita", "prov. nascita"}},
    {.campo = Campo::Sesso,
     .card = "Sesso:",
     .report = "Sesso:",
     .csv = "Sesso",
     .xlsx = "Sesso",
     .json = "Sesso",
     .vcard = "GENDER",
     .vcardX = "X-RUBRICORA-SESSO",
     .synonyms = {"sesso", "genere", "sex", "gender"}},
    {.campo = Campo::Recapito,
     .card = "Recapito preferenziale:",
     .report = "Recapito preferenziale:",
     .grid = "Recapito preferenziale",
     .sheet = "Recapito preferenziale",
     .csv = "Recapito preferenziale",
     .xlsx = "Recapito preferenziale",
     .json = "Recapito",
     .vcardX = "X-RUBRICORA-RECAPITO",
     .synonyms = {"recapito preferenziale", "recapito"}},
    {.campo = Campo::IndirizzoRes,
     .card = "Residente in Via / Piazza e numero civico:",
     .report = "Indirizzo di residenza:",
     .grid = "Indirizzo di residenza",
     .sheet = "Indirizzo di residenza",
     .csv = "Indirizzo di residenza",
     .xlsx = "Indirizzo di residenza",
     .json = "IndirizzoRes",
     .vcard = "ADR;TYPE=home",
     .vcardX = "X-RUBRICORA-INDIRIZZORES",
     .synonyms = {"indirizzo", "indirizzo di residenza", "via", "residenza", "address", "street",
                  "home street", "address 1 - street", "via (ab.)", "indirizzo (ab.)"}},
    {.campo = Campo::ProvRes,
     .card = "Prov.",
     .label = "Prov. di residenza",
     .csv = "Provincia di residenza",
     .xlsx = "Provincia di residenza",
     .json = "ProvRes",
     .vcard = "ADR;TYPE=home",
     .vcardX = "X-RUBRICORA-PROVRES",
     .synonyms = {"provincia", "prov", "prov.", "provincia di residenza", "sigla provincia",
                  "region", "state", "home state", "address 1 - region", "provincia (ab.)"}},
    {.campo = Campo::ComuneRes,
     .card = "Comune di residenza:",
     .search = "Comune di residenza:",
     .report = "Comune di residenza:",
     .grid = "Comune di residenza",
     .sheet = "Comune di residenza",
     .csv = "Comune di residenza",
     .xlsx = "Comune di residenza",
     .json = "ComuneRes",
     .vcard = "ADR;TYPE=home",
     .vcardX = "X-RUBRICORA-COMUNERES",
     .synonyms = {"citta", "comune", "comune di residenza", "localita", "paese", "city",
                  "home city", "address 1 - city", "citta (ab.)"}},
    {.campo = Campo::CapRes,
     .card = "CAP:",
     .csv = "CAP",
     .xlsx = "CAP",
     .json = "CapRes",
     .vcard = "ADR;TYPE=home",
     .vcardX = "X-RUBRICORA-CAPRES",
     .synonyms = {"cap", "c.a.p.", "codice postale", "zip", "zip code", "postal code",
                  "home postal code", "address 1 - postal code", "cap (ab.)"}},
    {.campo = Campo::Estremi,
     .card = "Modalit\u00e0 di pagamento:",
     .report = "Modalit\u00e0 pagamento:",
     .grid = "Modalit\u00e0 di pagamento",
     .sheet = "Modalit\u00e0 di pagamento",
     .csv = "Modalit\u00e0 di pagamento",
     .xlsx = "Modalit\u00e0 di pagamento",
     .json = "Estremi",
     .vcardX = "X-RUBRICORA-ESTREMI",
     .synonyms = {"modalita di pagamento", "pagamento", "modalita pagamento"}},
    {.campo = Campo::TelCasa,
     .card = "Tel. casa:",
     .report = "Tel. casa:",
     .grid = "Tel. casa",
     .sheet = "Tel. casa",
     .csv = "Tel. casa",
     .xlsx = "Tel. casa",
     .json = "TelCasa",
     .vcard = "TEL;TYPE=home",
     .vcardX = "X-RUBRICORA-TELCASA",
     .synonyms = {"telefono", "tel", "tel.", "tel. casa", "telefono casa", "telefono abitazione",
                  "telefono fisso", "phone", "home phone", "abitazione"}},
    {.campo = Campo::TelUff,
     .card = "Tel. ufficio:",
     .report = "Tel. ufficio:",
     .grid = "Tel. ufficio",
     .sheet = "Tel. ufficio",
     .csv = "Tel. ufficio",
     .xlsx = "Tel. ufficio",
     .json = "TelUff",
     .vcard = "TEL;TYPE=work",
     .vcardX = "X-RUBRICORA-TELUFF",
     .synonyms = {"tel. ufficio", "telefono ufficio", "telefono lavoro", "ufficio",
                  "business phone", "work phone", "office phone"}},
    {.campo = Campo::TelCel,
     .card = "Tel. cellulare:",
     .report = "Tel. cellulare:",
     .grid = "Tel. cellulare",
     .sheet = "Tel. cellulare",
     .csv = "Tel. cellulare",
     .xlsx = "Tel. cellulare",
     .json = "TelCel",
     .vcard = "TEL;TYPE=cell",
     .vcardX = "X-RUBRICORA-TELCEL",
     .synonyms = {"cellulare", "tel. cellulare", "telefono cellulare", "cell", "cell.", "mobile",
                  "mobile phone", "cellular"}},
    {.campo = Campo::Fax,
     .card = "Fax:",
     .report = "Fax:",
     .grid = "Fax",
     .sheet = "Fax",
     .csv = "Fax",
     .xlsx = "Fax",
     .json = "Fax",
     .vcard = "TEL;TYPE=fax",
     .vcardX = "X-RUBRICORA-FAX",
     .synonyms = {"fax", "home fax", "business fax", "fax ufficio", "fax casa"}},
    {.campo = Campo::Email,
     .card = "E-mail:",
     .report = "E-mail:",
     .grid = "E-mail",
     .sheet = "E-mail",
     .csv = "E-mail",
     .xlsx = "E-mail",
     .json = "Email",
     .vcard = "EMAIL",
     .vcardX = "X-RUBRICORA-EMAIL",
     .synonyms = {"email", "e-mail", "posta elettronica", "indirizzo email", "indirizzo e-mail",
                  "indirizzo posta elettronica", "e-mail address", "email address", "mail", "pec"}},
    {.campo = Campo::CodFisc,
     .card = "Codice fiscale:",
     .search = "Codice fiscale:",
     .report = "Codice fiscale:",
     .grid = "Codice fiscale",
     .sheet = "Codice fiscale",
     .csv = "Codice fiscale",
     .xlsx = "Codice fiscale",
     .json = "CodFisc",
     .vcardX = "X-RUBRICORA-CODFISC",
     .synonyms = {"codice fiscale", "cf", "c.f.", "cod. fiscale", "cod fiscale", "codice fisc."}},
    {.campo = Campo::Carta,
     .card = "Carta di credito n.",
     .report = "Carta di credito:",
     .grid = "Carta di credito n.",
     .sheet = "Carta di credito n.",
     .csv = "Carta di credito n.",
     .xlsx = "Carta di credito n.",
     .json = "Carta",
     .synonyms = {"carta di credito", "carta di credito n.", "numero carta"}},
    {.campo = Campo::ScadeCarta,
     .card = "Scadenza:",
     .grid = "Scadenza",
     .sheet = "Scadenza",
     .csv = "Scadenza",
     .xlsx = "Scadenza",
     .json = "ScadeCarta",
     .synonyms = {"scadenza", "scadenza carta"}},
    {.campo = Campo::PartitaIva,
     .card = "Partita IVA:",
     .search = "Partita IVA:",
     .report = "Partita IVA:",
     .grid = "Partita IVA",
     .sheet = "Partita IVA",
     .csv = "Partita IVA",
     .xlsx = "Partita IVA",
     .json = "PartitaIva",
     .vcardX = "X-RUBRICORA-PARTITAIVA",
     .synonyms = {"partita iva", "p.iva", "p. iva", "piva", "p.i.", "partita i.v.a.", "vat",
                  "vat number"}},
    {.campo = Campo::Iban,
     .card = "IBAN:",
     .report = "IBAN:",
     .grid = "IBAN",
     .sheet = "IBAN",
     .csv = "IBAN",
     .xlsx = "IBAN",
     .json = "Iban",
     .vcardX = "X-RUBRICORA-IBAN",
     .synonyms = {"iban", "codice iban"}},
    {.campo = Campo::Documento,
     .card = "Estremi documento:",
     .search = "Estremi documento:",
     .report = "Estremi documento:",
     .grid = "Estremi documento",
     .sheet = "Estremi documento",
     .csv = "Estremi documento",
     .xlsx = "Estremi documento",
     .json = "Documento",
     .vcardX = "X-RUBRICORA-DOCUMENTO",
     .synonyms = {"estremi documento", "documento", "documento di identita"}},
    {.campo = Campo::Occupazione,
     .card = "Occupazione:",
     .search = "Occupazione:",
     .report = "Occupazione:",
     .grid = "Occupazione",
     .sheet = "Occupazione",
     .csv = "Occupazione",
     .xlsx = "Occupazione",
     .json = "Occupazione",
     .vcard = "TITLE",
     .vcardX = "X-RUBRICORA-OCCUPAZIONE",
     .synonyms = {"occupazione", "professione", "lavoro", "mestiere"}},
    {.campo = Campo::Civile,
     .card = "Stato civile:",
     .grid = "Stato civile",
     .sheet = "Stato civile",
     .csv = "Stato civile",
     .xlsx = "Stato civile",
     .json = "Civile",
     .vcardX = "X-RUBRICORA-CIVILE",
     .synonyms = {"stato civile"}},
    {.campo = Campo::Titoli,
     .card = "Titoli e qualifiche:",
     .report = "Titoli e qualifiche:",
     .grid = "Titoli e qualifiche",
     .sheet = "Titoli e qualifiche",
     .csv = "Titoli e qualifiche",
     .xlsx = "Titoli e qualifiche",
     .json = "Titoli",
     .vcardX = "X-RUBRICORA-TITOLI",
     .synonyms = {"titoli e qualifiche", "titolo", "titoli", "qualifica", "job title", "title",
                  "organization 1 - title", "organization title", "posizione"}},
    {.campo = Campo::Prodotti,
     .card = "Prodotti o servizi di interesse:",
     .search = "Prodotti e servizi di interesse:",
     .report = "Prodotti e servizi:",
     .grid = "Prodotti e servizi di interesse",
     .sheet = "Prodotti e servizi di interesse",
     .csv = "Prodotti e servizi di interesse",
     .xlsx = "Prodotti e servizi di interesse",
     .json = "Prodotti",
     .vcardX = "X-RUBRICORA-PRODOTTI",
     .synonyms = {"prodotti e servizi di interesse", "prodotti o servizi di interesse", "prodotti",
                  "interessi"}},
    {.campo = Campo::Zona,
     .card = "Zona di appartenenza:",
     .search = "Zona di appartenenza:",
     .report = "Zona di appartenenza:",
     .grid = "Zona di appartenenza",
     .sheet = "Zona di appartenenza",
     .csv = "Zona di appartenenza",
     .xlsx = "Zona di appartenenza",
     .json = "Zona",
     .vcardX = "X-RUBRICORA-ZONA",
     .synonyms = {"zona di appartenenza", "zona", "area"}},
    {.campo = Campo::Questioni,
     .card = "Questioni in sospeso:",
     .search = "Questioni in sospeso:",
     .report = "Questioni in sospeso:",
     .grid = "Questioni in sospeso",
     .sheet = "Questioni in sospeso",
     .csv = "Questioni in sospeso",
     .xlsx = "Questioni in sospeso",
     .json = "Questioni",
     .vcardX = "X-RUBRICORA-QUESTIONI",
     .synonyms = {"questioni in sospeso", "questioni"}},
    {.campo = Campo::Note,
     .card = "Note:",
     .search = "Note:",
     .report = "Note:",
     .grid = "Note",
     .sheet = "Note",
     .csv = "Note",
     .xlsx = "Note",
     .json = "Note",
     .vcard = "NOTE",
     .vcardX = "X-RUBRICORA-NOTE",
     .synonyms = {"note", "notes", "annotazioni", "commenti", "osservazioni"}},
    {.campo = Campo::Ricontatta,
     .card = "Da ricontattare",
     .csv = "Da ricontattare",
     .xlsx = "Da ricontattare",
     .json = "Ricontatta",
     .vcardX = "X-RUBRICORA-RICONTATTA",
     .synonyms = {"da ricontattare", "ricontattare", "ricontatta"}},
    {.campo = Campo::File01,
     .card = "Percorso 1\u00b0 file allegato:",
     .xlsx = "File allegato 1",
     .json = "File01"},
    {.campo = Campo::File02,
     .card = "Percorso 2\u00b0 file allegato:",
     .xlsx = "File allegato 2",
     .json = "File02"},
    {.campo = Campo::File03,
     .card = "Percorso 3\u00b0 file allegato:",
     .xlsx = "File allegato 3",
     .json = "File03"},
    {.campo = Campo::Desc01,
     .card = "Descrizione 1\u00b0 file allegato:",
     .xlsx = "Descrizione file 1",
     .json = "Desc01"},
    {.campo = Campo::Desc02,
     .card = "Descrizione 2\u00b0 file allegato:",
     .xlsx = "Descrizione file 2",
     .json = "Desc02"},
    {.campo = Campo::Desc03,
     .card = "Descrizione 3\u00b0 file allegato:",
     .xlsx = "Descrizione file 3",
     .json = "Desc03"},
}};
// clang-format on

constexpr bool NomiInOrdine() {
    for (int i = 0; i < CampiCount; ++i)
        if (static_cast<int>(NomiCampi[i].campo) != i)
            return false;
    return true;
}
static_assert(NomiInOrdine(), "one row per field, in the record's order");

inline constexpr const CampoNomi& Nomi(Campo c) { return NomiCampi[static_cast<int>(c)]; }

// A name of the table as text; empty where the column has none.
inline QString Nome(const char* name) { return name ? QString::fromUtf8(name) : QString(); }

// The card window's caption of a field, as above.
inline QString Etichetta(Campo campo) { return Nome(Nomi(campo).card); }

// The vCard property a field is written as, without its parameters ("TEL"
// of "TEL;TYPE=home"); empty where it has none.
inline QString VCardName(Campo campo) {
    const QString property = Nome(Nomi(campo).vcard);
    return property.left(property.indexOf(u';'));
}

// The field's name in a sentence: its label, else its card caption without
// the closing colon ("Codice fiscale", "Prov. di nascita").
inline QString NomeCampo(Campo campo) {
    if (const char* label = Nomi(campo).label)
        return QString::fromUtf8(label);
    QString caption = Etichetta(campo);
    if (caption.endsWith(u':'))
        caption.chop(1);
    return caption;
}
