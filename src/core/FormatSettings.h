#pragma once
// Program-wide date and number settings. Several windows set them when they are
// created; they then hold for the whole run.

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>

namespace FormatSettings {

// Sets the short date format "dd/mm/yyyy" and the decimal separator ",".
void Apply();

// The short date format in the program's notation ("dd/mm/yyyy" once applied).
QString ShortDateFormat();
QChar DecimalSeparator();

// A date in the short date format; a time in the system's long time format.
QString FormatShortDate(const QDate& date);
QString FormatLongTime(const QTime& time);

// A date as people and programs write it: day, month and four-digit year
// separated by "/", "." or "-", or year-month-day as "yyyy-mm-dd" or
// "yyyymmdd". Blanks around are ignored; anything else is an invalid date.
QDate ParseDate(QStringView text);

} // namespace FormatSettings
