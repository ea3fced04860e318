#pragma once

#include <QByteArray>
#include <QImage>

// Macintosh pictures (QuickDraw PICT, version 2) that hold bitmaps: the pixel maps of their
// BitsRect, PackBitsRect and DirectBitsRect records (and their region forms) placed in the
// picture's frame. Lines, shapes and text are not drawn: a picture holding any gives a null
// image (the caller shows a framed box), as does anything damaged or beyond the size limits.
namespace rtf {

QImage decodeMacPicture(const QByteArray &bytes);

} // namespace rtf
