#pragma once

#include <QString>

class ExportDialog;
class NoteStore;
class TRichEdit;

// Closing while a note cannot be written (a read-only folder, a full disk): the window stays
// open to keep the text, and the user is offered the ways out that lose nothing.
namespace unsavedclose {

// Asks what to do; failure says what could not be written and why. Offers "Save note as…"
// for each unsaved note, closing after the unsaved text was written to a rescue copy in a
// writable folder the question names, or staying open. True when the window may close.
bool mayClose(NoteStore &store, ExportDialog &dialog, TRichEdit &upper, TRichEdit &lower, const QString &failure);

} // namespace unsavedclose
