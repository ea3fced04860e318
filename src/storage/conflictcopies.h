#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Conflict copies that sync engines leave beside a note file when both computers changed it:
//   Syncthing  quillory_sav1.sync-conflict-20261214-130501-ABCDEF7.rtf
//   Nextcloud  quillory_sav1 (conflicted copy 2026-12-14 130501).rtf
//   Dropbox    quillory_sav1 (Anna's conflicted copy 2026-12-14).rtf
// They are moved into the recycled-notes folder under their own names, so that which note,
// which engine, when and from where stays readable, and no version sits unseen beside the note.
namespace conflictcopies {

struct ConflictName {
    enum class Engine { Syncthing, Nextcloud, Dropbox };
    Engine engine = Engine::Syncthing;
    int note = 0;       // 1 upper, 2 lower
    QString when;       // as the name has it: "2026-12-14 13:05:01", or just the day
    QString from;       // device id (Syncthing), user (Nextcloud, when named) or user (Dropbox)
};

// What a file name in the data folder says, when it is a conflict copy of one of the note files
// named prefix + "1.rtf" / "2.rtf".
std::optional<ConflictName> parseName(const QString &fileName, const QString &prefix = QStringLiteral("quillory_sav"));

// A sync engine's file in transfer (Syncthing ".syncthing.*.tmp" and "~syncthing~*.tmp",
// Nextcloud ".*.~<hex>", Dropbox ".~*"): never a change of a note.
bool isSyncTemporary(const QString &fileName);

QString engineName(ConflictName::Engine engine);

struct Recycled {
    ConflictName name;
    QString from; // the conflict copy's path in the data folder
    QString to;   // its path in the recycled-notes folder
};

// Moves every conflict copy of the note files (named prefix + "1.rtf" / "2.rtf" in the data
// folder) into the recycled-notes folder, creating that folder as needed; a name taken there
// gets " (2)", " (3)" … before ".rtf". Copies that could not be moved are named in *errors
// with the system's reason and stay where they are; *unmoved lists their paths, one for each
// error.
QList<Recycled> recycleConflictCopies(const QString &dataFolder, const QString &prefix, const QString &recycledFolder,
                                      QStringList *errors, QStringList *unmoved = nullptr);

// The words telling the user which note each copy belongs to and where it went.
QString describe(const QList<Recycled> &moved);

// Keeps the data folder free of conflict copies while the program runs, and notices the copies
// that the other computer's program moved into the shared recycled-notes folder, so that both
// users hear of each copy once.
class Watch {
public:
    // Remembers the conflict copies already in the recycled-notes folder: they are not news.
    void reset(const QString &dataFolder, const QString &prefix, const QString &recycledFolder);

    struct News {
        QList<Recycled> moved;   // moved from the data folder just now
        QStringList arrived;     // conflict copies that appeared in the recycled-notes folder
        QStringList errors;      // copies that could not be moved, with the reason
        bool isEmpty() const { return moved.isEmpty() && arrived.isEmpty() && errors.isEmpty(); }
        // All of it as one message for the user; empty when there is nothing to tell.
        QString text() const;
    };
    News check();

private:
    QStringList conflictCopiesInRecycled() const;

    QString m_dataFolder, m_prefix, m_recycledFolder;
    QStringList m_known; // conflict copies in the recycled-notes folder the user has heard of
    QStringList m_toldUnmoved; // copies that could not be moved, told once (while they stay)
};

} // namespace conflictcopies
