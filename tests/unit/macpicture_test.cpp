// Macintosh pictures (PICT 2) holding bitmaps are drawn in their colours; those that also draw
// lines, shapes or text, and damaged ones, give no image (a framed box, their bytes kept).
#include "richtext/rtf/macpicture.h"
#include "richtext/rtf/rtfpicture.h"

#include <gtest/gtest.h>

namespace {

struct Pict {
    QByteArray bytes;
    Pict &w(int v)
    {
        bytes.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
        return *this;
    }
    Pict &l(quint32 v) { return w(int(v >> 16)).w(int(v & 0xFFFF)); }
    Pict &rect(int top, int left, int bottom, int right) { return w(top).w(left).w(bottom).w(right); }
    Pict &raw(const QByteArray &b)
    {
        bytes += b;
        return *this;
    }
    void align()
    {
        if (bytes.size() % 2)
            bytes.append('\0');
    }
};

// A 16 x 4 picture: the left half red, the right half blue, as one bitmap record; `extra` is a
// record put before it.
QByteArray picture(bool direct, const QByteArray &extra = {}, QSize frame = QSize(16, 4))
{
    Pict p;
    p.w(0).rect(0, 0, frame.height(), frame.width()).w(0x0011).w(0x02FF);
    p.w(0x0C00).raw(QByteArray(24, '\0'));
    p.w(0x001E).w(0x0001).w(10).rect(0, 0, 4, 16); // DefHilite, a clipping region
    p.w(0x00A1).w(100).w(3).raw("abc");            // a long comment of odd length
    p.align();
    p.raw(extra);
    if (direct) {
        p.w(0x009A).l(0xFF).w(0x8000 | 64).rect(0, 0, 4, 16);
        p.w(0).w(4).l(0).l(0x480000).l(0x480000).w(16).w(32).w(3).w(8).l(0).l(0).l(0);
    } else {
        p.w(0x0098).w(0x8000 | 16).rect(0, 0, 4, 16);
        p.w(0).w(0).l(0).l(0x480000).l(0x480000).w(0).w(8).w(1).w(8).l(0).l(0).l(0);
        p.l(0).w(0).w(1); // colour table: two entries
        p.w(0).w(0xFFFF).w(0).w(0);
        p.w(1).w(0).w(0).w(0xFFFF);
    }
    p.rect(0, 0, 4, 16).rect(0, 0, 4, 16).w(0);
    for (int y = 0; y < 4; ++y) {
        // PackBits: eight of one byte, eight of another (red, green and blue planes when direct)
        const QByteArray row =
            direct ? QByteArray("\xF9\xFF\xF9\x00\xF1\x00\xF9\x00\xF9\xFF", 10) : QByteArray("\xF9\x00\xF9\x01", 4);
        p.bytes.append(char(row.size()));
        p.raw(row);
    }
    p.align();
    p.w(0x00FF);
    return p.bytes;
}

TEST(MacPicture, BitmapsAreDrawnInTheirColours)
{
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "DirectBitsRect, 32 bits in planes" : "PackBitsRect, a palette");
        const QImage image = rtf::decodeMacPicture(picture(direct));
        ASSERT_EQ(image.size(), QSize(16, 4));
        EXPECT_EQ(image.pixelColor(3, 2), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(12, 2), QColor(Qt::blue));
        // and through a picture group's decoding
        rtf::PictureInfo info;
        info.kind = rtf::PictureKind::MacPict;
        info.data = QByteArray(512, '\0') + picture(direct); // as a file, with its 512 bytes first
        const QImage decoded = rtf::decodePicture(info);
        ASSERT_EQ(decoded.size(), QSize(16, 4));
        EXPECT_EQ(decoded.pixelColor(12, 2), QColor(Qt::blue));
    }
}

// A frame far larger than the screen is drawn smaller, in proportion: a hostile one must not
// take a gigabyte before its first bitmap.
TEST(MacPicture, LargeFramesAreDrawnSmaller)
{
    const QImage image = rtf::decodeMacPicture(picture(true, {}, QSize(16000, 4000)));
    ASSERT_EQ(image.size(), QSize(4096, 1024));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red)); // the bitmap in the top left corner
    EXPECT_EQ(image.pixelColor(4000, 1000), QColor(Qt::white));
}

TEST(MacPicture, OtherPicturesGiveNoImage)
{
    const QByteArray whole = picture(false);
    QByteArray line;
    line.append("\x00\x20\x00\x00\x00\x00\x00\x04\x00\x10", 10); // a line over the bitmap
    QByteArray versionOne = whole;
    versionOne[10] = 0x11, versionOne[11] = 0x01;
    QByteArray huge = whole;
    huge[6] = 0x7F, huge[8] = 0x7F; // a frame of 32 000 x 32 000
    QByteArray rowsMissing = whole;
    const qsizetype bounds = rowsMissing.indexOf(QByteArray("\x00\x98\x80\x10", 4)) + 4;
    rowsMissing[bounds + 4] = 0x1F; // the bitmap claims 7 940 rows
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"a line besides the bitmap", picture(false, line)},
        {"version 1", versionOne},
        {"truncated", whole.left(whole.size() - 12)},
        {"no end", whole.left(whole.size() - 2)},
        {"a frame too large", huge},
        {"a bitmap's rows not there", rowsMissing},
        {"nothing", QByteArray(64, '\0')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(rtf::decodeMacPicture(c.bytes).isNull());
    }
}

} // namespace
