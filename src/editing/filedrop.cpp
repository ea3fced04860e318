/*
 * Handles local files dragged onto a note pane. An event filter on the pane's viewport takes such
 * drags as copies and emits the pane's filesDropped on the drop, while drags without local files
 * go on to the pane. replaceNoteWithFile reads the file within the size limit, asks before
 * replacing existing text, keeps a recycled RTF copy of the old content, and only then loads the
 * new bytes. askWhichNote asks which of the two notes gets the file.
 */
#include "editing/filedrop.h"

#include "editing/whichnotedialog.h"
#include "platform/pastedfiles.h"
#include "richtext/richedit.h"
#include "storage/datapaths.h"
#include "storage/recycling.h"

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>

namespace filedrop {

namespace {

QString megabytes(qint64 bytes)
{
    // Rounds up to whole megabytes: 1 byte gives "1", exactly 16 * 1024 * 1024 gives "16", one
    // byte more gives "17".
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

QString tooLargeText(const QString &path, qint64 size, qint64 limit)
{
    return QStringLiteral("The file %1 is too large to go into a note (%2 MB; a note takes at most %3 MB).")
        .arg(path, megabytes(size), megabytes(limit));
}

} // namespace

namespace {

// Parented to the pane, so it is deleted together with it.
class FileDragFilter : public QObject {
public:
    explicit FileDragFilter(TRichEdit &pane)
        : QObject(&pane)
        , m_pane(pane)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Every other event reaches the viewport untouched.
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto &drag = static_cast<QDropEvent &>(*event);
        if (LocalFilesOf(drag.mimeData()).isEmpty())
            return false; // text and pictures are the pane's own business
        // Entering and moving are accepted too, so the drag shows as welcome; only a drop that
        // yields files emits the signal.
        const QStringList files = acceptFilesAsCopy(drag);
        if (type == QEvent::Drop && !files.isEmpty())
            emit m_pane.filesDropped(files);
        // Returning true keeps every file drag away from the pane's own drag handling, whatever
        // the drop produced.
        return true;
    }

private:
    TRichEdit &m_pane;
};

} // namespace

void takeFileDragsAsCopies(TRichEdit &pane)
{
    // The filter goes on the viewport, where the pane's drag events arrive.
    pane.viewport()->installEventFilter(new FileDragFilter(pane));
}

QStringList acceptLocalFiles(QDropEvent &event)
{
    return acceptFilesAsCopy(event);
}

bool readDroppedFile(const QString &path, QByteArray *bytes, QString *error, qint64 limit)
{
    // The lambda stores the reason and returns false, so each refusal below is a single return.
    const auto fail = [error](const QString &reason) {
        *error = reason;
        return false;
    };
    const QFileInfo info(path);
    if (info.isDir())
        return fail(QStringLiteral("%1 is a folder.").arg(path));
    // A pipe or a device would block or never end; a missing or forbidden file is left to
    // the system to explain.
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("%1 is not a regular file.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // A file already above the limit is refused before any byte is read.
    if (file.size() > limit)
        return fail(tooLargeText(path, file.size(), limit));
    // The file may grow while it is read: never take more than the limit.
    *bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (bytes->size() > limit)
        return fail(tooLargeText(path, bytes->size(), limit));
    return true;
}

int askWhichNote(QWidget *owner, bool useTaskDialog)
{
    if (!useTaskDialog)
        return AskYesNoCancel(QStringLiteral("\"Yes\" to drop into Note 1, or \"No\" to drop into Note 2"));
    WhichNoteDialog dialog(owner);
    return dialog.exec();
}

bool recycleWholePane(const TRichEdit &pane, QString *error)
{
    // The folder is made again before each copy, in case it was removed since the last one.
    EnsureRecycledFolder(datapaths::RecycledFolder);
    const RecycledCopy copy = WriteRecycledCopy(pane.toRtf());
    switch (copy.status) {
    case RecycledCopy::Status::Written: return true;
    case RecycledCopy::Status::NoFreeName:
        *error = QStringLiteral("No free file name in %1.").arg(datapaths::RecycledFolder);
        return false;
    case RecycledCopy::Status::WriteFailed: *error = copy.error; return false;
    }
    // Reached only for a status outside the three above; counted as no copy.
    return false;
}

bool replaceNoteWithFile(const QString &fname, TRichEdit &pane)
{
    QByteArray bytes;
    QString error;
    if (!readDroppedFile(fname, &bytes, &error)) {
        ShowError(QStringLiteral("The dropped file was not put into the note.\r") + error);
        return false;
    }
    // An empty pane is replaced without asking.
    if (pane.holdsText() && !AskYesNo(QStringLiteral("Are you sure you want replace the note with the dropped file?")))
        return false;

    if (!recycleWholePane(pane, &error)) {
        ShowMessage(QStringLiteral("Could not save file to recycled notes folder.\r") + error);
        // Without its copy the note's text would be gone for good: keep it.
        if (pane.holdsText())
            return false;
    }
    pane.setModified(false);

    // New text starts in the pane's base font, whatever the old text had.
    pane.ResetFormattingToFont();
    // Cleared so that loadBytes may take an RTF file with its formatting rather than as plain
    // text.
    pane.PlainText = false;
    pane.loadBytes(bytes);
    return true;
}

} // namespace filedrop
