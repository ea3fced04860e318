// The RTF writer: what a pane can hold survives a write and a read, the output has the
// rich-edit shape, and a selection is written alone.
#include "richtext/rtf/listnumbers.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

// Returns a font with a point size that may be fractional, used both for the note's own default
// font and for the different default font that the read-back document must not fall back to.
QFont font(const QString &family, double points)
{
    QFont f(family);
    f.setPointSizeF(points);
    return f;
}

// Applies each setter in order to a fresh, empty format, so a run lists only the properties it
// sets and everything else stays unset.
QTextCharFormat chars(std::initializer_list<std::function<void(QTextCharFormat &)>> setters)
{
    QTextCharFormat f;
    for (const auto &set : setters)
        set(f);
    return f;
}

// A note with everything a pane can hold.
void fillNote(QTextDocument &doc)
{
    // This default font is never named by any run, so lookOf fills it in wherever a run sets no
    // family or size of its own.
    doc.setDefaultFont(font(QStringLiteral("DejaVu Sans"), 10));
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("plain "));
    c.insertText(QStringLiteral("bold "), chars({[](auto &f) { f.setFontWeight(QFont::Bold); }}));
    c.insertText(QStringLiteral("italic "), chars({[](auto &f) { f.setFontItalic(true); }}));
    c.insertText(QStringLiteral("under "), chars({[](auto &f) { f.setFontUnderline(true); }}));
    c.insertText(QStringLiteral("dotted "), chars({[](auto &f) { f.setUnderlineStyle(QTextCharFormat::DotLine); }}));
    c.insertText(QStringLiteral("strike "), chars({[](auto &f) { f.setFontStrikeOut(true); }}));
    c.insertText(QStringLiteral("red "), chars({[](auto &f) { f.setForeground(QColor(200, 10, 20)); }}));
    c.insertText(QStringLiteral("marked "), chars({[](auto &f) { f.setBackground(QColor(255, 255, 0)); }}));
    // A second family with a half-point size (13.5), so sizes finer than whole points must also
    // survive the trip.
    c.insertText(QStringLiteral("courier "), chars({[](auto &f) { f.setFontFamilies({u"Courier New"_qs}); },
                                                    [](auto &f) { f.setFontPointSize(13.5); }}));
    c.insertText(QStringLiteral("up"),
                 chars({[](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }}));
    c.insertText(QStringLiteral("down"),
                 chars({[](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }}));
    c.insertText(
        QStringLiteral("all"),
        chars({[](auto &f) { f.setFontWeight(QFont::Bold); }, [](auto &f) { f.setFontItalic(true); },
               [](auto &f) { f.setFontUnderline(true); }, [](auto &f) { f.setForeground(QColor(0, 0, 255)); }}));

    // Margins are in pixels. 200 / 15 is 200 twips at 15 twips per pixel: a whole number of twips
    // but not of pixels. The negative indent makes a hanging first line.
    QTextBlockFormat spaced;
    spaced.setAlignment(Qt::AlignHCenter);
    spaced.setLeftMargin(48);
    spaced.setRightMargin(24);
    spaced.setTextIndent(-12);
    spaced.setTopMargin(8);
    spaced.setBottomMargin(200 / 15.0);
    spaced.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
    spaced.setTabPositions({QTextOption::Tab(96, QTextOption::LeftTab), QTextOption::Tab(192, QTextOption::RightTab)});
    c.insertBlock(spaced, QTextCharFormat());
    // U+2028 is a line separator, which breaks the line but keeps the text in the same paragraph
    // as the tab before it.
    c.insertText(u"tab\there\u2028next line"_qs);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    right.setLineHeight(20, QTextBlockFormat::FixedHeight);
    c.insertBlock(right);
    c.insertText(QStringLiteral("right"));
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    // Justified alignment together with right-to-left direction and right-to-left letters, so both
    // the alignment and the direction must be kept.
    justified.setLayoutDirection(Qt::RightToLeft);
    c.insertBlock(justified);
    c.insertText(u"\u05E9\u05DC\u05D5\u05DD justified"_qs);

    QTextBlockFormat item;
    item.setLeftMargin(48);
    // The item format sets a margin but no list. createList below turns this block into the first
    // bullet, and insertBlock() with no argument copies that block format, so "bullet two" joins
    // the same list.
    c.insertBlock(item);
    c.insertText(QStringLiteral("bullet one"));
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    bullets.setIndent(0);
    c.createList(bullets);
    c.insertBlock();
    c.insertText(QStringLiteral("bullet two"));
    // Passing the plain item format again takes this paragraph out of the bullet list, so the
    // numbered list created next is a separate list.
    c.insertBlock(item);
    c.insertText(QStringLiteral("number one"));
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    numbers.setIndent(0);
    // With this suffix the labels read "1)" and "2)". These labels are what listItemText compares
    // for list paragraphs.
    numbers.setNumberSuffix(QStringLiteral(")"));
    c.createList(numbers);
    c.insertBlock();
    c.insertText(QStringLiteral("number two"));

    // A default block format carries no list, so this paragraph and the ones after it are outside
    // every list.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // Mixes text Windows-1252 holds, text it does not, a character outside the BMP (a surrogate
    // pair), the RTF specials backslash and braces, and a non-breaking space.
    c.insertText(u"caf\u00E9 \u20AC5 \u03A9 \u4E2D\u6587 \U0001F600 \\{braces} \u00A0end"_qs);
    // This paragraph gets no text, only a 20 pt char format. expectSameNote checks that size
    // through its empty-paragraph branch.
    c.insertBlock(QTextBlockFormat(), chars({[](auto &f) { f.setFontPointSize(20); }})); // empty, 20 pt
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(QStringLiteral("see "));
    // The href holds braces, a backslash and an ampersand. Each of these must come back unchanged
    // from the written link.
    c.insertText(QStringLiteral("the site"),
                 chars({[](auto &f) { f.setAnchor(true); },
                        [](auto &f) { f.setAnchorHref(u"https://example.org/{a}/b\\c?q=1&r=2"_qs); },
                        [](auto &f) { f.setFontUnderline(true); }}));
    c.insertText(QStringLiteral(" now"));
    // The trailing empty paragraph must be written and read back, because expectSameNote asserts
    // equal block counts.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat()); // the note ends with an empty paragraph
}

// What a character looks like, with the document's default font filled in.
struct Look {
    // Every field is resolved to a concrete value, so two characters compare equal exactly when
    // they look the same.
    QString family;
    double points;
    bool bold, italic, strike;
    int underline;
    QColor foreground, background;
    int vertical;
    QString href;
    bool operator==(const Look &) const = default;
};

// Lets gtest print both sides of a failed Look comparison in readable form.
std::ostream &operator<<(std::ostream &os, const Look &l)
{
    return os << l.family.toStdString() << ' ' << l.points << "pt b" << l.bold << " i" << l.italic << " s" << l.strike
              << " u" << l.underline << " fg " << l.foreground.name().toStdString() << " bg "
              << l.background.name().toStdString() << " v" << l.vertical << " href " << l.href.toStdString();
}

Look lookOf(const QTextCharFormat &f, const QFont &defaults)
{
    // A missing family or size is taken from the document's default font, so a run that names the
    // default family equals one that names none.
    const QStringList families = f.fontFamilies().toStringList();
    return Look{families.isEmpty() ? defaults.family() : families.first(),
                f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : defaults.pointSizeF(),
                f.fontWeight() >= QFont::DemiBold,
                f.fontItalic(),
                f.fontStrikeOut(),
                f.hasProperty(QTextFormat::TextUnderlineStyle) ? int(f.underlineStyle()) : int(f.fontUnderline()),
                f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(),
                f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor(),
                int(f.verticalAlignment()),
                f.isAnchor() ? f.anchorHref() : QString()};
}

void expectSameNote(const QTextDocument &a, const QTextDocument &b)
{
    // Both documents are walked in step below, so the walk must stop here when the paragraph
    // counts differ.
    ASSERT_EQ(a.blockCount(), b.blockCount());
    QTextBlock x = a.begin(), y = b.begin();
    for (int n = 0; x.isValid(); x = x.next(), y = y.next(), ++n) {
        SCOPED_TRACE("paragraph " + std::to_string(n) + ": " + x.text().toStdString());
        ASSERT_EQ(x.text().toStdU16String(), y.text().toStdU16String());
        const QTextBlockFormat f = x.blockFormat(), g = y.blockFormat();
        EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, g.alignment() & Qt::AlignHorizontal_Mask);
        EXPECT_EQ(f.layoutDirection(), g.layoutDirection());
        // A twip is 1/15 px, about 0.067, so a tolerance of 0.07 allows one twip of rounding.
        EXPECT_NEAR(f.leftMargin(), g.leftMargin(), 0.07); // twips are 1/15 px
        EXPECT_NEAR(f.rightMargin(), g.rightMargin(), 0.07);
        EXPECT_NEAR(f.topMargin(), g.topMargin(), 0.07);
        EXPECT_NEAR(f.bottomMargin(), g.bottomMargin(), 0.07);
        // The text indent is compared only for paragraphs outside lists.
        if (!x.textList())
            EXPECT_NEAR(f.textIndent(), g.textIndent(), 0.07);
        EXPECT_EQ(f.lineHeightType(), g.lineHeightType());
        EXPECT_NEAR(f.lineHeight(), g.lineHeight(), 0.5);
        EXPECT_EQ(f.tabPositions(), g.tabPositions());
        ASSERT_EQ(bool(x.textList()), bool(y.textList()));
        if (x.textList()) {
            EXPECT_EQ(x.textList()->format().style(), y.textList()->format().style());
            EXPECT_EQ(rtf::listItemText(x), rtf::listItemText(y));
        }
        // An empty paragraph has no characters to compare, so the size of its own char format is
        // compared instead, as for the 20 pt paragraph.
        if (x.text().isEmpty())
            EXPECT_EQ(lookOf(x.charFormat(), a.defaultFont()).points, lookOf(y.charFormat(), b.defaultFont()).points);
        // length() includes the paragraph mark, hence the − 1. A cursor reports the format of the
        // character before it, so position + i + 1 gives the format of character i.
        for (int i = 0; i < x.length() - 1; ++i) {
            QTextCursor cx(x), cy(y);
            cx.setPosition(x.position() + i + 1);
            cy.setPosition(y.position() + i + 1);
            EXPECT_EQ(lookOf(cx.charFormat(), a.defaultFont()), lookOf(cy.charFormat(), b.defaultFont()))
                << "at character " << i;
        }
    }
}

TEST(RtfWriter, NoteSurvivesWriteAndRead)
{
    QTextDocument note;
    fillNote(note);
    const QByteArray rtf = rtf::writeRtf(note);
    QTextDocument back;
    // Another default font: the file must name its own fonts and sizes.
    back.setDefaultFont(font(QStringLiteral("Liberation Serif"), 17));
    // Starts at a non-zero value, so the final check proves readRtf really set the count and did
    // not just leave a zero.
    unsigned dropped = 12345;
    ASSERT_TRUE(rtf::readRtf(rtf, &back, &dropped));
    expectSameNote(note, back);
    EXPECT_EQ(dropped, 0u) << "our own notes hold nothing the pane cannot show";
}

TEST(RtfWriter, WritesTheRichEditDialectInAscii)
{
    QTextDocument doc;
    doc.setDefaultFont(font(QStringLiteral("DejaVu Sans"), 11));
    QTextCursor c(&doc);
    c.insertText(u"caf\u00E9 \u20AC \u03A9 \U0001F600 a\\b{c}"_qs);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    c.insertText(QStringLiteral("red"), red);
    const QByteArray rtf = rtf::writeRtf(doc);
    // \ansicpg1252 declares that \' escapes are Windows-1252 bytes, and \deff0 makes font 0 the
    // default font.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}}"));
    // The colour table starts with an empty entry, so the first real colour gets index 1, as "\cf1
    // red" shows.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;}"));
    EXPECT_TRUE(rtf.contains("\\f0\\fs22 caf\\'e9 \\'80 \\u937? \\u-10179?\\u-8704? a\\\\b\\{c\\}"));
    EXPECT_TRUE(rtf.contains("\\cf1 red"));
    // Lines end in CRLF, and the last paragraph is closed by \par before the final brace.
    EXPECT_TRUE(rtf.endsWith("\\par\r\n}\r\n"));
    for (const char ch : rtf)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "the file must be 7-bit";
}

TEST(RtfWriter, NoColourTableWithoutColours)
{
    QTextDocument doc;
    // Plain text sets no colour, so no colour table may be written at all.
    doc.setPlainText(QStringLiteral("text"));
    EXPECT_FALSE(rtf::writeRtf(doc).contains("colortbl"));
}

TEST(RtfWriter, EmptyNotesStayEmpty)
{
    QTextDocument empty;
    QTextDocument back;
    // An empty document must read back as exactly one empty paragraph, not as none and not as two.
    ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(empty), &back));
    EXPECT_EQ(back.blockCount(), 1);
    EXPECT_TRUE(back.isEmpty());
    QTextDocument blankLines;
    // Two newlines make three empty paragraphs, and the round trip must neither drop nor add one.
    blankLines.setPlainText(QStringLiteral("\n\n"));
    ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(blankLines), &back));
    EXPECT_EQ(back.blockCount(), 3);
}

TEST(RtfWriter, SelectionAlone)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("one "));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("two"), bold);
    c.insertText(QStringLiteral(" three"), QTextCharFormat());
    c.insertBlock();
    c.insertText(QStringLiteral("four five"));

    struct Case {
        int from, to;
        QString text;
    };
    // Positions run: "one " 0–3, "two" 4–6, " three" 7–12, the paragraph mark 13, "four five" from
    // 14. So 8–18 crosses the mark and becomes a newline. 4–14 ends just after the mark, which
    // closes the paragraph without adding an empty one. 5–5 selects nothing.
    for (const Case &k : {Case{4, 9, u"two t"_qs}, Case{8, 18, u"three\nfour"_qs},
                          Case{4, 14, u"two three"_qs} /* its paragraph mark ends it */, Case{5, 5, QString()}}) {
        SCOPED_TRACE(k.text.toStdString());
        QTextCursor selection(&doc);
        selection.setPosition(k.from);
        selection.setPosition(k.to, QTextCursor::KeepAnchor);
        QTextDocument back;
        ASSERT_TRUE(rtf::readRtf(rtf::writeRtfSelection(selection), &back));
        EXPECT_EQ(back.toPlainText(), k.text);
        // Selections starting at 4 begin with the bold "two". A cursor at position 1 reports the
        // format of the first character.
        if (k.from == 4) {
            QTextCursor first(&back);
            first.setPosition(1);
            EXPECT_EQ(first.charFormat().fontWeight(), QFont::Bold);
        }
    }
}

TEST(RtfWriter, TextInASymbolFontBesideBulletsKeepsItsCharacters)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat symbol;
    symbol.setFontFamilies({u"Symbol"_qs});
    // Text in the Symbol font: ordinary letters, a bullet, and the private-use glyph number
    // U+F061.
    c.insertText(u"abc \u2022 \uF061"_qs, symbol);
    c.insertBlock();
    c.insertText(QStringLiteral("item"), QTextCharFormat());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    c.createList(bullets);
    const QByteArray written = rtf::writeRtf(doc);
    QTextDocument back;
    ASSERT_TRUE(rtf::readRtf(written, &back));
    // Symbol's glyph U+F061 reads back as the α it draws (where the font is missing); the
    // letters typed in the font and the bullet stay what they were.
    EXPECT_EQ(back.firstBlock().text(), u"abc \u2022 \u03B1"_qs);
    EXPECT_EQ(back.lastBlock().text(), u"item"_qs);
    ASSERT_NE(back.lastBlock().textList(), nullptr);
    // and is written again as the glyph number it was read as
    EXPECT_TRUE(written.contains("\\u-3999?"));
    // Writing the read-back document again must give identical bytes, so a second write and read
    // changes nothing.
    EXPECT_EQ(rtf::writeRtf(back), written);
}

} // namespace
