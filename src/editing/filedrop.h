#pragma once

#include "widgets/messagedialogs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QDropEvent;
class QWidget;
class TRichEdit;

// Replacing a note with a file dropped onto the window.
namespace filedrop {

// The largest file a note takes: a note pane holding more would leave the program sluggish
// for minutes and its memory exhausted.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// The local files a drag carries onto the window, accepted as a copy when there are any
// (entering, moving and dropping alike; never as a move, after which the drag's source could
// delete the file); other drags are left to the window's children.
QStringList acceptLocalFiles(QDropEvent &event);

// Takes drags of files onto the pane as a copy only (its own handling would take a Shift
// drag as a move), and signals their drop with the pane's filesDropped.
void takeFileDragsAsCopies(TRichEdit &pane);

// Reads the dropped file whole. Folders, devices, pipes and files above the limit are
// refused; *error then says why (the system's text where the system refused).
bool readDroppedFile(const QString &path, QByteArray *bytes, QString *error, qint64 limit = MaxFileSize);

// Which note the file replaces: 6 for Note 1, 7 for Note 2, anything else for none. The
// two command links, or the classic Yes/No/Cancel question where those are not used.
int askWhichNote(QWidget *owner, bool useTaskDialog = CanUseTaskDialog());

// Keeps the whole pane, as RTF, in a new file in the recycled-notes folder (made again if it
// went missing). False with *error when no copy could be written.
bool recycleWholePane(const TRichEdit &pane, QString *error);

// Replaces the pane's content by the file: reads it first (a file that cannot be read leaves
// everything as it was), asks before replacing text, keeps a recycled copy of the old
// content, and loads RTF with its formatting or anything else as text. Tells the user about
// every failure. True when the pane was replaced; the caller then writes the note file.
bool replaceNoteWithFile(const QString &fname, TRichEdit &pane);

} // namespace filedrop
