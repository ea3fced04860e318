/*
 * Maps a Windows code page number to an ICU converter name and converts between bytes and UTF-16,
 * opening a converter for each call and falling back to Windows-1252.
 */
#include "platform/rtf/codepages.h"

#include <unicode/ucnv.h>

#include <memory>

namespace codepages {

namespace {

struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// The pages named here need ICU names of their own; any other number becomes "windows-" plus the
// number, so 1250 gives "windows-1250", and an unknown one fails to open.
QByteArray icuName(int codePage)
{
    switch (codePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 932: return "windows-31j"; // Shift-JIS as Windows writes it
    case 936: return "windows-936-2000";
    case 949: return "windows-949-2000";
    case 950: return "windows-950-2000";
    case 874: return "windows-874-2000";
    case 10000: return "macintosh";
    default: return "windows-" + QByteArray::number(codePage);
    }
}

Converter open(int codePage)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(icuName(codePage).constData(), &status));
    // Only a null converter tells the callers that the page could not be opened.
    if (U_FAILURE(status))
        converter.reset();
    return converter;
}

} // namespace

bool isSupported(int codePage)
{
    return open(codePage) != nullptr;
}

QString decode(const QByteArray &bytes, int codePage)
{
    Converter converter = open(codePage);
    if (!converter)
        converter = open(1252);
    if (!converter || bytes.isEmpty())
        return QString();
    // The buffer holds two UTF-16 units for each byte plus a terminator; a longer result makes the
    // conversion fail and yields an empty string.
    QString out(bytes.size() * 2 + 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(out.data()), out.size(),
                                         bytes.constData(), bytes.size(), &status);
    if (U_FAILURE(status))
        return QString();
    out.truncate(length);
    return out;
}

QByteArray encode(const QString &text, int codePage)
{
    Converter converter = open(codePage);
    if (!converter)
        converter = open(1252);
    if (!converter || text.isEmpty())
        return QByteArray();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    // The converter functions return at once on a failed status, so a failure from setting the
    // substitute is cleared first.
    status = U_ZERO_ERROR;
    QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
    const int32_t length = ucnv_fromUChars(converter.get(), out.data(), out.size(),
                                           reinterpret_cast<const UChar *>(text.constData()), text.size(), &status);
    if (U_FAILURE(status))
        return QByteArray();
    out.truncate(length);
    return out;
}

} // namespace codepages
