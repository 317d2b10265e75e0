/*
 * Keeps the short date format and decimal separator in one state shared by the whole program. The
 * state starts from the system's locale, and Apply replaces it with fixed values, so what the
 * getters and FormatShortDate return depends on whether Apply has run. Long times follow the
 * system either way, and date parsing ignores the state.
 */
#include "core/FormatSettings.h"

#include <QLocale>
#include <QRegularExpression>

namespace FormatSettings {
namespace {
struct State {
    QString shortDate = QLocale::system().dateFormat(QLocale::ShortFormat);
    // The locale gives the separator as a string; the empty case is tested because at(0) needs a
    // character.
    QChar decimal = QLocale::system().decimalPoint().isEmpty()
                        ? QChar(u'.')
                        : QLocale::system().decimalPoint().at(0);
    bool applied = false;
};
State& state() {
    static State s;
    return s;
}
} // namespace

void Apply() {
    state().shortDate = QStringLiteral("dd/mm/yyyy");
    state().decimal = u',';
    state().applied = true;
}

QString ShortDateFormat() { return state().shortDate; }
QChar DecimalSeparator() { return state().decimal; }

QString FormatShortDate(const QDate& date) {
    // The stored format cannot be passed to Qt, which reads "mm" as minutes; months need "MM".
    if (state().applied)
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QString FormatLongTime(const QTime& time) {
    // The system's long time format, without the time zone Qt appends to it:
    // a printed card shows the clock time only.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    format = format.trimmed();
    if (format.isEmpty())
        format = QStringLiteral("HH:mm:ss");
    return time.toString(format);
}

QDate ParseDate(QStringView text) {
    // The \2 demands the same separator twice: "3/12/2024" matches, "3/12-2024" does not. The
    // yearFirst pattern likewise refuses "2024-1203".
    static const QRegularExpression dayFirst(
        QStringLiteral("^\\s*(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4})\\s*$"));
    static const QRegularExpression yearFirst(
        QStringLiteral("^\\s*(\\d{4})(-?)(\\d{2})\\2(\\d{2})\\s*$"));
    QRegularExpressionMatch m = dayFirst.match(text.toString());
    // The pattern checks only the shape; for 31/02/2024 QDate itself comes out invalid, just like
    // text that matches neither pattern.
    if (m.hasMatch())
        return QDate(m.capturedView(4).toInt(), m.capturedView(3).toInt(),
                     m.capturedView(1).toInt());
    m = yearFirst.match(text.toString());
    if (m.hasMatch())
        return QDate(m.capturedView(1).toInt(), m.capturedView(3).toInt(),
                     m.capturedView(4).toInt());
    return QDate();
}

} // namespace FormatSettings
