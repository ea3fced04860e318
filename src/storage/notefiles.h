#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class NotePane;

// One pane's note file: loading at start, saving when modified, and the guards around them:
// a file which exists but could not be read is never overwritten, and a file that another
// program (a sync tool, an editor) changed since we last read or wrote it is never silently
// replaced.
class NoteFile {
public:
    explicit NoteFile(int note) : m_note(note) {}

    int note() const { return m_note; }
    QString path() const;

    enum class LoadResult { Missing, Loaded, Unreadable, Incomplete };
    // Loads the file into the pane (RTF, or text when it is not RTF) and clears the pane's
    // modified flag. A missing file leaves the pane empty. An unreadable file is moved aside
    // (same folder, ".unreadable-<time>" appended) so that the next save cannot destroy it;
    // a file cut short (groups left open) is shown as far as it goes and copied aside
    // (".incomplete-<time>"); *message then tells the user what happened.
    LoadResult load(NotePane &pane, QString *message);

    // Writes the pane atomically as RTF and clears its modified flag. On failure the pane
    // stays modified, the old file is intact and *error holds the system's reason. When the
    // file was changed by someone else since we last read or wrote it, that version is first
    // moved into the recycled-notes folder and *keptAside names where it went. When the file
    // held things the pane could not show (pictures, tables, ...), a copy of it goes into the
    // recycled-notes folder before it is first overwritten, and *keptOriginal names it.
    bool save(NotePane &pane, QString *error, QString *keptAside = nullptr, QString *keptOriginal = nullptr);

    // What the file on disk holds that the pane could not show, as words for the user.
    QStringList droppedContent() const;

    // Whether the file on disk is no longer the one we last read or wrote.
    bool changedOnDisk() const;
    // The file's size and time as they are now, to tell whether a writer has finished.
    QString stamp() const;
    // Reads the file as it is now. Its state from before the read is what takeContent
    // remembers, so a version written while it was read or loaded counts as changed.
    bool read(QByteArray *bytes, QString *error = nullptr);
    // Loads another program's version (bytes, just read with read()) into the pane, which
    // then counts as holding what the file held when it was read.
    void takeContent(NotePane &pane, const QByteArray &bytes);
    // Moves the file as it is now into the recycled-notes folder; *keptAside names the copy.
    bool keepOtherVersion(QString *keptAside, QString *error);
    // Forgets what was last read or written: the file counts as changed by someone else.
    void forgetKnownState() { m_known = DiskState(); m_known.path = path(); }

private:
    struct DiskState {
        QString path;
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const DiskState &) const = default;
    };
    DiskState currentState() const;
    void remember();
    bool keepOriginal(QString *keptOriginal, QString *error);
    QString keepIncomplete(const QByteArray &bytes);
    QString recycledName(const QString &what) const;

    int m_note;
    DiskState m_known;
    DiskState m_read;             // before the last read
    unsigned m_droppedOnDisk = 0; // what the file on disk holds that the pane could not show
    bool m_protected = false; // an unreadable file that could not be moved aside
    QString m_protectedPath;
};
