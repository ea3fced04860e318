#include "editing/recyclingcommands.h"

#include "richtext/richedit.h"
#include "storage/backups.h"
#include "storage/clock.h"
#include "storage/datapaths.h"
#include "storage/recycling.h"
#include "widgets/messagedialogs.h"

#include <QTextCursor>

namespace recyclingcommands {
namespace {

bool recycledFolderReady()
{
    const QString folder = datapaths::RecycledFolder;
    if (EnsureRecycledFolder(folder))
        return true;
    ShowMessage(QStringLiteral("Cannot create folder:\r") + folder);
    return false;
}

// Writes the copy; false (and told) when it failed.
bool recycle(const QByteArray &rtf)
{
    const RecycledCopy copy = WriteRecycledCopy(rtf);
    switch (copy.status) {
    case RecycledCopy::Status::Written:
        return true;
    case RecycledCopy::Status::NoFreeName:
        ShowError(QStringLiteral("No free file name is left in the folder:\r") + datapaths::RecycledFolder);
        return false;
    case RecycledCopy::Status::WriteFailed:
        ShowError(QStringLiteral("Cannot save the copy to %1.\r%2").arg(copy.path, copy.error));
        return false;
    }
    return false;
}

void emptyPane(TRichEdit &pane)
{
    // One undo step: the first Undo brings the whole note back.
    QTextCursor oneStep(pane.document());
    oneStep.beginEditBlock();
    pane.Clear(); // counts as a change: the autosave stores the empty note
    pane.ResetFormattingToFont();
    oneStep.endEditBlock();
}

} // namespace

void clearNote(TRichEdit &pane)
{
    if (!pane.holdsText())
        return;
    if (!ConfirmYesNo(QStringLiteral("Are you sure you want to clear this note?")))
        return;
    emptyPane(pane);
}

void clearNoteToRecycled(TRichEdit &pane)
{
    if (!recycledFolderReady() || !pane.holdsText())
        return;
    if (!ConfirmYesNo(QStringLiteral("Are you sure you want to clear this note\rto the Recycled Notes folder?")))
        return;
    pane.PlainText = false;
    if (!recycle(pane.toRtf()))
        return; // the note stays as it was
    pane.setModified(false);
    emptyPane(pane);
}

void deleteSelectionToRecycled(TRichEdit &pane)
{
    if (!recycledFolderReady() || pane.SelLength() == 0)
        return;
    if (!recycle(pane.selectionRtf()))
        return; // the selection stays
    pane.ClearSelection();
}

void backupNotes(TRichEdit &upper, TRichEdit &lower, bool announce)
{
    // The panes as they are now, unsaved edits included; their modified flags stay as they are.
    upper.PlainText = false;
    lower.PlainText = false;
    const BackupResult result = WriteBackupPair(BackupFolder(), LocalNow().date(), upper.toRtf(), lower.toRtf());
    switch (result.status) {
    case BackupResult::Status::FolderFailed:
        ShowMessageBox(QStringLiteral("Cannot create folder"), result.path);
        return;
    case BackupResult::Status::WriteFailed:
        ShowError(QStringLiteral("Cannot save the backup to %1.\r%2").arg(result.path, result.error));
        return;
    case BackupResult::Status::Written:
        if (announce)
            ShowMessageBox(QStringLiteral("Notes backed-up to:"), result.path);
        return;
    }
}

} // namespace recyclingcommands
