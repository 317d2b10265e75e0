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
};

// clang-format off
inline constexpr std::array<CampoNomi, CampiCount> NomiCampi = {{
    {Campo::Cliente,      "Cognome e nome o ragione sociale:"},
    {Campo::DataNasc,     "Data di nascita:"},
    {Campo::ComuneNasc,   "Comune di nascita:"},
    {Campo::ProvNasc,     "Prov."},
    {Campo::Sesso,        "Sesso:"},
    {Campo::Recapito,     "Recapito preferenziale:"},
    {Campo::IndirizzoRes, "Residente in Via / Piazza e numero civico:"},
    {Campo::ProvRes,      "Prov."},
    {Campo::ComuneRes,    "Comune di residenza:"},
    {Campo::CapRes,       "CAP:"},
    {Campo::Estremi,      "Modalit\u00e0 di pagamento:"},
    {Campo::TelCasa,      "Tel. casa:"},
    {Campo::TelUff,       "Tel. ufficio:"},
    {Campo::TelCel,       "Tel. cellulare:"},
    {Campo::Fax,          "Fax:"},
    {Campo::Email,        "E-mail:"},
    {Campo::CodFisc,      "Codice fiscale:"},
    {Campo::Carta,        "Carta di credito n."},
    {Campo::ScadeCarta,   "Scadenza:"},
    {Campo::PartitaIva,   "Partita IVA:"},
    {Campo::Iban,         "IBAN:"},
    {Campo::Documento,    "Estremi documento:"},
    {Campo::Occupazione,  "Occupazione:"},
    {Campo::Civile,       "Stato civile:"},
    {Campo::Titoli,       "Titoli e qualifiche:"},
    {Campo::Prodotti,     "Prodotti o servizi di interesse:"},
    {Campo::Zona,         "Zona di appartenenza:"},
    {Campo::Questioni,    "Questioni in sospeso:"},
    {Campo::Note,         "Note:"},
    {Campo::Ricontatta,   "Da ricontattare"},
    {Campo::File01,       "Percorso 1\u00b0 file allegato:"},
    {Campo::File02,       "Percorso 2\u00b0 file allegato:"},
    {Campo::File03,       "Percorso 3\u00b0 file allegato:"},
    {Campo::Desc01,       "Descrizione 1\u00b0 file allegato:"},
    {Campo::Desc02,       "Descrizione 2\u00b0 file allegato:"},
    {Campo::Desc03,       "Descrizione 3\u00b0 file allegato:"},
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
