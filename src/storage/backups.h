#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

// Backups of both notes: a pair of RTF files per day in the folder "backup" beside the note
// files, made on demand and on the first day of every month.

// The folder "backup" beside the note files.
QString BackupFolder();

// The day as "YYYYMMDD".
QString BackupDateText(const QDate &day);

// The backup of a note (1 or 2) made on that day: day text, a blank, the note file's name.
QString BackupFilePath(const QString &folder, const QDate &day, int note);

// Creates the folder with every missing level above it, readable by the user only.
bool ForceDirectories(const QString &path);

// The whole-day number of a moment, as the monthly check records it (never 0).
qint64 WholeDayNumber(const QDateTime &moment);

// The monthly rule: a backup is due on day 1 of a month unless one was made that day already.
bool AutoBackupDue(const QDateTime &now, qint64 lastAutoBackupDay);

// Outcome of writing a backup pair.
struct BackupResult {
    enum class Status { Written, FolderFailed, WriteFailed };
    Status status = Status::Written;
    QString path;  // the folder, or the file that could not be written
    QString error; // the system's reason for a failed write
};

// Writes the day's pair from the panes' RTF into folder, replacing an earlier pair of the
// same day. The lower note is not attempted when the upper one fails.
BackupResult WriteBackupPair(const QString &folder, const QDate &day, const QByteArray &note1Rtf,
                             const QByteArray &note2Rtf);
