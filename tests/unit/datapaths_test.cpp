/*
 * Tests the datapaths helpers: adding a trailing separator, joining, taking the folder part of a
 * path, testing for a folder, and choosing where notes and recycled notes are kept. Each helper
 * that takes a PathStyle is checked in Windows style and in the native style. The resolver tests
 * point XDG_DATA_HOME at a temporary folder and swap the IsRemovableDrive probe for a lambda that
 * reads the fixture's removable flag. TearDown restores both, so the other tests see the real
 * environment.
 */
#include "qtprinters.h"
#include "storage/datapaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace datapaths;

struct PathCase {
    const char *input;
    const char *expected;
};

TEST(PathHelpers, AddBackslashWindowsStyle)
{
    // An empty path stays empty instead of becoming a lone separator, and an existing trailing
    // backslash is not doubled.
    const PathCase cases[] = {{"", ""}, {"C:\\a", "C:\\a\\"}, {"C:\\a\\", "C:\\a\\"}};
    for (const auto &c : cases)
        EXPECT_EQ(AddBackslash(QString::fromLatin1(c.input), PathStyle::Windows), QString::fromLatin1(c.expected))
            << c.input;
}

TEST(PathHelpers, AddBackslashNativeStyle)
{
    const PathCase cases[] = {{"", ""}, {"/home/u", "/home/u/"}, {"/home/u/", "/home/u/"}, {"/", "/"}};
    for (const auto &c : cases)
        EXPECT_EQ(AddBackslash(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected)) << c.input;
}

TEST(PathHelpers, JoinPath)
{
    EXPECT_EQ(JoinPath("", "x", PathStyle::Windows), "x");
    EXPECT_EQ(JoinPath("C:\\Tools", "recycled notes", PathStyle::Windows), "C:\\Tools\\recycled notes");
    EXPECT_EQ(JoinPath("/opt/q/", "quillory_sav"), "/opt/q/quillory_sav");
}

TEST(PathHelpers, FolderPart)
{
    // A drive-relative name such as "C:quillory.exe" keeps "C:", a bare name gives an empty
    // folder, and a UNC path keeps "\\server\share\".
    const PathCase windows[] = {{"C:\\Tools\\quillory.exe", "C:\\Tools\\"}, {"C:quillory.exe", "C:"},
                                {"quillory.exe", ""}, {"\\\\server\\share\\x", "\\\\server\\share\\"}};
    for (const auto &c : windows)
        EXPECT_EQ(FolderPart(QString::fromLatin1(c.input), PathStyle::Windows), QString::fromLatin1(c.expected))
            << c.input;
    // In native style a colon is an ordinary character, so "/a:b/c" gives "/a:b/".
    const PathCase native[] = {{"/usr/bin/quillory", "/usr/bin/"}, {"quillory", ""}, {"/a:b/c", "/a:b/"}};
    for (const auto &c : native)
        EXPECT_EQ(FolderPart(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected)) << c.input;
}

TEST(PathHelpers, FolderExists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(FolderExists(dir.path()));
    // A trailing slash on an existing folder still counts. A plain file, a missing path and an
    // empty string do not.
    EXPECT_TRUE(FolderExists(dir.path() + "/"));
    EXPECT_FALSE(FolderExists(dir.filePath("plain")));
    EXPECT_FALSE(FolderExists(dir.filePath("missing")));
    EXPECT_FALSE(FolderExists(""));
}

class ResolveDataPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        savedProbe = IsRemovableDrive;
        // Captures this rather than the flag's value, so a test can set removable after SetUp and
        // the probe still sees it.
        IsRemovableDrive = [this](const QString &) { return removable; };
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", savedData);
        IsRemovableDrive = savedProbe;
    }
    QTemporaryDir home;
    QByteArray savedData;
    std::function<bool(const QString &)> savedProbe;
    bool removable = false;
};

TEST_F(ResolveDataPathTest, CreatesMakerAndProductFoldersButNotTheLeaf)
{
    // Arguments are product, leaf and maker. The path is expected under data/Marrowby/quillory,
    // the leaf is not created, and the product folder must have no group or other read permission.
    const QString result = ResolveDataPath("quillory", "recycled notes", "Marrowby");
    EXPECT_EQ(result, home.filePath("data/Marrowby/quillory/recycled notes"));
    EXPECT_TRUE(QFileInfo(home.filePath("data/Marrowby/quillory")).isDir());
    EXPECT_FALSE(QFileInfo::exists(result));
    EXPECT_EQ(QFileInfo(home.filePath("data/Marrowby/quillory")).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST_F(ResolveDataPathTest, RemovableDriveUsesTheExecutableFolderAndCreatesNothing)
{
    removable = true;
    const QString result = ResolveDataPath("quillory", "recycled notes", "Marrowby");
    // ExeFolder is joined by plain concatenation, so it is expected to end in a separator.
    EXPECT_EQ(result, ExeFolder + "recycled notes");
    EXPECT_FALSE(QFileInfo::exists(home.filePath("data/Marrowby")));
}

TEST_F(ResolveDataPathTest, PlainFileBlockingTheProductFolderFallsBackToTheExecutableFolder)
{
    // A plain file named like the product folder blocks its creation, and the resolver is expected
    // to fall back to the executable's folder.
    ASSERT_TRUE(QDir().mkpath(home.filePath("data/Marrowby")));
    QFile blocker(home.filePath("data/Marrowby/quillory"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString result = ResolveDataPath("quillory", "recycled notes", "Marrowby");
    EXPECT_EQ(result, ExeFolder + "recycled notes");
}

TEST_F(ResolveDataPathTest, SetSavePaths)
{
    // false selects the data-folder layout. NoteFile(2) is expected to be NotePrefix followed by
    // "2.rtf".
    setsavepaths(false);
    EXPECT_EQ(NotePrefix, home.filePath("data/Marrowby/quillory/quillory_sav"));
    EXPECT_EQ(RecycledFolder, home.filePath("data/Marrowby/quillory/recycled notes"));
    EXPECT_EQ(NoteFile(2), home.filePath("data/Marrowby/quillory/quillory_sav2.rtf"));
    removable = true; // the exe-folder layout ignores the drive type entirely
    setsavepaths(true);
    EXPECT_EQ(NotePrefix, ExeFolder + "quillory_sav");
    EXPECT_EQ(RecycledFolder, ExeFolder + "recycled notes");
}
