/*
 * Checks decodeTextFile and encodeTextFile. Decoding picks an encoding from a byte-order mark if
 * there is one, otherwise strict UTF-8, otherwise Windows-1252, and reports its choice through an
 * optional out-parameter. Encoding writes the mark that belongs to the chosen encoding, so
 * decoding its output gives back the same text and the same encoding. A truncated UTF-16 file must
 * still keep its complete characters.
 */
#include "richtext/textencoding.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char *name;
    QByteArray bytes;
    QString text;
    TextEncoding encoding;
};

// é and € give different bytes in every encoding tested, and € takes three bytes in UTF-8, so a
// wrong guess shows in the result.
const QString cafeEuro = QStringLiteral("caf\u00e9 \u20ac");

} // namespace

TEST(TextEncoding, DecodesByMarkThenUtf8ThenWindows1252)
{
    // Order matters only in the reading: marks are checked first, so the mark-only row decodes to
    // empty text yet still reports Utf8Bom.
    const DecodeCase cases[] = {
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF") + cafeEuro.toUtf8(), cafeEuro, TextEncoding::Utf8Bom},
        {"UTF-16 LE mark",
         QByteArray("\xFF\xFE"
                    "c\0a\0f\0\xE9\0 \0\xAC\x20",
                    14),
         cafeEuro, TextEncoding::Utf16LE},
        {"UTF-16 BE mark",
         QByteArray("\xFE\xFF"
                    "\0c\0a\0f\0\xE9\0 \x20\xAC",
                    14),
         cafeEuro, TextEncoding::Utf16BE},
        {"valid UTF-8 without mark", cafeEuro.toUtf8(), cafeEuro, TextEncoding::Utf8},
        {"plain ASCII", "line one\nline two", QStringLiteral("line one\nline two"), TextEncoding::Utf8},
        {"empty file", QByteArray(), QString(), TextEncoding::Utf8},
        // A Windows file: é is 0xE9 and € is 0x80 in Windows-1252, neither valid UTF-8.
        {"Windows-1252", "caf\xE9 \x80", cafeEuro, TextEncoding::Windows1252},
        // One stray byte in otherwise valid UTF-8 makes the whole file Windows-1252.
        {"UTF-8 with a stray byte", QByteArray("\xC3\xA9 \xFF"), QStringLiteral("\u00c3\u00a9 \u00ff"),
         TextEncoding::Windows1252},
        {"mark only", "\xEF\xBB\xBF", QString(), TextEncoding::Utf8Bom},
    };
    for (const auto &c : cases) {
        // Seeded with Utf16BE, which only the big-endian mark row expects, so a decoder that never
        // sets the out-parameter fails the other rows.
        TextEncoding encoding = TextEncoding::Utf16BE;
        EXPECT_EQ(decodeTextFile(c.bytes, &encoding), c.text) << c.name;
        EXPECT_EQ(encoding, c.encoding) << c.name;
    }
}

TEST(TextEncoding, EncodingWritesTheMarkAndRoundTrips)
{
    // Only the start of each output is compared; for Utf8 the missing mark shows as the output
    // starting directly with the bytes of "café".
    const struct {
        TextEncoding encoding;
        QByteArray start;
    } cases[] = {
        {TextEncoding::Utf8, QByteArray("caf\xC3\xA9")},
        {TextEncoding::Utf8Bom, QByteArray("\xEF\xBB\xBF"
                                           "caf")},
        {TextEncoding::Utf16LE, QByteArray("\xFF\xFE"
                                           "c\0",
                                           4)},
        {TextEncoding::Utf16BE, QByteArray("\xFE\xFF\0c", 4)},
        {TextEncoding::Windows1252, QByteArray("caf\xE9 \x80")},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = encodeTextFile(cafeEuro, c.encoding);
        EXPECT_TRUE(bytes.startsWith(c.start)) << int(c.encoding);
        // Seeded with Utf8, so every row but the first proves the round trip really reports the
        // encoding.
        TextEncoding back = TextEncoding::Utf8;
        EXPECT_EQ(decodeTextFile(bytes, &back), cafeEuro) << int(c.encoding);
        EXPECT_EQ(back, c.encoding);
    }
}

TEST(TextEncoding, OddUtf16LengthDoesNotLoseTheText)
{
    // A truncated UTF-16 file: the complete characters survive.
    const QString text = decodeTextFile(QByteArray("\xFF\xFE"
                                                   "a\0b\0c",
                                                   7));
    // Only the two complete characters are required; what becomes of the lone trailing byte is
    // left open.
    EXPECT_TRUE(text.startsWith(QStringLiteral("ab"))) << text.toStdString();
}
