/*
 * Lets the window close only once the unsaved text is kept somewhere: mayClose asks the same
 * three-way question in a loop until a choice succeeds or the user stays. "Save note as" goes
 * through saveEachAs for the modified panes; "Keep a copy" asks the note store to write the
 * unsaved text into the one writable rescue folder found before the loop. A failed save or rescue
 * brings the question back instead of closing.
 */
#include "editing/unsavedclose.h"

#include "editing/exportcommands.h"
#include "richtext/richedit.h"
#include "storage/notestore.h"
#include "storage/rescuecopies.h"
#include "widgets/messagedialogs.h"

namespace unsavedclose {

namespace {

// Each unsaved note into a file the user picks. True when every one was written.
bool saveEachAs(ExportDialog &dialog, TRichEdit &upper, TRichEdit &lower)
{
    // The upper pane goes first; it stops at the first pane whose save fails, and unmodified panes
    // are skipped, so with nothing modified it gives true.
    for (TRichEdit *pane : {&upper, &lower})
        if (pane->Modified() && !exportcommands::saveNoteAs(dialog, *pane))
            return false;
    return true;
}

} // namespace

bool mayClose(NoteStore &store, ExportDialog &dialog, TRichEdit &upper, TRichEdit &lower, const QString &failure)
{
    const QString saveAs = QStringLiteral("&Save note as…");
    const QString keepCopy = QStringLiteral("&Keep a copy and close");
    const QString stay = QStringLiteral("S&tay open");
    // Looked up once; when it is empty the keep-copy choice is not offered at all.
    const QString folder = rescuecopies::writableFolder(rescuecopies::candidateFolders());
    for (;;) {
        QStringList choices{saveAs};
        QString detail = failure;
        if (!folder.isEmpty()) {
            choices << keepCopy;
            detail += QStringLiteral("\r\rSave the note somewhere else, or close and keep the unsaved text "
                                     "as a copy in\r%1")
                          .arg(folder);
        } else {
            detail += QStringLiteral("\r\rSave the note somewhere else.");
        }
        choices << stay;
        // QList::value gives an empty string for an index outside the list, which matches neither
        // choice and so counts as staying open.
        const QString chosen = choices.value(AskChoice(
            QStringLiteral("The note could not be saved. The window stays open to keep your text."), detail, choices));
        if (chosen == saveAs) {
            if (saveEachAs(dialog, upper, lower))
                return true;
        } else if (chosen == keepCopy) {
            QString error;
            // A non-empty result counts as written; otherwise the error is shown and the question
            // comes back.
            if (!store.rescueUnsaved(folder, &error).isEmpty())
                return true;
            ShowError(QStringLiteral("The unsaved text could not be written to %1.\r%2").arg(folder, error));
        } else {
            return false;
        }
    }
}

} // namespace unsavedclose
