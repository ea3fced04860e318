/*
 * Fills an RGB32 image of the given size with one colour and returns its PNG encoding, written
 * through an in-memory buffer.
 */
#include "support/testimages.h"

#include <QBuffer>
#include <QImage>

QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
