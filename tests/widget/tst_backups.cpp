// Backups of both notes: on demand from the menu, and on the first of every month.
#include "app/mainform.h"
#include "richtext/richedit.h"
#include "richtext/rtf/rtfreader.h"
#include "settings/settingsstore.h"
#include "storage/backups.h"
#include "storage/clock.h"
#include "storage/datapaths.h"
#include "support/testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

namespace {

// Filled in by NoticeCatcher: how many message boxes it has closed so far, and the text and
// informative text of the latest one. Tests compare the count to learn how many times the code
// under test spoke up.
struct Notice {
    int count = 0;
    QString text;
    QString detail;
};

// Closes every message box that appears until the end of the test and records the last one.
class NoticeCatcher : public QObject {
public:
    // Polls every 5 ms for a modal message box and closes it. A modal box runs its own event loop,
    // so the timer still fires while the code under test waits inside it. Closing the box lets
    // that call return. Only the pointer is kept, so the Notice must outlive the catcher; each
    // test declares its Notice first, so it is destroyed last.
    explicit NoticeCatcher(Notice *notice)
        : m_notice(notice)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Modal widgets that are not message boxes are left open and are not counted.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ++m_notice->count;
                m_notice->text = box->text();
                m_notice->detail = box->informativeText();
                box->close();
            }
        });
        m_timer.start();
    }

private:
    // Not owned; points at the test's local Notice.
    Notice *m_notice;
    // The timer is a member, so polling stops when the catcher goes out of scope at the end of the
    // test.
    QTimer m_timer;
};

// Parses an RTF file into a throwaway document and returns only its plain text, so comparisons
// ignore formatting and RTF markup.
QString textOf(const QString &path)
{
    QTextDocument document;
    rtf::readRtf(readFile(path), &document);
    return document.toPlainText();
}

// Local date-time for the fake clock. The minute defaults to 0, so at(y, m, d, h) is the top of
// that hour.
QDateTime at(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

} // namespace

class BackupsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test: fresh settings, and LocalNow replaced by a closure that returns
    // m_now. Tests then move time by assigning m_now instead of waiting. The default day is
    // mid-month, not the first, so no automatic backup happens unless a test moves the clock
    // there.
    void init()
    {
        Settings = SettingsValues();
        m_now = at(2026, 12, 14, 9);
        LocalNow = [this] { return m_now; };
    }
    // Puts the real clock back, so nothing after this test keeps reading m_now through the lambda
    // that captured this.
    void cleanup() { LocalNow = SystemLocalNow; }

    void menuBackupWritesTheDaysPairAndSaysWhere()
    {
        TestHome home;
        // Only the upper note exists on disk. The text typed next stays unsaved, so the backup's
        // content shows whether it takes the pane's text or the saved file.
        writeFile(home.notePath(1), "{\\rtf1\\ansi saved upper}");
        Tnotesform form;
        form.notes1->moveCursor(QTextCursor::End);
        form.notes1->setSelText(QStringLiteral(" and unsaved"));
        form.notes2->setSelText(QStringLiteral("lower"));
        // The lower pane is marked unmodified, to check below that a backup leaves both modified
        // flags as they were.
        form.notes2->setModified(false);
        Notice notice;
        NoticeCatcher catcher(&notice);

        // One notice is expected, its detail the backup folder: the data folder plus "backup".
        // Each note goes to a file named by the clock's day and the note's prefix and number.
        form.backupitemClick();
        const QString folder = home.dataFolder() + "backup";
        QCOMPARE(notice.count, 1);
        QCOMPARE(notice.text, QStringLiteral("Notes backed-up to:"));
        QCOMPARE(notice.detail, folder);
        QCOMPARE(textOf(folder + "/20261214 quillory_sav1.rtf"), QStringLiteral("saved upper and unsaved"));
        QCOMPARE(textOf(folder + "/20261214 quillory_sav2.rtf"), QStringLiteral("lower"));
        QVERIFY(form.notes1->Modified()); // the autosave still has its work to do
        // The backup neither clears nor sets the modified flags.
        QVERIFY(!form.notes2->Modified());

        // The same day again: the pair is replaced.
        form.notes2->setSelStart(0);
        form.notes2->setSelText(QStringLiteral("later "));
        form.backupitemClick();
        QCOMPARE(notice.count, 2);
        QCOMPARE(textOf(folder + "/20261214 quillory_sav2.rtf"), QStringLiteral("later lower"));
        // A repeated backup on the same day overwrites the pair: the folder still holds exactly
        // two files.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
    }

    void folderThatCannotBeCreatedIsReported()
    {
        TestHome home;
        Tnotesform form;
        // A plain file at the folder's path makes creating the folder fail, and the click reports
        // the path it could not create.
        writeFile(home.dataFolder() + "backup", "a file in the way");
        Notice notice;
        NoticeCatcher catcher(&notice);
        form.backupitemClick();
        QCOMPARE(notice.count, 1);
        QCOMPARE(notice.text, QStringLiteral("Cannot create folder"));
        QCOMPARE(notice.detail, home.dataFolder() + "backup");

        // The automatic backup tells it too, once: the day is recorded before the attempt.
        m_now = at(2026, 12, 1, 10);
        // Two ticks on the first of the month give only one more notice. The second tick already
        // sees the day recorded in LastAutoBackupDay, even though the backup failed.
        form.autobackuptimerTimer();
        form.autobackuptimerTimer();
        QCOMPARE(notice.count, 2);
        QCOMPARE(notice.text, QStringLiteral("Cannot create folder"));
        QCOMPARE(form.LastAutoBackupDay, WholeDayNumber(m_now));
    }

    void monthlyBackupOnTheFirstSilentlyAndOnce()
    {
        TestHome home;
        Tnotesform form;
        form.notes1->setSelText(QStringLiteral("monthly"));
        Notice notice;
        NoticeCatcher catcher(&notice);
        const QString folder = home.dataFolder() + "backup";

        // Running from the last evening of November into December.
        m_now = at(2026, 11, 30, 23, 20);
        // On the last day of the month a tick writes nothing, and LastAutoBackupDay keeps its
        // initial value of 0.
        form.autobackuptimerTimer();
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(form.LastAutoBackupDay, 0);

        // The first tick after midnight on the first backs up both notes without any notice, and
        // records that day.
        m_now = at(2026, 12, 1, 0, 20);
        form.autobackuptimerTimer();
        QCOMPARE(textOf(folder + "/20261201 quillory_sav1.rtf"), QStringLiteral("monthly"));
        QVERIFY(QFileInfo::exists(folder + "/20261201 quillory_sav2.rtf"));
        QCOMPARE(form.LastAutoBackupDay, WholeDayNumber(m_now));

        // Later checks that day, and the next day, leave things alone.
        QVERIFY(QDir(folder).removeRecursively());
        m_now = at(2026, 12, 1, 23, 20);
        form.autobackuptimerTimer();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form)); // showing checks as well
        m_now = at(2026, 12, 2, 0, 20);
        form.autobackuptimerTimer();
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(notice.count, 0);
    }

    void showingOnTheFirstBacksUpAtOnce()
    {
        TestHome home;
        // The clock is set before the form is built. The constructor leaves LastAutoBackupDay at 0
        // and starts an hourly (3600000 ms) timer. Because showing the window runs the check
        // itself, the backup on the first happens without waiting up to an hour for the tick.
        m_now = at(2027, 1, 1, 23, 30);
        Tnotesform form;
        QCOMPARE(form.LastAutoBackupDay, 0);
        QCOMPARE(form.autobackuptimer->interval(), 3600000);
        QVERIFY(form.autobackuptimer->isActive());
        Notice notice;
        NoticeCatcher catcher(&notice);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(QFileInfo::exists(home.dataFolder() + "backup/20270101 quillory_sav1.rtf"));
        QVERIFY(QFileInfo::exists(home.dataFolder() + "backup/20270101 quillory_sav2.rtf"));
        QCOMPARE(notice.count, 0);
    }

    void comingBackFromTheTrayOnTheFirstBacksUp()
    {
        TestHome home;
        m_now = at(2026, 11, 30, 22, 0);
        Tnotesform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.hide(); // to the tray overnight; the hourly check has not come round yet
        m_now = at(2026, 12, 1, 8, 0);
        // Restoring the window from the tray shows it, and showing runs the monthly check. So the
        // day change overnight is caught on return.
        form.OPen2Click();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(QFileInfo::exists(home.dataFolder() + "backup/20261201 quillory_sav1.rtf"));
        QCOMPARE(form.LastAutoBackupDay, WholeDayNumber(m_now));
    }

    void backupFollowsTheDataLocation()
    {
        TestHome home;
        Tnotesform form;
        QTemporaryDir elsewhere;
        // The prefix changes after the form is built. The backup folder is still derived from it
        // at click time: its directory plus "backup". The home data folder stays untouched.
        datapaths::NotePrefix = datapaths::JoinPath(elsewhere.path(), QStringLiteral("quillory_sav"));
        Notice notice;
        NoticeCatcher catcher(&notice);
        form.backupitemClick();
        QCOMPARE(notice.detail, elsewhere.path() + "/backup");
        QVERIFY(QFileInfo::exists(elsewhere.path() + "/backup/20261214 quillory_sav1.rtf"));
        QVERIFY(!QFileInfo::exists(home.dataFolder() + "backup"));
    }

private:
    // The fake current time that LocalNow returns while a test runs.
    QDateTime m_now;
};

QTEST_MAIN(BackupsTest)
#include "tst_backups.moc"
