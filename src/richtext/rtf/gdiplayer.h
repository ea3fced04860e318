#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTransform>

#include <variant>
#include <vector>

// The drawing state of a Windows device context, as metafiles record it, played onto a
// QPainter. Both metafile readers (WMF and EMF) decode their records into calls of this.
namespace rtf::gdi {

struct Pen {
    int style = 0; // PS_SOLID; the low nibble is the dash style, PS_NULL is 5
    double width = 0; // logical units; 0: one pixel
    QColor color = Qt::black;
    int endCap = 0, join = 0; // geometric pens' PS_ENDCAP_*, PS_JOIN_* (0: round)
};

struct Brush {
    int style = 0; // BS_SOLID; BS_NULL 1, BS_HATCHED 2, pattern brushes 3, 5, 6
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;
};

struct Font {
    double height = -12, width = 0; // logical units; negative height: the character's height
    int escapement = 0;             // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charset = 0;
    QString face;
};

using Object = std::variant<std::monostate, Pen, Brush, Font>;

// Text alignment and ExtTextOut's options, as GDI numbers them.
enum : int { TaUpdateCp = 1, TaRight = 2, TaCenter = 6, TaBottom = 8, TaBaseline = 24 };
enum : int { EtoOpaque = 2, EtoClipped = 4 };
enum MapMode : int { MmText = 1, MmLoMetric, MmHiMetric, MmLoEnglish, MmHiEnglish, MmTwips, MmIsotropic, MmAnisotropic };

struct Dc {
    Pen pen;
    Brush brush;
    Font font;
    QColor textColor = Qt::black, backColor = Qt::white;
    bool opaqueBackground = true;
    int textAlign = 0;
    bool winding = false;
    int mapMode = MmText;
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    QPointF position; // logical
    bool clipped = false;
    QPainterPath clip; // image coordinates
    bool clockwiseArcs = false;
};

class Player {
public:
    // Draws onto `target`; `frame` (reference units) fills it. pixelsPerMm: the reference
    // device's, for the metric mapping modes.
    Player(QImage *target, QRectF frame, double pixelsPerMm);
    ~Player();

    // False once a limit was broken (time, work): the caller stops and gives up.
    bool ok();
    bool drewSomething() const { return m_drew; }

    Dc &dc() { return m_dc; }
    void save();
    void restore(int which); // negative: that many back; positive: that saved state
    void changedMapping() { m_transformValid = false; }

    // Objects by index (a WMF takes the lowest free one; an EMF names it).
    int freeIndex() const;
    void setObject(quint32 index, Object object);
    void select(quint32 index);
    void selectStock(quint32 which);
    void deleteObject(quint32 index);

    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QPolygonF &points, bool fromPosition = false);
    void polygons(const std::vector<QPolygonF> &shapes);
    void polyBezier(const QPolygonF &points, bool fromPosition);
    void rectangle(QRectF r, QSizeF corner = QSizeF());
    void ellipse(QRectF r);
    enum class ArcKind { Arc, Chord, Pie, ArcTo };
    void arc(ArcKind kind, QRectF r, QPointF start, QPointF end);
    void text(QPointF at, const QString &text, const std::vector<double> &dx, int options, QRectF box);
    void bitmap(QRectF target, const QImage &image, QRectF source, quint32 rop, double opacity = 1.0);
    void patternFill(QRectF target, quint32 rop);
    void pixel(QPointF at, QColor color);

    void beginPath();
    void endPath() { m_pathOpen = false; }
    void abortPath();
    void closeFigure();
    void drawPath(bool fill, bool stroke);
    void clipToPath(int mode);

    void intersectClip(QRectF logical);
    void excludeClip(QRectF logical);
    // A region in reference units combined by RGN_AND 1, OR 2, XOR 3, DIFF 4, COPY 5.
    void clipRegion(const std::vector<QRectF> &rects, int mode);
    void offsetClip(QPointF logical);

private:
    QTransform transform();
    double scale();
    void addOrDraw(const QPainterPath &logical, bool fill, bool stroke);
    void fillAndStroke(const QPainterPath &image, bool fill, bool stroke);
    QPen qpen();
    QBrush qbrush();
    QFont qfont(double *pixelSize);
    void applyClip();
    void combineClip(const QPainterPath &path, int mode);
    bool count(qint64 work);

    QImage *m_target;
    QPainter m_painter;
    QTransform m_frame;
    QRectF m_imageRect;
    double m_pixelsPerMm;
    Dc m_dc;
    std::vector<Dc> m_saved;
    QHash<quint32, Object> m_objects;
    QTransform m_transform;
    bool m_transformValid = false;
    bool m_pathOpen = false;
    QPainterPath m_path;
    bool m_drew = false;
    bool m_broken = false;
    qint64 m_work = 0;
    QElapsedTimer m_clock;
};

quint32 u32le(const uchar *p);
// A packed DIB (header, colours, bits) and one whose header and bits lie apart, as images;
// null when damaged, too large, or holding fewer bits than its size needs.
QImage packedDib(const uchar *dib, qint64 size);
QImage splitDib(const uchar *bmi, qint64 bmiSize, const uchar *bits, qint64 bitsSize);

// Plays an enhanced metafile onto the image; false when it is none or drew nothing.
bool playEmf(const QByteArray &bytes, QImage *image);

} // namespace rtf::gdi
