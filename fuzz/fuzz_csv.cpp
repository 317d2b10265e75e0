// Arbitrary bytes as a CSV file to import: the reader stays within its
// bounds, gives back what a spreadsheet program would write for its table,
// and every row goes through the import's checks.

#include "FuzzSupport.h"

#include "exchange/Csv.h"
#include "exchange/Import.h"

namespace {

// A cell as it comes back from UTF-8: a lone half of a UTF-16 pair cannot,
// and the system's decoder may take a zero-width no-break space (a byte-order
// mark) for a mark wherever it stands.
QString throughUtf8(const QString& text) {
    return QString::fromUtf8(text.toUtf8()).remove(QChar(0xFEFF));
}

QStringList throughUtf8(const QStringList& cells) {
    QStringList out;
    for (const QString& c : cells)
        out << throughUtf8(c);
    return out;
}

// The table written back as a spreadsheet program writes it: UTF-8 with its
// mark, Excel's line naming the separator, every cell quoted.
QByteArray written(const Csv::Table& t) {
    QString text = QStringLiteral("sep=") + t.separator + u'\n';
    auto record = [&](const QStringList& cells) {
        QStringList quoted;
        for (const QString& c : cells)
            quoted << u'"' + QString(c).replace(u'"', QStringLiteral("\"\"")) + u'"';
        text += quoted.join(t.separator) + QStringLiteral("\r\n");
    };
    record(t.header);
    for (const Csv::Row& r : t.rows)
        record(r.cells);
    return "\xEF\xBB\xBF" + text.toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Csv::Table t = Csv::Read(bytes);
    FUZZ_CHECK(t.rows.size() <= Csv::MaxRows);
    FUZZ_CHECK(t.header.size() <= Csv::MaxColumns);
    int line = 0;
    for (const Csv::Row& r : t.rows) {
        FUZZ_CHECK(r.cells.size() <= Csv::MaxColumns);
        FUZZ_CHECK(r.line > line);
        line = r.line;
    }
    FUZZ_CHECK(t.over != Csv::Table::Over::None || t.overLine == 0);

    // Read again from what a spreadsheet would write of it: the same cells.
    // (A separator that is a quote or a line break cannot be written so.)
    const QChar sep = t.separator;
    if (t.over == Csv::Table::Over::None && !t.header.isEmpty() && sep != u'"' && sep != u'\r' &&
        sep != u'\n' && !sep.isSurrogate()) {
        const Csv::Table again = Csv::Read(written(t));
        FUZZ_CHECK(again.separator == sep);
        FUZZ_CHECK(throughUtf8(again.header) == throughUtf8(t.header));
        FUZZ_CHECK(again.rows.size() == t.rows.size());
        for (qsizetype i = 0; i < t.rows.size(); ++i)
            FUZZ_CHECK(throughUtf8(again.rows[i].cells) == throughUtf8(t.rows[i].cells));
    }

    // The import of it: every row checked and made a card.
    const Import::Source source = Import::FromCsv(t);
    FUZZ_CHECK(source.rows.size() == t.rows.size());
    const Doubles::Index none{Doubles::Kind::CodFisc, Doubles::Kind::PartitaIva,
                              Doubles::Kind::NomeNascita};
    const QList<Import::Verdict> verdicts = Import::CheckAll(source.rows, none);
    FUZZ_CHECK(verdicts.size() == source.rows.size());
    for (qsizetype i = 0; i < source.rows.size(); ++i) {
        const TScheda s = Import::ToScheda(source.rows[i]);
        // A row the import would write never becomes an erased slot.
        FUZZ_CHECK(verdicts[i].noName || !IsErased(s));
        verdicts[i].Texts(source, int(i));
    }
    return 0;
}
