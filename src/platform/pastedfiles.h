#pragma once

#include <QString>
#include <QStringList>

class QDropEvent;
class QMimeData;

// Files copied in a file manager and pasted into a note arrive as their paths, as text
// editors do: one path a line, in the system's own spelling. Only a drop replaces a note.
QString PastedFilesText(const QStringList &paths);

// The local files a paste or a drop hands over, as paths; none for other data or no data.
QStringList LocalFilesOf(const QMimeData *data);

// Accepts a drag or drop of local files as a copy, whatever it proposes: after a move the
// drag's source may delete the user's file. A drag that cannot be a copy is refused. Returns
// the files accepted; none when refused or when the drag carries no local files.
QStringList acceptFilesAsCopy(QDropEvent &event);
