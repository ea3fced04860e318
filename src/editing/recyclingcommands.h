#pragma once

class TRichEdit;

// The note menu's clearing, recycling and backup commands. Each asks or tells the user what
// it must, and leaves the pane modified where the note changed, for the autosave to store.
namespace recyclingcommands {

// "Clear this note": after a Yes, the pane is emptied; no copy is kept.
void clearNote(TRichEdit &pane);
// "Clear this note (recycle)": after a Yes, the note goes into a recycled copy and the pane
// is emptied; when no copy could be written the note stays.
void clearNoteToRecycled(TRichEdit &pane);
// "Delete (recycle)": the selection goes into a recycled copy and is deleted.
void deleteSelectionToRecycled(TRichEdit &pane);
// Writes both panes, unsaved edits included, into today's backup pair; announce: tell the
// user where it went. Failures are always told.
void backupNotes(TRichEdit &upper, TRichEdit &lower, bool announce);

} // namespace recyclingcommands
