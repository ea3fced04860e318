/*
 * Formats the date or the time in the locale's short format. Any part other than Date gives the
 * time.
 */
#include "editing/datetimetext.h"

namespace datetimetext {

QString DateTimeText(Part part, const QDateTime &now, const QLocale &locale)
{
    if (part == Part::Date)
        return locale.toString(now.date(), QLocale::ShortFormat);
    return locale.toString(now.time(), QLocale::ShortFormat);
}

} // namespace datetimetext
