#include "storage/notefiles.h"

#include "platform/richedit.h"
#include "storage/datapaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

QString NoteFile::path() const
{
    return datapaths::NoteFile(m_note);
}

NoteFile::LoadResult NoteFile::load(TRichEdit &pane, QString *message)
{
    const QString file = path();
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return LoadResult::Missing;
    QString error;
    if (!info.isDir()) {
        pane.PlainText = false;
        if (pane.LoadFromFile(file, &error)) {
            pane.setModified(false);
            return LoadResult::Loaded;
        }
    } else {
        error = QCoreApplication::translate("NoteFile", "it is a folder");
    }
    // Keep what is there: move it aside so the pane's next save cannot replace it.
    const QString aside = file + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::rename(file, aside)) {
        *message = QCoreApplication::translate("NoteFile", "The note file\r%1\rcould not be read (%2).\r"
                                                           "It was kept as\r%3")
                       .arg(file, error, aside);
    } else {
        m_protected = true;
        m_protectedPath = file;
        *message = QCoreApplication::translate("NoteFile", "The note file\r%1\rcould not be read (%2).\r"
                                                           "It will not be overwritten.")
                       .arg(file, error);
    }
    return LoadResult::Unreadable;
}

bool NoteFile::save(TRichEdit &pane, QString *error)
{
    const QString file = path();
    if (m_protected && file == m_protectedPath && QFileInfo::exists(file)) {
        *error = QCoreApplication::translate("NoteFile", "%1 could not be read at start and is kept as it is.")
                     .arg(file);
        return false;
    }
    pane.PlainText = false;
    if (!pane.SaveToFile(file, error))
        return false;
    pane.setModified(false);
    return true;
}
