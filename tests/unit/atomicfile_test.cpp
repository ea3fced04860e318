#include "platform/atomicfile.h"
#include "qtprinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

// A note file that is a link, or lies in a linked folder, is saved into the real file; the
// links stay as they are.
TEST(AtomicFile, WritesThroughLinks)
{
    struct Case {
        const char *what;
        QString link;   // relative to the temporary folder: the path written
        QString target; // what it points to, as stored in the link
        QString real;   // the file that must receive the bytes
    };
    const Case cases[] = {
        {"absolute link", "note.rtf", "@/real/note.rtf", "real/note.rtf"},
        {"relative link", "note.rtf", "real/note.rtf", "real/note.rtf"},
        {"link to a link", "note.rtf", "hop.rtf", "real/note.rtf"},
        {"dangling link", "note.rtf", "real/new.rtf", "real/new.rtf"},
        {"linked folder", "folder/note.rtf", "", "real/note.rtf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        ASSERT_TRUE(dir.mkdir(QStringLiteral("real")));
        QFile old(dir.filePath(QStringLiteral("real/note.rtf")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        ASSERT_TRUE(QFile::link(QStringLiteral("real/note.rtf"), dir.filePath(QStringLiteral("hop.rtf"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("real"), dir.filePath(QStringLiteral("folder"))));
        if (!c.target.isEmpty()) {
            QString target = c.target;
            target.replace(QStringLiteral("@"), tmp.path());
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir.filePath(c.link)).constData()), 0);
        }
        const QString written = dir.filePath(c.link);
        QString error;
        ASSERT_TRUE(writeFileAtomically(written, "new", &error)) << error.toStdString();
        EXPECT_EQ(QFileInfo(linkTarget(written)).canonicalFilePath(), QFileInfo(dir.filePath(c.real)).canonicalFilePath());
        EXPECT_EQ(readFile(dir.filePath(c.real)), "new");
        if (!c.target.isEmpty())
            EXPECT_TRUE(QFileInfo(written).isSymLink());
        // the temporary file went with the rename
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden).size(),
                  c.real == QLatin1String("real/new.rtf") ? 2 : 1);
    }
}

// The new file takes the old one's permissions (the user may have narrowed them); a new file
// gets the usual ones, the umask applied. Nothing is left beside it.
TEST(AtomicFile, KeepsPermissionsAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept.rtf"));
    {
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const auto mode = [](const QString &path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0u;
    };
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(writeFileAtomically(kept, "new", &error)) << error.toStdString();
    EXPECT_EQ(readFile(kept), "new");
    EXPECT_EQ(mode(kept), 0640u);

    const mode_t mask = ::umask(027);
    const QString fresh = dir.filePath(QStringLiteral("fresh.rtf"));
    ASSERT_TRUE(writeFileAtomically(fresh, "first", &error)) << error.toStdString();
    ::umask(mask);
    EXPECT_EQ(mode(fresh), 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("fresh.rtf"), QStringLiteral("kept.rtf")}));
}

// A folder that cannot be written: the save fails with the system's reason, the old file stays.
TEST(AtomicFile, AFolderThatCannotBeWrittenFailsWithTheReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.rtf"));
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    QString error;
    EXPECT_FALSE(writeFileAtomically(path, "new", &error));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(error, QStringLiteral("Permission denied"));
    EXPECT_EQ(readFile(path), "old");
}
