#pragma once

#include <QByteArray>
#include <QString>

// Legacy Windows code pages (1252, 1250, 932, 936, 949, 950, …) through ICU.
namespace codepages {

// Decodes bytes of a Windows code page; bytes the page does not map become U+FFFD.
// An unknown code page decodes as Windows-1252.
QString decode(const QByteArray &bytes, int codePage);

// Encodes text into a Windows code page; characters it lacks become "?".
QByteArray encode(const QString &text, int codePage);

// Whether the code page is known to ICU here.
bool isSupported(int codePage);

} // namespace codepages
