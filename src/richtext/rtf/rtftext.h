#pragma once

#include <QByteArray>
#include <QStringView>

// Text as a note file's RTF writes it, shared by the writer and the HTML paste's reader.
namespace rtf {

// Text as RTF: ASCII as is, Windows-1252 as \'hh, anything else as \uN?. needSpace tells
// whether a control word was written last, so that text must be delimited from it; it says
// so afterwards.
void appendText(QByteArray &out, QStringView text, bool &needSpace);

// One code unit outside printable ASCII: a control word, \'hh or \uN?.
void appendUnit(QByteArray &out, char16_t c, bool &needSpace);

} // namespace rtf
