#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A lock file as QLockFile writes it: pid, application name, host name.
void writeLock(const QString &path, qint64 pid, const QString &host)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("%1\nquillory\n%2\n").arg(pid).arg(host).toUtf8());
}

bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace

TEST(SingleInstance, LockIsKeptInTheRuntimeFolderNotInTheDataFolder)
{
    QTemporaryDir data;
    SingleInstance instance;
    ASSERT_TRUE(instance.claim(data.path()));
    const QString lock = SingleInstance::lockPath(data.path());
    EXPECT_TRUE(QFileInfo::exists(lock));
    EXPECT_TRUE(lock.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/')) << lock.toStdString();
    EXPECT_TRUE(QDir(data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    instance.release();
    EXPECT_FALSE(QFileInfo::exists(lock));
}

// A synced data folder carries the other computer's lock (for good when that one crashed).
TEST(SingleInstance, LockOfAnotherHostInTheDataFolderDoesNotStopUs)
{
    QTemporaryDir data;
    const QString synced = QDir(data.path()).filePath(QStringLiteral(".quillory.lock"));
    writeLock(synced, QCoreApplication::applicationPid(), QStringLiteral("otherbox"));
    SingleInstance instance;
    EXPECT_EQ(instance.claimFolder(data.path()), SingleInstance::Claim::Owned);
    EXPECT_TRUE(QFileInfo::exists(synced)); // not ours to remove
}

// A lock in the runtime folder naming another host was left under an earlier host name.
TEST(SingleInstance, LockOfAnotherHostInTheLockFolderIsTakenOver)
{
    QTemporaryDir data;
    writeLock(SingleInstance::lockPath(data.path()), QCoreApplication::applicationPid(), QStringLiteral("otherbox"));
    SingleInstance instance;
    EXPECT_EQ(instance.claimFolder(data.path()), SingleInstance::Claim::Owned);
}

TEST(SingleInstance, SecondClaimRaisesTheFirstAlsoThroughALink)
{
    QTemporaryDir data;
    const QString link = data.path() + QStringLiteral("-link");
    ASSERT_TRUE(QFile::link(data.path(), link));
    SingleInstance first;
    int raised = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&raised] { ++raised; });
    ASSERT_EQ(first.claimFolder(data.path()), SingleInstance::Claim::Owned);
    for (const QString &folder : {data.path(), link}) {
        SingleInstance second;
        EXPECT_EQ(second.claimFolder(folder), SingleInstance::Claim::Activated) << folder.toStdString();
    }
    EXPECT_TRUE(waitFor([&] { return raised == 2; })) << raised;
    QFile::remove(link);
}

TEST(SingleInstance, HolderThatDoesNotAnswerIsReported)
{
    QTemporaryDir data;
    // A live process of this host holds the lock, and nobody listens.
    QLockFile held(SingleInstance::lockPath(data.path()));
    ASSERT_TRUE(held.tryLock(0));
    SingleInstance instance;
    EXPECT_EQ(instance.claimFolder(data.path()), SingleInstance::Claim::Unreachable);
    // A hung holder: the system takes the connection, but no answer comes.
    QLocalServer hung;
    QLocalServer::removeServer(SingleInstance::serverName(data.path()));
    ASSERT_TRUE(hung.listen(SingleInstance::serverName(data.path())));
    EXPECT_EQ(instance.claimFolder(data.path()), SingleInstance::Claim::Unreachable);
}
