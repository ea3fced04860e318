/*
 * Tests readDroppedFile with a 10-byte limit. One test shows that files up to exactly the limit,
 * including an empty one, are read whole. The other shows that too-large files, folders, missing
 * paths and named pipes are refused, each with an error naming the path and the reason.
 */
#include "editing/filedrop.h"
#include "qtprinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString write(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

} // namespace

TEST(DroppedFile, ReadsWholeFileUpToTheLimit)
{
    QTemporaryDir dir;
    QByteArray bytes;
    QString error;
    // A file of exactly 10 bytes passes the limit of 10, while the 11-byte case below is refused.
    ASSERT_TRUE(filedrop::readDroppedFile(write(dir, "ten", "0123456789"), &bytes, &error, 10));
    EXPECT_EQ(bytes, QByteArray("0123456789"));
    ASSERT_TRUE(filedrop::readDroppedFile(write(dir, "empty", ""), &bytes, &error, 10));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(DroppedFile, RefusesWhatANoteCannotTake)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // A named pipe with no writer would block a plain read. It is expected to be refused as not a
    // regular file.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char *name;
        QString path;
        const char *reason;
    } cases[] = {
        {"too large", write(dir, "eleven", "0123456789A"), "too large"},
        {"folder", dir.path(), "is a folder"},
        {"missing", dir.filePath(QStringLiteral("gone")), "No such file"},
        {"pipe (would block)", fifo, "not a regular file"},
    };
    for (const auto &c : cases) {
        QByteArray bytes("untouched");
        QString error;
        EXPECT_FALSE(filedrop::readDroppedFile(c.path, &bytes, &error, 10)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(c.path)) << c.name;
    }
}
