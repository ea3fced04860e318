#pragma once

#include <QDateTime>
#include <QString>

class TRichEdit;

// One pane's note file: loading at start, saving when modified, and the guard that a file
// which exists but could not be read is never overwritten.
class NoteFile {
public:
    explicit NoteFile(int note) : m_note(note) {}

    int note() const { return m_note; }
    QString path() const;

    enum class LoadResult { Missing, Loaded, Unreadable };
    // Loads the file into the pane (RTF, or text when it is not RTF) and clears the pane's
    // modified flag. A missing file leaves the pane empty. An unreadable file is moved aside
    // (same folder, ".unreadable-<time>" appended) so that the next save cannot destroy it;
    // *message then tells the user what happened.
    LoadResult load(TRichEdit &pane, QString *message);

    // Writes the pane atomically as RTF and clears its modified flag. On failure the pane
    // stays modified, the old file is intact and *error holds the system's reason.
    bool save(TRichEdit &pane, QString *error);

private:
    void remember();

    int m_note;
    bool m_protected = false; // an unreadable file that could not be moved aside
    QString m_protectedPath;
};
