#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The texts "Insert > Date" and "Insert > Time" put into a note: the locale's short date and
// short time, with nothing before or after them.
namespace datetimetext {

enum class Part { Date, Time };

QString DateTimeText(Part part, const QDateTime &now, const QLocale &locale);

} // namespace datetimetext
