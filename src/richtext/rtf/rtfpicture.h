#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

// The pictures of an RTF file: what a {\pict …} group says and holds, its decoding with size
// limits, and the group written for a new picture.
namespace rtf {

enum class PictureKind : unsigned char { Unknown, Png, Jpeg, Dib, Wbitmap, Wmf, Emf, MacPict, Os2Metafile };

struct PictureInfo {
    PictureKind kind = PictureKind::Unknown;
    QByteArray data;                  // the picture's own bytes (hex or \bin), when asked for
    int width = 0, height = 0;        // \picw \pich: pixels, or 0.01 mm for metafiles
    int goalWidth = 0, goalHeight = 0; // \picwgoal \pichgoal, twips
    int scaleX = 100, scaleY = 100;   // \picscalex \picscaley, percent
    int cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0; // twips
    int bitmapWidthBytes = 0, bitmapBitsPixel = 1, bitmapPlanes = 1; // \wbitmap's
};

// Reads the picture group whose "\pict" word ends at `from` up to its closing brace, which
// must close the group. Returns the position just after that brace (or `end` when the input
// stops first). The data is gathered only when withData is set.
const char *scanPictureGroup(const char *from, const char *end, PictureInfo *info, bool withData);

// The size the picture is shown at, in pixels at 96 per inch: its goal size, scaled and
// cropped; the image's own size when the file names none. Never empty, never absurd.
QSizeF displaySize(const PictureInfo &info);

// The picture as an image, its cropping applied, at most `fit` large when given (kept in
// proportion). Null when it cannot be shown: damaged, truncated, of an unknown kind, a vector
// drawing, or larger than the limits allow. *label then says what it is.
QImage decodePicture(const PictureInfo &info, QSize fit = QSize(), QString *label = nullptr);

// A packed DIB (BITMAPINFO and its bits) as an image; null when damaged or too large.
QImage decodeDib(const uchar *dib, qint64 length, QSize fit = QSize());

// A whole picture group for encoded PNG or JPEG bytes shown at `shown` pixels (96 per inch).
QByteArray pictureGroup(const QByteArray &encoded, bool jpeg, QSize pixels, QSizeF shown);

// Decoding refuses pictures with more pixels than this, or a side longer than maxPictureSide.
constexpr qint64 maxPicturePixels = 64LL * 1024 * 1024;
constexpr int maxPictureSide = 32768;

} // namespace rtf
