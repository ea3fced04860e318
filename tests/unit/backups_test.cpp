/*
 * Checks the backup pair: the folder beside the notes, file names made from the day and the number
 * 1 or 2, writing and replacing a pair, and how each failure is reported. BackupFiles points the
 * process-wide datapaths::NotePrefix into a temporary folder for each test and restores it
 * afterwards, so BackupFolder and BackupFilePath follow it. The MonthlyBackup tests drive
 * AutoBackupDue with a clock time and the day number of the last backup, as WholeDayNumber gives
 * it, with 0 meaning none.
 */
#include "qtprinters.h"
#include "storage/backups.h"
#include "storage/datapaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a local date and time with the seconds at zero.
QDateTime at(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Points the note files into a temporary data folder for one test.
class BackupFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The prefix's last part, quillory_sav, becomes part of each backup file name.
        m_saved = datapaths::NotePrefix;
        datapaths::NotePrefix = datapaths::JoinPath(m_dir.path(), QStringLiteral("quillory_sav"));
    }
    void TearDown() override { datapaths::NotePrefix = m_saved; }
    QString data() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_saved;
};

} // namespace

TEST_F(BackupFiles, PairIsNamedAfterTheDayBesideTheNotes)
{
    EXPECT_EQ(BackupFolder(), data() + "/backup");
    EXPECT_EQ(BackupDateText(QDate(2025, 3, 1)), QStringLiteral("20250301"));
    // A file name joins the day as yyyyMMdd, a space, the prefix's last part and the number: for
    // example, 20250301 quillory_sav1.rtf.
    EXPECT_EQ(BackupFilePath(BackupFolder(), QDate(2025, 3, 1), 1), data() + "/backup/20250301 quillory_sav1.rtf");
    EXPECT_EQ(BackupFilePath(BackupFolder(), QDate(2025, 3, 1), 2), data() + "/backup/20250301 quillory_sav2.rtf");
}

TEST_F(BackupFiles, WritesThePairCreatingMissingParentsAndReplacesTheDaysPair)
{
    const QString folder = data() + "/deeper/still/backup";
    const QDate day(2026, 12, 1);
    ASSERT_EQ(WriteBackupPair(folder, day, "{\\rtf1 one}", "{\\rtf1 two}").status, BackupResult::Status::Written);
    // The new folder is readable by neither group nor others.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const BackupResult again = WriteBackupPair(folder, day, "{\\rtf1 one later}", "{\\rtf1 two later}");
    EXPECT_EQ(again.status, BackupResult::Status::Written);
    EXPECT_EQ(again.path, folder);
    EXPECT_EQ(contentOf(BackupFilePath(folder, day, 1)), QByteArray("{\\rtf1 one later}"));
    EXPECT_EQ(contentOf(BackupFilePath(folder, day, 2)), QByteArray("{\\rtf1 two later}"));
    // Writing the same day again replaced both files rather than adding to them, so the folder
    // still holds two.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST_F(BackupFiles, FolderBlockedByAFile)
{
    // A plain file named backup stops the folder from being made; the result names the folder.
    QFile blocker(data() + "/backup");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const BackupResult result = WriteBackupPair(BackupFolder(), QDate(2026, 12, 1), "a", "b");
    EXPECT_EQ(result.status, BackupResult::Status::FolderFailed);
    EXPECT_EQ(result.path, BackupFolder());
}

TEST_F(BackupFiles, FailedUpperFileStopsBeforeTheLowerAndKeepsTheOldOne)
{
    const QDate day(2026, 12, 1);
    // A folder at file 1's path makes its write fail; the result points at that path, and file 2
    // is never written.
    ASSERT_TRUE(QDir().mkpath(BackupFilePath(BackupFolder(), day, 1))); // a folder where the file goes
    const BackupResult result = WriteBackupPair(BackupFolder(), day, "a", "b");
    EXPECT_EQ(result.status, BackupResult::Status::WriteFailed);
    EXPECT_EQ(result.path, BackupFilePath(BackupFolder(), day, 1));
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(BackupFilePath(BackupFolder(), day, 2)));
}

TEST(MonthlyBackup, DueOnTheFirstOnceADay)
{
    const qint64 never = 0;
    struct Case {
        const char *name;
        QDateTime now;
        qint64 last;
        bool due;
    };
    // A backup is due only on the 1st, and only when last is not today's day number; a backup made
    // on the 1st therefore holds off any check later that day.
    const Case cases[] = {
        {"first of the month, none yet", at(2026, 12, 1, 10), never, true},
        {"first, a minute after midnight", at(2026, 2, 1, 0, 1), never, true},
        {"first, already made today", at(2026, 12, 1, 23, 30), WholeDayNumber(at(2026, 12, 1, 0)), false},
        {"second of the month", at(2026, 12, 2, 0, 30), WholeDayNumber(at(2026, 12, 1, 23, 30)), false},
        {"second, none this run", at(2026, 12, 2, 9), never, false},
        {"last day of a month", at(2026, 1, 31, 23, 59), never, false},
        {"29 February", at(2028, 2, 29, 12), never, false},
        {"1 March of a leap year", at(2028, 3, 1, 12), WholeDayNumber(at(2028, 2, 1, 12)), true},
        {"new year", at(2027, 1, 1, 0, 0), WholeDayNumber(at(2026, 12, 1, 10)), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutoBackupDue(c.now, c.last), c.due) << c.name;
}

TEST(MonthlyBackup, HourlyChecksAcrossMidnightBackUpOnceWithinTheFirstHour)
{
    // A run from 30 January 22:15 to 3 February, checking every hour as the timer does.
    qint64 last = 0;
    QList<QDateTime> made;
    for (QDateTime now = at(2026, 1, 30, 22, 15); now < at(2026, 2, 3, 0); now = now.addSecs(3600)) {
        if (AutoBackupDue(now, last)) {
            last = WholeDayNumber(now);
            made << now;
        }
    }
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first(), at(2026, 2, 1, 0, 15));
}
