#pragma once

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>

// Recycled copies of removed text, in the recycled-notes folder.

// The full path of a file that does not yet exist in the recycled-notes folder, named
// "note" + the date and time + counter digits + ".rtf"; empty when no free name was found.
QString MakeRecycledFileName();

// What a recycled file name is made from: the locale that formats the moment (month names,
// AM/PM designators, digits), its short date and long time formats, and the date and time
// separators that are taken out of the text.
struct RecycledNameFormats {
    QLocale locale = QLocale::c();
    QString shortDateFormat;
    QString longTimeFormat;
    QChar dateSeparator;
    QChar timeSeparator;
};

// The file name as a function of its inputs: exists tells whether a path is taken. The
// counter digits accumulate (base, base1, base12, base123 …); empty when the name would grow
// beyond what a file system allows.
QString MakeRecycledFileName(const QString &folder, const QDateTime &moment, const RecycledNameFormats &formats,
                             const std::function<bool(const QString &path)> &exists);

// The date and time as short date, a blank and long time; the time is left out at exactly
// midnight.
QString DateTimeText(const QDateTime &moment, const QLocale &locale, const QString &shortDateFormat,
                     const QString &longTimeFormat);

// The date-time text made fit for a file name: blanks, "/", "\" and the two separators go,
// ":" becomes "-". Characters above code 255 stay; the separators are compared by the low
// byte of their code.
QString RecycledNameText(const QString &dateTimeText, QChar dateSeparator, QChar timeSeparator);

// A time format without its time-zone field: Qt's long time formats end in one ("HH:mm:ss t"),
// the long time of the user's regional settings on Windows has none, and a zone name has no
// place in a file name.
QString WithoutTimeZone(const QString &timeFormat);

// Outcome of writing a recycled copy.
struct RecycledCopy {
    enum class Status { Written, NoFreeName, WriteFailed };
    Status status = Status::Written;
    QString path;  // the copy's file (empty when no free name was found)
    QString error; // the system's reason for a failed write
};

// Writes rtf atomically under a fresh name (MakeRecycledFileName) in the recycled-notes folder.
RecycledCopy WriteRecycledCopy(const QByteArray &rtf);

// Makes sure the recycled-notes folder exists, creating that one level (not its parents).
bool EnsureRecycledFolder(const QString &folder);
