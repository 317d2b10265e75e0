#pragma once
// The program's text rules, used by every window and by the archive.
// They are deliberately narrower than Unicode's: trimming removes only
// characters of code 32 or below, and case folding touches only a-z / A-Z,
// so accented letters keep their case.

#include <QString>
#include <QStringView>

namespace TextRules {

// Removes leading and trailing characters whose code is 32 or below.
QString Trim(QStringView text);
// The same for a whole string: itself, shared, when it has nothing to trim.
QString Trim(const QString& text);
// The text without those characters at either end, as a view of it.
QStringView TrimmedView(QStringView text);

// a-z to A-Z; every other character unchanged.
QString UpperAZ(QStringView text);

// A-Z to a-z; every other character unchanged.
QString LowerAZ(QStringView text);

inline bool IsBlank(QChar c) { return c.unicode() <= 32; }
inline char16_t UpperAZ(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

} // namespace TextRules

// True when every character of the text is a decimal digit 0-9 (also for the empty text).
bool IsStrANumber(QStringView text);
