/*
 * Trims and changes case by plain character codes, without locale; both Trim overloads rest on
 * TrimmedView, whose result is valid only while the caller's text lives.
 */
#include "core/TextRules.h"

namespace TextRules {

QStringView TrimmedView(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    // For all-blank text begin has already reached end, so this loop stops at once and the view is
    // empty.
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString Trim(QStringView text) {
    return TrimmedView(text).toString();
}

QString Trim(const QString& text) {
    const QStringView trimmed = TrimmedView(text);
    // Equal sizes mean nothing was trimmed, so the string is shared, not copied.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QString UpperAZ(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString LowerAZ(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

} // namespace TextRules

bool IsStrANumber(QStringView text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
