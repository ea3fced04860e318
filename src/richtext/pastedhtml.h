#pragma once

#include <QByteArray>
#include <QString>

class QFont;

// A reader of its own for the HTML browsers put on the clipboard. Qt's HTML import and the
// passes that bring its document to the note's terms cost over ten times what reading the same
// content as a note file costs; this reader writes the note file's RTF in one pass over the
// HTML, for the note's own reader to read.
//
// It follows a subset: paragraphs, divisions, headings, line breaks, bold, italic, underline,
// strike-out, sub- and superscript, links, spans and fonts with inline styles (colours, font
// family, size, weight and style, decoration, alignment), bullet and numbered lists (nested,
// with start and type), simple tables (no spanning cells, no column widths), entities. What
// lands is what Qt's import and those passes make of the same HTML. Anything else makes it
// answer empty (pictures, style sheets, spanning cells, <pre>, paragraphs inside other
// elements, a body with a style of its own, white space where Qt's import turns it into a
// space of the paragraph before, elements left open): the caller then takes Qt's import, so
// nothing lands worse than it did before.
namespace pastedhtml {

// The note file's RTF for the HTML; empty when the HTML holds markup the reader does not
// follow. defaultFont is the note's (text without a font of its own takes it); room is the
// width in pixels tables are fitted to.
QByteArray toRtf(const QString &html, const QFont &defaultFont, double room);

} // namespace pastedhtml
