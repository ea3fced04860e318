/*
 * Replays recorded GDI drawing records onto a QImage through a QPainter, holding a device context
 * (m_dc) of pen, brush, font, mapping, position and clip, plus a stack of saved contexts and a
 * table of created objects. Each drawing call maps logical coordinates through transform() (world,
 * then window/viewport mapping, then the frame-to-image scale) and either draws at once via
 * fillAndStroke or, between beginPath and drawPath/clipToPath, appends to m_path in image pixels.
 * Every call passes through work, time and size limits; once m_broken is set, further drawing
 * stops. DIB helpers check a bitmap header against its bytes before decoding.
 */
#include "richtext/rtf/gdiplayer.h"

#include "richtext/rtf/metafile.h"
#include "richtext/rtf/rtfpicture.h"
#include "richtext/rtf/symbolfonts.h"

#include <QFontMetricsF>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace rtf::gdi {

namespace {

// Work limits: points and glyphs drawn, saved states, clip complexity. A real chart stays far
// below them; a hostile file reaches them and is given up.
constexpr qint64 maxWork = 20'000'000;
constexpr size_t maxSavedStates = 1000;
constexpr int maxClipElements = 20000;
// Coordinates further out than this (image pixels) are not drawn: the rasterizer and the dash
// stroker would spend their time far outside the picture.
constexpr double farAway = 1e6;

// True only when all four edges are finite and lie within farAway of the origin; a NaN or infinite
// width fails here rather than later in the rasterizer.
bool reasonable(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && std::abs(r.left()) < farAway && std::abs(r.top()) < farAway &&
           std::abs(r.right()) < farAway && std::abs(r.bottom()) < farAway;
}

// The parameter angle (degrees) of the point where the line from the centre to p meets the ellipse.
double ellipseAngle(const QRectF &r, QPointF p)
{
    // Radii are floored at 1e-9 so a flat or empty rectangle does not divide by zero. Dividing by
    // the radii gives the ellipse's parameter angle rather than the geometric one, and y is taken
    // as c.y - p.y so angles grow counter-clockwise on screen, as QPainterPath::arcTo expects.
    const double rx = std::max(std::abs(r.width()) / 2, 1e-9), ry = std::max(std::abs(r.height()) / 2, 1e-9);
    const QPointF c = r.center();
    return qRadiansToDegrees(std::atan2((c.y() - p.y()) / ry, (p.x() - c.x()) / rx));
}

} // namespace

quint32 u32le(const uchar *p)
{
    // Reads four bytes as a little-endian unsigned 32-bit value.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Whether a DIB header's bits fit in the bytes there are: a hostile header must not make us
// allocate for pixels that are not there.
bool bitsSuffice(const uchar *bmi, qint64 bmiSize, qint64 bitsSize)
{
    // Fewer than 12 bytes cannot hold even the smallest header; a header that declares a size
    // below 40, or is shorter than 40 bytes, is passed without a size check.
    if (bmiSize < 12)
        return false;
    if (u32le(bmi) < 40 || bmiSize < 40)
        return true;
    // Width and height are signed; a negative height is allowed (its absolute value is used) but a
    // zero or negative width is refused.
    const qint64 w = qint32(u32le(bmi + 4)), h = qint32(u32le(bmi + 8));
    const int bitCount = bmi[14] | bmi[15] << 8;
    const quint32 compression = u32le(bmi + 16);
    if (w <= 0 || h == 0 || w > maxPictureSide || std::abs(h) > maxPictureSide)
        return false;
    // Only compressions 0 and 3 are checked. Rows are padded to 4 bytes: for w 10 and bitCount 24,
    // (240 + 31) / 32 * 4 = 28 bytes a row, so h 5 needs 140 bytes.
    if (compression == 0 || compression == 3)
        return (w * bitCount + 31) / 32 * 4 * std::abs(h) <= bitsSize;
    return true;
}

QImage packedDib(const uchar *dib, qint64 size)
{
    // Header and bits sit in one buffer, so the whole size is offered as the bits' size too.
    return bitsSuffice(dib, size, size) ? decodeDib(dib, size) : QImage();
}

// A DIB whose header and bits lie apart in a record.
QImage splitDib(const uchar *bmi, qint64 bmiSize, const uchar *bits, qint64 bitsSize)
{
    // Headers over 1 MiB are refused, then both parts are copied into one buffer because decodeDib
    // takes a contiguous DIB.
    if (bmiSize > (1 << 20) || !bitsSuffice(bmi, bmiSize, bitsSize))
        return QImage();
    QByteArray dib(reinterpret_cast<const char *>(bmi), bmiSize);
    dib.append(reinterpret_cast<const char *>(bits), bitsSize);
    return decodeDib(reinterpret_cast<const uchar *>(dib.constData()), dib.size());
}

// Without a usable frame the player is marked broken and the painter is never begun, so every
// later call returns at ok() or count().
Player::Player(QImage *target, QRectF frame, double pixelsPerMm)
    : m_target(target), m_imageRect(target->rect()), m_pixelsPerMm(pixelsPerMm)
{
    m_clock.start();
    if (frame.width() == 0 || frame.height() == 0 || !std::isfinite(frame.width()) || !std::isfinite(frame.height())) {
        m_broken = true;
        return;
    }
    // Maps the frame rectangle onto the whole image: frame (0, 0, 200, 100) on a 400 x 200 image
    // scales by 2 on both axes; frame (50, 0, 100, 100) on 200 x 200 also shifts x by -100.
    m_frame = QTransform(target->width() / frame.width(), 0, 0, target->height() / frame.height(),
                         -frame.left() * target->width() / frame.width(), -frame.top() * target->height() / frame.height());
    m_painter.begin(target);
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

Player::~Player()
{
    if (m_painter.isActive())
        m_painter.end();
}

// Work is cumulative over the whole replay and m_broken never clears, so one large record ends all
// later drawing.
bool Player::count(qint64 work)
{
    m_work += work;
    if (m_work > maxWork)
        m_broken = true;
    return !m_broken;
}

bool Player::ok()
{
    // The clock starts in the constructor, so the limit covers the whole replay.
    if (!m_broken && m_clock.elapsed() > metafileTimeLimitMs)
        m_broken = true;
    return !m_broken;
}

void Player::save()
{
    // Beyond maxSavedStates the state is not pushed.
    if (m_saved.size() < maxSavedStates)
        m_saved.push_back(m_dc);
}

void Player::restore(int which)
{
    const qint64 n = qint64(m_saved.size());
    // A negative argument counts back from the top (-1 restores the last saved state); a positive
    // one is absolute and 1-based. With three saved states, -1 gives index 2 and 1 gives index 0.
    // The chosen state and all above it are removed.
    const qint64 index = which < 0 ? n + which : which - 1;
    if (index < 0 || index >= n)
        return;
    m_dc = m_saved[size_t(index)];
    m_saved.resize(size_t(index));
    // The restored context may carry different mapping, so the cached transform is dropped and the
    // restored clip is put back on the painter.
    m_transformValid = false;
    applyClip();
}

int Player::freeIndex() const
{
    // Scans upward from 0 and returns the lowest index not in use.
    int i = 0;
    while (m_objects.contains(quint32(i)))
        ++i;
    return i;
}

void Player::setObject(quint32 index, Object object)
{
    // New entries stop at 65536 objects; replacing an existing index is still allowed.
    if (m_objects.size() < 65536 || m_objects.contains(index))
        m_objects.insert(index, std::move(object));
}

void Player::select(quint32 index)
{
    // The high bit marks a stock object; the rest of the index picks it. An unknown plain index
    // leaves the context unchanged.
    if (index & 0x80000000u) {
        selectStock(index & 0x7FFFFFFFu);
        return;
    }
    const auto it = m_objects.constFind(index);
    if (it == m_objects.cend())
        return;
    if (const Pen *p = std::get_if<Pen>(&*it))
        m_dc.pen = *p;
    else if (const Brush *b = std::get_if<Brush>(&*it))
        m_dc.brush = *b;
    else if (const Font *f = std::get_if<Font>(&*it))
        m_dc.font = *f;
}

void Player::selectStock(quint32 which)
{
    static const int greys[] = {255, 192, 128, 64, 0};
    // 0 to 4 are solid brushes from white to black; 5 is style 1, which fillAndStroke treats as no
    // fill; 6 and 7 are white and black pens; 8 is pen style 5, which qpen draws as no pen. Fonts
    // reset to defaults, with 10, 11 and 16 asking for a monospace face.
    if (which <= 4) {
        m_dc.brush = Brush{0, QColor(greys[which], greys[which], greys[which]), 0, {}};
    } else if (which == 5) {
        m_dc.brush = Brush{1, Qt::white, 0, {}};
    } else if (which == 6 || which == 7) {
        m_dc.pen = Pen{0, 0, which == 6 ? Qt::white : Qt::black, 0, 0};
    } else if (which == 8) {
        m_dc.pen = Pen{5, 0, Qt::black, 0, 0};
    } else if (which >= 10 && which <= 17 && which != 15) {
        m_dc.font = Font{};
        m_dc.font.face = which == 10 || which == 11 || which == 16 ? QStringLiteral("monospace") : QString();
    }
}

void Player::deleteObject(quint32 index)
{
    m_objects.remove(index);
}

QTransform Player::transform()
{
    // Cached until restore clears m_transformValid.
    if (m_transformValid)
        return m_transform;
    const Dc &d = m_dc;
    double sx = 1, sy = 1;
    switch (d.mapMode) {
    case MmLoMetric:
    case MmHiMetric:
    case MmLoEnglish:
    case MmHiEnglish:
    case MmTwips: {
        // Millimetres per logical unit, in enum order; the negative sy makes y grow upward. For
        // twips at 4 px/mm, sx is about 0.0706 and sy about -0.0706.
        static const double mm[] = {0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
        sx = mm[d.mapMode - MmLoMetric] * m_pixelsPerMm;
        sy = -sx;
        break;
    }
    case MmIsotropic:
    case MmAnisotropic:
        // A zero window extent leaves that axis unscaled instead of dividing by zero.
        sx = d.windowExt.width() ? d.viewportExt.width() / d.windowExt.width() : 1;
        sy = d.windowExt.height() ? d.viewportExt.height() / d.windowExt.height() : 1;
        if (d.mapMode == MmIsotropic) {
            // Isotropic keeps the smaller magnitude on both axes and each axis's sign: viewport
            // 200 x -100 over window 100 x 100 gives 2 and -1, then 1 and -1.
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        break;
    default:
        break;
    }
    const QTransform mapping(sx, 0, 0, sy, d.viewportOrg.x() - d.windowOrg.x() * sx,
                             d.viewportOrg.y() - d.windowOrg.y() * sy);
    // Qt multiplies row vectors, so a point goes through world first, then the window/viewport
    // mapping, then the frame.
    m_transform = d.world * mapping * m_frame;
    m_transformValid = true;
    return m_transform;
}

double Player::scale()
{
    const QTransform t = transform();
    // The square root of the determinant's magnitude is the mean of the two axis scales, used to
    // turn logical pen widths into pixels.
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

QPen Player::qpen()
{
    const Pen &p = m_dc.pen;
    // Only the low four bits pick the dash; 5 means no pen and values above 5 fall back to solid.
    const int dash = p.style & 0xF;
    if (dash == 5)
        return QPen(Qt::NoPen);
    const double width = p.width * scale();
    // Widths under one pixel, including zero, are drawn one pixel wide; huge widths are capped at
    // farAway.
    QPen pen(p.color, width < 1.0 ? 1.0 : std::min(width, farAway));
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    pen.setStyle(dash < 5 ? styles[dash] : Qt::SolidLine);
    pen.setCapStyle(p.endCap == 0x100 ? Qt::SquareCap : p.endCap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(p.join == 0x1000 ? Qt::BevelJoin : p.join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
    return pen;
}

QBrush Player::qbrush()
{
    const Brush &b = m_dc.brush;
    // Style 0 is solid, 2 is hatched, 3, 5 and 6 use the pattern image (grey when none was
    // decoded); 1 and any other style draw nothing.
    switch (b.style) {
    case 0:
        return QBrush(b.color);
    case 2: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(b.color, b.hatch >= 0 && b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern);
    }
    case 3:
    case 5:
    case 6:
        if (!b.pattern.isNull())
            return QBrush(b.pattern);
        return QBrush(Qt::gray);
    default:
        return QBrush(Qt::NoBrush);
    }
}

void Player::fillAndStroke(const QPainterPath &image, bool fill, bool stroke)
{
    // m_drew is set before the bounds and work checks, so a shape rejected below still counts as
    // drawn.
    if (image.isEmpty())
        return;
    m_drew = true;
    const QRectF bounds = image.controlPointRect();
    if (!reasonable(bounds) || !count(image.elementCount() + 1))
        return;
    // Bounds are widened by 10000 pixels before testing overlap with the image, so only shapes far
    // outside are skipped.
    if (!bounds.adjusted(-farAway / 100, -farAway / 100, farAway / 100, farAway / 100).intersects(m_imageRect))
        return;
    if (fill && m_dc.brush.style != 1) {
        // An opaque background shows between a hatch's lines, so the background colour is laid
        // down first.
        if (m_dc.brush.style == 2 && m_dc.opaqueBackground)
            m_painter.fillPath(image, m_dc.backColor);
        m_painter.fillPath(image, qbrush());
    }
    if (stroke) {
        QPen pen = qpen();
        if (pen.style() == Qt::NoPen)
            return;
        // Dashes along a line far longer than the picture would take the stroker forever.
        if (pen.style() != Qt::SolidLine && (bounds.width() + bounds.height()) > 20 * (m_imageRect.width() + m_imageRect.height()))
            pen.setStyle(Qt::SolidLine);
        m_painter.strokePath(image, pen);
    }
}

void Player::addOrDraw(const QPainterPath &logical, bool fill, bool stroke)
{
    if (!ok())
        return;
    // Open paths collect image-pixel geometry, so later mapping changes do not move what was
    // already added. Past four million elements the player breaks instead of growing.
    const QPainterPath image = transform().map(logical);
    if (m_pathOpen) {
        if (m_path.elementCount() + image.elementCount() > 4'000'000)
            m_broken = true;
        else
            m_path.addPath(image);
        return;
    }
    fillAndStroke(image, fill, stroke);
}

void Player::moveTo(QPointF p)
{
    m_dc.position = p;
    // Starts a new subpath in the open path; outside a path only the current position moves.
    if (m_pathOpen)
        m_path.moveTo(transform().map(p));
}

void Player::lineTo(QPointF p)
{
    if (m_pathOpen) {
        // The first segment of an empty path needs a starting point, taken from the current
        // position.
        if (m_path.elementCount() == 0)
            m_path.moveTo(transform().map(m_dc.position));
        m_path.lineTo(transform().map(p));
    } else {
        QPainterPath line(m_dc.position);
        line.lineTo(p);
        addOrDraw(line, false, true);
    }
    m_dc.position = p;
}

void Player::polyline(const QPolygonF &points, bool fromPosition)
{
    if (points.isEmpty())
        return;
    // Lines run from the current position through every point. Outside a path each point is
    // charged one unit of work, then all are drawn as one polyline.
    if (fromPosition) {
        for (const QPointF &p : points) {
            if (!m_pathOpen && !count(1))
                return;
            if (m_pathOpen)
                lineTo(p);
        }
        if (!m_pathOpen) {
            QPolygonF all(points);
            all.prepend(m_dc.position);
            QPainterPath path;
            path.addPolygon(all);
            addOrDraw(path, false, true);
        }
        m_dc.position = points.back();
        return;
    }
    QPainterPath path;
    path.addPolygon(points);
    if (m_pathOpen)
        m_dc.position = points.back();
    addOrDraw(path, false, true);
}

void Player::polygons(const std::vector<QPolygonF> &shapes)
{
    QPainterPath path;
    path.setFillRule(m_dc.winding ? Qt::WindingFill : Qt::OddEvenFill);
    for (const QPolygonF &shape : shapes) {
        // Shapes with fewer than two points are skipped; each kept shape is closed, and the fill
        // rule follows the winding flag at this call.
        if (shape.size() < 2)
            continue;
        path.addPolygon(shape);
        path.closeSubpath();
    }
    addOrDraw(path, true, true);
}

void Player::polyBezier(const QPolygonF &points, bool fromPosition)
{
    QPainterPath path;
    qsizetype i = 0;
    if (fromPosition) {
        path.moveTo(m_dc.position);
    } else {
        if (points.isEmpty())
            return;
        path.moveTo(points[0]);
        i = 1;
    }
    // After the start point, points are taken three at a time as control, control and end; a
    // trailing group of one or two is ignored.
    for (; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (path.elementCount() > 1)
        m_dc.position = path.currentPosition();
    // Continuing from the position inside a path, the mapped curves are appended to the current
    // subpath rather than added as a new one, skipping the mapped start point unless the path is
    // empty.
    if (m_pathOpen && fromPosition) {
        const QPainterPath mapped = transform().map(path);
        if (m_path.elementCount() == 0)
            m_path.moveTo(mapped.elementAt(0));
        for (int k = 1; k + 2 < mapped.elementCount(); k += 3)
            m_path.cubicTo(mapped.elementAt(k), mapped.elementAt(k + 1), mapped.elementAt(k + 2));
        return;
    }
    addOrDraw(path, false, true);
}

void Player::rectangle(QRectF r, QSizeF corner)
{
    QPainterPath path;
    r = r.normalized();
    // Corner sizes are diameters, halved into radii and clamped to the rectangle; a zero in either
    // corner size gives square corners.
    if (corner.width() > 0 && corner.height() > 0)
        path.addRoundedRect(r, std::min(corner.width(), r.width()) / 2, std::min(corner.height(), r.height()) / 2);
    else
        path.addRect(r);
    addOrDraw(path, true, true);
}

void Player::ellipse(QRectF r)
{
    QPainterPath path;
    path.addEllipse(r.normalized());
    addOrDraw(path, true, true);
}

void Player::arc(ArcKind kind, QRectF r, QPointF start, QPointF end)
{
    r = r.normalized();
    // Start and end points only give directions from the centre; they need not lie on the ellipse.
    const double a0 = ellipseAngle(r, start), a1 = ellipseAngle(r, end);
    double sweep = a1 - a0;
    // The sweep is forced into (0, 360] counter-clockwise or [-360, 0) clockwise. From 90 to 0
    // counter-clockwise, -90 becomes 270; equal start and end give a full ellipse.
    if (m_dc.clockwiseArcs) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        path.moveTo(r.center());
        path.arcTo(r, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, a0);
        // ArcTo first draws a line from the current position to the arc's start, and afterwards
        // leaves the position at the arc's end.
        if (kind == ArcKind::ArcTo) {
            QPainterPath withLine(m_dc.position);
            withLine.lineTo(path.currentPosition());
            withLine.arcTo(r, a0, sweep);
            path = withLine;
        } else {
            path.arcTo(r, a0, sweep);
        }
        if (kind == ArcKind::Chord)
            path.closeSubpath();
    }
    if (kind == ArcKind::ArcTo)
        m_dc.position = path.currentPosition();
    // Only chords and pies are filled.
    addOrDraw(path, kind == ArcKind::Chord || kind == ArcKind::Pie, true);
}

QFont Player::qfont(double *pixelSize)
{
    const Font &f = m_dc.font;
    QFont font;
    if (!f.face.isEmpty())
        font.setFamilies({f.face});
    // Weight 0 means normal (400); others are clamped to 1..1000.
    font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QTransform t = transform();
    // Length in pixels of one logical unit along y, so rotation and mirroring do not change the
    // size.
    const double ys = QLineF(t.map(QPointF(0, 0)), t.map(QPointF(0, 1))).length();
    double px = std::abs(f.height == 0 ? 12.0 : f.height) * ys;
    // A positive height is the cell height, so it is rescaled by the font's ascent plus descent
    // measured at 100 px. Height 20 at 2 px a unit gives 40 px; with ascent plus descent 120, that
    // becomes 33.3 and rounds to 33. A negative height is used as it is.
    if (f.height > 0) { // the cell's height: ascent and descent together
        QFont probe = font;
        probe.setPixelSize(100);
        const QFontMetricsF m(probe);
        if (m.height() > 0)
            px *= 100 / (m.ascent() + m.descent());
    }
    *pixelSize = px;
    // Outside 1..4000 px the font keeps its default size; text() refuses such sizes anyway.
    if (px >= 1 && px < 4000)
        font.setPixelSize(std::max(1, qRound(px)));
    return font;
}

void Player::text(QPointF at, const QString &text, const std::vector<double> &dx, int options, QRectF box)
{
    if (!ok() || m_pathOpen)
        return;
    const QTransform t = transform();
    if (!text.isEmpty() || ((options & EtoOpaque) && !box.normalized().isEmpty()))
        m_drew = true;
    // The opaque box is filled even when there is no text; a box that maps out of reach stops the
    // call.
    if (options & (EtoOpaque | EtoClipped)) {
        const QPolygonF boxImage = t.map(QPolygonF(box.normalized()));
        if (!reasonable(boxImage.boundingRect()))
            return;
        if (options & EtoOpaque) {
            QPainterPath p;
            p.addPolygon(boxImage);
            m_painter.fillPath(p, m_dc.backColor);
        }
    }
    // Each character is charged 16 units of work.
    if (text.isEmpty() || !count(text.size() * 16))
        return;
    const bool useCp = m_dc.textAlign & TaUpdateCp;
    if (useCp)
        at = m_dc.position;
    double pixelSize = 0;
    const QFont font = qfont(&pixelSize);
    if (!(pixelSize >= 1 && pixelSize < 4000))
        return;
    const QPointF origin = t.map(at);
    if (!reasonable(QRectF(origin, QSizeF(1, 1))))
        return;
    // No label of a drawing is longer; a longer string is not laid out whole.
    const QString kept = text.left(4096);
    const QString shown = isSymbolCharset(m_dc.font.charset) || isSymbolFont(m_dc.font.face)
                              ? symbolText(m_dc.font.face, kept) : kept;
    const QFontMetricsF metrics(font);
    const double xs = QLineF(t.map(QPointF(0, 0)), t.map(QPointF(1, 0))).length();
    std::vector<double> positions; // each character's start from the origin, image pixels
    double width = 0;
    // Given advances, in logical units scaled to pixels, are used only when there is one for each
    // UTF-16 unit; otherwise the font's own width is used and the string is drawn whole.
    if (dx.size() >= size_t(shown.size())) {
        positions.reserve(size_t(shown.size()));
        for (qsizetype i = 0; i < shown.size(); ++i) {
            positions.push_back(width);
            width += dx[size_t(i)] * xs;
        }
    } else {
        width = metrics.horizontalAdvance(shown);
    }
    // The masked values select left, centre or right and top, bottom or baseline; top moves the
    // baseline down by the ascent, bottom moves it up by the descent.
    const int h = m_dc.textAlign & TaCenter;
    const int v = m_dc.textAlign & TaBaseline;
    const double x = h == TaCenter ? -width / 2 : h == TaRight ? -width : 0;
    const double y = v == TaBaseline ? 0 : v == TaBottom ? -metrics.descent() : metrics.ascent();
    // Translation, rotation and the box clip are undone by the restore below, so the context's
    // clip is left as it was.
    m_painter.save();
    if (options & EtoClipped) {
        QPainterPath clip;
        clip.addPolygon(t.map(QPolygonF(box.normalized())));
        m_painter.setClipPath(clip, m_dc.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    m_painter.translate(origin);
    // Escapement turns counter-clockwise on the page; a mirrored mapping mirrors it.
    const bool flipped = t.m22() < 0;
    // Escapement is in tenths of a degree.
    m_painter.rotate((flipped ? 1 : -1) * m_dc.font.escapement / 10.0);
    m_painter.setFont(font);
    if (m_dc.opaqueBackground)
        m_painter.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.ascent() + metrics.descent()), m_dc.backColor);
    m_painter.setPen(m_dc.textColor);
    if (positions.empty()) {
        m_painter.drawText(QPointF(x, y), shown);
    } else {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // a surrogate pair is drawn as one character at the first unit's place
            const qsizetype n = shown[i].isHighSurrogate() && i + 1 < shown.size() ? 2 : 1;
            m_painter.drawText(QPointF(x + positions[size_t(i)], y), shown.mid(i, n));
            i += n - 1;
        }
    }
    m_painter.restore();
    if (useCp)
        m_dc.position = t.inverted().map(origin + QPointF(width, 0));
}

void Player::bitmap(QRectF target, const QImage &image, QRectF source, quint32 rop, double opacity)
{
    if (!ok() || m_pathOpen || image.isNull())
        return;
    m_drew = true;
    const QTransform t = transform();
    // A target that maps out of reach, or work over the limit, skips the image; m_drew is already
    // set.
    if (!reasonable(t.mapRect(target)) || !count(image.width() + image.height()))
        return;
    // An invalid or empty source rectangle means the whole image.
    if (!source.isValid() || source.isEmpty())
        source = image.rect();
    m_painter.save();
    m_painter.setTransform(t);
    m_painter.setOpacity(opacity);
    // DestinationOver paints white only where the image is still transparent, so Multiply (for
    // 0x008800C6) and Lighten (for 0x00EE0086) then combine with white paper there.
    const bool readsTarget = rop == 0x008800C6 || rop == 0x00EE0086;
    if (readsTarget) {
        // These combine with what is below, which on Windows is at least white paper: where
        // nothing is drawn yet, white goes under (else a mask's black would show as black).
        m_painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        m_painter.fillRect(target.normalized(), Qt::white);
    }
    if (rop == 0x008800C6) // SRCAND: the mask half of a transparent bitmap
        m_painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    else if (rop == 0x00EE0086) // SRCPAINT
        m_painter.setCompositionMode(QPainter::CompositionMode_Lighten);
    m_painter.drawImage(target.normalized(), image, source);
    m_painter.restore();
}

void Player::patternFill(QRectF target, quint32 rop)
{
    QPainterPath path;
    path.addRect(target.normalized());
    if (rop == 0x00000042 || rop == 0x00FF0062) { // BLACKNESS, WHITENESS
        const Brush kept = m_dc.brush;
        // The brush is swapped only for this fill and put back, so the context's brush is
        // unchanged.
        m_dc.brush = Brush{0, rop == 0x42 ? Qt::black : Qt::white, 0, {}};
        addOrDraw(path, true, false);
        m_dc.brush = kept;
    } else if (rop != 0x00AA0029) { // not a no-op
        // Other operations fill with the current brush and no outline.
        addOrDraw(path, true, false);
    }
}

void Player::pixel(QPointF at, QColor color)
{
    const Brush kept = m_dc.brush;
    m_dc.brush = Brush{0, color, 0, {}};
    // The point is filled as a one-pixel square in image space, whatever the mapping; inside an
    // open path nothing is drawn.
    const QTransform t = transform();
    const QPointF p = t.map(at);
    QPainterPath path;
    path.addRect(QRectF(p, QSizeF(1, 1)));
    if (!m_pathOpen)
        fillAndStroke(path, true, false);
    m_dc.brush = kept;
}

void Player::beginPath()
{
    // Starting a path discards any path not yet drawn.
    m_pathOpen = true;
    m_path = QPainterPath();
}

void Player::abortPath()
{
    m_pathOpen = false;
    m_path = QPainterPath();
}

void Player::closeFigure()
{
    if (m_pathOpen)
        m_path.closeSubpath();
}

void Player::drawPath(bool fill, bool stroke)
{
    if (!ok())
        return;
    m_pathOpen = false;
    QPainterPath path = m_path;
    // The fill rule comes from the winding flag at draw time, not when the path was built.
    path.setFillRule(m_dc.winding ? Qt::WindingFill : Qt::OddEvenFill);
    m_path = QPainterPath();
    fillAndStroke(path, fill, stroke);
}

void Player::clipToPath(int mode)
{
    // The collected path becomes a clip with the same modes as combineClip; the path is then
    // empty.
    m_pathOpen = false;
    QPainterPath path = m_path;
    m_path = QPainterPath();
    combineClip(path, mode);
}

void Player::applyClip()
{
    // Called after any change to m_dc.clip or m_dc.clipped so the painter matches the context.
    if (m_dc.clipped)
        m_painter.setClipPath(m_dc.clip);
    else
        m_painter.setClipping(false);
}

void Player::combineClip(const QPainterPath &path, int mode)
{
    if (!ok() || !count(path.elementCount() + 1))
        return;
    // Checked before the boolean operations, which on a large path cost far more than their
    // element count.
    if (path.elementCount() > maxClipElements) { // boolean operations on it would take too long
        m_broken = true;
        return;
    }
    // With no clip, the current area is the whole image widened by a pixel, so intersect and
    // difference act against the full picture.
    QPainterPath current;
    if (m_dc.clipped) {
        current = m_dc.clip;
    } else {
        current.addRect(m_imageRect.adjusted(-1, -1, 1, 1));
    }
    // 1 intersects, 2 unites, 3 keeps what lies in exactly one of the two, 4 removes the path, and
    // any other mode replaces the clip. Uniting with no clip yet stays the whole image.
    switch (mode) {
    case 1:
        m_dc.clip = current.intersected(path);
        break;
    case 2:
        m_dc.clip = m_dc.clipped ? current.united(path) : current;
        break;
    case 3:
        m_dc.clip = current.subtracted(path).united(path.subtracted(current));
        break;
    case 4:
        m_dc.clip = current.subtracted(path);
        break;
    default:
        m_dc.clip = path;
        break;
    }
    m_dc.clipped = true;
    // A combined clip over the element limit breaks the player instead of being applied.
    if (m_dc.clip.elementCount() > maxClipElements) {
        m_broken = true;
        return;
    }
    applyClip();
}

void Player::intersectClip(QRectF logical)
{
    QPainterPath path;
    // Rectangles are mapped as polygons so rotation and shear are kept.
    path.addPolygon(transform().map(QPolygonF(logical.normalized())));
    path.closeSubpath();
    combineClip(path, 1);
}

void Player::excludeClip(QRectF logical)
{
    QPainterPath path;
    path.addPolygon(transform().map(QPolygonF(logical.normalized())));
    path.closeSubpath();
    combineClip(path, 4);
}

void Player::clipRegion(const std::vector<QRectF> &rects, int mode)
{
    // Mode 5 with no rectangles clears the clip entirely.
    if (rects.empty() && mode == 5) {
        m_dc.clipped = false;
        m_dc.clip = QPainterPath();
        applyClip();
        return;
    }
    QPainterPath path;
    // Region rectangles are in device units, so only the frame mapping applies; at most 2000 are
    // used, and simplified() merges overlaps into one outline before combining.
    for (size_t i = 0; i < rects.size() && i < 2000; ++i)
        path.addRect(m_frame.mapRect(rects[i]));
    combineClip(path.simplified(), mode);
}

void Player::offsetClip(QPointF logical)
{
    if (!m_dc.clipped)
        return;
    const QTransform t = transform();
    // The offset is mapped as a vector: subtracting the mapped origin drops the translation part
    // of the transform.
    m_dc.clip.translate(t.map(logical) - t.map(QPointF(0, 0)));
    applyClip();
}

} // namespace rtf::gdi
