#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include "platform/log.h"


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
    QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(dataFolder);
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("quillory-%1").arg(QString::fromLatin1(hash));
}

bool SingleInstance::claim(const QString &dataFolder)
{
    release();
    const QString name = serverName(dataFolder);
    auto lock = std::make_unique<QLockFile>(QDir(dataFolder).filePath(QStringLiteral(".quillory.lock")));
    lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    if (!lock->tryLock(200)) {
        if (lock->error() == QLockFile::LockFailedError) {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (socket.waitForConnected(2000)) {
                socket.write("activate\n");
                socket.waitForBytesWritten(1000);
                socket.disconnectFromServer();
            }
            return false;
        }
        // A folder that cannot hold a lock (read-only, say) still lets the program run.
        qCWarning(lcQuillory) << "cannot lock the data folder" << dataFolder;
        return true;
    }
    m_lock = std::move(lock);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        qCWarning(lcQuillory) << "cannot listen on" << name << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            emit activationRequested();
        }
    });
    return true;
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
    }
}
