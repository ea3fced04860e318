#pragma once

class QFont;
class QTextDocument;

// Text that comes into a note carries its whole font: family, size, bold, italic, underline
// and strike-out. The default font is what new text starts with; changing it does not restyle
// what is already written, in the running program or after the note is read back.

// Gives every character of the document what it lacks of those, from base, so that it shows
// the same whatever the document's default font becomes. Records no undo step: meant for a
// document being built (pasted text before it goes into the note).
void giveTextItsOwnFont(QTextDocument &document, const QFont &base);

class QTextCharFormat;
// Copies into `to` what `from` says of the font (family, size, style) and the text colour: a
// picture given them hands them on to what is typed after it.
void copyFontOf(const QTextCharFormat &from, QTextCharFormat &to);
