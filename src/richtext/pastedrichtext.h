#pragma once

class QMimeData;
class QTextCursor;
class QTextDocument;
class QTextDocumentFragment;

// Rich text pasted or dropped into a note (a web page's HTML), turned at once into what the
// note file keeps, so that it looks the same after a restart as when it was pasted:
//  - sizes in pixels and heading levels become point sizes, and a heading's boldness stays;
//  - colours, styles, fonts, lists, alignment and links stay;
//  - what the note cannot keep is left out now, not at the next start;
//  - text without a font of its own takes the note's default font.
namespace pastedrichtext {

// True when the data is rich text this unit converts (HTML).
bool handles(const QMimeData &source);

// The pasted content as the note will keep it; the target gives the default font, and its
// width (or paneWidth, in pixels, when given) the room tables are fitted to.
QTextDocumentFragment keepable(const QMimeData &source, const QTextDocument &target, int paneWidth = 0);

// Puts the pasted content into the note at the cursor, in place of its selection, as keepable()
// makes it and inserting that fragment there lands it; the cursor ends after it. HTML our own
// reader follows is read straight into the note, without a document and a fragment between.
// The caller's edit block makes the paste one undo step.
void paste(const QMimeData &source, QTextCursor &at, int paneWidth = 0);

// The same through Qt's HTML import alone, the way HTML our own reader does not follow goes:
// both must land the same note.
QTextDocumentFragment keepableThroughQt(const QMimeData &source, const QTextDocument &target, int paneWidth = 0);

} // namespace pastedrichtext
