#include "richtext/rtf/macpicture.h"

#include "richtext/rtf/rtfpicture.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace rtf {

namespace {

// More records than a real picture holds: a hostile file is given up.
constexpr int maxRecords = 200'000;

// Big-endian reading that never passes the end; once it would, ok() stays false.
class Bytes {
public:
    Bytes(const uchar *p, qint64 n, qint64 at)
        : m_p(p)
        , m_n(n)
        , m_at(at)
    {
    }
    bool ok() const { return m_ok; }
    qint64 at() const { return m_at; }
    qint64 remaining() const { return m_n - m_at; }
    bool skip(qint64 k)
    {
        if (k < 0 || k > m_n - m_at)
            return m_ok = false;
        m_at += k;
        return true;
    }
    quint8 u8() { return has(1) ? m_p[m_at++] : 0; }
    quint16 u16()
    {
        if (!has(2))
            return 0;
        const quint16 v = quint16(m_p[m_at] << 8 | m_p[m_at + 1]);
        m_at += 2;
        return v;
    }
    qint16 s16() { return qint16(u16()); }
    quint32 u32() { return quint32(u16()) << 16 | u16(); }
    QRect rect() // top, left, bottom, right
    {
        const int top = s16(), left = s16(), bottom = s16(), right = s16();
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    const uchar *take(qint64 k)
    {
        if (!has(k))
            return nullptr;
        const uchar *p = m_p + m_at;
        m_at += k;
        return p;
    }
    void alignFrom(qint64 start)
    {
        if ((m_at - start) % 2)
            skip(std::min<qint64>(1, m_n - m_at));
    }

private:
    bool has(qint64 k)
    {
        if (!m_ok || k < 0 || k > m_n - m_at)
            return m_ok = false;
        return true;
    }
    const uchar *m_p;
    qint64 m_n, m_at;
    bool m_ok = true;
};

// PackBits, in units of one byte or (16-bit pixels) two; `out` is filled up to its size.
bool unpackBits(const uchar *in, qint64 n, int unit, std::vector<uchar> &out)
{
    size_t o = 0;
    qint64 i = 0;
    while (i < n && o < out.size()) {
        const int flag = in[i++];
        if (flag < 128) {
            const qint64 k = qint64(flag + 1) * unit;
            if (k > n - i)
                return false;
            const size_t take = std::min<size_t>(size_t(k), out.size() - o);
            std::copy(in + i, in + i + take, out.begin() + qint64(o));
            o += take;
            i += k;
        } else if (flag > 128) {
            if (unit > n - i)
                return false;
            for (int r = 0; r < 257 - flag && o < out.size(); ++r)
                for (int b = 0; b < unit && o < out.size(); ++b)
                    out[o++] = in[i + b];
            i += unit;
        }
    }
    return true;
}

struct PixMap {
    int rowBytes = 0;
    QRect bounds;
    int packType = 0, pixelSize = 1, cmpCount = 1;
    QRgb palette[256] = {};
};

// The header of a BitMap or PixMap and its colour table, as the bitmap records hold them.
bool readPixMap(Bytes &b, bool direct, PixMap *pm)
{
    if (direct)
        b.skip(4); // baseAddr
    const quint16 rowBytes = b.u16();
    const bool pixMap = direct || (rowBytes & 0x8000);
    pm->rowBytes = rowBytes & 0x3FFF;
    pm->bounds = b.rect();
    if (!pixMap) { // a one-bit BitMap: white and black
        pm->palette[0] = qRgb(255, 255, 255);
        pm->palette[1] = qRgb(0, 0, 0);
        return b.ok();
    }
    b.skip(2); // pmVersion
    pm->packType = b.u16();
    b.skip(4 + 4 + 4 + 2); // packSize, hRes, vRes, pixelType
    pm->pixelSize = b.u16();
    pm->cmpCount = b.u16();
    b.skip(2 + 4 + 4 + 4); // cmpSize, planeBytes, pmTable, pmReserved
    if (!direct) {
        b.skip(4); // ctSeed
        const bool indexed = b.u16() & 0x8000;
        const int entries = b.u16() + 1;
        if (entries > 256)
            return false;
        for (int i = 0; i < entries && b.ok(); ++i) {
            const int value = b.u16();
            const int r = b.u16() >> 8, g = b.u16() >> 8, bl = b.u16() >> 8;
            pm->palette[indexed ? i : value & 0xFF] = qRgb(r, g, bl);
        }
    }
    return b.ok();
}

// One row of pixels, unpacked to what the pixel size and packing say it holds.
bool readRow(Bytes &b, const PixMap &pm, int width, std::vector<uchar> &row)
{
    const bool direct32 = pm.pixelSize == 32;
    if (direct32 && pm.packType == 2) { // the pad byte left out, not packed further
        const uchar *p = b.take(qint64(width) * 3);
        return p && (std::copy(p, p + qint64(width) * 3, row.begin()), true);
    }
    if (pm.rowBytes < 8 || pm.packType == 1) { // stored as they are
        const uchar *p = b.take(pm.rowBytes);
        if (!p)
            return false;
        std::copy(p, p + std::min<qint64>(pm.rowBytes, qint64(row.size())), row.begin());
        return true;
    }
    const qint64 count = pm.rowBytes > 250 ? b.u16() : b.u8();
    const uchar *p = b.take(count);
    return p && unpackBits(p, count, pm.pixelSize == 16 ? 2 : 1, row);
}

QImage readPixels(Bytes &b, const PixMap &pm)
{
    const int width = pm.bounds.width(), height = pm.bounds.height();
    if (width <= 0 || height <= 0 || width > maxPictureSide || height > maxPictureSide ||
        qint64(width) * height > maxPicturePixels)
        return QImage();
    const int bits = pm.pixelSize;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 32)
        return QImage();
    const bool planar = bits == 32 && pm.packType != 1 && pm.packType != 2 && pm.rowBytes >= 8;
    qint64 rowSize = pm.rowBytes;
    if (bits == 32)
        rowSize = planar ? qint64(width) * std::clamp(pm.cmpCount, 3, 4) : std::max<qint64>(pm.rowBytes, width * 4);
    if (bits == 32 && pm.packType == 2)
        rowSize = qint64(width) * 3;
    if ((bits < 32 && rowSize < (qint64(width) * bits + 7) / 8) || rowSize > 4 * qint64(maxPictureSide))
        return QImage();
    // The rows must be there before their pixels are allocated: stored as they are, each takes
    // its size; packed, at least a count and one run (a run is at most 128 units from 3 bytes).
    const bool stored = pm.rowBytes < 8 || pm.packType == 1 || (bits == 32 && pm.packType == 2);
    const qint64 leastRow = stored ? rowSize : 2 + rowSize / 85;
    if (b.remaining() / height < leastRow)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    std::vector<uchar> row(size_t(rowSize), 0);
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        if (!readRow(b, pm, width, row))
            return QImage();
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bits <= 8) {
                const int perByte = 8 / bits, shift = 8 - bits * (x % perByte + 1);
                out[x] = pm.palette[(row[size_t(x / perByte)] >> shift) & ((1 << bits) - 1)];
            } else if (bits == 16) {
                const int v = row[size_t(2 * x)] << 8 | row[size_t(2 * x + 1)];
                const auto five = [](int c) { return (c << 3) | (c >> 2); };
                out[x] = qRgb(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
            } else if (planar) { // red, green and blue planes (after alpha when there are four)
                const qint64 first = pm.cmpCount >= 4 ? width : 0;
                out[x] =
                    qRgb(row[size_t(first + x)], row[size_t(first + width + x)], row[size_t(first + 2 * width + x)]);
            } else if (pm.packType == 2) {
                out[x] = qRgb(row[size_t(3 * x)], row[size_t(3 * x + 1)], row[size_t(3 * x + 2)]);
            } else { // x r g b
                out[x] = qRgb(row[size_t(4 * x + 1)], row[size_t(4 * x + 2)], row[size_t(4 * x + 3)]);
            }
        }
    }
    return image;
}

// Bytes of the records that set state or hold comments, which are passed over; -1 for a record
// that draws (line, shape, text, a pattern of its own) or is unknown.
qint64 dataLength(quint16 op, Bytes &b)
{
    static const signed char fixed[0x20] = {0, -2, 8,  2,  1,  2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4,
                                            8, 2,  -1, -1, -1, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6};
    if (op < 0x20) {
        if (fixed[op] == -2) // a clipping region: its size word counts itself
            return qint64(b.u16()) - 2;
        return fixed[op];
    }
    if ((op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F) || (op >= 0x92 && op <= 0x97) ||
        (op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF))
        return b.u16();
    if (op == 0xA0)
        return 2;
    if (op == 0xA1) {
        b.skip(2);
        return b.u16();
    }
    if ((op >= 0xB0 && op <= 0xCF) || (op >= 0x8000 && op <= 0x80FF))
        return 0;
    if ((op >= 0xD0 && op <= 0xFE) || (op >= 0x8100 && op != 0x8200))
        return b.u32();
    if (op >= 0x100 && op <= 0x7FFF)
        return (op >> 8) * 2;
    return -1;
}

// The picture's canvas: its frame, at most maxCanvasSide pixels on a side (scaled down in
// proportion; the pane shows it smaller anyway), made when the first bitmap is decoded.
constexpr int maxCanvasSide = 4096;

struct Canvas {
    QRect frame;
    QImage image;
    QPainter painter;
    bool begin()
    {
        const QSize size = frame.size().boundedTo(QSize(maxCanvasSide, maxCanvasSide)).expandedTo(QSize(1, 1));
        image = QImage(frame.size().scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                       QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return false;
        image.fill(Qt::white);
        painter.begin(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(double(image.width()) / frame.width(), double(image.height()) / frame.height());
        painter.translate(-frame.topLeft());
        return true;
    }
};

bool bitmapRecord(Bytes &b, quint16 op, Canvas &canvas, qint64 *pixels)
{
    PixMap pm;
    if (!readPixMap(b, op >= 0x9A, &pm))
        return false;
    if (op <= 0x91) // BitsRect: rows stored as they are
        pm.packType = 1;
    const QRect source = b.rect(), target = b.rect();
    b.skip(2);  // transfer mode: copied
    if (op & 1) // the region forms: a mask region, not kept
        b.skip(qint64(b.u16()) - 2);
    if (!b.ok())
        return false;
    *pixels += qint64(pm.bounds.width()) * pm.bounds.height();
    if (*pixels > 2 * maxPicturePixels)
        return false;
    const QImage image = readPixels(b, pm);
    if (image.isNull())
        return false;
    if (!canvas.painter.isActive() && !canvas.begin())
        return false;
    canvas.painter.drawImage(QRectF(target), image, QRectF(source.translated(-pm.bounds.topLeft())));
    return true;
}

} // namespace

QImage decodeMacPicture(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 n = bytes.size();
    // A PICT file starts with 512 bytes for the application; in RTF it usually does not.
    qint64 start = -1;
    for (const qint64 base : {qint64(0), qint64(512)})
        if (n >= base + 14 && p[base + 10] == 0x00 && p[base + 11] == 0x11 && p[base + 12] == 0x02 &&
            p[base + 13] == 0xFF) {
            start = base;
            break;
        }
    if (start < 0)
        return QImage(); // version 1, or not a picture
    Bytes b(p, n, start + 2);
    const QRect frame = b.rect();
    if (frame.width() <= 0 || frame.height() <= 0 || frame.width() > maxPictureSide ||
        frame.height() > maxPictureSide || qint64(frame.width()) * frame.height() > maxPicturePixels)
        return QImage();
    Canvas canvas;
    canvas.frame = frame;
    b.skip(4); // the version record
    bool drew = false;
    qint64 pixels = 0;
    for (int records = 0; records < maxRecords; ++records) {
        b.alignFrom(start + 10);
        const quint16 op = b.u16();
        if (!b.ok())
            return QImage();
        if (op == 0x00FF) { // the end
            if (!drew)
                return QImage();
            canvas.painter.end();
            return canvas.image;
        }
        if (op >= 0x90 && op <= 0x9B && op != 0x92 && op != 0x93 && op != 0x94 && op != 0x95 && op != 0x96 &&
            op != 0x97) {
            if (!bitmapRecord(b, op, canvas, &pixels))
                return QImage();
            drew = true;
            continue;
        }
        const qint64 length = dataLength(op, b);
        if (length < 0 || !b.skip(length))
            return QImage();
    }
    return QImage();
}

} // namespace rtf
