#pragma once
// Everything that names a card field, once, beside the record's layout
// (CampiScheda in archive/Scheda.h): the caption each window and output
// gives it. Where two places word a field differently, each keeps its own
// column here, so that the difference is visible and deliberate.

#include "archive/Scheda.h"

#include <QString>

#include <array>

struct CampoNomi {
    Campo campo;
    // The card window's caption above the field (the re-contact check box's
    // text; for the attachment fields, the attachments window's caption).
    const char* card;
    // The column heading of the CSV export (rubricora-cli export --format
    // csv), which the import reads back; none for the attachments.
    const char* csv;
};

// clang-format off
inline constexpr std::array<CampoNomi, CampiCount> NomiCampi = {{
    {Campo::Cliente,      "Cognome e nome o ragione sociale:", "Cognome e nome Cliente"},
    {Campo::DataNasc,     "Data di nascita:", "Data di nascita"},
    {Campo::ComuneNasc,   "Comune di nascita:", "Comune di nascita"},
    {Campo::ProvNasc,     "Prov.", "Provincia di nascita"},
    {Campo::Sesso,        "Sesso:", "Sesso"},
    {Campo::Recapito,     "Recapito preferenziale:", "Recapito preferenziale"},
    {Campo::IndirizzoRes, "Residente in Via / Piazza e numero civico:", "Indirizzo di residenza"},
    {Campo::ProvRes,      "Prov.", "Provincia di residenza"},
    {Campo::ComuneRes,    "Comune di residenza:", "Comune di residenza"},
    {Campo::CapRes,       "CAP:", "CAP"},
    {Campo::Estremi,      "Modalit\u00e0 di pagamento:", "Modalit\u00e0 di pagamento"},
    {Campo::TelCasa,      "Tel. casa:", "Tel. casa"},
    {Campo::TelUff,       "Tel. ufficio:", "Tel. ufficio"},
    {Campo::TelCel,       "Tel. cellulare:", "Tel. cellulare"},
    {Campo::Fax,          "Fax:", "Fax"},
    {Campo::Email,        "E-mail:", "E-mail"},
    {Campo::CodFisc,      "Codice fiscale:", "Codice fiscale"},
    {Campo::Carta,        "Carta di credito n.", "Carta di credito n."},
    {Campo::ScadeCarta,   "Scadenza:", "Scadenza"},
    {Campo::PartitaIva,   "Partita IVA:", "Partita IVA"},
    {Campo::Iban,         "IBAN:", "IBAN"},
    {Campo::Documento,    "Estremi documento:", "Estremi documento"},
    {Campo::Occupazione,  "Occupazione:", "Occupazione"},
    {Campo::Civile,       "Stato civile:", "Stato civile"},
    {Campo::Titoli,       "Titoli e qualifiche:", "Titoli e qualifiche"},
    {Campo::Prodotti,     "Prodotti o servizi di interesse:", "Prodotti e servizi di interesse"},
    {Campo::Zona,         "Zona di appartenenza:", "Zona di appartenenza"},
    {Campo::Questioni,    "Questioni in sospeso:", "Questioni in sospeso"},
    {Campo::Note,         "Note:", "Note"},
    {Campo::Ricontatta,   "Da ricontattare", "Da ricontattare"},
    {Campo::File01,       "Percorso 1\u00b0 file allegato:", nullptr},
    {Campo::File02,       "Percorso 2\u00b0 file allegato:", nullptr},
    {Campo::File03,       "Percorso 3\u00b0 file allegato:", nullptr},
    {Campo::Desc01,       "Descrizione 1\u00b0 file allegato:", nullptr},
    {Campo::Desc02,       "Descrizione 2\u00b0 file allegato:", nullptr},
    {Campo::Desc03,       "Descrizione 3\u00b0 file allegato:", nullptr},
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

// The card window's caption of a field, as above.
inline QString Etichetta(Campo campo) { return QString::fromUtf8(Nomi(campo).card); }
