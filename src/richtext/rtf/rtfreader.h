#pragma once

#include <QByteArray>
#include <QStringList>

#include <vector>

class QTextCursor;
class QTextDocument;
class QTextTable;

namespace rtf {

// What a note file can hold that the reader does not bring into the document, so that
// saving the document would lose it. Flags, or-ed together.
enum DroppedContent : unsigned {
    Pictures = 1u << 0, // no longer reported: pictures are kept
    Drawings = 1u << 1,
    Objects = 1u << 2,
    Footnotes = 1u << 3,
    Comments = 1u << 4,
    HeadersAndFooters = 1u << 5,
    Tables = 1u << 6,     // no longer reported: tables are read and written
    Incomplete = 1u << 7, // the input ended inside groups: the file was cut short
};

// The flags as words for a message: "pictures", "tables", ...
QStringList droppedContentNames(unsigned dropped);

// True when the bytes begin like an RTF document ("{\rtf", after an optional UTF-8 byte
// order mark and blanks).
bool looksLikeRtf(const QByteArray &data);

// Replaces the document's content by the RTF's text and formatting. Never throws, never
// hangs, works in time linear in the input: malformed input loads whatever text could be
// recovered. Returns false only when the bytes are not RTF at all (the caller then loads
// them as plain text).
// Text without a font or size of its own keeps the document's default font.
// *dropped, when given, receives the DroppedContent flags of what the file held beyond that.
bool readRtf(const QByteArray &data, QTextDocument *document, unsigned *dropped = nullptr);

// The same, each run's font whole: it also says that it is not bold, italic, underlined or
// struck out, as text pasted into a note does (a later default font must not restyle it).
bool readRtfWholeFonts(const QByteArray &data, QTextDocument *document);

// The same read into a note at the cursor, in place of its selection, as a paste: the note is
// what inserting the whole-fonts document as a fragment there makes (its first paragraph joins
// the cursor's, its last the text after the cursor; a last empty paragraph is left out). Returns
// the position after what was read, -1 when the bytes are not RTF (nothing changed). *tables,
// when given, receives the tables read (not those nested in them): the document lists them
// among its frames only once the caller's edit block ends.
int readRtfWholeFontsAt(const QByteArray &data, QTextCursor &at, std::vector<QTextTable *> *tables = nullptr);

} // namespace rtf
