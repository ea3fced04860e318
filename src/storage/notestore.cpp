#include "storage/notestore.h"

#include "platform/atomicfile.h"
#include "platform/log.h"
#include "storage/datapaths.h"
#include "storage/notepane.h"
#include "storage/notesrelocation.h"
#include "storage/recycling.h"
#include "storage/rescuecopies.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// Whether after holds every character of before, in order: text was only added.
bool keepsEveryCharacterOf(const QString &before, const QString &after)
{
    qsizetype at = 0;
    for (const QChar c : before) {
        at = after.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

} // namespace

NoteStore::NoteStore(NotePane &upper, NotePane &lower, OneShotTimerFactory timers, QObject *parent)
    : QObject(parent)
    , m_upper(upper)
    , m_lower(lower)
{
    m_quiet = timers(QuietMilliseconds, [this] { save(); });
    m_latest = timers(LatestMilliseconds, [this] { save(); });
    m_settle = timers(SettleMilliseconds, [this] { settleTimeout(); });
}

NoteStore::~NoteStore() = default;

QStringList NoteStore::load()
{
    QStringList messages;
    for (NoteFile &file : m_files) {
        NotePane &pane = paneOf(file.note());
        QString message;
        const NoteFile::LoadResult result = file.load(pane, &message);
        pane.setModified(false); // what was in the pane before is no user change
        if (result == NoteFile::LoadResult::Unreadable || result == NoteFile::LoadResult::Incomplete)
            messages << message;
    }
    cancelWaits(); // filling the panes is no change to save
    return messages;
}

void NoteStore::contentChanged()
{
    m_quiet->start();
    // Someone who types without a 5 s pause still has their words on disk every 5 s.
    if (!m_latest->isActive())
        m_latest->start();
}

void NoteStore::cancelWaits()
{
    m_quiet->stop();
    m_latest->stop();
}

bool NoteStore::save()
{
    QString failure;
    if (saveModified(&failure))
        return true;
    emit errorToShow(failure);
    return false;
}

bool NoteStore::saveModified(QString *failure)
{
    cancelWaits();
    m_saveFailed = false;
    QStringList keptAside, keptOriginals;
    for (NoteFile &file : m_files) {
        NotePane &pane = paneOf(file.note());
        if (!pane.isModified())
            continue;
        QString error, aside, original;
        const QStringList dropped = file.droppedContent();
        const bool saved = file.save(pane, &error, &aside, &original);
        if (!aside.isEmpty())
            keptAside << aside;
        if (!original.isEmpty())
            keptOriginals << QStringLiteral("%1 (%2)").arg(original, dropped.join(QStringLiteral(", ")));
        if (!saved) {
            m_saveFailed = true;
            *failure = QStringLiteral("Cannot save the note to %1.\r%2").arg(file.path(), error);
            return false; // the lower note waits for the next attempt
        }
    }
    if (!keptAside.isEmpty())
        emit messageToShow(QStringLiteral("Another program changed a note file while this window had unsaved changes.\r"
                                          "Your version was saved; the other version was kept as:\r%1")
                               .arg(keptAside.join(QLatin1Char('\r'))));
    if (!keptOriginals.isEmpty())
        emit messageToShow(QStringLiteral("A note held things this program cannot show, which saving it leaves out.\r"
                                          "The note file as it was is kept as:\r%1")
                               .arg(keptOriginals.join(QLatin1Char('\r'))));
    return true;
}

bool NoteStore::saveFailed() const
{
    return m_saveFailed;
}

bool NoteStore::saveBeforeQuitting(QString *failure)
{
    if (!m_upper.isModified() && !m_lower.isModified()) {
        m_saveFailed = false; // what could not be written was undone: nothing is left to lose
        return true;
    }
    // A note that could not be written keeps the program open, so nothing is lost.
    return failure ? saveModified(failure) : save();
}

QStringList NoteStore::rescueUnsaved(const QString &folder, QString *error)
{
    QStringList written;
    const QDateTime now = QDateTime::currentDateTime();
    for (const NoteFile &file : m_files) {
        const NotePane &pane = paneOf(file.note());
        if (!pane.isModified())
            continue;
        const QString path = rescuecopies::write(folder, file.note(), pane.rtf(), now, error);
        if (path.isEmpty())
            return {};
        qCInfo(lcQuillory) << "wrote the unsaved note" << file.note() << "to" << path;
        written << path;
    }
    return written;
}

// ---- changes made elsewhere -----------------------------------------------------------------

void NoteStore::watch()
{
    // Sync tools replace files by renaming over them (a folder change), editors rewrite them
    // in place (a file change): watch both. A note file that is a link is watched where it
    // really lives. The recycled-notes folder is watched for the other computer's conflict copies.
    delete m_watcher;
    m_watcher = new QFileSystemWatcher(this);
    m_conflicts.reset(datapaths::DataFolder(), datapaths::NamePart(datapaths::NotePrefix), datapaths::RecycledFolder);
    const auto watchAgain = [this] {
        QStringList folders{datapaths::DataFolder(), datapaths::RecycledFolder};
        QStringList files;
        for (const NoteFile &file : m_files) {
            const QString real = linkTarget(file.path());
            files << real;
            folders << QFileInfo(real).absolutePath();
        }
        for (const QString &folder : std::as_const(folders))
            if (!folder.isEmpty() && QFileInfo(folder).isDir() && !m_watcher->directories().contains(folder))
                m_watcher->addPath(folder);
        for (const QString &file : std::as_const(files))
            if (QFileInfo(file).isFile() && !m_watcher->files().contains(file))
                m_watcher->addPath(file);
    };
    const auto onChange = [this, watchAgain] {
        noteFilesChanged();
        conflictCopiesChanged();
        watchAgain();
    };
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, onChange);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, onChange);
    watchAgain();
    // Copies left while the program was not running are told once the window is up.
    QTimer::singleShot(0, this, &NoteStore::conflictCopiesChanged);
}

void NoteStore::conflictCopiesChanged()
{
    const conflictcopies::Watch::News news = m_conflicts.check();
    if (news.isEmpty())
        return;
    for (const conflictcopies::Recycled &copy : news.moved)
        qCInfo(lcQuillory) << "moved the conflict copy" << copy.from << "to" << copy.to;
    for (const QString &path : news.arrived)
        qCInfo(lcQuillory) << "the other computer kept the conflict copy" << path;
    // Recorded before it is shown: a change noticed while the message is open is not told twice.
    emit messageToShow(news.text());
}

void NoteStore::noteFilesChanged()
{
    bool waiting = false;
    for (int i = 0; i < 2; ++i) {
        if (m_files[i].changedOnDisk()) {
            m_settling[i] = m_files[i].stamp();
            waiting = true;
        } else {
            m_settling[i].clear();
        }
    }
    if (waiting)
        m_settle->start(); // again: the writer may not be done
}

void NoteStore::settleTimeout()
{
    bool again = false;
    for (int i = 0; i < 2; ++i) {
        if (m_settling[i].isEmpty())
            continue;
        const QString now = m_files[i].stamp();
        if (now != m_settling[i]) { // still being written
            m_settling[i] = now;
            again = true;
            continue;
        }
        m_settling[i].clear();
        const ChangeOutcome outcome = takeChangeFromElsewhere(i + 1);
        if (outcome != ChangeOutcome::None)
            emit changedElsewhere(i + 1, outcome);
    }
    if (again)
        m_settle->start();
}

NoteStore::ChangeOutcome NoteStore::takeChangeFromElsewhere(int note)
{
    NoteFile &file = m_files[note == 2 ? 1 : 0];
    NotePane &pane = paneOf(note);
    if (!file.changedOnDisk() || !QFileInfo(file.path()).isFile())
        return ChangeOutcome::None;
    if (pane.isModified())
        return ChangeOutcome::WaitsForSave;
    QByteArray bytes;
    const bool readable = file.read(&bytes);
    if (!pane.holdsText()) {
        // Nothing shown is lost. A file that cannot be read is left as it is: the next save
        // keeps it aside before writing.
        if (!readable)
            return ChangeOutcome::None;
        file.takeContent(pane, bytes);
        return ChangeOutcome::Reloaded;
    }
    if (!readable || bytes.trimmed().isEmpty()) {
        // An emptied or unreadable file never wipes a note from the window: the other file goes
        // aside and the pane is written again.
        QString aside, error;
        if (!file.keepOtherVersion(&aside, &error)) {
            emit errorToShow(error);
            return ChangeOutcome::Failed;
        }
        pane.setModified(true);
        contentChanged();
        emit messageToShow(QStringLiteral("Another program left a note file %1. The note this window shows is kept "
                                          "and saved again; the other file was kept as:\r%2")
                               .arg(readable ? QStringLiteral("empty") : QStringLiteral("unreadable"), aside));
        return ChangeOutcome::PaneKept;
    }
    // What the pane showed is kept as a recycled copy before the other version replaces it.
    const QByteArray shown = pane.rtf();
    const QString shownText = pane.plainText();
    const int caret = pane.caret();
    file.takeContent(pane, bytes);
    if (pane.rtf() == shown)
        return ChangeOutcome::Reloaded; // the same note, written again
    // A synced note that was only added to (typed on another computer) loses nothing shown:
    // no copy, and no message for every arrival.
    if (keepsEveryCharacterOf(shownText, pane.plainText()))
        return ChangeOutcome::Reloaded;
    EnsureRecycledFolder(datapaths::RecycledFolder);
    const RecycledCopy copy = WriteRecycledCopy(shown);
    if (copy.status != RecycledCopy::Status::Written) {
        pane.loadContent(shown);
        pane.setCaret(caret);
        file.forgetKnownState(); // not taken: the next save keeps the other version aside
        emit errorToShow(QStringLiteral("Another program changed the note file %1, and what this window shows "
                                        "could not be kept in %2, so the window keeps it.\r%3")
                             .arg(file.path(), datapaths::RecycledFolder, copy.error));
        return ChangeOutcome::Failed;
    }
    emit messageToShow(QStringLiteral("Another program changed a note file. The window shows its version; what it "
                                      "showed before was kept as:\r%1")
                           .arg(copy.path));
    return ChangeOutcome::ReloadedKept;
}

// ---- a new data location ----------------------------------------------------------------------

void NoteStore::followNewLocation(bool carryNotes)
{
    if (!carryNotes) {
        watch();
        return;
    }
    if (!datapaths::FolderExists(datapaths::RecycledFolder))
        datapaths::MakeFolder(datapaths::RecycledFolder);
    QStringList errors;
    const QStringList kept = notesrelocation::KeepNotesAside(QDateTime::currentDateTime(), &errors);
    if (!kept.isEmpty())
        emit messageToShow(QStringLiteral("The new location already held notes."),
                           QStringLiteral("They were kept as\r%1").arg(kept.join(QStringLiteral("\r"))));
    if (!errors.isEmpty())
        emit errorToShow(QStringLiteral("The notes already in the new location could not be kept aside.\r%1")
                             .arg(errors.join(QStringLiteral("\r"))));
    // The notes follow the setting: both panes are written to the new place at once, as the
    // next start looks for them there.
    m_upper.setModified(true);
    m_lower.setModified(true);
    save();
    watch();
}
