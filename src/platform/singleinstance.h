#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One writer per data folder: the first program to claim a folder holds a lock file in it
// and listens on a local socket named after it; a second start asks the first to come to
// the front and steps back.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process now owns the folder (or the folder cannot hold a lock at all).
    // False when another running program owns it; that program has been asked to show itself.
    bool claim(const QString &dataFolder);
    void release();

    static QString serverName(const QString &dataFolder);

signals:
    void activationRequested();

private:
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
