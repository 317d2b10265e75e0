#pragma once
// The vCard format (versions 2.1, 3.0 and 4.0, as phones and mail programs
// export it): reading a file of several cards into their properties, and
// writing properties as version 4.0 lines.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace VCard {

struct Property {
    QString name; // in capitals, without its group ("TEL" of "item1.TEL")
    QList<std::pair<QString, QString>> params; // names in capitals; a bare
                                               // 2.1 parameter is a TYPE
    QString value;                             // decoded (quoted-printable, charset), still escaped

    // The TYPE values, in small letters, one per value (commas split them).
    QStringList Types() const;
    bool Has(const QString& param) const;
    QString Param(const QString& param) const;
    // The value unescaped; for a structured value, its components.
    QString Text() const;
    QStringList Components() const;
};

using Card = QList<Property>;

// The most a file read holds: cards, lines in one card, and lines in all.
// A phone's address book stays far below each; reading stops at the first
// card past one.
inline constexpr qsizetype MaxCards = 100000;
inline constexpr qsizetype MaxProperties = 1000;
inline constexpr qsizetype MaxLines = 1000000;

// Where reading stopped short, and at which card (from 1).
struct Over {
    enum Kind { None, Cards, Properties, Lines };
    Kind kind = None;
    int card = 0;
};

// Every card of a file, in order: lines unfolded (a line beginning with a
// blank continues the one before; a quoted-printable value ending in "="
// goes on on the next line), each value decoded by its own ENCODING and
// CHARSET, UTF-8 when none is named (Windows-1252 when the bytes are not).
QList<Card> Read(QByteArrayView bytes, Over* over = nullptr);

// Text escaped for a value: backslash, comma, semicolon and line breaks.
QString Escape(QStringView text);

// Version 4.0 lines: UTF-8, CRLF, folded at 75 octets without cutting a
// character in two.
class Writer {
public:
    // A property whose value is escaped already (or a structured value made
    // of escaped components joined by ';').
    void Add(const QString& nameAndParams, const QString& value);
    QByteArray Bytes() const { return out_; }

private:
    QByteArray out_;
};

} // namespace VCard
