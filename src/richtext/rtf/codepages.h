#pragma once

#include <QByteArray>
#include <QString>

// Legacy Windows code pages (1252, 1250, 932, 936, 949, 950, …) and the Mac ones (10000–10081)
// through ICU.
namespace codepages {

// Decodes bytes of a Windows code page; bytes the page does not map become U+FFFD.
// An unknown code page decodes as Windows-1252.
QString decode(const QByteArray &bytes, int codePage);

// Appends the decoded bytes to out (same rules as decode), without a temporary string.
void decodeAppend(const char *bytes, qsizetype length, int codePage, QString &out);

// Encodes text into a Windows code page; characters it lacks become "?".
QByteArray encode(const QString &text, int codePage);

// Whether the code page is known to ICU here.
bool isSupported(int codePage);

// The 256 characters of a single-byte code page, or nullptr for a multi-byte or unknown
// one. Built once per code page and kept for the life of the thread.
const char16_t *singleByteTable(int codePage);

// Double-byte code pages (932, 936, 949, 950, 1361): whether the byte starts a two-byte
// character. Always false for other code pages.
bool isLeadByte(int codePage, unsigned char byte);

// The Windows code page that an RTF font's \fcharsetN stands for; 0 when the charset
// names none (DEFAULT, SYMBOL, unknown), so the document's \ansicpg applies.
int codePageForCharset(int charset);

} // namespace codepages
