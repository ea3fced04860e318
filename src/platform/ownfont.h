#pragma once

class QFont;
class QTextDocument;

// Text in a note carries its whole font: family, size, bold, italic, underline and
// strike-out. The default font is what new text starts with; changing it does not restyle
// what is already written, in the running program or after the note is read back.

// Gives every character of the document what it lacks of those, from base, so that it shows
// the same whatever the document's default font becomes. Records no undo step: meant for a
// document being built (a note read from a file, pasted text).
void giveTextItsOwnFont(QTextDocument &document, const QFont &base);
