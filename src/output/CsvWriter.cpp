#include "output/CsvWriter.h"

#include "core/CodePage.h"

namespace CsvWriter {

const std::array<Colonna, ColonneCount> Colonne = {{
    {"Cognome e nome Cliente", Campo::Cliente},
    {"Data di nascita", Campo::DataNasc},
    {"Comune di nascita", Campo::ComuneNasc},
    {"Provincia di nascita", Campo::ProvNasc},
    {"Sesso", Campo::Sesso},
    {"Recapito preferenziale", Campo::Recapito},
    {"Indirizzo di residenza", Campo::IndirizzoRes},
    {"Comune di residenza", Campo::ComuneRes},
    {"Provincia di residenza", Campo::ProvRes},
    {"CAP", Campo::CapRes},
    {"Modalit\u00e0 di pagamento", Campo::Estremi},
    {"Tel. casa", Campo::TelCasa},
    {"Tel. ufficio", Campo::TelUff},
    {"Tel. cellulare", Campo::TelCel},
    {"Fax", Campo::Fax},
    {"E-mail", Campo::Email},
    {"Codice fiscale", Campo::CodFisc},
    {"Carta di credito n.", Campo::Carta},
    {"Scadenza", Campo::ScadeCarta},
    {"Partita IVA", Campo::PartitaIva},
    {"IBAN", Campo::Iban},
    {"Estremi documento", Campo::Documento},
    {"Occupazione", Campo::Occupazione},
    {"Stato civile", Campo::Civile},
    {"Titoli e qualifiche", Campo::Titoli},
    {"Prodotti e servizi di interesse", Campo::Prodotti},
    {"Zona di appartenenza", Campo::Zona},
    {"Questioni in sospeso", Campo::Questioni},
    {"Note", Campo::Note},
    {"Da ricontattare", Campo::Ricontatta},
}};

namespace {

// A cell in quotes, its quotes doubled; `utf8` is already UTF-8. A value a
// spreadsheet program would take for a formula (LibreOffice one beginning
// with "=", Excel also "+", "-" and "@", quotes or not) goes out after an
// apostrophe, the spreadsheets' own mark of a text: it is shown as text and
// never run (see TakesTextMark).
void appendCell(QByteArray& out, QByteArrayView utf8, bool first) {
    if (!first)
        out.append(';');
    out.append('"');
    if (TakesTextMark(utf8))
        out.append('\'');
    qsizetype run = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '"') {
            out.append(utf8.sliced(run, i + 1 - run));
            out.append('"');
            run = i + 1;
        }
    }
    out.append(utf8.sliced(run));
    out.append('"');
}

} // namespace

void AppendHeader(QByteArray& out, bool numbered) {
    out.append("\xEF\xBB\xBF");
    if (numbered)
        appendCell(out, NumeroHeader, true);
    for (const Colonna& c : Colonne)
        appendCell(out, c.header, !numbered && &c == &Colonne.front());
    out.append("\r\n");
}

void AppendRow(QByteArray& out, const TScheda& scheda, int number) {
    if (number > 0)
        appendCell(out, QByteArray::number(number), true);
    QByteArray utf8;
    for (const Colonna& c : Colonne) {
        utf8.resize(0);
        CodePage::AppendUtf8(utf8, TrimmedField(scheda, c.campo));
        appendCell(out, utf8, number <= 0 && &c == &Colonne.front());
    }
    out.append("\r\n");
}

} // namespace CsvWriter
