#pragma once

#include <QByteArray>
#include <QString>

// How a plain-text file was encoded; a later plain-text export of the same pane uses it.
enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

// Decodes a text file: a byte-order mark (UTF-8, UTF-16 LE/BE) decides; without one,
// valid UTF-8 is UTF-8 and anything else is Windows-1252 (files from Windows).
QString decodeTextFile(const QByteArray &bytes, TextEncoding *encoding = nullptr);

// Encodes text for a file in the given encoding, with its byte-order mark where it has one.
QByteArray encodeTextFile(const QString &text, TextEncoding encoding);
