#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

// Windows metafiles (WMF) and enhanced metafiles (EMF) drawn onto an image: their pens,
// brushes, fills, text, clipping, mapping modes and bitmaps. Metafiles come from other
// people's files: every record is bounds-checked, drawing stops at a time and work limit, and
// anything unreadable gives a null image (the caller shows a framed box).
namespace rtf {

enum class MetafileKind : unsigned char { Wmf, Emf };

// The metafile drawn to fill an image of `size` pixels (transparent where it draws nothing).
// `natural` is its own size in pixels at 96 per inch, used when the file names no frame.
// Null when it is not a metafile, draws nothing, or breaks a limit.
QImage drawMetafile(const QByteArray &bytes, MetafileKind kind, QSize size, QSizeF natural);

// Drawing gives up after this long (a hostile file must not hang the pane).
constexpr int metafileTimeLimitMs = 2000;

} // namespace rtf
