#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include "platform/log.h"


namespace {
// The folder's identity: its canonical path (links resolved), so that a link and its target
// are one folder.
QString folderKey(const QString &dataFolder)
{
    QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(dataFolder).absolutePath());
    return QString::fromLatin1(QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

constexpr int AnswerMilliseconds = 5000;

// Asks the holder of the folder to show itself; false when it does not answer. A stopped or
// hung holder still takes the connection (the system queues it), so only its answer counts.
bool askHolderToShow(const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("activate\n");
    socket.flush();
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(AnswerMilliseconds))
        answer += socket.readAll();
    socket.disconnectFromServer();
    return answer.startsWith("shown");
}
// Earlier versions kept the lock in the data folder, where a sync engine carries it to the other
// computer. One left by a program of this computer that is gone is removed; one naming another
// computer is that computer's business.
void removeOldLock(const QString &dataFolder)
{
    const QString path = QDir(dataFolder).filePath(QStringLiteral(".quillory.lock"));
    if (!QFileInfo::exists(path))
        return;
    QLockFile old(path);
    old.setStaleLockTime(0);
    if (old.tryLock(0)) // it was stale: taken over, and removed with the unlock
        old.unlock();
}
} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::serverName(const QString &dataFolder)
{
    return QStringLiteral("quillory-%1").arg(folderKey(dataFolder));
}

QString SingleInstance::lockFolder()
{
    // Qt checks $XDG_RUNTIME_DIR (owner and mode) and falls back to a private folder of its own.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

QString SingleInstance::lockPath(const QString &dataFolder)
{
    return QDir(lockFolder()).filePath(serverName(dataFolder) + QStringLiteral(".lock"));
}

SingleInstance::Claim SingleInstance::claimFolder(const QString &dataFolder, Holder holder)
{
    const QString name = serverName(dataFolder);
    const QString path = lockPath(dataFolder);
    if (m_lock && m_lockPath == path)
        return Claim::Owned; // already ours
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    if (!lock->tryLock(200) && lock->error() == QLockFile::LockFailedError) {
        // A lock that names another host cannot be checked by its process; the runtime folder
        // lives on this computer only, so it was left under an earlier host name: stale.
        qint64 pid = 0;
        QString host, app;
        if (lock->getLockInfo(&pid, &host, &app) && !host.isEmpty() && host != QSysInfo::machineHostName()) {
            qCInfo(lcQuillory) << "taking over a lock left by host" << host;
            lock->removeStaleLockFile();
            lock->tryLock(200);
        }
    }
    if (!lock->isLocked()) {
        if (lock->error() == QLockFile::LockFailedError) {
            if (holder == Holder::LeaveAlone)
                return Claim::Held;
            return askHolderToShow(name) ? Claim::Activated : Claim::Unreachable;
        }
        // A runtime folder that cannot hold a lock still lets the program run.
        qCWarning(lcQuillory) << "cannot lock the data folder" << dataFolder << "in" << lockFolder();
        release();
        return Claim::Owned;
    }
    release(); // the folder left behind is free for another start only now
    m_lock = std::move(lock);
    m_lockPath = path;
    removeOldLock(dataFolder);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        qCWarning(lcQuillory) << "cannot listen on" << name << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            emit activationRequested();
            socket->write("shown\n");
            socket->flush();
        }
    });
    return Claim::Owned;
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
        m_lockPath.clear();
    }
}
