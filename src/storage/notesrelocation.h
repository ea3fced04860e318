#pragma once

#include <QDateTime>
#include <QStringList>

// When the data location changes, the notes follow: the panes are written to the new folder
// at their next save. Note files already there (an earlier use of that folder, another copy's
// notes) are first renamed aside, so that nothing is overwritten.
namespace notesrelocation {

// The name a kept note file gets: "quillory_sav1.rtf" → "quillory_sav1 (kept 2026-12-14 06-30-00).rtf",
// with " 2", " 3" … added inside the brackets while that name is taken.
QString KeptName(const QString &noteFile, const QDateTime &when);

// Renames the note files present at the current note paths. Returns the names they now have;
// a file that could not be renamed is named in *errors with the system's reason.
QStringList KeepNotesAside(const QDateTime &when, QStringList *errors);

} // namespace notesrelocation
