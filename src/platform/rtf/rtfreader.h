#pragma once

#include <QByteArray>

class QTextDocument;

namespace rtf {

// True when the bytes begin like an RTF document ("{\rtf", after an optional UTF-8 byte
// order mark and blanks).
bool looksLikeRtf(const QByteArray &data);

// Replaces the document's content by the RTF's text and formatting. Never throws, never
// hangs, works in time linear in the input: malformed input loads whatever text could be
// recovered. Returns false only when the bytes are not RTF at all (the caller then loads
// them as plain text).
// Text without a font or size of its own keeps the document's default font.
bool readRtf(const QByteArray &data, QTextDocument *document);

} // namespace rtf
