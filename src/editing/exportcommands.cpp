/*
 * Both commands show the shared ExportDialog, pick RTF or plain-text bytes by the filter chosen
 * there, and write them atomically, telling the user when the write fails. saveNoteAs builds its
 * bytes after the dialog closes, from the whole document and the encoding the pane was loaded
 * with. saveSelectionAs builds both forms before the dialog opens and writes the one the filter
 * picks.
 */
#include "editing/exportcommands.h"

#include "editing/export.h"
#include "editing/exportdialog.h"
#include "richtext/plaintext.h"
#include "richtext/richedit.h"
#include "widgets/messagedialogs.h"

namespace exportcommands {

bool saveNoteAs(ExportDialog &dialog, TRichEdit &pane)
{
    const auto choice = dialog.execute(QStringLiteral("Save note as . . ."));
    if (!choice)
        return false;
    // RTF is the pane's whole content; text goes through noteTextBytes so a byte-order-marked
    // Unicode note keeps its encoding.
    const QByteArray bytes = exporting::formatForFilter(choice->filterIndex) == exporting::Format::Rtf
                                 ? pane.toRtf()
                                 : exporting::noteTextBytes(plaintext::of(*pane.document()), pane.textEncoding());
    QString error;
    if (!exporting::writeExport(choice->path, bytes, &error)) {
        ShowError(exporting::failureText(choice->path, error));
        return false;
    }
    // The export is only a copy: the flag clears when the note file itself holds the text.
    return pane.Modified();
}

void saveSelectionAs(ExportDialog &dialog, TRichEdit &pane)
{
    // What is saved is taken before the dialog opens.
    const QByteArray rtf = pane.selectionRtf();
    // Both forms are made because the filter, and so the format, is known only once the dialog
    // closes.
    const QByteArray text = exporting::selectionTextBytes(plaintext::ofSelection(pane.textCursor()));
    const auto choice = dialog.execute(QStringLiteral("Save selection as . . ."));
    if (!choice)
        return;
    QString error;
    // A cancelled dialog has already returned, so nothing is written then.
    if (exporting::formatForFilter(choice->filterIndex) == exporting::Format::Rtf) {
        if (!exporting::writeExport(choice->path, rtf, &error))
            ShowError(exporting::failureText(choice->path, error));
    } else if (!exporting::writeExport(choice->path, text, &error)) {
        ShowMessage(QStringLiteral("Cannot create file\r") + error);
    }
}

} // namespace exportcommands
