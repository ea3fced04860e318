// The RTF reader on small fixtures: syntax, code pages, character and paragraph formatting,
// lists, fields and damaged input.
#include "richtext/rtf/rtfreader.h"
#include "rtftestsupport.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

// Reads the RTF as it is built; ok holds readRtf's result, and each test asserts it before looking
// at the document.
struct Loaded {
    QTextDocument doc;
    explicit Loaded(const QByteArray &rtf) { ok = rtf::readRtf(rtf, &doc); }
    bool ok = false;
    // Paragraphs joined by "\n"; unlike toPlainText(), line breaks and no-break spaces stay.
    QString text() const
    {
        // Walks every block, empty ones too, so an empty paragraph shows up as an empty line
        // between separators.
        QStringList blocks;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            blocks << b.text();
        return blocks.join(u'\n');
    }
    // Format of the character at a position of the document's text.
    QTextCharFormat charAt(int position) const
    {
        // QTextCursor needs a non-const document; this cursor only reads from it.
        QTextCursor c(const_cast<QTextDocument *>(&doc));
        // One past the position, because charFormat gives the format of the character before the
        // cursor: charAt(0) is the format of the first character.
        c.setPosition(position + 1);
        return c.charFormat();
    }
    // Looks at the first occurrence of the needle only; a needle that is not there gives -1, so
    // the cursor lands at position 0.
    QTextCharFormat charOf(const QString &needle) const { return charAt(int(text().indexOf(needle))); }
    QTextBlock block(int n) const { return doc.findBlockByNumber(n); }
};

// A literal with its NUL bytes.
template <size_t N> QByteArray bytes(const char (&literal)[N])
{
    // N - 1 drops only the literal's final terminator, so NUL bytes inside it are kept, as in the
    // \bin and trailing-data cases.
    return QByteArray(literal, N - 1);
}

struct TextCase {
    const char *name;
    QByteArray rtf;
    // A paragraph break is written as "\n" and a \line as U+2028.
    QString text; // paragraphs joined by "\n", \line as U+2028
};

// gtest prints a case by its name rather than by its bytes.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class RtfReaderText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfReaderText, ReadsTheText)
{
    // Each case is a whole RTF document; its text() must match exactly.
    const Loaded l(GetParam().rtf);
    ASSERT_TRUE(l.ok);
    // Compared as UTF-16 strings, so a failure prints the exact code units that differ.
    EXPECT_EQ(l.text().toStdU16String(), GetParam().text.toStdU16String());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Syntax, RtfReaderText, ::testing::Values(
    TextCase{"ControlWordEndsAtDigitOrSpace", R"({\rtf1 \b0Normal \b1 x\i-1y})", u"Normal xy"_qs},
    TextCase{"EscapedSymbols", R"({\rtf1 a\{b\}c\\d})", u"a{b}c\\d"_qs},
    TextCase{"RawLineEndsAreNotText", "{\\rtf1 one\r\ntwo\ncontinued}", u"onetwocontinued"_qs},
    TextCase{"BackslashNewlineIsPar", "{\\rtf1 one\\\ntwo}", u"one\ntwo"_qs},
    TextCase{"FinalParAddsNoEmptyParagraph", R"({\rtf1 one\par two\par})", u"one\ntwo"_qs},
    TextCase{"EmptyParagraphsKept", R"({\rtf1 one\par\par two\par\par})", u"one\n\ntwo\n"_qs},
    TextCase{"LineTabAndSpecials", R"({\rtf1 a\line b\tab c\emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet\~})",
             u"a\u2028b\tc\u2014\u2013\u2018\u2019\u201C\u201D\u2022\u00A0"_qs},
    TextCase{"UnknownWordsIgnoredUnknownStarGroupsSkipped", R"({\rtf1 a\sgo-1 b{\*\unknown hidden {deep}}c})", u"abc"_qs},
    TextCase{"KnownNonTextDestinationsSkipped",
             R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}{\stylesheet{\s0 Normal;}}{\info{\title T}}{\*\generator W;}text})",
             u"text"_qs},
    TextCase{"TextAfterFinalBraceIgnored", bytes("{\\rtf1 end}\r\n\0{more}"), u"end"_qs},
    TextCase{"MissingFinalBraceKeepsText", R"({\rtf1 {\b bold} tail)", u"bold tail"_qs},
    TextCase{"BinDataMayHoldBracesAndNul", bytes("{\\rtf1 a{\\*\\blob\\bin4 }{\\\0}b{\\pict\\bin3 {{{}c}"), u"ab\uFFFCc"_qs},
    TextCase{"CellsAreParagraphsOfATable", R"({\rtf1\trowd\cellx1\cellx2\cellx3 a\cell b\cell c\cell\row\trowd\cellx1 \cell x\cell\cell\row})",
             u"\na\nb\nc\n\nx\n\n"_qs},
    TextCase{"PageAndSectAreParagraphEnds", R"({\rtf1 one\page two\sect three})", u"one\ntwo\nthree"_qs},
    TextCase{"FieldShowsItsResult", R"({\rtf1 see {\field{\*\fldinst{ PAGE }}{\fldrslt 7}} ok})", u"see 7 ok"_qs},
    TextCase{"FootnoteKeptUnseenAfterItsNumber", R"({\rtf1 note{\super\chftn{\footnote\chftn text}} end})", u"note1\uFFFC end"_qs},
    TextCase{"UnicodeSkipsFallback", R"({\rtf1 \u8364?\u8364 ?x})", u"\u20AC\u20ACx"_qs},
    TextCase{"UcTwoSkipsHexAndChar", R"({\rtf1{\uc2\u228\'E8a}b})", u"\u00E4b"_qs},
    TextCase{"UcIsScopedToGroups", R"({\rtf1{\uc0\u228}\u246?})", u"\u00E4\u00F6"_qs},
    TextCase{"NegativeUnicodeAndSurrogatePair", R"({\rtf1\uc1\u-2304?\u-10179?\u-9047?})", u"\uF700\U0001F4A9"_qs},
    TextCase{"LoneSurrogatesBecomeReplacement", R"({\rtf1\uc0\u-10240 a\u-9216 b\u-9216\u-10240 c})",
             u"\uFFFDa\uFFFDb\uFFFD\uFFFDc"_qs},
    TextCase{"SkippingStopsAtGroupEnd", R"({\rtf1{\uc3\u228}xyz})", u"\u00E4xyz"_qs},
    TextCase{"InvalidHexDroppedWithItsEscape", R"({\rtf1 x\u345\'3?x})", u"x\u0159x"_qs},
    TextCase{"UprTakesTheUnicodeHalf", R"({\rtf1 [{\upr{G}{\*\ud{\u915?}}}]})", u"[\u0393]"_qs},
    TextCase{"DeepNestingKeepsText", QByteArray(3000, '{').prepend("{\\rtf1 ").append("deep").append(QByteArray(3000, '}')).append(" after}"),
             u"deep after"_qs}
), [](const auto &info) { return std::string(info.param.name); });

// As with Syntax, each case's name becomes its test name, so names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CodePages, RtfReaderText, ::testing::Values(
    TextCase{"AnsiCodePage", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", u"\u041F\u0440\u0438"_qs},
    TextCase{"FontCharsetWinsOverAnsiCodePage",
             R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset238 Calibri;}{\f1\fcharset0 Calibri;}}\f0\'c8\f1\'c8})", u"\u010C\u00C8"_qs},
    TextCase{"DefaultFontCharsetApplies", R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset161 Arial;}}\'e1})", u"\u03B1"_qs},
    TextCase{"DoubleBytePairs", R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Gothic;}}\f0\'93\'fa\'96\'7b})", u"\u65E5\u672C"_qs},
    TextCase{"DoubleByteRawTrailByte", R"({\rtf1\ansi\ansicpg932 \'81f\'82\'a0})", u"\u2019\u3042"_qs},
    TextCase{"DoubleByteGbk", R"({\rtf1\ansi{\fonttbl{\f1\fcharset134 \'cb\'ce\'cc\'e5;}}\f1\'d6\'d0\'ce\'c4})", u"\u4E2D\u6587"_qs},
    TextCase{"FontCodePageUtf8", R"({\rtf1\ansi{\fonttbl{\f0\fcharset128\cpg65001 X;}}\f0\'e4\'b8\'ad})", u"\u4E2D"_qs},
    // Symbol's glyphs read as the characters they draw ("a" is α), written back as read
    TextCase{"SymbolFontBullet", R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}\f1\'b7a\f0 b})", u"\u2022\u03B1b"_qs},
    TextCase{"RawEightBitBytes", "{\\rtf1\\ansi\\ansicpg1252 caf\xe9}", u"caf\u00E9"_qs}
), [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(RtfReader, NotRtfIsRefused)
{
    QTextDocument doc;
    // Text that only starts later with "{\rtf1" is refused, and so is an empty file.
    EXPECT_FALSE(rtf::readRtf("plain text {\\rtf1 later}", &doc));
    EXPECT_FALSE(rtf::readRtf(QByteArray(), &doc));
    // A UTF-8 byte order mark, a line break and spaces before "{\rtf1" are still taken as RTF.
    EXPECT_TRUE(rtf::looksLikeRtf("\xEF\xBB\xBF\r\n {\\rtf1 x}"));
}

TEST(RtfReader, ReplacesWhatTheDocumentHeld)
{
    QTextDocument doc;
    // Whatever the document held before, reading RTF into it replaces it entirely.
    doc.setPlainText(QStringLiteral("old\nlines"));
    ASSERT_TRUE(rtf::readRtf("{\\rtf1 new}", &doc));
    EXPECT_EQ(doc.toPlainText(), u"new"_qs);
}

TEST(RtfReader, CharacterFormatting)
{
    // Font sizes are in half points: \fs17 is 8.5 pt and \fs44 is 22 pt; color table entry 1 is
    // red and entry 2 is blue.
    const Loaded l(R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil Calibri;}{\f1\fswiss Courier New;}})"
                   R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
                   R"(\f0\fs17 small \f1\fs44 big \f0\fs22\b bold\b0  \i it\i0  \ul ul\ulnone  \uldash dash\ulnone  )"
                   R"(\strike st\strike0  \cf1 red\cf0  \cf0 auto \highlight2 hl\highlight0  \cb1 cb\cb0  )"
                   R"(\super sup\nosupersub  \sub sub\sub0  {\b\i\ul grp} \b\i\plain plain})");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.charOf("small").fontFamilies().toStringList(), QStringList{u"Calibri"_qs});
    EXPECT_DOUBLE_EQ(l.charOf("small").fontPointSize(), 8.5);
    EXPECT_EQ(l.charOf("big").fontFamilies().toStringList(), QStringList{u"Courier New"_qs});
    EXPECT_DOUBLE_EQ(l.charOf("big").fontPointSize(), 22);
    EXPECT_EQ(l.charOf("bold").fontWeight(), QFont::Bold);
    // The space after \b0 carries no weight property at all, rather than an explicit normal
    // weight.
    EXPECT_FALSE(l.charOf(" it").hasProperty(QTextFormat::FontWeight));
    EXPECT_TRUE(l.charOf("it").fontItalic());
    EXPECT_TRUE(l.charOf("ul").fontUnderline());
    EXPECT_EQ(l.charOf("dash").underlineStyle(), QTextCharFormat::DashUnderline);
    EXPECT_TRUE(l.charOf("st").fontStrikeOut());
    EXPECT_EQ(l.charOf("red").foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(l.charOf("auto").hasProperty(QTextFormat::ForegroundBrush)); // \cf0: the empty first entry
    // \highlight2 takes entry 2 (blue) as the background, and \cb1 takes entry 1 (red).
    EXPECT_EQ(l.charOf("hl").background().color(), QColor(0, 0, 255));
    EXPECT_EQ(l.charOf("cb").background().color(), QColor(255, 0, 0));
    EXPECT_EQ(l.charOf("sup").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(l.charOf("sub").verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_TRUE(l.charOf("grp").fontItalic());
    const QTextCharFormat plain = l.charOf("plain");
    EXPECT_FALSE(plain.fontItalic());
    EXPECT_FALSE(plain.hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(plain.hasProperty(QTextFormat::FontPointSize));                // the pane's default size
    EXPECT_EQ(plain.fontFamilies().toStringList(), QStringList{u"Calibri"_qs}); // \plain: the \deff font
}

TEST(RtfReader, TextWithoutFontOrSizeKeepsTheDocumentDefault)
{
    // Text with no \f or \fs carries neither font property, so the document's default font and
    // size show.
    const Loaded l("{\\rtf1\\ansi plain}");
    ASSERT_TRUE(l.ok);
    EXPECT_FALSE(l.charOf("plain").hasProperty(QTextFormat::FontFamilies));
    EXPECT_FALSE(l.charOf("plain").hasProperty(QTextFormat::FontPointSize));
}

TEST(RtfReader, HyperlinkKeepsItsTarget)
{
    // The \l bookmark is joined to the address with '#'.
    const Loaded l(
        R"({\rtf1 go {\field{\*\fldinst{HYPERLINK "https://example.org/a b" \\l "top"}}{\fldrslt{\ul\cf1 here}}} now})");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.text(), u"go here now"_qs);
    const QTextCharFormat link = l.charOf("here");
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), u"https://example.org/a b#top"_qs);
    // The link stops where the field's result ends.
    EXPECT_FALSE(l.charOf(" now").isAnchor());
}

TEST(RtfReader, ParagraphFormatting)
{
    // At 15 twips to the pixel: \ri360 is 24, \fi-180 is -12, \sb120 is 8 and \sa200 is 13.33;
    // \sl276 with \slmult1 is 276/240 of a line, i.e. 115 %.
    const Loaded l(R"({\rtf1\pard\li720\ri360\fi-180\sb120\sa200\sl276\slmult1\qc one\par)"
                   R"(\pard\qr\sl-300\slmult0\tx1440\tqr\tx2880 two\par)"
                   R"(\pard\qj\rtlpar\sl360\slmult0 three\par)"
                   R"(\pard first line\line\pard\sa200\qc second line\par})");
    ASSERT_TRUE(l.ok);
    const QTextBlockFormat one = l.block(0).blockFormat();
    EXPECT_DOUBLE_EQ(one.leftMargin(), 48); // 720 twips = 0.5 in = 48 px
    EXPECT_DOUBLE_EQ(one.rightMargin(), 24);
    EXPECT_DOUBLE_EQ(one.textIndent(), -12);
    EXPECT_DOUBLE_EQ(one.topMargin(), 8);
    EXPECT_NEAR(one.bottomMargin(), 13.33, 0.01);
    EXPECT_EQ(one.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_DOUBLE_EQ(one.lineHeight(), 115);
    EXPECT_EQ(one.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextBlockFormat two = l.block(1).blockFormat();
    EXPECT_EQ(two.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // A negative \sl is an exact height: 300 twips give 20 px; \tx1440 gives a tab stop at 96 px.
    EXPECT_EQ(two.lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(two.lineHeight(), 20);
    ASSERT_EQ(two.tabPositions().size(), 2);
    EXPECT_DOUBLE_EQ(two.tabPositions()[0].position, 96);
    EXPECT_EQ(two.tabPositions()[1].type, QTextOption::RightTab);
    EXPECT_FALSE(two.hasProperty(QTextFormat::BlockLeftMargin)); // \pard reset the indents
    const QTextBlockFormat three = l.block(2).blockFormat();
    EXPECT_EQ(three.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_EQ(three.layoutDirection(), Qt::RightToLeft);
    // A positive \sl with \slmult0 is a minimum height rather than an exact one.
    EXPECT_EQ(three.lineHeightType(), QTextBlockFormat::MinimumHeight);
    // Properties given after a \line still apply to the whole paragraph.
    EXPECT_EQ(l.block(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The \line stays inside the block as U+2028, and the second \pard after it starts no new
    // paragraph.
    EXPECT_EQ(l.block(3).text(), u"first line\u2028second line"_qs);
}

TEST(RtfReader, RichEditBulletsAndNumbering)
{
    // RichEdit's \pn lists: \pntext holds the label as written, \pnlvlblt a bullet level and
    // \pnlcltr with \pntxta ")" lower-case letters followed by ")".
    const Loaded l(
        "{\\rtf1{\\fonttbl{\\f0 Calibri;}{\\f1\\fcharset2 Symbol;}}\\pard intro\\par\r\n"
        "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720\\f0 "
        "one\\par\r\n"
        "{\\pntext\\f1\\'B7\\tab}two\\par\r\n"
        "\\pard{\\pntext\\f0 "
        "1)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pnlcltr{\\pntxta)}}\\fi-360\\li720 a\\par\r\n"
        "{\\pntext\\f0 2)\\tab}b\\par\r\n\\pard after\\par}");
    ASSERT_TRUE(l.ok);
    // The \pntext labels are left out of the text; the lists give them back.
    EXPECT_EQ(l.text(), u"intro\none\ntwo\na\nb\nafter"_qs); // labels are the list's, not text
    EXPECT_EQ(l.block(0).textList(), nullptr);
    QTextList *bullets = l.block(1).textList();
    ASSERT_NE(bullets, nullptr);
    // Consecutive paragraphs of the same bullet list share one QTextList.
    EXPECT_EQ(bullets, l.block(2).textList());
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    // \li720 becomes a 48 px left margin.
    EXPECT_DOUBLE_EQ(l.block(1).blockFormat().leftMargin(), 48);
    QTextList *numbers = l.block(3).textList();
    ASSERT_NE(numbers, nullptr);
    EXPECT_NE(numbers, bullets);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListLowerAlpha);
    // The label is built by the list from its style and suffix: the second item is "b)".
    EXPECT_EQ(numbers->itemText(l.block(4)), u"b)"_qs);
    EXPECT_EQ(l.block(5).textList(), nullptr);
}

TEST(RtfReader, WordListTable)
{
    // One list template: level 0 is \levelnfc0 (decimal) and level 1 is \levelnfc23 (a bullet);
    // \ls1 reaches it through the override for \listid77.
    const Loaded l(
        R"({\rtf1{\*\listtable{\list\listtemplateid9{\listlevel\levelnfc0{\leveltext\'02\'00.;}{\levelnumbers\'01;}})"
        R"({\listlevel\levelnfc23{\leveltext\'01\u-3913 ?;}}\listid77}})"
        R"({\*\listoverridetable{\listoverride\listid77\listoverridecount0\ls1}})"
        R"(\pard{\listtext 1.\tab}\ls1\ilvl0 first\par{\listtext\'b7\tab}\ls1\ilvl1 inner\par)"
        R"({\listtext 2.\tab}\ls1\ilvl0 second\par\pard plain\par})");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.text(), u"first\ninner\nsecond\nplain"_qs);
    QTextList *outer = l.block(0).textList();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->format().style(), QTextListFormat::ListDecimal);
    // The level-1 paragraph gets a disc list of its own.
    ASSERT_NE(l.block(1).textList(), nullptr);
    EXPECT_EQ(l.block(1).textList()->format().style(), QTextListFormat::ListDisc);
    // After the inner level the outer list goes on, and its numbering continues at "2.".
    EXPECT_EQ(l.block(2).textList(), outer);
    EXPECT_EQ(outer->itemText(l.block(2)), u"2."_qs);
    EXPECT_EQ(l.block(3).textList(), nullptr);
}

TEST(RtfReader, EmptyParagraphKeepsTheSizeOfItsMark)
{
    // The empty second paragraph keeps the size of its paragraph mark: \fs40 is 20 pt.
    const Loaded l(R"({\rtf1 a\par\fs40\par b\par})");
    ASSERT_TRUE(l.ok);
    EXPECT_DOUBLE_EQ(l.block(1).charFormat().fontPointSize(), 20);
}

TEST(RtfReader, UnclosedFontTableDoesNotSwallowTheBody)
{
    // The font table's group is never closed before \pard, yet the body text is still read.
    const Loaded l(R"({\rtf1{\fonttbl{\f0\fnil Verdana;} \pard\f0 body text\par }})");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.text(), u"body text"_qs);
}

} // namespace

// What a note holds beyond what the document shows is reported, so that the file can be kept
// before a save leaves it out.
struct DroppedCase {
    // The expected value of readRtf's report: 0 when nothing is left out, or flags such as
    // rtf::Objects and rtf::Incomplete.
    const char *name;
    QByteArray rtf;
    unsigned dropped;
};

void PrintTo(const DroppedCase &c, std::ostream *os)
{
    *os << c.name;
}

class RtfReaderDropped : public ::testing::TestWithParam<DroppedCase> {};

TEST_P(RtfReaderDropped, ReportsWhatTheDocumentLeavesOut)
{
    QTextDocument doc;
    // A value readRtf would never leave there, so the check fails unless readRtf sets the report.
    unsigned dropped = 12345;
    ASSERT_TRUE(rtf::readRtf(GetParam().rtf, &doc, &dropped));
    EXPECT_EQ(dropped, GetParam().dropped);
}

// Pictures, drawings, objects, notes, headers, tables and list labels all count as kept; only an
// object inside a field instruction is reported, and every file cut short is reported as
// incomplete.
INSTANTIATE_TEST_SUITE_P(Fixtures, RtfReaderDropped, ::testing::Values(
    DroppedCase{"PlainFormattedText", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}{\*\generator Riched20;}{\stylesheet{\s0 Normal;}}{\info{\title t}}\f0\b bold\b0\par})", 0},
    DroppedCase{"RichEditPictureIsKept", R"({\rtf1 before {\pict\wmetafile8\picw10\pich10 0100090000}after})", 0},
    DroppedCase{"WordShapePictureIsKept", R"({\rtf1 a{\*\shppict{\pict\pngblip 89504e47}}{\nonshppict{\pict\wmetafile8 0100}}b})", 0},
    DroppedCase{"FloatingPictureIsKept", R"({\rtf1 a{\shp{\*\shpinst{\sp{\sn pib}{\sv {\pict\pngblip 89}}}}}b})", 0},
    DroppedCase{"DrawingIsKept", R"({\rtf1 a{\shp{\*\shpinst\shpleft0{\sp{\sn shapeType}{\sv 1}}}}b})", 0},
    DroppedCase{"ObjectIsKept", R"({\rtf1 {\object\objemb{\*\objclass Paint.Picture}{\*\objdata 0105}{\result shown}}})", 0},
    DroppedCase{"FootnoteAndCommentAreKept", R"({\rtf1 text{\super\chftn{\footnote\pard\plain\chftn note}} {\*\atnid AB}{\*\annotation comment}})", 0},
    DroppedCase{"ObjectInAFieldInstruction", R"({\rtf1 {\field{\*\fldinst {\object{\*\objdata 01}}}{\fldrslt x}}})", rtf::Objects},
    DroppedCase{"HeaderAndFooterAreKept", R"({\rtf1 {\headerl left}{\footerf first}body})", 0},
    DroppedCase{"TableIsKept", R"({\rtf1 \trowd\cellx1000\cellx2000 a\cell b\cell\row})", 0},
    DroppedCase{"ListLabelsAndThemesAreRebuilt", R"({\rtf1{\*\themedata 0102}{\*\listtable{\list{\listlevel{\leveltext\'01\u-3913 ?;}}}}{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pndec}item\par})", 0},
    // A file cut short (a copy or sync that did not finish) says so.
    DroppedCase{"CutShortInTheText", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 cut off in the mid)", rtf::Incomplete},
    DroppedCase{"CutShortInsideAGroup", R"({\rtf1 a{\b bold)", rtf::Incomplete},
    DroppedCase{"CutShortInsideAPicture", R"({\rtf1 a{\pict\pngblip 89504e470d0a)", rtf::Incomplete},
    DroppedCase{"CutShortInsideASkippedGroup", R"({\rtf1 a{\*\unknown {x})", rtf::Incomplete},
    DroppedCase{"CutShortAfterABackslash", "{\\rtf1 a\\", rtf::Incomplete},
    DroppedCase{"AnythingAfterTheDocumentsEndIsNoMatter", R"({\rtf1 a}{trailing)", 0}
), [](const auto &info) { return std::string(info.param.name); });

TEST(RtfReaderDropped, RealRichEditFilesWithPicturesAndObjects)
{
    // Real files from the corpus folder under the source directory, each expected to be read with
    // nothing reported.
    const QString corpus = rtftest::sourceDir() + QStringLiteral("/tests/data/rtf-corpus/");
    const struct {
        const char *file;
        unsigned dropped;
    } cases[] = {
        {"msftedit41-pict-wmetafile8.rtf", 0},
        {"richedit10-ole-object-pict-wmetafile8.rtf", 0}, // the object is kept whole
        {"word-table-simple.rtf", 0},
        {"msftedit41-bold-italic-underline.rtf", 0},
        {"richedit10-bullets-numbered-pn-calibri.rtf", 0},
    };
    for (const auto &c : cases) {
        // An empty read means the corpus file could not be found, which fails here before it is
        // parsed.
        const QByteArray bytes = rtftest::readFile(corpus + QLatin1String(c.file));
        ASSERT_FALSE(bytes.isEmpty()) << c.file;
        QTextDocument doc;
        unsigned dropped = 0;
        ASSERT_TRUE(rtf::readRtf(bytes, &doc, &dropped));
        EXPECT_EQ(dropped, c.dropped) << c.file;
    }
}

TEST(RtfReaderDropped, NamesForTheUser)
{
    // No flags give no names; two flags give two names, pictures listed before tables.
    EXPECT_EQ(rtf::droppedContentNames(0), QStringList());
    EXPECT_EQ(rtf::droppedContentNames(rtf::Tables | rtf::Pictures), (QStringList{"pictures", "tables"}));
}
