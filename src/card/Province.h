#pragma once
#include <QStringList>

// The 112 province codes offered by both province fields, in list order.
const QStringList& ProvinceCodes();
