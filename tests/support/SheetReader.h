#pragma once
// What a spreadsheet program made of an exported file: the first sheet of a
// flat OpenDocument spreadsheet (LibreOffice's --convert-to fods), cell by
// cell, with each cell's type and whether it holds a formula.

#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

// One cell of a sheet as a spreadsheet program read it.
struct SheetCell {
    QString text;
    QString type; // office:value-type: "string", "float", "date", ...
    bool formula = false;
};

// The first sheet of a flat OpenDocument spreadsheet, row by row, with the
// trailing empty rows dropped.
inline QList<QList<SheetCell>> readFlatOds(const QByteArray& xml) {
    QList<QList<SheetCell>> rows;
    QXmlStreamReader r(xml);
    int sheets = 0;
    while (!r.atEnd() && sheets < 2) {
        r.readNext();
        if (!r.isStartElement()) {
            if (r.isEndElement() && r.qualifiedName() == u"table:table")
                ++sheets;
            continue;
        }
        const QXmlStreamAttributes a = r.attributes();
        if (r.qualifiedName() == u"table:table") {
            ++sheets;
        } else if (r.qualifiedName() == u"table:table-row") {
            const int repeat = qMax(1, a.value(QLatin1String("table:number-rows-repeated")).toInt());
            QList<SheetCell> row;
            while (r.readNextStartElement()) {
                const QXmlStreamAttributes c = r.attributes();
                SheetCell cell;
                cell.type = c.value(QLatin1String("office:value-type")).toString();
                cell.formula = c.hasAttribute(QLatin1String("table:formula"));
                const int columns = qMax(1, c.value(QLatin1String("table:number-columns-repeated")).toInt());
                // The text: paragraphs joined by line feeds; runs of blanks
                // are elements of their own.
                QStringList paragraphs;
                while (r.readNextStartElement()) {
                    QString p;
                    while (!r.atEnd()) {
                        r.readNext();
                        if (r.isCharacters())
                            p += r.text();
                        else if (r.isStartElement() && r.qualifiedName() == u"text:s")
                            p += QString(qMax(1, r.attributes().value(QLatin1String("text:c")).toInt()), u' ');
                        else if (r.isStartElement() && r.qualifiedName() == u"text:tab")
                            p += u'\t';
                        else if (r.isEndElement() && r.qualifiedName() == u"text:p")
                            break;
                    }
                    paragraphs << p;
                }
                cell.text = paragraphs.join(u'\n');
                for (int i = 0; i < columns && row.size() < 64; ++i)
                    row << cell;
            }
            for (int i = 0; i < repeat && rows.size() < 1000; ++i)
                rows << row;
        }
    }
    auto empty = [](const QList<SheetCell>& row) {
        return std::all_of(row.begin(), row.end(),
                           [](const SheetCell& c) { return c.text.isEmpty() && !c.formula; });
    };
    while (!rows.isEmpty() && empty(rows.last()))
        rows.removeLast();
    return rows;
}
