/*
 * Turns the contents of an RTF {\pict} group into a QImage, and writes new picture groups.
 * scanPictureGroup walks the group's tokens and fills a PictureInfo with the kind, size, scale and
 * crop words and, when asked, the hex or \bin bytes. displaySize derives the shown size from those
 * numbers. decodePicture sends the info to Qt's image reader, the packed-DIB or device-bitmap
 * decoder, the metafile renderer (falling back to a bitmap stored inside the metafile) or the PICT
 * decoder, then applies cropping and fits the result into the requested box. The raster paths
 * check width, height and pixel count against maxPictureSide and maxPicturePixels before
 * allocating, and pictureGroup goes the other way, writing encoded PNG or JPEG bytes out as hex.
 */
#include "richtext/rtf/rtfpicture.h"

#include "richtext/rtf/macpicture.h"
#include "richtext/rtf/metafile.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace rtf {

namespace {

// A twip is 1/1440 inch, so at 96 pixels per inch one pixel is 15 twips; \picwgoal1500, for
// example, is 100 pixels.
constexpr double twipsPerPixel = 15.0;
// Numeric parameters stop growing at this value, so adding digits never overflows a long long and
// the clamped result always fits in an int.
constexpr int maxParameter = 1'000'000'000;

// Value of one hex digit in either case, or -1 for any other character, which the caller then
// skips.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Kind words take effect with or without a parameter, so \wmetafile8 sets Wmf because the digits
// are read as its parameter. Size, scale, crop and bitmap words need a parameter: a bare \picw
// leaves the width as it was. Unknown words change nothing, and a repeated word overwrites the
// earlier value.
void property(std::string_view word, bool hasParam, int param, PictureInfo *info)
{
    if (word == "pngblip")
        info->kind = PictureKind::Png;
    else if (word == "jpegblip")
        info->kind = PictureKind::Jpeg;
    else if (word == "dibitmap")
        info->kind = PictureKind::Dib;
    else if (word == "wbitmap")
        info->kind = PictureKind::Wbitmap;
    else if (word == "wmetafile")
        info->kind = PictureKind::Wmf;
    else if (word == "emfblip")
        info->kind = PictureKind::Emf;
    else if (word == "macpict")
        info->kind = PictureKind::MacPict;
    else if (word == "pmmetafile")
        info->kind = PictureKind::Os2Metafile;
    else if (!hasParam)
        return;
    else if (word == "picw")
        info->width = param;
    else if (word == "pich")
        info->height = param;
    else if (word == "picwgoal")
        info->goalWidth = param;
    else if (word == "pichgoal")
        info->goalHeight = param;
    else if (word == "picscalex")
        info->scaleX = param;
    else if (word == "picscaley")
        info->scaleY = param;
    else if (word == "piccropl")
        info->cropLeft = param;
    else if (word == "piccropr")
        info->cropRight = param;
    else if (word == "piccropt")
        info->cropTop = param;
    else if (word == "piccropb")
        info->cropBottom = param;
    else if (word == "wbmwidthbytes")
        info->bitmapWidthBytes = param;
    else if (word == "wbmbitspixel")
        info->bitmapBitsPixel = param;
    else if (word == "wbmplanes")
        info->bitmapPlanes = param;
}

// ---- little-endian fields of Windows bitmaps and metafiles ----

quint32 u32(const uchar *p)
{
    // Four bytes, lowest first: 01 02 00 00 gives 0x0201, or 513.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 u16(const uchar *p)
{
    // Two bytes, lowest first.
    return quint16(p[0] | p[1] << 8);
}
void put32(QByteArray &out, quint32 v)
{
    // Writes the value lowest byte first, the inverse of u32.
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}

bool sizeAllowed(qint64 w, qint64 h)
{
    // The product is taken in qint64, so 32768 x 32768 cannot overflow. 32768 x 2048 is exactly
    // maxPicturePixels and passes; 32768 x 2049 is refused.
    return w > 0 && h > 0 && w <= maxPictureSide && h <= maxPictureSide && w * h <= maxPicturePixels;
}

// Reads an encoded image with Qt, refusing it before decoding when it claims too many pixels.
QImage readImage(const QByteArray &bytes, const char *format, QSize fit)
{
    // QImageReader needs a QIODevice, so the bytes are read through a read-only QBuffer.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // A null format lets Qt tell the format from the content.
    QImageReader reader(&buffer, format);
    // Applies the orientation stored in the file, such as a JPEG's EXIF rotation, while reading.
    reader.setAutoTransform(true);
    // The limit is in megabytes at four bytes per pixel: 64 Mi pixels x 4 / 1 MiB gives 256.
    reader.setAllocationLimit(int(maxPicturePixels * 4 / (1024 * 1024)));
    // Only the header is read here. The size is invalid when the reader cannot tell it.
    const QSize size = reader.size();
    // Refused before any pixel is decoded. The scaled size set below is twice the fit, so smooth
    // scaling later still has detail: a 4000x3000 JPEG shown in a 400x300 box decodes at 800x600.
    if (!size.isValid() || !sizeAllowed(size.width(), size.height()))
        return QImage();
    // JPEG decodes straight to a smaller size, which saves both time and memory.
    if (fit.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize) && size.width() > fit.width() * 2 &&
        size.height() > fit.height() * 2)
        reader.setScaledSize(size.scaled(fit * 2, Qt::KeepAspectRatio));
    // Null when decoding fails or the allocation limit is hit.
    return reader.read();
}

} // namespace

// A packed DIB: Qt reads it as a BMP file.
QImage decodeDib(const uchar *dib, qint64 length, QSize fit)
{
    // Twelve bytes is the smallest header (BITMAPCOREHEADER). Anything shorter cannot be read.
    if (length < 12)
        return QImage();
    // The first dword is the header's own size, which selects the layout of the fields that
    // follow.
    const quint32 headerSize = u32(dib);
    qint64 width, height;
    int bitCount;
    quint32 compression = 0, colorsUsed = 0;
    if (headerSize == 12) { // BITMAPCOREHEADER
        width = u16(dib + 4);
        height = u16(dib + 6);
        bitCount = u16(dib + 10);
    } else if (headerSize >= 40 && headerSize <= 124 && length >= 40) {
        // The larger headers hold signed 32-bit sides, and a negative height marks rows stored top
        // down.
        width = qint32(u32(dib + 4));
        height = qint32(u32(dib + 8));
        bitCount = u16(dib + 14);
        compression = u32(dib + 16);
        colorsUsed = u32(dib + 32);
    } else {
        return QImage();
    }
    // The height may be negative here, so the check uses magnitudes.
    if (!sizeAllowed(std::abs(width), std::abs(height)))
        return QImage();
    // Bytes between the header and the bits. At 8 bits or fewer, the palette has colorsUsed
    // entries when that is 1 to 256, else 2^bitCount entries. Entries are 3 bytes after a core
    // header and 4 after the others. An 8-bit image with colorsUsed 0 has 256 x 4 = 1024 bytes of
    // palette.
    qint64 palette = 0;
    if (bitCount <= 8)
        palette = (colorsUsed && colorsUsed <= 256 ? colorsUsed : (1u << bitCount)) * (headerSize == 12 ? 3 : 4);
    else if (colorsUsed && colorsUsed <= 256)
        palette = colorsUsed * 4;
    // Only a 40-byte header has its masks after it: three (12 bytes) for compression 3, four (16
    // bytes) for 6.
    if (headerSize == 40 && (compression == 3 || compression == 6)) // BI_BITFIELDS: masks follow the header
        palette += compression == 3 ? 12 : 16;
    // Offset of the bits in the BMP file: a 14-byte file header, the info header and the palette.
    // A 40-byte header with a 1024-byte palette gives 1078.
    const qint64 offset = 14 + headerSize + palette;
    // The bits must start inside the bytes given, or the offset would point past the data.
    if (offset - 14 > length)
        return QImage();
    // Puts a file header in front of the DIB: "BM", the file size, a zero reserved dword and the
    // offset of the bits.
    QByteArray file;
    file.reserve(14 + length);
    file.append("BM");
    put32(file, quint32(14 + length));
    put32(file, 0);
    put32(file, quint32(offset));
    file.append(reinterpret_cast<const char *>(dib), length);
    if (height < 0) {
        // Rows top down (a negative height), which Qt's reader refuses: turned bottom up.
        if (compression != 0 && compression != 3)
            return QImage();
        // Rows are padded to whole dwords. Ten pixels at 24 bits are 240 bits, so (240 + 31) / 32
        // x 4 = 32 bytes.
        const qint64 stride = (width * bitCount + 31) / 32 * 4, rows = -height;
        // Every row must lie inside the copied bytes before any are swapped.
        if (stride <= 0 || offset + stride * rows > file.size())
            return QImage();
        char *bits = file.data() + offset;
        // Swaps rows pairwise from the outside in. With an odd count, the middle row stays where
        // it is.
        for (qint64 top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(bits + top * stride, bits + (top + 1) * stride, bits + bottom * stride);
        // The height sits at byte 8 of the info header, which is byte 22 of the file. It is
        // rewritten as the positive row count, lowest byte first.
        const quint32 positive = quint32(rows);
        for (int i = 0; i < 4; ++i)
            file[14 + 8 + i] = char((positive >> (8 * i)) & 0xFF);
    }
    return readImage(file, "bmp", fit);
}

namespace {

// A device-dependent bitmap of \wbitmap: rows of \wbmwidthbytes, top row first.
QImage deviceBitmap(const PictureInfo &info)
{
    // \wbmbitspixel and \wbmplanes come from the file: any value; no real bitmap has more than
    // 32 bits a pixel, and their product must not overflow.
    if (info.bitmapBitsPixel < 1 || info.bitmapBitsPixel > 32 || info.bitmapPlanes > 32)
        return QImage();
    // Planes of 0 or less count as one. One bit on four planes makes 4, which no case below
    // accepts.
    const int w = info.width, h = info.height, bits = info.bitmapBitsPixel * std::max(1, info.bitmapPlanes);
    if (!sizeAllowed(w, h))
        return QImage();
    QImage::Format format;
    // Only totals of 1, 8, 24 and 32 bits have a QImage format here. Every other total is refused.
    switch (bits) {
    case 1:
        format = QImage::Format_Mono;
        break;
    case 8:
        format = QImage::Format_Grayscale8; // the device's palette is not in the file
        break;
    case 24:
        format = QImage::Format_BGR888;
        break;
    case 32:
        format = QImage::Format_RGB32;
        break;
    default:
        return QImage();
    }
    // Bytes a row needs: 10 pixels at 1 bit need (10 + 7) / 8 = 2.
    const qint64 minRow = (qint64(w) * bits + 7) / 8;
    // Without \wbmwidthbytes, rows are rounded up to an even byte count: a 3-byte row takes 4.
    const qint64 row = info.bitmapWidthBytes > 0 ? info.bitmapWidthBytes : (minRow + 1) / 2 * 2;
    // Every row must be present in the data, and the given width must hold a whole row.
    if (row < minRow || row * h > info.data.size())
        return QImage();
    QImage image(w, h, format);
    // The allocation can fail, and a null image then stands for an undecodable picture.
    if (image.isNull())
        return QImage();
    if (bits == 1)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const auto *src = reinterpret_cast<const uchar *>(info.data.constData());
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), src + y * row, size_t(minRow));
    return image;
}

// The bitmap a Windows metafile holds in a DIB record, if any (the form the rich-edit
// control saves a pasted screenshot in).
QImage metafileBitmap(const QByteArray &data, QSize fit)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    qint64 n = data.size();
    // The placeable header is 22 bytes long, and the standard header follows it.
    if (n >= 22 && u32(p) == 0x9AC6CDD7u) { // placeable header
        p += 22;
        n -= 22;
    }
    // The standard header alone takes 18 bytes.
    if (n < 18)
        return QImage();
    // The header's length, in 16-bit words, is at offset 2. Records begin after it, and never less
    // than 18 bytes in.
    const qint64 headerWords = u16(p + 2);
    qint64 at = std::max<qint64>(headerWords * 2, 18);
    while (at + 6 <= n) {
        // Each record starts with its length in 16-bit words, followed by a 16-bit function
        // number.
        const qint64 words = u32(p + at);
        const quint16 function = u16(p + at + 4);
        // Fewer than 3 words cannot hold this 6-byte start, and a record running past the data
        // ends the scan. Both checks also make each step advance.
        if (words < 3 || words * 2 > n - at)
            break;
        const qint64 recordEnd = at + words * 2;
        qint64 dib = 0;
        switch (function) {
        case 0x0F43: // META_STRETCHDIB
            // The offsets count from the record's start and step over each function's fixed
            // parameters to reach its BITMAPINFO.
            dib = at + 28;
            break;
        case 0x0B41: // META_DIBSTRETCHBLT
            dib = at + 26;
            break;
        case 0x0940: // META_DIBBITBLT
            dib = at + 22;
            break;
        case 0x0D33: // META_SETDIBTODEV
            dib = at + 24;
            break;
        case 0x0000: // META_EOF
            return QImage();
        default:
            break;
        }
        // The DIB runs to the record's end, and it needs at least a 12-byte header. Only the first
        // record holding a bitmap is decoded.
        if (dib && dib + 12 <= recordEnd)
            return decodeDib(p + dib, recordEnd - dib, fit);
        at = recordEnd;
    }
    return QImage();
}

// The bitmap an enhanced metafile draws with StretchDIBits or SetDIBitsToDevice, if any.
QImage enhancedMetafileBitmap(const QByteArray &data, QSize fit)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qint64 n = data.size();
    // The first record must be of type 1, the header record.
    if (n < 8 || u32(p) != 1)
        return QImage();
    qint64 at = 0;
    // Each record starts with a type and its size in bytes.
    while (at + 8 <= n) {
        const quint32 type = u32(p + at);
        const qint64 size = u32(p + at + 4);
        // Sizes under 8, not a multiple of 4, or past the data end the scan. The minimum of 8
        // makes each step advance.
        if (size < 8 || size > n - at || size % 4)
            break;
        // A record of at least 76 bytes covers the fields read at offsets 48 to 63.
        if ((type == 81 || type == 80) && size >= 76) { // EMR_STRETCHDIBITS, EMR_SETDIBITSTODEVICE
            // Offsets of the BITMAPINFO and the bits, relative to the record's start.
            const qint64 bmiOffset = u32(p + at + 48), bmiSize = u32(p + at + 52);
            const qint64 bitsOffset = u32(p + at + 56), bitsSize = u32(p + at + 60);
            // Both parts must lie inside the record.
            if (bmiSize < 12 || bmiOffset + bmiSize > size || bitsOffset + bitsSize > size)
                return QImage();
            // The header and the bits may sit apart in the record, so they are joined into one
            // packed DIB.
            QByteArray dib(reinterpret_cast<const char *>(p + at + bmiOffset), bmiSize);
            dib.append(reinterpret_cast<const char *>(p + at + bitsOffset), bitsSize);
            return decodeDib(reinterpret_cast<const uchar *>(dib.constData()), dib.size(), fit);
        }
        if (type == 14) // EMR_EOF
            break;
        at += size;
    }
    return QImage();
}

// A metafile drawn at the size it is shown (device pixels), or at its own size when no fit is
// given; drawn larger by the part cropping takes off.
QImage drawnMetafile(const PictureInfo &info, QSize fit)
{
    // Only Wmf and Emf kinds reach this function.
    const QSizeF shown = displaySize(info);
    // \picw and \pich are in 0.01 mm: 2540 of them is one inch, or 96 pixels.
    const QSizeF natural = info.width > 0 && info.height > 0 ? QSizeF(info.width, info.height) * (96.0 / 2540)
                                                             : shown;
    // Into the box it is shown in, in proportion; a box of nearly its proportions (the pane's
    // rectangle in device pixels, rounded) is filled exactly, so no second scaling blurs it.
    QSizeF size = shown;
    if (fit.isValid()) {
        // A 200x100 drawing in a 301x150 box scales to 300x150. That is within 2 pixels of the
        // box, so it becomes 301x150.
        size = shown.scaled(QSizeF(fit), Qt::KeepAspectRatio);
        if (std::abs(size.width() - fit.width()) <= 2 && std::abs(size.height() - fit.height()) <= 2)
            size = QSizeF(fit);
    }
    if (!fit.isValid() && (size.width() > 4096 || size.height() > 4096)) // copied out: large enough
        size = size.scaled(4096, 4096, Qt::KeepAspectRatio);
    // Goal sizes in twips, taken from the shown size when the file names none.
    const double goalW = info.goalWidth > 0 ? info.goalWidth : shown.width() * twipsPerPixel;
    const double goalH = info.goalHeight > 0 ? info.goalHeight : shown.height() * twipsPerPixel;
    const double keptW = goalW - std::max(info.cropLeft, 0) - std::max(info.cropRight, 0);
    const double keptH = goalH - std::max(info.cropTop, 0) - std::max(info.cropBottom, 0);
    // Cropping is applied to the image later, so the drawing is made larger by goal over kept. A
    // 3000-twip goal with 750 cropped on each side keeps 1500 and is drawn twice as wide.
    if (keptW > 0 && keptH > 0 && keptW < goalW * 4 && keptH < goalH * 4)
        size = QSizeF(size.width() * goalW / keptW, size.height() * goalH / keptH);
    // At least one pixel each way.
    const QSize pixels = size.toSize().expandedTo(QSize(1, 1));
    return drawMetafile(info.data, info.kind == PictureKind::Wmf ? MetafileKind::Wmf : MetafileKind::Emf, pixels,
                        natural);
}

// Names the picture's kind in the label of a picture that is not shown.
QString kindName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Png:
        return QStringLiteral("PNG picture");
    case PictureKind::Jpeg:
        return QStringLiteral("JPEG picture");
    case PictureKind::Dib:
    case PictureKind::Wbitmap:
        return QStringLiteral("Bitmap");
    case PictureKind::Wmf:
        return QStringLiteral("Windows metafile drawing");
    case PictureKind::Emf:
        return QStringLiteral("Enhanced metafile drawing");
    case PictureKind::MacPict:
        return QStringLiteral("Macintosh PICT drawing");
    case PictureKind::Os2Metafile:
        return QStringLiteral("OS/2 metafile drawing");
    case PictureKind::Unknown:
        break;
    }
    return QStringLiteral("Picture");
}

} // namespace

const char *scanPictureGroup(const char *p, const char *end, PictureInfo *info, bool withData)
{
    // The brace of the \pict group is already consumed, so the scan starts one level deep.
    int depth = 1;
    int ignoredFrom = 0; // depth of the {\* …} group being passed over (\picprop, \blipuid)
    int nibble = -1;
    // Hex takes two characters per byte, so half the remaining input is an upper bound on the
    // data.
    if (withData)
        info->data.reserve((end - p) / 2);
    while (p < end) {
        const char c = *p++;
        if (c == '{') {
            ++depth;
            // Only "\*" right after a brace starts an ignored group. Groups nested inside it leave
            // ignoredFrom alone.
            if (!ignoredFrom && end - p >= 2 && p[0] == '\\' && p[1] == '*')
                ignoredFrom = depth;
        } else if (c == '}') {
            // Closing the ignored group itself resumes reading words and data.
            if (depth == ignoredFrom)
                ignoredFrom = 0;
            // The brace that closes the \pict group ends the scan, leaving p just after it.
            if (--depth == 0)
                break;
        } else if (c == '\\') {
            if (p >= end)
                break;
            if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) {
                // \'hh skips the apostrophe and two digits, and any other symbol skips one
                // character.
                p += (*p == '\'' && end - p >= 3) ? 3 : 1; // control symbol, \'hh
                continue;
            }
            const char *start = p;
            while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
                ++p;
            // Only the first 32 letters are compared, so a longer word matches none of the known
            // words.
            const std::string_view word(start, std::min<size_t>(p - start, 32));
            bool negative = false, hasParam = false;
            long long value = 0;
            if (p < end && *p == '-') {
                negative = true;
                ++p;
            }
            while (p < end && *p >= '0' && *p <= '9') {
                hasParam = true;
                // Digits past the limit are consumed but no longer added.
                if (value < maxParameter)
                    value = value * 10 + (*p - '0');
                ++p;
            }
            // A single space after a word is its delimiter, not data.
            if (p < end && *p == ' ')
                ++p;
            // "\picw-5" gives -5, and a parameter that is too large becomes 1,000,000,000.
            const int param = int(std::min<long long>(value, maxParameter)) * (negative ? -1 : 1);
            if (word == "bin") {
                // The \bin count is clamped to the input left, and a negative count is taken as 0.
                // The raw bytes are always stepped over, so braces inside them are never counted.
                const qsizetype count = std::min<qsizetype>(std::max(param, 0), end - p);
                if (withData && !ignoredFrom)
                    info->data.append(p, count);
                p += count;
            } else if (!ignoredFrom) {
                property(word, hasParam, param, info);
            }
        } else if (!ignoredFrom && withData) {
            // Any other character is hex data: whitespace and other non-hex characters are
            // ignored, each pair of digits makes one byte, and a trailing odd digit is dropped.
            const int v = hexValue(c);
            if (v < 0)
                continue;
            if (nibble < 0) {
                nibble = v;
            } else {
                info->data.append(char(nibble << 4 | v));
                nibble = -1;
            }
        }
    }
    return p;
}

QSizeF displaySize(const PictureInfo &info)
{
    double w = 0, h = 0;
    // Both goal sides given: twips to pixels, 1500 twips to 100.
    if (info.goalWidth > 0 && info.goalHeight > 0) {
        w = info.goalWidth / twipsPerPixel;
        h = info.goalHeight / twipsPerPixel;
    } else if (info.width > 0 && info.height > 0) {
        // Metafile kinds give \picw in 0.01 mm, and the other kinds give it in pixels.
        const bool metafile = info.kind == PictureKind::Wmf || info.kind == PictureKind::Emf ||
                              info.kind == PictureKind::MacPict || info.kind == PictureKind::Os2Metafile;
        const double unit = metafile ? 96.0 / 2540.0 : 1.0; // 0.01 mm or pixels
        w = info.width * unit;
        h = info.height * unit;
    } else if (!info.data.isEmpty()) {
        // Otherwise the image header decides. An unreadable header gives an invalid size, which
        // ends in the 64x64 box below.
        QBuffer buffer;
        buffer.setData(info.data);
        buffer.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&buffer).size();
        w = size.width();
        h = size.height();
    }
    const double goalW = info.goalWidth > 0 ? info.goalWidth : w * twipsPerPixel;
    const double goalH = info.goalHeight > 0 ? info.goalHeight : h * twipsPerPixel;
    // The crop is clamped to the goal size, so it never takes more than the whole picture. A
    // 1500-twip goal with 300 cropped on each side leaves 100 - 600/15 = 60 pixels.
    if (goalW > 0 && goalH > 0) { // cropping is in twips of the goal size
        w -= std::clamp(double(std::max(info.cropLeft, 0) + std::max(info.cropRight, 0)), 0.0, goalW) / twipsPerPixel;
        h -= std::clamp(double(std::max(info.cropTop, 0) + std::max(info.cropBottom, 0)), 0.0, goalH) / twipsPerPixel;
    }
    // Percent scaling, clamped to 1 to 10000: 50 halves the size.
    w *= std::clamp(info.scaleX, 1, 10000) / 100.0;
    h *= std::clamp(info.scaleY, 1, 10000) / 100.0;
    // The negated comparison also catches NaN.
    if (!(w >= 1) || !(h >= 1))
        return QSizeF(64, 64); // nothing usable: a box of its own size
    // Each side is capped at 20000 pixels.
    return QSizeF(std::min(w, 20000.0), std::min(h, 20000.0));
}

namespace {

// What a drawing's bytes hold: Word labels some PNG, JPEG and EMF pictures \wmetafile8.
PictureKind drawingKind(const QByteArray &data, PictureKind named)
{
    // The bytes' own signature wins over the kind the group names.
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return PictureKind::Png;
    if (data.startsWith("\xff\xd8\xff"))
        return PictureKind::Jpeg;
    if (data.startsWith("GIF8"))
        return PictureKind::Unknown; // Qt's reader tells the format itself
    // An EMF starts with a type-1 record whose signature is at offset 40.
    if (data.size() >= 44 && data.startsWith(QByteArray("\x01\0\0\0", 4)) && data.mid(40, 4) == " EMF")
        return PictureKind::Emf;
    return named;
}

} // namespace

QImage decodePicture(const PictureInfo &info, QSize fit, QString *label)
{
    // A metafile whose bytes say otherwise is decoded again under its real kind. The second call
    // finds the kinds agree and stops: a \wmetafile holding EMF bytes is redone as Emf, and
    // drawingKind then returns Emf.
    if (info.kind == PictureKind::Wmf || info.kind == PictureKind::Emf) {
        if (const PictureKind actual = drawingKind(info.data, info.kind); actual != info.kind) {
            PictureInfo named = info;
            named.kind = actual;
            return decodePicture(named, fit, label);
        }
    }
    QImage image;
    switch (info.kind) {
    case PictureKind::Png:
    case PictureKind::Jpeg:
    case PictureKind::Unknown: // no kind named: whatever the bytes say
        // A null format lets Qt's reader detect the format, GIF included.
        image = readImage(info.data, nullptr, fit);
        break;
    case PictureKind::Dib:
        image = decodeDib(reinterpret_cast<const uchar *>(info.data.constData()), info.data.size(), fit);
        break;
    case PictureKind::Wbitmap:
        image = deviceBitmap(info);
        break;
    case PictureKind::Wmf:
        // The drawing is rendered first, and the bitmap stored inside it is used only when
        // rendering gives nothing.
        image = drawnMetafile(info, fit);
        if (image.isNull())
            image = metafileBitmap(info.data, fit);
        break;
    case PictureKind::Emf:
        image = drawnMetafile(info, fit);
        if (image.isNull())
            image = enhancedMetafileBitmap(info.data, fit);
        break;
    case PictureKind::MacPict:
        // PICT decoding is given no fit, and any larger result is scaled down below.
        image = decodeMacPicture(info.data);
        break;
    // OS/2 metafiles give no image.
    default:
        break;
    }
    if (image.isNull()) {
        if (label) {
            // Drawings are labelled by kind alone, and raster kinds get "(cannot be shown)" added.
            const bool drawing = info.kind == PictureKind::Wmf || info.kind == PictureKind::Emf ||
                                 info.kind == PictureKind::MacPict || info.kind == PictureKind::Os2Metafile;
            *label = drawing ? kindName(info.kind) : kindName(info.kind) + QStringLiteral(" (cannot be shown)");
        }
        return image;
    }
    // Cropping, in twips of the goal size, taken off the image in proportion.
    const double goalW = info.goalWidth > 0 ? info.goalWidth : image.width() * twipsPerPixel;
    // Without a goal, the crop is measured at 15 twips per image pixel.
    const double goalH = info.goalHeight > 0 ? info.goalHeight : image.height() * twipsPerPixel;
    if (info.cropLeft > 0 || info.cropRight > 0 || info.cropTop > 0 || info.cropBottom > 0) {
        // Twips to pixels: an image 300 wide with a 6000-twip goal gives 0.05, so a 1000-twip crop
        // removes 50 pixels.
        const double sx = image.width() / goalW, sy = image.height() / goalH;
        // In pixels, at most the whole picture: a file's crop can be far larger than an int holds.
        const auto pixels = [](int twips, double scale, int whole) {
            return int(std::clamp(std::max(twips, 0) * scale, 0.0, double(whole)));
        };
        const int left = pixels(info.cropLeft, sx, image.width()), right = pixels(info.cropRight, sx, image.width());
        const int top = pixels(info.cropTop, sy, image.height()), bottom = pixels(info.cropBottom, sy, image.height());
        const QRect kept(left, top, image.width() - left - right, image.height() - top - bottom);
        // A crop that would remove everything leaves the image uncropped.
        if (kept.width() > 0 && kept.height() > 0)
            image = image.copy(kept);
    }
    // Only shrinks the image, never enlarges it.
    if (fit.isValid() && (image.width() > fit.width() || image.height() > fit.height()))
        image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A drawing fills the box it is shown in, whatever its own proportions.
    if (fit.isValid() && image.size() != fit && (info.kind == PictureKind::Wmf || info.kind == PictureKind::Emf) &&
        std::abs(image.width() - fit.width()) <= 2 && std::abs(image.height() - fit.height()) <= 2)
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The result stays null only when no decoder produced a picture.
    return image;
}

QByteArray pictureGroup(const QByteArray &encoded, bool jpeg, QSize pixels, QSizeF shown)
{
    QByteArray out;
    // Two hex characters per byte, a line break for every 64 bytes, and room for the header words.
    out.reserve(encoded.size() * 2 + encoded.size() / 64 + 128);
    out.append(jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip");
    // \picw and \pich are in pixels and the goals in twips: shown 100x50 writes
    // \picwgoal1500\pichgoal750.
    out.append("\\picw" + QByteArray::number(pixels.width()) + "\\pich" + QByteArray::number(pixels.height()));
    out.append("\\picwgoal" + QByteArray::number(qRound(shown.width() * twipsPerPixel)));
    out.append("\\pichgoal" + QByteArray::number(qRound(shown.height() * twipsPerPixel)) + "\r\n");
    static const char hex[] = "0123456789abcdef";
    const auto *p = reinterpret_cast<const uchar *>(encoded.constData());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        // Lowercase hex, high nibble first.
        const char pair[2] = {hex[p[i] >> 4], hex[p[i] & 15]};
        out.append(pair, 2);
        // A line break after each 64 bytes (128 characters). Readers skip it, just as
        // scanPictureGroup does.
        if (i % 64 == 63)
            out.append("\r\n");
    }
    out.append('}');
    return out;
}

} // namespace rtf
