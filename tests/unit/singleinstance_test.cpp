#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QTemporaryDir>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// A lock file as QLockFile writes it: pid, application name, host name.
void writeLock(const QString &path, qint64 pid, const QString &host)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("%1\nquillory\n%2\n").arg(pid).arg(host).toUtf8());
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

// One left in the data folder by an earlier version on this computer, whose program is gone.
TEST(SingleInstance, OldLockOfThisHostInTheDataFolderIsRemoved)
{
    QTemporaryDir data;
    const QString old = QDir(data.path()).filePath(QStringLiteral(".quillory.lock"));
    writeLock(old, 4194305, QSysInfo::machineHostName()); // above any process id Linux gives
    SingleInstance instance;
    EXPECT_EQ(instance.claimFolder(data.path()), SingleInstance::Claim::Owned);
    EXPECT_FALSE(QFileInfo::exists(old));
}

// A lock in the runtime folder naming another host was left under an earlier host name.
TEST(SingleInstance, LockOfAnotherHostInTheLockFolderIsTakenOver)
{
    QTemporaryDir data;
    writeLock(SingleInstance::lockPath(data.path()), QCoreApplication::applicationPid(), QStringLiteral("otherbox"));
    SingleInstance instance;
    EXPECT_EQ(instance.claimFolder(data.path()), SingleInstance::Claim::Owned);
}

// The first program answers from its own event loop: here, a thread of its own.
TEST(SingleInstance, SecondClaimRaisesTheFirstAlsoThroughALink)
{
    QTemporaryDir data;
    const QString link = data.path() + QStringLiteral("-link");
    ASSERT_TRUE(QFile::link(data.path(), link));
    QThread thread;
    thread.start();
    auto *first = new SingleInstance;
    first->moveToThread(&thread);
    std::atomic<int> raised = 0;
    QObject::connect(first, &SingleInstance::activationRequested, first, [&raised] { ++raised; });
    SingleInstance::Claim claim = SingleInstance::Claim::Unreachable;
    QMetaObject::invokeMethod(first, [&] { claim = first->claimFolder(data.path()); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(claim, SingleInstance::Claim::Owned);
    for (const QString &folder : {data.path(), link}) {
        SingleInstance second;
        EXPECT_EQ(second.claimFolder(folder), SingleInstance::Claim::Activated) << folder.toStdString();
    }
    EXPECT_EQ(raised, 2);
    QMetaObject::invokeMethod(first, [first] { delete first; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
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

// Moving to another data folder: the new folder's lock comes first. Refused, the old folder
// stays ours; taken, the old folder is free for another start. A holder of the new folder is
// not asked anything (a hung one would freeze the window), only found.
TEST(SingleInstance, MovingToAnotherFolderKeepsTheOldOneUntilTheNewOneIsTaken)
{
    QTemporaryDir oldFolder, heldFolder, freeFolder;
    SingleInstance instance;
    ASSERT_TRUE(instance.claim(oldFolder.path()));
    QLockFile held(SingleInstance::lockPath(heldFolder.path()));
    ASSERT_TRUE(held.tryLock(0));
    QLocalServer hung; // takes connections, never answers
    QLocalServer::removeServer(SingleInstance::serverName(heldFolder.path()));
    ASSERT_TRUE(hung.listen(SingleInstance::serverName(heldFolder.path())));

    EXPECT_EQ(instance.claimFolder(heldFolder.path(), SingleInstance::Holder::LeaveAlone),
              SingleInstance::Claim::Held);
    EXPECT_FALSE(hung.waitForNewConnection(50)) << "the holder was asked";
    SingleInstance secondStart;
    EXPECT_EQ(secondStart.claimFolder(oldFolder.path(), SingleInstance::Holder::LeaveAlone),
              SingleInstance::Claim::Held);
    // the folder already held is claimed again without a second lock
    EXPECT_EQ(instance.claimFolder(oldFolder.path(), SingleInstance::Holder::LeaveAlone),
              SingleInstance::Claim::Owned);

    EXPECT_EQ(instance.claimFolder(freeFolder.path(), SingleInstance::Holder::LeaveAlone),
              SingleInstance::Claim::Owned);
    EXPECT_TRUE(secondStart.claim(oldFolder.path()));
    EXPECT_EQ(secondStart.claimFolder(freeFolder.path(), SingleInstance::Holder::LeaveAlone),
              SingleInstance::Claim::Held);
}
