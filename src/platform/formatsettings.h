#pragma once

#include <QChar>
#include <QString>

class QLocale;

// The user's locale formats as they were when the program started. Date and time
// separators go into generated file names, so they must not change while the program runs.
struct FormatSettings {
    QChar DateSeparator;
    QChar TimeSeparator;
    QString ShortDateFormat; // QLocale format strings
    QString LongTimeFormat;
    QString ShortTimeFormat;
};

// Taken from QLocale::system() on the first call (the program makes that call at start)
// and never refreshed.
const FormatSettings &StartupFormatSettings();

// The formats and separators of a locale.
FormatSettings formatSettingsOf(const QLocale &locale);

// The first separator between the fields of a date or time format: a character that is
// neither a field letter, quoted literal text, white space nor a direction mark; fallback
// when the format has none.
QChar separatorOf(const QString &format, QChar fallback);
