#pragma once

#include "storage/conflictcopies.h"
#include "storage/notefiles.h"
#include "storage/oneshottimer.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <memory>

class NotePane;
class QFileSystemWatcher;

// The life of the two note files behind the two panes: loading them at start, saving a
// changed pane 5 s after the last change (and 5 s after the first unsaved change at the
// latest, for someone who never pauses), the copies that keep what a save or a reload would
// otherwise destroy, the watch on changes other programs make, and following the notes to a
// new data location. The window hands its panes in and shows what this reports.
class NoteStore : public QObject {
    Q_OBJECT
public:
    static constexpr int QuietMilliseconds = 5000;  // the save after the last change
    static constexpr int LatestMilliseconds = 5000; // the save after the first unsaved change
    static constexpr int SettleMilliseconds = 1000; // a file another program writes must be still this long

    NoteStore(NotePane &upper, NotePane &lower, OneShotTimerFactory timers = makeQtOneShotTimer,
              QObject *parent = nullptr);
    ~NoteStore() override;

    // Loads both note files into their panes. Returns what the user must be told (a file that
    // could not be read, and where it was kept).
    QStringList load();

    // A pane's content changed: starts the quiet wait again, and the longest wait unless it runs.
    void contentChanged();
    // Both waits stop: nothing is waiting to be saved.
    void cancelWaits();
    // Writes every modified pane into its note file. Stops at the first failure (told; that pane
    // and those below it stay modified for the next attempt). False when a pane could not be written.
    bool save();
    // Whether a pane still holds changes that the last attempt could not write.
    bool saveFailed() const;
    // Saves what is unsaved before the program ends. True when nothing is left unsaved. With
    // failure given, a note that could not be written is described there instead of told.
    bool saveBeforeQuitting(QString *failure = nullptr);
    // Writes every modified pane as a rescue copy into folder. Returns the copies' paths, or
    // empty with *error holding the system's reason. The panes stay modified.
    QStringList rescueUnsaved(const QString &folder, QString *error);

    OneShotTimer &quietTimer() { return *m_quiet; }
    OneShotTimer &latestTimer() { return *m_latest; }

    // Follows changes other programs make to the note files (again, after the data folder moved).
    void watch();
    // Something in the data folder changed. Each note file that differs from what was last read
    // or written is taken once its size and time have been still for SettleMilliseconds. A sync
    // engine that has just written a note file may call this too.
    void noteFilesChanged();
    // Something in the data folder or the recycled notes changed: sync engines' conflict copies
    // beside the notes are moved into the recycled notes, and those the other computer moved
    // there are told (each once).
    void conflictCopiesChanged();

    // What happened to a pane when another program's version of its file was taken.
    enum class ChangeOutcome {
        None,         // nothing to take: the file is ours, or gone
        Reloaded,     // the pane shows the new version; it held nothing worth keeping
        ReloadedKept, // the pane shows the new version; what it showed was kept as a recycled copy
        PaneKept,     // the new file was empty or unreadable: it was kept aside, the pane stays and is saved
        WaitsForSave, // the pane has unsaved changes: the other version is kept aside at the next save
        Failed        // a copy could not be made, so nothing was replaced (told)
    };
    // Takes a settled change of one note's file (1 or 2).
    ChangeOutcome takeChangeFromElsewhere(int note);

    // The data location changed. With carryNotes, note files already at the new place are
    // renamed aside and both panes are saved there at once (a failure is told, and the panes
    // stay modified for the next attempt).
    void followNewLocation(bool carryNotes);

    const NoteFile &file(int note) const { return m_files[note == 2 ? 1 : 0]; }

signals:
    // Something the user must know about: a failure with the system's reason, or a copy kept
    // (a message, and a detail shown below it when there is one).
    void errorToShow(const QString &text);
    void messageToShow(const QString &message, const QString &detail = QString());
    // A change from elsewhere was taken (for whoever keeps other panes in step).
    void changedElsewhere(int note, NoteStore::ChangeOutcome outcome);

private:
    NotePane &paneOf(int note) const { return note == 2 ? m_lower : m_upper; }
    void settleTimeout();
    bool saveModified(QString *failure);

    NotePane &m_upper;
    NotePane &m_lower;
    std::array<NoteFile, 2> m_files = {NoteFile(1), NoteFile(2)};
    std::unique_ptr<OneShotTimer> m_quiet;
    std::unique_ptr<OneShotTimer> m_latest;
    std::unique_ptr<OneShotTimer> m_settle;
    std::array<QString, 2> m_settling; // the stamp each changed file had when last looked at
    QFileSystemWatcher *m_watcher = nullptr;
    conflictcopies::Watch m_conflicts;
    bool m_saveFailed = false;
};
