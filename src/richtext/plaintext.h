#pragma once

#include <QString>

class QTextCursor;
class QTextDocument;

// Rich text as plain text for a text file or the clipboard: paragraphs and manual line
// breaks end in "\n", a table's cells are separated by tabs and its rows by "\n", and none of
// the document's own marks (frame and cell boundaries, pictures' stand-ins, separators) is
// left in it.
namespace plaintext {

// The text between two document positions.
QString between(const QTextDocument &document, int from, int to);
// The whole document.
QString of(const QTextDocument &document);
// What the cursor has selected; of cells selected in a table, those cells.
QString ofSelection(const QTextCursor &selection);

// The text with the document's own marks removed or, for separators, turned into "\n".
QString withoutInternalMarks(QString text);

} // namespace plaintext
