#pragma once

class QTextDocument;

// Pictures leave memory once nothing can bring them back: no note's text, no undo or redo
// step of a note, and no copy of ours on the clipboard (rtf::PictureHold). A sweep runs from
// the event loop after a note's undo history was emptied, or a note was cleared or loaded.
namespace picturesweep {

// Counts the document as a note whose pictures stay, for as long as it lives; sweeps when its
// undo and redo history become empty.
void watch(QTextDocument *document);
// Sweeps once control is back in the event loop (several requests make one sweep).
void sweepSoon();
// Sweeps now; the number of pictures forgotten.
int sweep();

} // namespace picturesweep
