/*
 * Builds the dated backup file names of both notes and writes both notes' RTF into the backup
 * folder through atomic file writes. ForceDirectories makes every missing folder level first.
 * AutoBackupDue compares Julian day numbers so that the monthly backup runs at most once on the
 * first of a month.
 */
#include "storage/backups.h"

#include "platform/atomicfile.h"
#include "storage/datapaths.h"

#include <QDir>
#include <QFileInfo>

QString BackupFolder()
{
    return datapaths::JoinPath(datapaths::FolderPart(datapaths::NotePrefix), QStringLiteral("backup"));
}

QString BackupDateText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

// NamePart of NotePrefix keeps only the note file's own name, so note 2 becomes "<yyyyMMdd>
// quillory_sav2.rtf" inside folder.
QString BackupFilePath(const QString &folder, const QDate &day, int note)
{
    return datapaths::JoinPath(folder, BackupDateText(day) + QLatin1Char(' ') +
                                           datapaths::NamePart(datapaths::NotePrefix) + QString::number(note) +
                                           QStringLiteral(".rtf"));
}

bool ForceDirectories(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (datapaths::FolderExists(path))
        return true;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString parent = QFileInfo(absolute).path();
    // Recursion stops at the root, whose parent path equals itself, and each level is made only
    // after its parent exists.
    if (parent != absolute && !ForceDirectories(parent))
        return false;
    return datapaths::MakeFolder(absolute);
}

qint64 WholeDayNumber(const QDateTime &moment)
{
    return moment.date().toJulianDay();
}

bool AutoBackupDue(const QDateTime &now, qint64 lastAutoBackupDay)
{
    // Both conditions must hold: it is the first of the month, and the day differs from the
    // recorded one. A second start on the same day therefore does nothing.
    return WholeDayNumber(now) != lastAutoBackupDay && now.date().day() == 1;
}

BackupResult WriteBackupPair(const QString &folder, const QDate &day, const QByteArray &note1Rtf,
                             const QByteArray &note2Rtf)
{
    if (!ForceDirectories(folder))
        return {BackupResult::Status::FolderFailed, folder, QString()};
    const QByteArray *contents[2] = {&note1Rtf, &note2Rtf};
    // Note 1 is written before note 2, and a failure returns at once with that file's path.
    for (int note = 1; note <= 2; ++note) {
        const QString path = BackupFilePath(folder, day, note);
        QString error;
        if (!writeFileAtomically(path, *contents[note - 1], &error))
            return {BackupResult::Status::WriteFailed, path, error};
    }
    return {BackupResult::Status::Written, folder, QString()};
}
