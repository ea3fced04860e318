#pragma once

#include <QByteArray>

class QTextDocument;
class QTextCursor;

namespace rtf {

// The whole document as compact RTF that Windows' rich-edit control, WordPad, Word and
// LibreOffice read back: fonts, sizes, styles, colours, paragraphs, lists, indents,
// alignment, spacing, tabs, line breaks and any Unicode text.
QByteArray writeRtf(const QTextDocument &document);

// Only the cursor's selection, with its formatting (empty selection: an empty document).
QByteArray writeRtfSelection(const QTextCursor &selection);

} // namespace rtf
