// The records of an enhanced metafile (EMF), played by the GDI player. EMF+ records, kept in
// comments, are passed over: Office writes the same drawing as plain EMF records beside them.
#include "richtext/rtf/gdiplayer.h"
#include "richtext/rtf/rtfpicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rtf::gdi {

namespace {


// Little-endian reader over one record. Its numeric accessors give 0 for a field that would run
// past the record's size, so a truncated record reads as zeros instead of out of range.
class EmfRecord {
public:
    EmfRecord(const uchar *p, qint64 size) : m_p(p), m_size(size) {}
    // Example: the bytes 01 00 00 80 give 0x80000001. If any of the four bytes lies outside the
    // record, the result is 0.
    quint32 u(qint64 at) const
    {
        return at >= 0 && at + 4 <= m_size ? quint32(m_p[at]) | quint32(m_p[at + 1]) << 8 |
                                                  quint32(m_p[at + 2]) << 16 | quint32(m_p[at + 3]) << 24
                                            : 0;
    }
    qint32 s(qint64 at) const { return qint32(u(at)); }
    qint16 s16(qint64 at) const { return at >= 0 && at + 2 <= m_size ? qint16(m_p[at] | m_p[at + 1] << 8) : 0; }
    // Reinterprets the 32-bit pattern as a float. NaN and infinities become 0, so transforms built
    // from these values stay finite.
    float f(qint64 at) const
    {
        const quint32 v = u(at);
        float out;
        std::memcpy(&out, &v, 4);
        return std::isfinite(out) ? out : 0.0f;
    }
    QPointF point(qint64 at) const { return QPointF(s(at), s(at + 4)); }
    QSizeF size(qint64 at) const { return QSizeF(s(at), s(at + 4)); }
    // Example: the fields 10, 20, 110, 70 give a 100×50 rectangle at (10, 20).
    QRectF box(qint64 at) const { return QRectF(point(at), point(at + 8)); } // left top right bottom
    qint64 length() const { return m_size; }
    // No bounds check here: callers compare the offset with length() first.
    const uchar *bytes(qint64 at) const { return m_p + at; }
    // `count` points from `at`, 32-bit or 16-bit ones; as many as the record holds.
    QPolygonF points(qint64 at, qint64 count, bool small) const
    {
        const qint64 each = small ? 4 : 8;
        // Example: with 100 bytes, 32-bit points from offset 28 allow at most 9 points, whatever
        // count claims.
        count = std::clamp<qint64>(count, 0, std::max<qint64>(0, (m_size - at) / each));
        QPolygonF out;
        out.reserve(count);
        for (qint64 i = 0; i < count; ++i) {
            const qint64 o = at + i * each;
            out.append(small ? QPointF(s16(o), s16(o + 2)) : point(o));
        }
        return out;
    }
    // A DIB whose header and bits the record places at the given offsets.
    QImage dib(qint64 offBmi, qint64 cbBmi, qint64 offBits, qint64 cbBits) const
    {
        // Rejects offsets below 8, which fall inside the record's type and size fields. Also
        // rejects a header shorter than 12 bytes and any span past the record's end. The checks
        // use subtraction so that offset plus size cannot overflow.
        if (offBmi < 8 || cbBmi < 12 || offBmi > m_size || cbBmi > m_size - offBmi || offBits < 8 ||
            offBits > m_size || cbBits > m_size - offBits)
            return QImage();
        return splitDib(m_p + offBmi, cbBmi, m_p + offBits, cbBits);
    }

private:
    const uchar *m_p;
    qint64 m_size;
};

// COLORREF order, with red in the low byte; the top byte is ignored. Example: 0x00FF8000 gives red
// 0x00, green 0x80, blue 0xFF.
QColor colorRef(quint32 v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Six floats from the offset, in QTransform's order: m11, m12, m21, m22, dx, dy.
QTransform xform(const EmfRecord &r, qint64 at)
{
    return QTransform(r.f(at), r.f(at + 4), r.f(at + 8), r.f(at + 12), r.f(at + 16), r.f(at + 20));
}

// Reads the character count at 44, the string at 48, the options at 52, the advances at 72, the
// reference point at 36 and the rectangle at 56. The count is capped at 100000. If the string does
// not fit in the record, nothing is drawn.
void emfText(Player &g, const EmfRecord &r, bool wide)
{
    const qint64 count = r.u(44), offString = r.u(48), offDx = r.u(72);
    const int options = int(r.u(52));
    const qint64 each = wide ? 2 : 1;
    if (count > 100000 || offString < 8 || offString > r.length() || count * each > r.length() - offString)
        return;
    QString text;
    text.reserve(count);
    const uchar *chars = r.bytes(offString);
    for (qint64 i = 0; i < count; ++i)
        text += QChar(wide ? char16_t(chars[2 * i] | chars[2 * i + 1] << 8) : char16_t(chars[i]));
    // With the current font's charset equal to 2, characters 0x20–0xFF move into U+F020–U+F0FF;
    // for example, 0x41 becomes U+F041.
    if (g.dc().font.charset == 2)
        for (QChar &c : text)
            if (c.unicode() >= 0x20 && c.unicode() <= 0xFF)
                c = QChar(char16_t(0xF000 + c.unicode()));
    std::vector<double> dx;
    // Advances are read only when all count of them fit in the record; otherwise the player gets
    // an empty list.
    if (offDx >= 8 && offDx <= r.length() && count * 4 <= r.length() - offDx) {
        dx.reserve(size_t(count));
        for (qint64 i = 0; i < count; ++i)
            dx.push_back(r.s(offDx + 4 * i));
    }
    g.text(r.point(36), text, dx, options, r.box(56));
}

// Each creating record stores a pen, brush or font in the player's object table, at the index read
// from offset 8.
void emfObject(Player &g, quint32 type, const EmfRecord &r)
{
    const quint32 index = r.u(8);
    switch (type) {
    case 38: // CREATEPEN
        g.setObject(index, Pen{int(r.u(12)), double(r.s(16)), colorRef(r.u(24)), int(r.u(12) & 0x0F00),
                                    int(r.u(12) & 0xF000)});
        break;
    case 95: { // EXTCREATEPEN
        const quint32 style = r.u(28);
        Pen pen{int(style), double(r.u(32)), colorRef(r.u(40)), int(style & 0x0F00), int(style & 0xF000)};
        if (r.u(36) == 1) // BS_NULL: draws nothing
            pen.style = 5;
        if (!(style & 0x00010000)) // a cosmetic pen is one pixel wide
            pen.width = 0;
        g.setObject(index, pen);
        break;
    }
    case 39: // CREATEBRUSHINDIRECT
        g.setObject(index, Brush{int(r.u(12)), colorRef(r.u(16)), int(r.u(20)), {}});
        break;
    case 93: // CREATEMONOBRUSH
    case 94: // CREATEDIBPATTERNBRUSHPT
        // Both pattern-brush records produce the same Brush, which holds the DIB located by the
        // offsets at 16–28.
        g.setObject(index, Brush{5, Qt::gray, 0, r.dib(r.u(16), r.u(20), r.u(24), r.u(28))});
        break;
    case 82: { // EXTCREATEFONTINDIRECTW
        Font f;
        f.height = r.s(12);
        f.width = r.s(16);
        f.escapement = r.s(20);
        f.weight = r.s(28);
        // The italic, underline, strike-out and charset bytes at 32–35 are read only from records
        // of at least 48 bytes; shorter records keep Font's defaults.
        if (r.length() >= 48) {
            f.italic = r.bytes(32)[0];
            f.underline = r.bytes(32)[1];
            f.strikeOut = r.bytes(32)[2];
            f.charset = r.bytes(32)[3];
        }
        // The face name is read as up to 32 UTF-16 units from offset 40, stopping at a null or the
        // record's end.
        for (qint64 i = 0; i < 32 && 40 + 2 * i + 2 <= r.length(); ++i) {
            const char16_t c = char16_t(r.s16(40 + 2 * i));
            if (!c)
                break;
            f.face += QChar(c);
        }
        g.setObject(index, f);
        break;
    }
    default:
        break;
    }
}

// Handles device-context, clip, path and selection records, and returns false for any other type
// so that it goes on to emfDraw. Each change to extents, origins, map mode or world transform
// calls changedMapping.
bool emfState(Player &g, quint32 type, const EmfRecord &r)
{
    Dc &dc = g.dc();
    switch (type) {
    case 9: dc.windowExt = r.size(8); g.changedMapping(); break;
    case 10: dc.windowOrg = r.point(8); g.changedMapping(); break;
    case 11: dc.viewportExt = r.size(8); g.changedMapping(); break;
    case 12: dc.viewportOrg = r.point(8); g.changedMapping(); break;
    case 17: dc.mapMode = int(r.u(8)); g.changedMapping(); break;
    case 18: dc.opaqueBackground = r.u(8) == 2; break;
    case 19: dc.winding = r.u(8) == 2; break;
    case 22: dc.textAlign = int(r.u(8)); break;
    case 24: dc.textColor = colorRef(r.u(8)); break;
    case 25: dc.backColor = colorRef(r.u(8)); break;
    case 26: g.offsetClip(r.point(8)); break;
    case 27: g.moveTo(r.point(8)); break;
    case 29: g.excludeClip(r.box(8)); break;
    case 30: g.intersectClip(r.box(8)); break;
    case 31: // SCALEVIEWPORTEXTEX
    case 32: { // SCALEWINDOWEXTEX
        // Type 32 scales the window extent and type 31 the viewport's. Each dimension is
        // multiplied by num/den; for example, 1000 × 2 / 4 gives 500. A zero denominator leaves
        // the extent as it was.
        QSizeF &ext = type == 32 ? dc.windowExt : dc.viewportExt;
        if (r.s(12) && r.s(20))
            ext = QSizeF(ext.width() * r.s(8) / r.s(12), ext.height() * r.s(16) / r.s(20));
        g.changedMapping();
        break;
    }
    case 33: g.save(); break;
    case 34: g.restore(r.s(8)); break;
    case 35: dc.world = xform(r, 8); g.changedMapping(); break;
    case 36: // MODIFYWORLDTRANSFORM
        // The mode at 32 works as follows: 1 resets the transform; 2 applies the record's
        // transform before the current one; 3 applies it after; 4 replaces it.
        switch (r.u(32)) {
        case 1: dc.world = QTransform(); break;
        case 2: dc.world = xform(r, 8) * dc.world; break;
        case 3: dc.world = dc.world * xform(r, 8); break;
        case 4: dc.world = xform(r, 8); break;
        default: break;
        }
        g.changedMapping();
        break;
    case 37: g.select(r.u(8)); break;
    case 40: g.deleteObject(r.u(8)); break;
    case 57: dc.clockwiseArcs = r.u(8) == 2; break;
    case 59: g.beginPath(); break;
    case 60: g.endPath(); break;
    case 61: g.closeFigure(); break;
    case 62: g.drawPath(true, false); break;
    case 63: g.drawPath(true, true); break;
    case 64: g.drawPath(false, true); break;
    case 67: g.clipToPath(int(r.u(8))); break;
    case 68: g.abortPath(); break;
    case 75: { // EXTSELECTCLIPRGN: the region's rectangles, in device units
        // The region header starts at 16, and its rectangle count is at 24. Rectangles of 16 bytes
        // each start at 48 and are read only while they end within cb. cb must itself fit in the
        // record.
        const qint64 cb = r.u(8), count = r.u(16 + 8);
        std::vector<QRectF> rects;
        if (cb >= 32 && cb <= r.length() - 16)
            for (qint64 i = 0; i < count && 16 + 32 + 16 * (i + 1) <= 16 + cb; ++i)
                rects.push_back(r.box(48 + 16 * i));
        g.clipRegion(rects, int(r.u(12)));
        break;
    }
    default: return false;
    }
    return true;
}

void emfPolys(Player &g, quint32 type, const EmfRecord &r)
{
    // Types 85–91 carry 16-bit points. Subtracting 83 aligns them with types 2–8; for example, 87
    // becomes 4 and is drawn as a polyline.
    const bool small = type >= 85;
    const quint32 kind = small ? type - 83 : type; // the 16-bit records follow the same order
    if (kind == 7 || kind == 8) { // POLYPOLYLINE, POLYPOLYGON
        // The polygon count is capped at a quarter of the record length, and each polygon's point
        // count at total. The per-polygon counts start at 32 and the points follow them. Reading
        // stops at the record's end.
        const qint64 polys = std::min<qint64>(r.u(24), r.length() / 4), total = r.u(28);
        qint64 at = 32 + polys * 4;
        std::vector<QPolygonF> shapes;
        for (qint64 i = 0; i < polys && at < r.length(); ++i) {
            const qint64 n = std::min<qint64>(r.u(32 + 4 * i), total);
            shapes.push_back(r.points(at, n, small));
            at += n * (small ? 4 : 8);
        }
        if (kind == 8) {
            g.polygons(shapes);
        } else {
            for (const QPolygonF &shape : shapes)
                g.polyline(shape);
        }
        return;
    }
    // Single-shape records: the point count is at 24 and the points start at 28.
    const QPolygonF points = r.points(28, r.u(24), small);
    switch (kind) {
    case 2: g.polyBezier(points, false); break;
    case 3: g.polygons({points}); break;
    case 4: g.polyline(points); break;
    case 5: g.polyBezier(points, true); break;
    case 6: g.polyline(points, true); break;
    default: break;
    }
}

// A block transfer without a readable DIB becomes a fill with the record's raster op. The
// alpha-blend record then draws nothing.
void emfBitmap(Player &g, quint32 type, const EmfRecord &r)
{
    switch (type) {
    case 76: // BITBLT
    case 77: // STRETCHBLT
    case 114: { // ALPHABLEND
        const QRectF target(r.point(24), r.size(32));
        const quint32 rop = r.u(40);
        // The DIB is read only when its header size at 88 is nonzero.
        const QImage image = r.u(88) ? r.dib(r.u(84), r.u(88), r.u(92), r.u(96)) : QImage();
        if (image.isNull()) {
            if (type != 114)
                g.patternFill(target, rop);
            return;
        }
        // Type 76 copies at the target size; the other types read their source size at 100.
        const QSizeF src = type == 76 ? r.size(32) : r.size(100);
        // For the blend record, the third byte of field 40 is the constant alpha; for example,
        // 0x00800000 gives 128/255, about 0.5. A fixed raster op replaces that field.
        const double opacity = type == 114 ? ((rop >> 16) & 0xFF) / 255.0 : 1.0;
        g.bitmap(target, image, QRectF(r.point(44), src), type == 114 ? 0x00CC0020 : rop, opacity);
        break;
    }
    case 80: // SETDIBITSTODEVICE
    case 81: { // STRETCHDIBITS
        const QImage image = r.dib(r.u(48), r.u(52), r.u(56), r.u(60));
        const QSizeF size = type == 81 ? r.size(72) : r.size(40);
        const QRectF source(r.point(32), r.size(40));
        // Flips the source vertically, because DIB rows count from the bottom. Example: a source
        // at y 0 with height 10, in a 100-row image, becomes y 90.
        const QRectF src(source.x(), image.height() - source.y() - source.height(), source.width(), source.height());
        if (image.isNull())
            g.patternFill(QRectF(r.point(24), size), type == 81 ? r.u(68) : 0x00CC0020);
        else
            g.bitmap(QRectF(r.point(24), size), image, src.intersected(QRectF(image.rect())),
                     type == 81 ? r.u(68) : 0x00CC0020);
        break;
    }
    default:
        break;
    }
}

// Handles shapes, lines, arcs and text. Types 2–8 and 85–91 go to emfPolys, and any other type to
// emfBitmap, which ignores types it does not know.
void emfDraw(Player &g, quint32 type, const EmfRecord &r)
{
    switch (type) {
    case 42: g.ellipse(r.box(8)); break;
    case 43: g.rectangle(r.box(8)); break;
    case 44: g.rectangle(r.box(8), r.size(24)); break;
    case 45: g.arc(Player::ArcKind::Arc, r.box(8), r.point(24), r.point(32)); break;
    case 46: g.arc(Player::ArcKind::Chord, r.box(8), r.point(24), r.point(32)); break;
    case 47: g.arc(Player::ArcKind::Pie, r.box(8), r.point(24), r.point(32)); break;
    case 55: g.arc(Player::ArcKind::ArcTo, r.box(8), r.point(24), r.point(32)); break;
    case 54: g.lineTo(r.point(8)); break;
    case 83: emfText(g, r, false); break;
    case 84: emfText(g, r, true); break;
    default:
        if ((type >= 2 && type <= 8) || (type >= 85 && type <= 91))
            emfPolys(g, type, r);
        else
            emfBitmap(g, type, r);
        break;
    }
}

} // namespace

// Checks the header and works out the frame in reference-device pixels. It then plays records in
// order until the end record, a malformed size or a player failure. Returns true only if the
// player stayed ok and drew something.
bool playEmf(const QByteArray &bytes, QImage *image)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 n = bytes.size();
    if (n < 88)
        return false;
    // The header reader is limited to the header size declared at offset 4, and never runs past
    // the bytes given.
    const EmfRecord header(p, std::min<qint64>(n, u32le(p + 4)));
    if (header.u(0) != 1 || header.u(40) != 0x464D4520u) // " EMF"
        return false;
    // The frame (0.01 mm) in the reference device's pixels; its bounds when the frame is empty.
    const QSizeF device = header.size(72), mm = header.size(80);
    // Pixels per millimetre, from the device size at 72 over its size in millimetres at 80; for
    // example, 1920 px over 508 mm gives about 3.78. Uses 96 dpi when either value is missing.
    const double perMm = mm.width() > 0 && device.width() > 0 ? device.width() / mm.width() : 96 / 25.4;
    const double perMmY = mm.height() > 0 && device.height() > 0 ? device.height() / mm.height() : perMm;
    const QRectF frameMm = header.box(24);
    // Converts the frame from 0.01 mm; for example, a width of 2540 at 3.78 px/mm gives 96 px.
    QRectF frame(frameMm.left() * perMm / 100, frameMm.top() * perMmY / 100, frameMm.width() * perMm / 100,
                 frameMm.height() * perMmY / 100);
    // An empty frame, or one written in pixels where 0.01 mm belong (a few writers do that: it
    // is then many times smaller than what the records draw): the bounds of the drawing serve.
    const QRectF box = header.box(8);
    // Bounds are inclusive, so one pixel is added to each dimension.
    const QRectF bounds(box.topLeft(), box.size() + QSizeF(1, 1));
    if (!(frame.width() > 0 && frame.height() > 0) ||
        (bounds.width() > 4 * frame.width() && bounds.height() > 4 * frame.height()))
        frame = bounds;
    Player g(image, frame, perMm);
    for (qint64 at = 0; at + 8 <= n && g.ok();) {
        const quint32 type = u32le(p + at);
        const qint64 size = u32le(p + at + 4);
        // Playback stops at a record shorter than its own type and size fields, one that runs past
        // the data, or one whose size is not a multiple of four.
        if (size < 8 || size > n - at || size % 4)
            break;
        if (type == 14) // EOF
            break;
        const EmfRecord r(p + at, size);
        // Object-creating types go to emfObject. Other types try emfState first and fall through
        // to emfDraw when it does not handle them.
        if (type == 38 || type == 95 || type == 39 || type == 93 || type == 94 || type == 82)
            emfObject(g, type, r);
        else if (!emfState(g, type, r))
            emfDraw(g, type, r);
        at += size;
    }
    return g.ok() && g.drewSomething();
}

} // namespace rtf::gdi
