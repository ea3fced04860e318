/*
 * Reads a locale's short date and time formats and picks the separator character each one uses;
 * the result for the system locale is computed once and kept for the rest of the run.
 */
#include "platform/formatsettings.h"

#include <QLocale>

// Apostrophes toggle quoting, so the quoted word in "d 'de' MMMM" is skipped; for "dd.MM.yyyy" the
// first character that is left is '.', and it is returned at once.
QChar separatorOf(const QString &format, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || c.isLetterOrNumber() || c.isSpace() || c.category() == QChar::Other_Format)
            continue;
        return c;
    }
    return fallback;
}

FormatSettings formatSettingsOf(const QLocale &locale)
{
    FormatSettings settings;
    settings.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    settings.LongTimeFormat = locale.timeFormat(QLocale::LongFormat);
    settings.ShortTimeFormat = locale.timeFormat(QLocale::ShortFormat);
    settings.DateSeparator = separatorOf(settings.ShortDateFormat, QLatin1Char('/'));
    // The short form rarely carries words ("H時mm分" is a long form), so it speaks first.
    settings.TimeSeparator =
        separatorOf(settings.ShortTimeFormat, separatorOf(settings.LongTimeFormat, QLatin1Char(':')));
    return settings;
}

const FormatSettings &StartupFormatSettings()
{
    static const FormatSettings captured = formatSettingsOf(QLocale::system());
    return captured;
}
