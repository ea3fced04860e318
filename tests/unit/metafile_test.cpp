// Windows drawings (WMF, EMF) drawn by our player: shapes land where their mapping puts them,
// in their colours; text is drawn; damaged and hostile files give a null image, quickly.
#include "richtext/rtf/metafile.h"
#include "richtext/rtf/rtfpicture.h"
#include "richtext/rtf/symbolfonts.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// ---- a tiny WMF writer ----
struct Wmf {
    QByteArray records;
    void rec(quint16 function, std::initializer_list<qint16> params, const QByteArray &tail = {})
    {
        const quint32 words = 3 + quint32(params.size()) + quint32((tail.size() + 1) / 2);
        append32(words);
        append16(function);
        for (qint16 p : params)
            append16(quint16(p));
        records += tail;
        if (tail.size() % 2)
            records += '\0';
    }
    void append16(quint16 v) { records.append(char(v & 0xFF)).append(char(v >> 8)); }
    void append32(quint32 v) { append16(quint16(v)), append16(quint16(v >> 16)); }
    QByteArray bytes() const
    {
        Wmf h;
        h.append16(1), h.append16(9), h.append16(0x300);
        h.append32(quint32(9 + records.size() / 2 + 3));
        h.append16(8), h.append32(0), h.append16(0);
        return h.records + records + QByteArray("\x03\0\0\0\0\0", 6);
    }
};

// ---- a tiny EMF writer ----
struct Emf {
    QByteArray records;
    void rec(quint32 type, std::initializer_list<qint32> params)
    {
        append(type);
        append(quint32(8 + 4 * params.size()));
        for (qint32 p : params)
            append(quint32(p));
    }
    void append(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        records.append(b, 4);
    }
    // A frame of 0..w, 0..h reference pixels (1 px = 1 mm: device 100 px, 100 mm).
    QByteArray bytes(int w, int h) const
    {
        Emf e;
        e.rec(1, {0, 0, w, h, 0, 0, w * 100, h * 100, 0x464D4520, 0x10000, 0, 0, 0, 0, 0, 0, 100, 100, 100, 100});
        e.records += records;
        e.rec(14, {0, 0, 20});
        return e.records;
    }
};

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

TEST(Metafile, WmfShapesFollowTheWindowAndTheirBrushes)
{
    Wmf w;
    w.rec(0x0103, {8});                                // MM_ANISOTROPIC
    w.rec(0x020B, {1000, 1000});                       // window origin 1000,1000
    w.rec(0x020C, {200, 400});                         // window 400 wide, 200 high
    w.rec(0x02FC, {0, 0x00FF, 0, 0});                  // red solid brush
    w.rec(0x012D, {0});
    w.rec(0x02FA, {5, 0, 0, 0, 0});                    // no pen
    w.rec(0x012D, {1});
    w.rec(0x041B, {1200, 1200, 1000, 1000});           // rectangle: the left half
    w.rec(0x01F0, {0});
    w.rec(0x02FC, {0, 0x0000, 0x00FF, 0});             // blue brush takes the freed place 0
    w.rec(0x012D, {0});
    w.rec(0x0418, {1200, 1400, 1100, 1300});           // ellipse in the bottom-right quarter
    const QImage image = rtf::drawMetafile(w.bytes(), rtf::MetafileKind::Wmf, QSize(200, 100), QSizeF());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(at(image, 50, 50), QColor(Qt::red));
    EXPECT_EQ(at(image, 175, 75), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(150, 10).alpha(), 0); // nothing drawn there
}

TEST(Metafile, WmfTextIsDrawnInItsColour)
{
    Wmf w;
    w.rec(0x020C, {100, 100});
    w.rec(0x0209, {qint16(0xFF00), 0});           // green text
    w.rec(0x0102, {1});                           // transparent background
    w.rec(0x02FB, {-60, 0, 0, 0, 700, 0, 0, 0, 0}, QByteArray("DejaVu Sans\0", 12));
    w.rec(0x012D, {0});
    w.rec(0x0521, {4}, QByteArray("WWWW") + QByteArray("\x0a\0\x05\0", 4)); // at 5,10
    const QImage image = rtf::drawMetafile(w.bytes(), rtf::MetafileKind::Wmf, QSize(100, 100), QSizeF());
    ASSERT_FALSE(image.isNull());
    int green = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            green += image.pixelColor(x, y).green() > 200 && image.pixelColor(x, y).red() < 60 ? 1 : 0;
    EXPECT_GT(green, 200) << "the text's strokes";
}

TEST(Metafile, EmfMappingModesWorldTransformAndClip)
{
    Emf e;
    e.rec(39, {1, 0, 0x0000FF, 0});                  // brush 1: red
    e.rec(37, {1});
    e.rec(37, {qint32(0x80000008)});                 // NULL_PEN
    e.rec(30, {0, 0, 50, 100});                      // clip: the left half
    e.rec(43, {0, 0, 100, 100});                     // rectangle over everything
    e.rec(39, {2, 0, 0xFF0000, 0});                  // brush 2: blue
    e.rec(37, {2});
    e.rec(75, {0, 5});                               // clip reset (RGN_COPY, no region)
    e.rec(17, {3});                                  // MM_HIMETRIC: y up, 0.01 mm
    e.rec(43, {6000, -6000, 9000, -9000});           // 60..90 mm from the top left
    const QImage image = rtf::drawMetafile(e.bytes(100, 100), rtf::MetafileKind::Emf, QSize(100, 100), QSizeF());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(at(image, 25, 25), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(75, 25).alpha(), 0) << "clipped away";
    EXPECT_EQ(at(image, 75, 75), QColor(Qt::blue));
}

// A 2 x 2 DIB: red, green on the top row; blue, white below. 24 or 32 bits, or 8 bits through a
// palette; rows bottom up (the usual) or top down (a negative height).
QByteArray quadDib(int bits, bool topDown, bool mask = false)
{
    const QColor quad[2][2] = {{Qt::red, Qt::green}, {Qt::blue, Qt::white}};
    const QColor halves[2][2] = {{Qt::white, Qt::black}, {Qt::white, Qt::black}}; // a mask's
    const auto &colours = mask ? halves : quad;
    QByteArray out;
    auto put32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    put32(40), put32(2), put32(quint32(topDown ? -2 : 2));
    out.append(char(1)).append('\0').append(char(bits)).append('\0');
    put32(0), put32(0), put32(0), put32(0), put32(bits == 8 ? 4 : 0), put32(0);
    if (bits == 8)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                put32(quint32(colours[y][x].rgb() & 0xFFFFFF)); // B G R 0
    for (int row = 0; row < 2; ++row) {
        const int y = topDown ? row : 1 - row;
        QByteArray line;
        for (int x = 0; x < 2; ++x) {
            const QColor c = colours[y][x];
            if (bits == 8)
                line.append(char(y * 2 + x));
            else
                line.append(char(c.blue())).append(char(c.green())).append(char(c.red()));
            if (bits == 32)
                line.append('\0');
        }
        line.resize((line.size() + 3) / 4 * 4, '\0');
        out += line;
    }
    return out;
}

// Bitmaps inside drawings, as screenshots and Office's pictures put them there, keep their
// colours and their rows' order, whatever their depth.
TEST(Metafile, EmbeddedBitmapsKeepTheirColours)
{
    const struct {
        const char *what;
        int bits;
        bool topDown, wmf;
    } cases[] = {
        {"EMF StretchDIBits, 24 bits", 24, false, false}, {"EMF StretchDIBits, 32 bits", 32, false, false},
        {"EMF StretchDIBits, palette, top down", 8, true, false}, {"WMF StretchDIB, 24 bits", 24, false, true},
        {"WMF StretchDIB, palette", 8, false, true},
        {"EMF StretchDIBits, 24 bits, top down", 24, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray dib = quadDib(c.bits, c.topDown);
        QByteArray bytes;
        if (c.wmf) {
            Wmf w;
            w.rec(0x020C, {2, 2});
            w.rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 2, 2, 0, 0}, dib); // SRCCOPY, source and target 2 x 2
            bytes = w.bytes();
        } else {
            Emf e;
            const qint32 bmi = 40 + (c.bits == 8 ? 16 : 0);
            e.rec(81, {0, 0, 1, 1, 0, 0, 0, 0, 2, 2, 80, bmi, 80 + bmi, qint32(dib.size() - bmi), 0, 0x00CC0020, 2, 2});
            e.records += dib;
            const qint32 size = 80 + qint32(dib.size());
            e.records.replace(e.records.size() - size + 4, 4, QByteArray(reinterpret_cast<const char *>(&size), 4));
            bytes = e.bytes(2, 2);
        }
        const QImage image = rtf::drawMetafile(bytes, c.wmf ? rtf::MetafileKind::Wmf : rtf::MetafileKind::Emf,
                                               QSize(20, 20), QSizeF(2, 2));
        ASSERT_FALSE(image.isNull());
        // smoothly scaled: each quarter's middle within a little of its colour
        const auto near = [&](int x, int y, QColor want) {
            const QColor got = at(image, x, y);
            return std::abs(got.red() - want.red()) < 40 && std::abs(got.green() - want.green()) < 40 &&
                   std::abs(got.blue() - want.blue()) < 40;
        };
        EXPECT_TRUE(near(5, 5, Qt::red)) << qPrintable(at(image, 5, 5).name());
        EXPECT_TRUE(near(15, 5, Qt::green)) << qPrintable(at(image, 15, 5).name());
        EXPECT_TRUE(near(5, 15, Qt::blue)) << qPrintable(at(image, 5, 15).name());
        EXPECT_TRUE(near(15, 15, Qt::white)) << qPrintable(at(image, 15, 15).name());
    }
}

// A bitmap with see-through parts, as Office writes one: its mask ORed on, then the image ANDed.
// Over nothing drawn yet it shows the image as on white paper, never the mask's black.
TEST(Metafile, MaskAndImagePairShowTheImage)
{
    Wmf w;
    w.rec(0x020C, {2, 2});
    w.rec(0x0F43, {0x0086, 0x00EE, 0, 2, 2, 0, 0, 2, 2, 0, 0}, quadDib(24, false, true)); // SRCPAINT
    w.rec(0x0F43, {0x00C6, 0x0088, 0, 2, 2, 0, 0, 2, 2, 0, 0}, quadDib(24, false));       // SRCAND
    const QImage image = rtf::drawMetafile(w.bytes(), rtf::MetafileKind::Wmf, QSize(20, 20), QSizeF(2, 2));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(at(image, 15, 4).green(), 200) << qPrintable(at(image, 15, 4).name());
    EXPECT_GT(at(image, 4, 4).red(), 200) << qPrintable(at(image, 4, 4).name());
}

TEST(Metafile, DamagedAndHostileFilesGiveNoImage)
{
    Wmf flood; // objects created without end, saves without restores, far-away dashed lines
    for (int i = 0; i < 3000; ++i) {
        flood.rec(0x02FA, {1, 3000, 0, 0, 0});
        flood.rec(0x001E, {});
        flood.rec(0x012D, {qint16(i)});
        flood.rec(0x0213, {32767, 32767});
        flood.rec(0x0214, {-32768, -32768});
    }
    Wmf hugeCounts;
    hugeCounts.rec(0x0324, {32767, 1, 2});           // polygon claiming more points than it has
    hugeCounts.rec(0x0538, {32767, 32767});          // polypolygon likewise
    hugeCounts.rec(0x0A32, {0, 0, 32767, 6});        // text longer than its record
    Emf hostileEmf;
    hostileEmf.rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 76, 40, 116, 0, 0, 0, 100, 100}); // bitmap out of its record
    hostileEmf.rec(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0}); // text offsets out of range
    hostileEmf.rec(36, {0x7F800000, 0, 0, 0x7F800000, 0, 0, 4});                       // an infinite world transform
    hostileEmf.rec(43, {0, 0, 100, 100});
    const struct {
        const char *name;
        QByteArray bytes;
        rtf::MetafileKind kind;
    } cases[] = {
        {"empty", QByteArray(), rtf::MetafileKind::Wmf},
        {"header only", Wmf().bytes(), rtf::MetafileKind::Wmf},
        {"truncated", Wmf().bytes().left(10), rtf::MetafileKind::Wmf},
        {"flood", flood.bytes(), rtf::MetafileKind::Wmf},
        {"huge counts", hugeCounts.bytes(), rtf::MetafileKind::Wmf},
        {"EMF header only", Emf().bytes(10, 10), rtf::MetafileKind::Emf},
        {"EMF of WMF bytes", flood.bytes(), rtf::MetafileKind::Emf},
        {"hostile EMF", hostileEmf.bytes(100, 100), rtf::MetafileKind::Emf},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const QImage image = rtf::drawMetafile(c.bytes, c.kind, QSize(300, 200), QSizeF(300, 200));
        // the flood and the far-away lines draw something until a limit stops them: either way
        // no crash and no hang (the time limit stops the rest)
        if (QByteArray(c.name) != "flood" && QByteArray(c.name) != "hostile EMF")
            EXPECT_TRUE(image.isNull());
        EXPECT_LT(clock.elapsed(), rtf::metafileTimeLimitMs * 3);
    }
    // a picture group of such a file still says what it is
    rtf::PictureInfo info;
    info.kind = rtf::PictureKind::Wmf;
    info.data = Wmf().bytes();
    QString label;
    EXPECT_TRUE(rtf::decodePicture(info, QSize(50, 50), &label).isNull());
    EXPECT_EQ(label, QStringLiteral("Windows metafile drawing"));
}

TEST(Metafile, DrawnAtTheSizeItIsShown)
{
    Wmf w;
    w.rec(0x020C, {10, 10});
    w.rec(0x041B, {10, 10, 0, 0});
    rtf::PictureInfo info;
    info.kind = rtf::PictureKind::Wmf;
    info.data = w.bytes();
    info.goalWidth = 1500;
    info.goalHeight = 750;
    EXPECT_EQ(rtf::decodePicture(info, QSize(240, 120)).size(), QSize(240, 120));
    EXPECT_EQ(rtf::decodePicture(info).size(), QSize(100, 50)) << "its goal size at 96 per inch";
}

// Word labels some PNG, JPEG and EMF pictures as WMF: they are shown as what their bytes hold.
TEST(Metafile, MislabelledPicturesAreShownAsWhatTheyHold)
{
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png, jpeg;
    QBuffer pngBuffer(&png), jpegBuffer(&jpeg);
    ASSERT_TRUE(pngBuffer.open(QIODevice::WriteOnly) && red.save(&pngBuffer, "PNG"));
    ASSERT_TRUE(jpegBuffer.open(QIODevice::WriteOnly) && red.save(&jpegBuffer, "JPEG"));
    Emf e;
    e.rec(39, {1, 0, 0x0000FF, 0}); // brush 1: red
    e.rec(37, {1});
    e.rec(43, {-1, -1, 41, 21});
    for (const auto &[what, bytes] : {std::pair{"PNG", png}, {"JPEG", jpeg}, {"EMF", e.bytes(40, 20)}}) {
        SCOPED_TRACE(what);
        rtf::PictureInfo info;
        info.kind = rtf::PictureKind::Wmf;
        info.data = bytes;
        info.goalWidth = 40 * 15;
        info.goalHeight = 20 * 15;
        const QImage image = rtf::decodePicture(info, QSize(40, 20));
        ASSERT_EQ(image.size(), QSize(40, 20));
        const QColor middle = image.pixelColor(20, 10);
        EXPECT_GT(middle.red(), 200);
        EXPECT_LT(middle.green(), 40);
    }
}

// Word keeps the EMF a WMF was made from in the WMF's comment records ("WMFC" chunks): that
// one is drawn; with a chunk missing, the WMF's own records are.
TEST(Metafile, WmfDrawsTheEmfItKeeps)
{
    Emf e;
    e.rec(39, {1, 0, 0x0000FF, 0}); // brush 1: red
    e.rec(37, {1});
    e.rec(43, {-1, -1, 41, 41});
    const QByteArray emf = e.bytes(40, 40);
    const auto chunks = [&](qsizetype from, qsizetype to, Wmf &w) {
        QByteArray comment;
        auto put32 = [&](quint32 v) {
            char b[4];
            qToLittleEndian(v, b);
            comment.append(b, 4);
        };
        put32(0x43464D57), put32(1), put32(0x10000);
        comment.append(2, '\0');
        put32(0), put32(2), put32(quint32(to - from)), put32(quint32(emf.size() - to)), put32(quint32(emf.size()));
        comment += emf.mid(from, to - from);
        w.rec(0x0626, {0x000F, qint16(comment.size())}, comment);
    };
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "both chunks" : "a chunk missing");
        Wmf w;
        chunks(0, 40, w);
        if (whole)
            chunks(40, emf.size(), w);
        w.rec(0x020C, {40, 40});
        w.rec(0x02FC, {0, 0, 0x00FF, 0}); // blue brush
        w.rec(0x012D, {0});
        w.rec(0x041B, {41, 41, -1, -1});
        const QImage image = rtf::drawMetafile(w.bytes(), rtf::MetafileKind::Wmf, QSize(40, 40), QSizeF(40, 40));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(at(image, 20, 20), whole ? QColor(Qt::red) : QColor(Qt::blue));
    }
}

TEST(SymbolFonts, GlyphNumbersHaveUnicodeEquivalents)
{
    const struct {
        const char *family;
        char32_t code, unicode;
    } cases[] = {
        {"Wingdings", 'J', 0x263A}, {"Wingdings", 0xFC, 0x2714}, {"Wingdings", 0xF04A, 0x263A},
        {"Symbol", 'a', 0x3B1},     {"Symbol", 0xE5, 0x2211},    {"Symbol", 0xB3, 0x2265},
        {"webdings", 0x61, 0x2714}, {"Arial", 'J', 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.code));
        EXPECT_EQ(rtf::symbolUnicode(QString::fromLatin1(c.family), c.code), c.unicode);
        if (c.unicode && c.code < 0x100)
            EXPECT_EQ(rtf::symbolCode(QString::fromLatin1(c.family), c.unicode), int(c.code));
    }
    rtf::pretendSymbolFontsInstalled(0);
    EXPECT_EQ(rtf::symbolText(QStringLiteral("Wingdings"), QStringLiteral("J")), QStringLiteral("\u263A"));
    rtf::pretendSymbolFontsInstalled(1);
    EXPECT_EQ(rtf::symbolText(QStringLiteral("Wingdings"), QStringLiteral("J")), QString(QChar(0xF04A)));
    rtf::pretendSymbolFontsInstalled(0);
}

// Every glyph number of every symbol font, shown as its Unicode character, is written back as
// the same number, and what stands beside them in the run (letters, blanks) stays as it is: a
// note read and saved keeps its bytes.
TEST(SymbolFonts, EveryGlyphNumberIsWrittenBackAsRead)
{
    rtf::pretendSymbolFontsInstalled(0);
    for (const char *family : {"Symbol", "Wingdings", "Webdings"}) {
        SCOPED_TRACE(family);
        QString codes = QStringLiteral("x \u2022");
        for (char16_t c = 0xF020; c <= 0xF0FF; ++c)
            codes += QChar(c);
        const auto pieces = rtf::symbolPieces(QString::fromLatin1(family), codes);
        ASSERT_GE(pieces.size(), 2u);
        EXPECT_FALSE(pieces[0].glyphs);
        EXPECT_EQ(pieces[0].text, u"x \u2022"_qs);
        QString back;
        for (const auto &piece : pieces)
            back += piece.glyphs ? rtf::glyphNumbersOf(QString::fromLatin1(family), piece.text) : piece.text;
        EXPECT_EQ(back, codes);
    }
    EXPECT_TRUE(rtf::symbolPieces(QStringLiteral("Symbol"), QStringLiteral("abc")).empty());
    rtf::pretendSymbolFontsInstalled(1);
    EXPECT_TRUE(rtf::symbolPieces(QStringLiteral("Symbol"), QString(QChar(0xF061))).empty());
    rtf::pretendSymbolFontsInstalled(0);
}

} // namespace
