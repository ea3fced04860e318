// The start-up entry: the desktop entry's text, its quoting, and the rules for writing and
// removing it.
#include "platform/autostart.h"
#include "qtprinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A private XDG_CONFIG_HOME for one test.
class AutostartTest : public ::testing::Test {
protected:
    // Points XDG_CONFIG_HOME at the temporary folder, so EntryPath and UpdateStartupEntry work
    // inside it; TearDown puts the saved value back for the next test.
    void SetUp() override
    {
        m_saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_saved); }

    // This is where the entry is expected; one test checks EntryPath against it.
    QString entryPath() const { return m_config.path() + "/autostart/Quillory.desktop"; }
    QByteArray entry() const
    {
        QFile file(entryPath());
        // An empty result stands for a missing entry.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeEntry(const QByteArray &bytes)
    {
        // Makes the autostart folder first, because the file cannot be opened without it; a failed
        // ASSERT here ends only this helper, not the calling test.
        QDir().mkpath(m_config.path() + "/autostart");
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_config;
    QByteArray m_saved;
};

} // namespace

// Worked case: in /opt/a"b the quote takes a backslash inside the quotes, and the string escape
// then doubles that backslash, so two backslashes stand before it in Exec. Tab, newline and
// ;&|<>~*?#() pass through as they are.
TEST(AutostartQuoting, ExecArgumentsAreQuotedAndEscapedAsTheDesktopEntryRulesSay)
{
    // Inside quotes ", `, $ and \ take a backslash; then the string escapes double every
    // backslash; a percent sign is doubled.
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {"/usr/bin/quillory", R"("/usr/bin/quillory")"},
        {"/home/ann/my apps/quillory", R"("/home/ann/my apps/quillory")"},
        {"/opt/a\"b/quillory", R"("/opt/a\\"b/quillory")"},
        {"/opt/$HOME/quillory", R"("/opt/\\$HOME/quillory")"},
        {"/opt/`x`/quillory", R"("/opt/\\`x\\`/quillory")"},
        {"/opt/back\\slash/quillory", R"("/opt/back\\\\slash/quillory")"},
        {"/opt/100%/quillory", R"("/opt/100%%/quillory")"},
        {"/opt/tab\there/q", R"("/opt/tab\there/q")"},
        {"/opt/new\nline/q", R"("/opt/new\nline/q")"},
        {"/opt/it's;&|<>~*?#()/q", R"("/opt/it's;&|<>~*?#()/q")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(autostart::QuoteExecArgument(c.path), c.exec) << c.path.toStdString();
}

TEST(AutostartQuoting, TheEntryIsAValidDesktopEntryForTheExecutable)
{
    // The path has a space, so it must come back quoted, with nothing after it.
    const QByteArray text = autostart::DesktopEntryFor("/opt/my apps/quillory");
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=Quillory\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/my apps/quillory\"\n")); // no arguments

    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // desktop-file-validate is optional; without it only the text checks above run.
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QTemporaryDir dir;
    QFile file(dir.filePath("Quillory.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // This path holds a double quote, a dollar and a backslash, so the validator sees each kind of
    // escape.
    file.write(autostart::DesktopEntryFor("/opt/odd \"$name\" \\ here/quillory"));
    file.close();
    QProcess check;
    check.start(validator, {file.fileName()});
    ASSERT_TRUE(check.waitForFinished(10000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString()
                                   << check.readAllStandardError().toStdString();
}

TEST(AutostartQuoting, ALauncherRunsExactlyThatFile)
{
    // GLib's launcher reads the entry as a desktop session does at login.
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed";
    QTemporaryDir dir;
    // The folder's name holds double and single quotes, a dollar, backquotes and a backslash.
    const QString folder = dir.filePath("odd \"folder\" with $HOME `x` \\ and 'quotes'");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = dir.filePath("ran");
    const QString program = folder + "/run me";
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its own path ($0) and its argument count ($#), so program|0 shows the
    // launcher ran exactly that file with no arguments.
    script.write("#!/bin/sh\necho \"$0|$#\" > '" + QFile::encodeName(marker) + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString entry = dir.filePath("Quillory.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(autostart::DesktopEntryFor(program));
    file.close();

    QProcess launch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    launch.setProcessEnvironment(env);
    launch.start(gio, {"launch", entry});
    ASSERT_TRUE(launch.waitForFinished(10000));
    ASSERT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // The launched program runs on its own: its marker exists (the shell's redirection makes
    // it) before its line is written.
    QFile ran(marker);
    // The marker is polled up to 200 × 50 ms, ten seconds, until it has content, because gio can
    // return before the script has written its line.
    for (int i = 0; i < 200 && ran.size() == 0; ++i)
        QThread::msleep(50);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(ran.readAll()).trimmed(), program + "|0");
}

TEST_F(AutostartTest, SwitchedOnWritesTheEntrySwitchedOffRemovesIt)
{
    // EntryPath follows XDG_CONFIG_HOME, so it lands in this test's folder.
    EXPECT_EQ(autostart::EntryPath(), entryPath());
    autostart::UpdateStartupEntry(true, "/opt/q uillory/quillory");
    EXPECT_EQ(entry(), autostart::DesktopEntryFor("/opt/q uillory/quillory"));
    // Written through a temporary file: nothing else is left in the folder.
    EXPECT_EQ(QDir(m_config.path() + "/autostart").entryList(QDir::Files | QDir::Hidden),
              QStringList{"Quillory.desktop"});
    autostart::UpdateStartupEntry(false, "/opt/q uillory/quillory");
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    // Switching off when there is no entry leaves nothing behind and reports nothing.
    autostart::UpdateStartupEntry(false, "/opt/q uillory/quillory"); // nothing to remove
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
}

TEST_F(AutostartTest, AnExistingEntryIsLeftAsItIs)
{
    const QByteArray other = "[Desktop Entry]\nType=Application\nName=Quillory\nExec=/other/copy/quillory\n";
    writeEntry(other);
    // An entry already there, even one whose Exec names another copy, is not overwritten when
    // switching on.
    autostart::UpdateStartupEntry(true, "/this/copy/quillory");
    EXPECT_EQ(entry(), other);
}

TEST_F(AutostartTest, APlaceThatCannotBeWrittenIsLeftAsItIsSilently)
{
    // "autostart" is a file here, so no folder can be made there.
    QFile blocker(m_config.path() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    // Switching on and switching off both fail quietly, and the blocking file stays a file.
    autostart::UpdateStartupEntry(true, "/opt/quillory");
    autostart::UpdateStartupEntry(false, "/opt/quillory");
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());

    if (::geteuid() == 0)
        return; // permissions do not hold for root
    QFile::remove(blocker.fileName());
    writeEntry("[Desktop Entry]\nExec=kept\n");
    // With the folder read-only, the entry cannot be removed and stays as it was; write permission
    // is given back afterwards so the temporary folder can be deleted.
    QFile::setPermissions(m_config.path() + "/autostart", QFile::ReadOwner | QFile::ExeOwner);
    autostart::UpdateStartupEntry(false, "/opt/quillory");
    EXPECT_EQ(entry(), QByteArray("[Desktop Entry]\nExec=kept\n"));
    QFile::setPermissions(m_config.path() + "/autostart", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
