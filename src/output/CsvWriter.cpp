#include "output/CsvWriter.h"

#include "archive/FieldTable.h"

#include "core/CodePage.h"

namespace CsvWriter {

const std::array<Colonna, ColonneCount> Colonne = {{
    {Nomi(Campo::Cliente).csv, Campo::Cliente},
    {Nomi(Campo::DataNasc).csv, Campo::DataNasc},
    {Nomi(Campo::ComuneNasc).csv, Campo::ComuneNasc},
    {Nomi(Campo::ProvNasc).csv, Campo::ProvNasc},
    {Nomi(Campo::Sesso).csv, Campo::Sesso},
    {Nomi(Campo::Recapito).csv, Campo::Recapito},
    {Nomi(Campo::IndirizzoRes).csv, Campo::IndirizzoRes},
    {Nomi(Campo::ComuneRes).csv, Campo::ComuneRes},
    {Nomi(Campo::ProvRes).csv, Campo::ProvRes},
    {Nomi(Campo::CapRes).csv, Campo::CapRes},
    {Nomi(Campo::Estremi).csv, Campo::Estremi},
    {Nomi(Campo::TelCasa).csv, Campo::TelCasa},
    {Nomi(Campo::TelUff).csv, Campo::TelUff},
    {Nomi(Campo::TelCel).csv, Campo::TelCel},
    {Nomi(Campo::Fax).csv, Campo::Fax},
    {Nomi(Campo::Email).csv, Campo::Email},
    {Nomi(Campo::CodFisc).csv, Campo::CodFisc},
    {Nomi(Campo::Carta).csv, Campo::Carta},
    {Nomi(Campo::ScadeCarta).csv, Campo::ScadeCarta},
    {Nomi(Campo::PartitaIva).csv, Campo::PartitaIva},
    {Nomi(Campo::Iban).csv, Campo::Iban},
    {Nomi(Campo::Documento).csv, Campo::Documento},
    {Nomi(Campo::Occupazione).csv, Campo::Occupazione},
    {Nomi(Campo::Civile).csv, Campo::Civile},
    {Nomi(Campo::Titoli).csv, Campo::Titoli},
    {Nomi(Campo::Prodotti).csv, Campo::Prodotti},
    {Nomi(Campo::Zona).csv, Campo::Zona},
    {Nomi(Campo::Questioni).csv, Campo::Questioni},
    {Nomi(Campo::Note).csv, Campo::Note},
    {Nomi(Campo::Ricontatta).csv, Campo::Ricontatta},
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
        appendCell(out, NumeroHeading, true);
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
