/*
 * Renames any file at the two note paths to a free "kept" name in its own folder, so notes saved
 * there later overwrite nothing. KeepNotesAside gathers the new names, or each failure with its
 * reason, and goes on to the other note.
 */
#include "storage/notesrelocation.h"

#include "storage/datapaths.h"

#include <QFile>
#include <QFileInfo>

namespace notesrelocation {

QString KeptName(const QString &noteFile, const QDateTime &when)
{
    const QFileInfo info(noteFile);
    const QString folder = datapaths::FolderPart(noteFile);
    const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    for (int counter = 1;; ++counter) {
        // The first try is the bare stamp; later tries add the counter, starting at 2.
        const QString mark = counter == 1 ? stamp : stamp + QStringLiteral(" %1").arg(counter);
        const QString name = QStringLiteral("%1 (kept %2).%3").arg(info.completeBaseName(), mark, info.suffix());
        const QString path = folder + name;
        // A dangling link counts as taken, since exists() follows links and reports it missing.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
}

QStringList KeepNotesAside(const QDateTime &when, QStringList *errors)
{
    QStringList kept;
    for (int note : {1, 2}) {
        const QString path = datapaths::NoteFile(note);
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue;
        const QString aside = KeptName(path, when);
        QFile file(path);
        if (file.rename(aside))
            kept << aside;
        else if (errors)
            *errors << QStringLiteral("%1: %2").arg(path, file.errorString());
    }
    return kept;
}

} // namespace notesrelocation
