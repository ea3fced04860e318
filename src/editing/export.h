#pragma once

#include "richtext/textencoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Exporting a note or a selection to a file the user names: the save dialog's filter, the
// extension rule, the format chosen by the filter, and the bytes that go into the file.
namespace exporting {

// The save dialog's filter in the program's "description|pattern|…" form.
inline const QString SaveFilter = QStringLiteral("RTF format (*.RTF)|*.RTF|TXT format (*.TXT)|*.TXT");

// "description|pattern|description|pattern" as the name filters of a QFileDialog. A
// description that already shows its pattern in parentheses is taken as it stands.
QStringList qtNameFilters(const QString &filter);

enum class Format { Rtf, Text };

// The filter number (1-based) alone decides: 1 is RTF, any other number plain text.
Format formatForFilter(int filterIndex);

// Appends ".RTF" (filter 1) or ".TXT" (any other) only when the path holds no dot at all,
// the folder part included.
QString withDefaultExtension(const QString &path, int filterIndex);

// The platform's line end in text files: "\r\n" on Windows, "\n" elsewhere.
QString lineEnd();

// The encoding a plain-text export of a whole pane uses, given the encoding its content was
// last loaded with: a byte-order-marked Unicode file keeps its encoding and mark; anything
// else is written in the platform's text encoding (UTF-8 here).
TextEncoding noteExportEncoding(TextEncoding loaded, const QString &text);

// A whole pane's plain text (lines joined with "\n") as a text file: platform line ends,
// in the encoding above, no mark of the document's own in it.
QByteArray noteTextBytes(const QString &plainText, TextEncoding loaded);

// A selection's plain text (lines joined with "\n") as a text file: platform line ends
// between the lines, no byte-order mark, no line end after the last line, no mark of the
// document's own in it.
QByteArray selectionTextBytes(const QString &selectionText);

// Writes an export atomically; on failure the old file is untouched and *error tells why.
bool writeExport(const QString &path, const QByteArray &bytes, QString *error);

// What the user is told when an export cannot be written.
QString failureText(const QString &path, const QString &error);

} // namespace exporting
