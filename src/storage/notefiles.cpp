#include "storage/notefiles.h"

#include "platform/atomicfile.h"
#include "platform/log.h"
#include "richtext/rtf/rtfreader.h"
#include "storage/datapaths.h"
#include "storage/notepane.h"
#include "storage/recycling.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Makes the folder and every missing folder above it, each readable by its owner only.
void makeFoldersUserOnly(const QString &folder)
{
    QStringList missing;
    for (QString path = QDir::cleanPath(folder); !path.isEmpty() && !QFileInfo::exists(path);
         path = QFileInfo(path).path()) {
        if (missing.contains(path))
            break; // the root
        missing.prepend(path);
    }
    for (const QString &path : std::as_const(missing))
        if (!datapaths::MakeFolder(path))
            return;
}

} // namespace

QString NoteFile::path() const
{
    return datapaths::NoteFile(m_note);
}

NoteFile::DiskState NoteFile::currentState() const
{
    DiskState state;
    state.path = path();
    const QFileInfo info(state.path);
    state.exists = info.exists();
    if (state.exists) {
        state.size = info.size();
        state.modified = info.lastModified();
    }
    return state;
}

void NoteFile::remember()
{
    m_known = currentState();
}

bool NoteFile::changedOnDisk() const
{
    const DiskState now = currentState();
    // A note that moved with the data folder has no history at its new place yet.
    if (now.path != m_known.path)
        return false;
    return !(now == m_known);
}

NoteFile::LoadResult NoteFile::load(NotePane &pane, QString *message)
{
    const QString file = path();
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink()) {
        remember();
        return LoadResult::Missing;
    }
    QString error;
    if (!info.isDir()) {
        QByteArray bytes;
        if (read(&bytes, &error)) {
            pane.loadContent(bytes);
            pane.setModified(false);
            m_known = m_read; // a version written meanwhile is not taken for the one shown
            m_droppedOnDisk = pane.droppedOnLoad();
            if (!(m_droppedOnDisk & rtf::Incomplete))
                return LoadResult::Loaded;
            *message = keepIncomplete(bytes);
            return LoadResult::Incomplete;
        }
    } else {
        error = QCoreApplication::translate("NoteFile", "it is a folder");
    }
    // Keep what is there: move it aside so the pane's next save cannot replace it. A note file
    // that is a link stays one: the file it points to is moved, and the next save fills its place.
    const QString real = linkTarget(file);
    const QString aside = real + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::rename(real, aside)) {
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
    remember();
    return LoadResult::Unreadable;
}

QString NoteFile::keepIncomplete(const QByteArray &bytes)
{
    // What was read is copied beside it before anything is shown: the rest of the note may
    // still arrive, or be found in that copy.
    const QString file = path();
    const QString aside = linkTarget(file) + QStringLiteral(".incomplete-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString told = QCoreApplication::translate("NoteFile", "The note file\r%1\rlooks incomplete: it ends before "
                                                                 "its last part. It is shown as far as it goes.\r")
                             .arg(file);
    QString error;
    if (writeFileAtomically(aside, bytes, &error)) {
        m_droppedOnDisk &= ~rtf::Incomplete; // kept: saving over it loses nothing more
        qCInfo(lcQuillory) << "kept the incomplete" << file << "as" << aside;
        return told + QCoreApplication::translate("NoteFile", "The file as it is was kept as\r%1").arg(aside);
    }
    // Kept in the recycled notes before the first save over it, or that save does not happen.
    return told + QCoreApplication::translate("NoteFile", "A copy could not be kept beside it (%1); one is kept in the "
                                                          "recycled notes before the note is saved.")
                      .arg(error);
}

QString NoteFile::recycledName(const QString &what) const
{
    if (!datapaths::FolderExists(datapaths::RecycledFolder))
        datapaths::MakeFolder(datapaths::RecycledFolder);
    const QString name = MakeRecycledFileName();
    if (!name.isEmpty())
        return name;
    // every name of this second taken
    return datapaths::JoinPath(datapaths::RecycledFolder,
                               QStringLiteral("note%1 %2 %3.rtf")
                                   .arg(m_note)
                                   .arg(what, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))));
}

QStringList NoteFile::droppedContent() const
{
    return rtf::droppedContentNames(m_droppedOnDisk);
}

bool NoteFile::keepOriginal(QString *keptOriginal, QString *error)
{
    const QString file = path();
    const QString target = recycledName(QStringLiteral("as it was"));
    QByteArray bytes;
    QString reason;
    if (!readWholeFile(file, &bytes, &reason) || !writeFileAtomically(target, bytes, &reason)) {
        *error = QCoreApplication::translate("NoteFile",
                                             "%1 holds %2 that this program cannot show, and a copy of it could "
                                             "not be kept in %3.\r%4")
                     .arg(file, droppedContent().join(QStringLiteral(", ")), datapaths::RecycledFolder, reason);
        return false;
    }
    if (keptOriginal)
        *keptOriginal = target;
    qCInfo(lcQuillory).noquote() << "kept" << file << "as" << target
                                 << "before saving over what it held:" << droppedContent().join(QStringLiteral(", "));
    m_droppedOnDisk = 0; // kept once is enough, should this save fail and be tried again
    return true;
}

bool NoteFile::keepOtherVersion(QString *keptAside, QString *error)
{
    const QString file = path();
    const QString target = recycledName(QStringLiteral("changed elsewhere"));
    if (!QFile::rename(linkTarget(file), target)) { // a link stays in place for the save
        *error = QCoreApplication::translate("NoteFile",
                                             "%1 was changed by another program, and that version could not be "
                                             "kept in %2.")
                     .arg(file, datapaths::RecycledFolder);
        return false;
    }
    if (keptAside)
        *keptAside = target;
    qCInfo(lcQuillory) << "kept the other program's version of" << file << "as" << target;
    return true;
}

bool NoteFile::save(NotePane &pane, QString *error, QString *keptAside, QString *keptOriginal)
{
    const QString file = path();
    if (m_protected && file == m_protectedPath && QFileInfo::exists(file)) {
        *error = QCoreApplication::translate("NoteFile", "%1 could not be read at start and is kept as it is.")
                     .arg(file);
        return false;
    }
    // A data folder removed while the program runs is made again rather than losing the note,
    // user-only as at start.
    const QString folder = datapaths::DataFolder();
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        makeFoldersUserOnly(folder);
    if (changedOnDisk() && QFileInfo(file).isFile()) {
        if (!keepOtherVersion(keptAside, error))
            return false;
    } else if (m_droppedOnDisk && QFileInfo(file).isFile() && !keepOriginal(keptOriginal, error)) {
        return false;
    }
    if (!writeFileAtomically(file, pane.rtf(), error))
        return false;
    pane.setModified(false);
    remember();
    m_droppedOnDisk = 0; // the file is ours now
    return true;
}

QString NoteFile::stamp() const
{
    const DiskState state = currentState();
    return QStringLiteral("%1 %2 %3").arg(state.exists).arg(state.size).arg(state.modified.toMSecsSinceEpoch());
}

bool NoteFile::read(QByteArray *bytes, QString *error)
{
    m_read = currentState();
    return readWholeFile(path(), bytes, error);
}

void NoteFile::takeContent(NotePane &pane, const QByteArray &bytes)
{
    const int caret = pane.caret();
    pane.loadContent(bytes);
    pane.setModified(false);
    pane.setCaret(caret);
    m_known = m_read;
    m_droppedOnDisk = pane.droppedOnLoad();
    qCInfo(lcQuillory) << "reloaded" << path() << "after another program changed it";
}
