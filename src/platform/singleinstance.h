#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One writer per data folder on this computer: the first program to claim a folder holds a
// lock file and listens on a local socket, both named after the folder's canonical path; a
// second start asks the first to come to the front and steps back.
//
// The lock lives in the user's runtime folder ($XDG_RUNTIME_DIR), not in the data folder: a
// data folder that a sync engine mirrors would carry the lock of the other computer along,
// and that lock says nothing about who writes here.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        Owned,       // this process now owns the folder (or no lock can be kept at all)
        Activated,   // another running program owns it and has been asked to show itself
        Unreachable, // another program holds the lock but does not answer
        Held,        // another program holds the lock (not asked anything)
    };
    // Whether a holder of the folder is asked to show itself (which waits for its answer) or
    // left alone, as a running window must not wait on another program.
    enum class Holder { AskToShow, LeaveAlone };
    // The folder's lock is taken before the one held so far is let go: when it cannot be
    // taken, this program still owns the folder it had.
    Claim claimFolder(const QString &dataFolder, Holder holder = Holder::AskToShow);
    // True for Owned.
    bool claim(const QString &dataFolder) { return claimFolder(dataFolder) == Claim::Owned; }
    void release();

    static QString serverName(const QString &dataFolder);
    // Where the lock of a data folder is kept.
    static QString lockPath(const QString &dataFolder);
    // The folder for locks: $XDG_RUNTIME_DIR, or Qt's per-user fallback when it is unset.
    static QString lockFolder();

signals:
    void activationRequested();

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_lockPath; // of the lock held
    QLocalServer *m_server = nullptr;
};
