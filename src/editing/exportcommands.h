#pragma once

class ExportDialog;
class TRichEdit;

// The note menu's two save commands: a copy of the note, or of its selection, in a file the
// user picks (RTF or text).
namespace exportcommands {

// "Save note as": writes the whole note. True when a copy was written while the pane held
// unsaved changes: the note's own file should then be saved too.
bool saveNoteAs(ExportDialog &dialog, TRichEdit &pane);
// "Save selection as": writes the selection, taken before the dialog opens.
void saveSelectionAs(ExportDialog &dialog, TRichEdit &pane);

} // namespace exportcommands
