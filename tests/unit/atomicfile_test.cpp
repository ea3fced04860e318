#include "platform/atomicfile.h"
#include "qtprinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
