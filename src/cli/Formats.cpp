#include "cli/Formats.h"

#include "core/CodePage.h"
#include "archive/FieldTable.h"

namespace Cli {
namespace {

// The caption of a field in the card window; where that alone would not tell
// the field (the two provinces, both captioned "Prov."), its label.
QString FieldCaption(Campo campo) {
    if (const char* label = Nomi(campo).label)
        return QString::fromUtf8(label);
    return Etichetta(campo);
}

// A JSON string (quotes included) of Windows-1252 bytes.
void AppendJsonString(QByteArray& out, QByteArrayView win1252) {
    static const char Hex[] = "0123456789abcdef";
    out.append('"');
    qsizetype run = 0;
    auto flush = [&](qsizetype end) { CodePage::AppendUtf8(out, win1252.sliced(run, end - run)); };
    for (qsizetype i = 0; i < win1252.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(win1252[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        flush(i);
        run = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00").append(Hex[c >> 4]).append(Hex[c & 15]);
        }
    }
    flush(win1252.size());
    out.append('"');
}

} // namespace

QString Printable(QString text) {
    for (QChar& c : text)
        if (CodePage::IsControl(c.unicode()))
            c = u'?';
    return text;
}

void AppendCardText(QByteArray& out, const TScheda& scheda, int number) {
    out.append("Scheda n. ").append(QByteArray::number(number)).append('\n');
    for (int i = 0; i < CampiCount; ++i) {
        const Campo campo = static_cast<Campo>(i);
        QString caption = FieldCaption(campo);
        // The check box's text is no label of a field: it gets the colon the
        // others carry.
        if (!caption.endsWith(u':') && !caption.endsWith(u'.'))
            caption += u':';
        out.append(caption.toUtf8()).append(' ');
        CodePage::AppendPrintableUtf8(out, TrimmedField(scheda, campo));
        out.append('\n');
    }
}

void AppendCardJson(QByteArray& out, const TScheda& scheda, int number) {
    out.append("{\"").append(NumeroJson).append("\": ").append(QByteArray::number(number));
    for (int i = 0; i < CampiCount; ++i) {
        out.append(", \"").append(NomiCampi[i].json).append("\": ");
        AppendJsonString(out, TrimmedField(scheda, static_cast<Campo>(i)));
    }
    out.append('}');
}

} // namespace Cli
