/*
 * Renders Windows metafiles into images: drawMetafile makes a transparent ARGB image within the
 * size limits and passes the bytes to playWmf or gdi::playEmf. playWmf drops a placeable header,
 * plays a whole enhanced metafile kept in comment records when there is one, and otherwise walks
 * the WMF records through one gdi::Player. Each record goes to wmfObject, then wmfState, then
 * wmfDraw, which hands unknown functions to wmfBitmap.
 */
#include "richtext/rtf/metafile.h"

#include "richtext/rtf/codepages.h"
#include "richtext/rtf/gdiplayer.h"
#include "richtext/rtf/rtfpicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rtf {

namespace {

using gdi::Player;

using gdi::packedDib;

quint32 u32(const uchar *p)
{
    return gdi::u32le(p);
}

QColor colorRef(quint32 v)
{
    // The low byte is red, then green, then blue, and the top byte is dropped: 0x00FF8000 gives
    // red 0, green 128, blue 255.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The part of a bitmap a record takes, in its rows from the top (DIB rows run bottom up).
QRectF sourceRect(const QImage &image, double x, double y, double w, double h)
{
    if (w <= 0 || h <= 0)
        return QRectF(image.rect());
    // y counts from the bottom: in a 100-row bitmap, y 10 with height 20 starts at row 70.
    return QRectF(x, image.height() - y - h, w, h).intersected(QRectF(image.rect()));
}

// ---- WMF ----

class WmfRecord {
public:
    // Parameters as little-endian 16-bit words after the 3-word header; a word at or past the end
    // reads as 0.
    WmfRecord(const uchar *p, qint64 words) : m_p(p), m_words(words) {}
    qint16 s(qint64 i) const { return i < m_words ? qint16(m_p[2 * i] | m_p[2 * i + 1] << 8) : 0; }
    quint16 u(qint64 i) const { return quint16(s(i)); }
    quint32 u32at(qint64 i) const { return quint32(u(i)) | quint32(u(i + 1)) << 16; }
    QPointF yx(qint64 i) const { return QPointF(s(i + 1), s(i)); }
    QRectF rect(qint64 i) const { return QRectF(QPointF(s(i + 3), s(i + 2)), QPointF(s(i + 1), s(i))); } // b r t l
    qint64 words() const { return m_words; }
    const uchar *bytes(qint64 i) const { return m_p + 2 * i; }
    qint64 bytesFrom(qint64 i) const { return i < m_words ? 2 * (m_words - i) : 0; }
    QPolygonF points(qint64 at, qint64 n) const
    {
        QPolygonF out;
        // Only whole pairs inside the record are read: from word 1 of a 9-word record, at most 4
        // points.
        n = std::clamp<qint64>(n, 0, (m_words - at) / 2);
        out.reserve(n);
        for (qint64 k = 0; k < n; ++k)
            out.append(QPointF(s(at + 2 * k), s(at + 2 * k + 1)));
        return out;
    }

private:
    const uchar *m_p;
    qint64 m_words;
};

QString wmfString(const uchar *p, qint64 n, int charset)
{
    QString out;
    // Charset 2 puts each byte at U+F000 plus the byte (0x41 gives U+F041); other charsets decode
    // by their code page, or by 1252 when there is none.
    const int cp = charset == 2 ? 0 : codepages::codePageForCharset(charset);
    if (charset == 2) {
        for (qint64 i = 0; i < n; ++i)
            out += QChar(char16_t(0xF000 + p[i]));
        return out;
    }
    codepages::decodeAppend(reinterpret_cast<const char *>(p), n, cp > 0 ? cp : 1252, out);
    return out;
}

void wmfText(Player &g, const WmfRecord &r, bool extended)
{
    if (!extended) {
        // Word 0 is the byte count, the string follows padded to whole words, then y and x: 5
        // bytes fill words 1 to 3, so y is word 4 and x word 5.
        const qint64 n = std::clamp<qint64>(r.u(0), 0, r.bytesFrom(1));
        const qint64 after = 1 + (n + 1) / 2;
        g.text(QPointF(r.s(after + 1), r.s(after)), wmfString(r.bytes(1), n, g.dc().font.charset), {}, 0, {});
        return;
    }
    // The options are word 3; only the opaque or clipped option brings a box in words 4 to 7,
    // which moves the string from word 4 to word 8.
    const int options = r.u(3);
    qint64 at = 4;
    QRectF box;
    if (options & (gdi::EtoOpaque | gdi::EtoClipped)) {
        box = QRectF(QPointF(r.s(4), r.s(5)), QPointF(r.s(6), r.s(7)));
        at = 8;
    }
    const qint64 n = std::clamp<qint64>(r.u(2), 0, r.bytesFrom(at));
    const QString text = wmfString(r.bytes(at), n, g.dc().font.charset);
    std::vector<double> dx;
    // The advances follow the padded string and are kept only when all n of them fit in the
    // record.
    const qint64 dxAt = at + (n + 1) / 2;
    if (r.words() - dxAt >= n)
        for (qint64 i = 0; i < n; ++i)
            dx.push_back(r.s(dxAt + i));
    if (text.size() != n) // several bytes made one character: the spacing no longer lines up
        dx.clear();
    g.text(r.yx(0), text, dx, options, box);
}

void wmfObject(Player &g, quint16 function, const WmfRecord &r)
{
    // Every object record fills freeIndex()'s slot, with an empty object for kinds not built, so
    // the indexes named by later select and delete records stay in step.
    gdi::Object object;
    switch (function) {
    case 0x02FA: // CREATEPENINDIRECT
        // Colour is in words 3 and 4, with word 2 skipped; end cap and join are the style word's
        // masked bits, left unshifted.
        object = gdi::Pen{r.u(0), double(r.s(1)), colorRef(r.u32at(3)), r.u(0) & 0x0F00, r.u(0) & 0xF000};
        break;
    case 0x02FC: // CREATEBRUSHINDIRECT
        object = gdi::Brush{r.u(0), colorRef(r.u32at(1)), r.u(3), {}};
        break;
    case 0x0142: { // DIBCREATEPATTERNBRUSH
        object = gdi::Brush{5, Qt::gray, 0, packedDib(r.bytes(2), r.bytesFrom(2))};
        break;
    }
    case 0x02FB: { // CREATEFONTINDIRECT
        gdi::Font f;
        f.height = r.s(0);
        f.width = r.s(1);
        f.escapement = r.s(2);
        // Word 3 is skipped. From word 5 come the italic, underline, strike-out and charset bytes,
        // then, from byte 8, a face of at most 32 bytes cut at the first zero.
        f.weight = r.s(4);
        const uchar *b = r.bytes(5);
        const qint64 have = r.bytesFrom(5);
        if (have >= 8) {
            f.italic = b[0];
            f.underline = b[1];
            f.strikeOut = b[2];
            f.charset = b[3];
            const qint64 nameMax = std::min<qint64>(have - 8, 32);
            const qint64 len = qint64(strnlen(reinterpret_cast<const char *>(b + 8), size_t(nameMax)));
            f.face = QString::fromLatin1(reinterpret_cast<const char *>(b + 8), len);
        }
        object = f;
        break;
    }
    default: // palettes, regions, old bitmaps: they take a place in the table
        break;
    }
    g.setObject(quint32(g.freeIndex()), object);
}

// The records that set the drawing state; false when the function is not one of them.
bool wmfState(Player &g, quint16 function, const WmfRecord &r)
{
    // Cases that touch the mode, origins or extents call changedMapping so the Player builds its
    // transform afresh.
    gdi::Dc &dc = g.dc();
    switch (function) {
    case 0x0103: dc.mapMode = r.u(0); g.changedMapping(); break;
    case 0x0102: dc.opaqueBackground = r.u(0) == 2; break;
    case 0x0201: dc.backColor = colorRef(r.u32at(0)); break;
    case 0x0209: dc.textColor = colorRef(r.u32at(0)); break;
    case 0x012E: dc.textAlign = r.u(0); break;
    case 0x0106: dc.winding = r.u(0) == 2; break;
    case 0x020B: dc.windowOrg = r.yx(0); g.changedMapping(); break;
    case 0x020C: dc.windowExt = QSizeF(r.s(1), r.s(0)); g.changedMapping(); break;
    case 0x020D: dc.viewportOrg = r.yx(0); g.changedMapping(); break;
    case 0x020E: dc.viewportExt = QSizeF(r.s(1), r.s(0)); g.changedMapping(); break;
    case 0x020F: dc.windowOrg += r.yx(0); g.changedMapping(); break;
    case 0x0211: dc.viewportOrg += r.yx(0); g.changedMapping(); break;
    case 0x0410: // SCALEWINDOWEXT
    case 0x0412: { // SCALEVIEWPORTEXT
        QSizeF &ext = function == 0x0410 ? dc.windowExt : dc.viewportExt;
        // The words are y denominator, y numerator, x denominator, x numerator: width 100 scaled
        // by 3 over 2 becomes 150; a zero denominator keeps the extent.
        if (r.s(0) && r.s(2))
            ext = QSizeF(ext.width() * r.s(3) / r.s(2), ext.height() * r.s(1) / r.s(0));
        g.changedMapping();
        break;
    }
    case 0x001E: g.save(); break;
    case 0x0127: g.restore(r.s(0)); break;
    case 0x012D: g.select(r.u(0)); break;
    case 0x01F0: g.deleteObject(r.u(0)); break;
    case 0x0214: g.moveTo(r.yx(0)); break;
    case 0x0416: g.intersectClip(r.rect(0)); break;
    case 0x0415: g.excludeClip(r.rect(0)); break;
    case 0x0220: g.offsetClip(r.yx(0)); break;
    case 0x012C: g.clipRegion({}, 5); break; // SELECTCLIPREGION: regions are not kept
    default: return false;
    }
    return true;
}

void wmfBitmap(Player &g, quint16 function, const WmfRecord &r)
{
    // A bitmap that fails to decode becomes a pattern fill of the target.
    const quint32 rop = r.u32at(0);
    auto draw = [&](qint64 dibAt, QRectF target, double sx, double sy, double sw, double sh) {
        const QImage image = packedDib(r.bytes(dibAt), r.bytesFrom(dibAt));
        if (image.isNull())
            g.patternFill(target, rop);
        else
            g.bitmap(target, image, sourceRect(image, sx, sy, sw, sh), rop);
    };
    switch (function) {
    case 0x0F43: // STRETCHDIB
        draw(11, QRectF(r.s(10), r.s(9), r.s(8), r.s(7)), r.s(6), r.s(5), r.s(4), r.s(3));
        break;
    case 0x0B41: // DIBSTRETCHBLT
        // When the record is too short to hold a bitmap, the pattern alone paints the target.
        if (r.words() <= 11)
            g.patternFill(QRectF(r.s(9), r.s(8), r.s(7), r.s(6)), rop);
        else
            draw(10, QRectF(r.s(9), r.s(8), r.s(7), r.s(6)), r.s(5), r.s(4), r.s(3), r.s(2));
        break;
    case 0x0940: // DIBBITBLT
        // This form does not stretch: the source is as large as the target.
        if (r.words() <= 9)
            g.patternFill(QRectF(r.s(8), r.s(7), r.s(6), r.s(5)), rop);
        else
            draw(8, QRectF(r.s(7), r.s(6), r.s(5), r.s(4)), r.s(3), r.s(2), r.s(5), r.s(4));
        break;
    case 0x0D33: // SETDIBTODEV
        draw(9, QRectF(r.s(8), r.s(7), r.s(6), r.s(5)), r.s(4), r.s(3), r.s(6), r.s(5));
        break;
    case 0x061D: // PATBLT
        g.patternFill(QRectF(r.s(5), r.s(4), r.s(3), r.s(2)), rop);
        break;
    default:
        break;
    }
}

void wmfDraw(Player &g, quint16 function, const WmfRecord &r)
{
    switch (function) {
    case 0x0213: g.lineTo(r.yx(0)); break;
    case 0x041B: g.rectangle(r.rect(0)); break;
    case 0x061C: g.rectangle(r.rect(2), QSizeF(r.s(1), r.s(0))); break;
    case 0x0418: g.ellipse(r.rect(0)); break;
    case 0x0817:
    case 0x081A:
    case 0x0830: {
        const auto kind = function == 0x0817 ? Player::ArcKind::Arc
                          : function == 0x081A ? Player::ArcKind::Pie : Player::ArcKind::Chord;
        g.arc(kind, r.rect(4), r.yx(2), r.yx(0));
        break;
    }
    case 0x0324: g.polygons({r.points(1, r.u(0))}); break;
    case 0x0325: g.polyline(r.points(1, r.u(0))); break;
    case 0x0538: { // POLYPOLYGON
        // Word 0 counts the polygons, the next words give their point counts, then all the points
        // follow: counts 3 and 4 put the first polygon at word 3 and the second at word 9.
        const qint64 count = std::min<qint64>(r.u(0), r.words());
        std::vector<QPolygonF> shapes;
        qint64 at = 1 + count;
        for (qint64 i = 0; i < count && at < r.words(); ++i) {
            shapes.push_back(r.points(at, r.u(1 + i)));
            at += 2 * qint64(r.u(1 + i));
        }
        g.polygons(shapes);
        break;
    }
    case 0x0521: wmfText(g, r, false); break;
    case 0x0A32: wmfText(g, r, true); break;
    case 0x041F: g.pixel(r.yx(2), colorRef(r.u32at(0))); break;
    default: wmfBitmap(g, function, r); break;
    }
}

bool isWmfObject(quint16 f)
{
    // The last four codes are not built in wmfObject but still take a slot.
    return f == 0x02FA || f == 0x02FC || f == 0x0142 || f == 0x02FB || f == 0x00F7 || f == 0x01F9 || f == 0x06FF ||
           f == 0x06FE;
}

// The frame of a WMF: its placeable header's box, else its first window.
QRectF wmfFrame(const uchar *p, qint64 n, qint64 start, QSizeF natural)
{
    QPointF org;
    QSizeF ext;
    // Each record starts with its length in words (32 bits) and its function; one shorter than
    // that header, one running past the data, or one of function 0 stops the walk.
    for (qint64 at = start; at + 6 <= n;) {
        const qint64 words = u32(p + at);
        const quint16 function = quint16(p[at + 4] | p[at + 5] << 8);
        if (words < 3 || words * 2 > n - at || function == 0)
            break;
        const WmfRecord r(p + at + 6, words - 3);
        if (function == 0x020B)
            org = r.yx(0);
        else if (function == 0x020C && ext.isEmpty())
            ext = QSizeF(r.s(1), r.s(0));
        // The first non-zero window extent ends the walk, together with the latest origin; a zero
        // extent gives way to a later one.
        if (ext.width() != 0 && ext.height() != 0 && function == 0x020C)
            break;
        at += words * 2;
    }
    if (ext.width() != 0 && ext.height() != 0)
        return QRectF(org, ext);
    return QRectF(org, natural);
}

// The enhanced metafile a WMF was made from, when its comment records keep it ("WMFC"
// chunks, as Word and Office's converters write them): that one is the picture meant, the WMF
// records a simpler copy (often without the bitmaps). Empty when there is none, or a chunk is
// missing.
QByteArray embeddedEmf(const uchar *p, qint64 n)
{
    QByteArray emf;
    qint64 total = -1;
    // Chunks are escape records of function 0x000F holding the identifier and 1; their parameters
    // give the chunk size at byte 26, the total at byte 34 and the data from byte 38.
    for (qint64 at = 18; at + 6 <= n;) {
        const qint64 words = u32(p + at);
        const quint16 function = quint16(p[at + 4] | p[at + 5] << 8);
        if (words < 3 || words * 2 > n - at || function == 0)
            break;
        const uchar *params = p + at + 6;
        const qint64 size = words * 2 - 6;
        if (function == 0x0626 && size >= 38 && (params[0] | params[1] << 8) == 0x000F &&
            u32(params + 4) == 0x43464D57u && u32(params + 8) == 1) {
            const qint64 chunk = u32(params + 26), whole = u32(params + 34);
            if (total < 0)
                total = whole;
            // Every chunk must name the same positive total, no more than maxPicturePixels, and
            // must fit both its record and the total, or nothing is returned.
            if (whole != total || total <= 0 || total > maxPicturePixels || chunk > size - 38 ||
                emf.size() + chunk > total)
                return QByteArray();
            emf.append(reinterpret_cast<const char *>(params + 38), chunk);
        }
        at += words * 2;
    }
    // Chunks of 600 and 400 bytes for a total of 1000 pass; 600 alone gives empty.
    return emf.size() == total ? emf : QByteArray();
}

bool playWmf(const QByteArray &bytes, QImage *image, QSizeF natural)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    qint64 n = bytes.size();
    QRectF frame;
    // The box is left, top, right, bottom from byte 6 of the 22-byte header, which is then cut
    // off.
    if (n >= 22 && u32(p) == 0x9AC6CDD7u) { // placeable header: its box in logical units
        const WmfRecord h(p + 6, 4);
        frame = QRectF(QPointF(h.s(0), h.s(1)), QPointF(h.s(2), h.s(3)));
        p += 22;
        n -= 22;
    }
    if (n < 18)
        return false;
    // Type 1 or 2 and a 9-word header, the 18 bytes every record walk skips.
    const quint16 type = quint16(p[0] | p[1] << 8), headerWords = quint16(p[2] | p[3] << 8);
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    if (const QByteArray emf = embeddedEmf(p, n); !emf.isEmpty()) {
        if (gdi::playEmf(emf, image))
            return true;
        image->fill(Qt::transparent); // what it drew before it gave up goes
    }
    if (frame.isEmpty())
        frame = wmfFrame(p, n, 18, natural);
    Player g(image, frame, 96 / 25.4);
    // Window and viewport both equal the frame, so logical units map one to one until the file's
    // own records change them.
    g.dc().viewportOrg = frame.topLeft();
    g.dc().viewportExt = frame.size();
    g.dc().windowOrg = frame.topLeft();
    g.dc().windowExt = frame.size();
    g.changedMapping();
    for (qint64 at = 18; at + 6 <= n && g.ok();) {
        const qint64 words = u32(p + at);
        const quint16 function = quint16(p[at + 4] | p[at + 5] << 8);
        if (words < 3 || words * 2 > n - at || function == 0)
            break;
        const WmfRecord r(p + at + 6, words - 3);
        if (isWmfObject(function))
            wmfObject(g, function, r);
        else if (!wmfState(g, function, r))
            wmfDraw(g, function, r);
        at += words * 2;
    }
    // Records that parse but draw nothing still count as failure.
    return g.ok() && g.drewSomething();
}

} // namespace

QImage drawMetafile(const QByteArray &bytes, MetafileKind kind, QSize size, QSizeF natural)
{
    if (size.width() <= 0 || size.height() <= 0 || size.width() > maxPictureSide || size.height() > maxPictureSide ||
        qint64(size.width()) * size.height() > maxPicturePixels)
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    // Undrawn areas stay transparent, and playWmf wipes a failed embedded EMF back to this state.
    image.fill(Qt::transparent);
    const bool drawn = kind == MetafileKind::Wmf ? playWmf(bytes, &image, natural) : gdi::playEmf(bytes, &image);
    return drawn ? image : QImage();
}

} // namespace rtf
