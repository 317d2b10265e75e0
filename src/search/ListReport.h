#pragma once
// The printed list ("Riepilogo"): the lines of a list window under a title,
// on as many A4 landscape sheets as they need, with the date of printing
// after the last line. Both list windows print through here.

#include "platform/Report.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// The report template `frxReport`, filled with `title` and one report line per
// list line, and prepared.
std::unique_ptr<Report::TReport> ClientListReport(const QString& title, const QStringList& lines);

// Prints the list through the print dialog; cancelling it prints nothing.
void PrintClientList(QWidget* parent, const QString& title, const QStringList& lines);
