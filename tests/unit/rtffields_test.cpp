// Fields other than links: their result is text of the note, their instruction is kept on it
// and written back around the same text, also after the result is edited.
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The instruction group exactly as the reader is expected to keep it on the result's characters;
// the raw string holds the RTF's doubled backslashes as they are.
const QByteArray dateInstruction = R"({\*\fldinst { DATE \\@ "d. MMMM yyyy" \\* MERGEFORMAT }})";

QByteArray withFields(const QByteArray &body)
{
    // A minimal RTF wrapper with one font and \fs20, a size in half-points, so only the body
    // differs between tests.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + body + "}";
}

// The instruction kept on the character at the position, empty for none.
QByteArray fieldAt(QTextDocument &doc, int position)
{
    // QTextCursor::charFormat gives the format of the character before the cursor, hence the +1 to
    // read the character at the given position.
    QTextCursor c(&doc);
    c.setPosition(position + 1);
    return c.charFormat().property(rtf::fieldInstructionProperty).toByteArray();
}

int count(const QByteArray &haystack, const QByteArray &needle)
{
    return int(haystack.count(needle));
}

TEST(RtfFields, ResultShownInstructionKeptAndWrittenBack)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(withFields("Today is {\\field" + dateInstruction +
                                        "{\\fldrslt {\\b 14. May 2026}}} and "
                                        "page {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}."),
                             &doc));
    const QString text = doc.toPlainText();
    // The bold group inside the date result adds only formatting; both field results become plain
    // text of the note.
    EXPECT_EQ(text.toStdString(), "Today is 14. May 2026 and page 3.");
    EXPECT_EQ(fieldAt(doc, int(text.indexOf(u"14"_qs))).toStdString(), dateInstruction.toStdString());
    // The last character of 2026 shows that the instruction covers the whole result, not just its
    // start.
    EXPECT_EQ(fieldAt(doc, int(text.indexOf(u"2026"_qs)) + 3).toStdString(), dateInstruction.toStdString());
    EXPECT_EQ(fieldAt(doc, int(text.indexOf(u"3."_qs))).toStdString(), "{\\*\\fldinst PAGE}");
    EXPECT_TRUE(fieldAt(doc, int(text.indexOf(u"and"_qs))).isEmpty()) << "text after the field is no field";

    const QByteArray written = rtf::writeRtf(doc);
    // Each field is written exactly once, with its result opened as a group, so the instruction is
    // not repeated for each run of characters.
    EXPECT_EQ(count(written, "{\\field" + dateInstruction + "{\\fldrslt{"), 1) << written.toStdString();
    EXPECT_EQ(count(written, "{\\field{\\*\\fldinst PAGE}{\\fldrslt{"), 1) << written.toStdString();
    QTextDocument again;
    ASSERT_TRUE(rtf::readRtf(written, &again));
    EXPECT_EQ(again.toPlainText(), text);
    EXPECT_EQ(fieldAt(again, int(text.indexOf(u"May"_qs))), dateInstruction);
    EXPECT_TRUE(fieldAt(again, int(text.indexOf(u"and"_qs))).isEmpty());
    // The first block's own character format must carry no instruction.
    EXPECT_FALSE(again.begin().charFormat().hasProperty(rtf::fieldInstructionProperty));
}

TEST(RtfFields, EditingInsideTheResultKeepsTheFieldDeletingItDropsIt)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(withFields("a {\\field" + dateInstruction + "{\\fldrslt May}} b"), &doc));
    QTextCursor c(&doc);
    c.setPosition(int(doc.toPlainText().indexOf(u"ay"_qs)));
    c.insertText(u"xx"_qs); // typed inside: takes the result's format
    QByteArray written = rtf::writeRtf(doc);
    EXPECT_EQ(count(written, "\\field"), 1) << written.toStdString();
    // The result is now Mxxay, still inside a single field.
    EXPECT_TRUE(written.contains("{\\fldrslt{") && written.contains("Mxxay}}}")) << written.toStdString();

    // The text is now "a Mxxay b", so positions 2 to 7 span exactly the field's result.
    c.setPosition(2);
    c.setPosition(7, QTextCursor::KeepAnchor);
    ASSERT_EQ(c.selectedText().toStdString(), "Mxxay");
    c.removeSelectedText();
    written = rtf::writeRtf(doc);
    // With its whole result deleted, the field leaves nothing behind, and its instruction goes
    // too.
    EXPECT_FALSE(written.contains("\\field")) << written.toStdString();
    EXPECT_FALSE(written.contains("DATE"));
}

TEST(RtfFields, LinksStayLinksAndSymbolsStayCharacters)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(withFields(R"(x {\field{\*\fldinst{HYPERLINK "https://example.org/"}}{\fldrslt here}} )"
                                        R"({\field{\*\fldinst SYMBOL 74 \\f "Wingdings"}{\fldrslt J}})"),
                             &doc));
    const QString text = doc.toPlainText();
    QTextCursor c(&doc);
    c.setPosition(int(text.indexOf(u"here"_qs)) + 1);
    EXPECT_EQ(c.charFormat().anchorHref().toStdString(), "https://example.org/");
    // The link becomes an anchor, not a kept instruction, and the SYMBOL field keeps only its
    // result character, so only one field is written.
    EXPECT_FALSE(c.charFormat().hasProperty(rtf::fieldInstructionProperty));
    const QByteArray written = rtf::writeRtf(doc);
    EXPECT_EQ(count(written, "\\field"), 1) << written.toStdString();
    EXPECT_TRUE(written.contains("HYPERLINK \"https://example.org/\""));
}

// A field inside another's result, or one whose instruction group never closes: the text is
// kept, nothing crashes, and what is written reads back to the same text.
TEST(RtfFields, OddFieldsKeepTheirText)
{
    // The cases are a field nested in both the instruction and the result, a result with no
    // instruction, an empty instruction, and an instruction whose groups close only through the
    // wrapper's final brace.
    const QByteArray cases[] = {
        R"(a{\field{\*\fldinst IF 1 = 1 "{\field{\*\fldinst PAGE}{\fldrslt 2}}"}{\fldrslt x{\field{\*\fldinst NUMPAGES}{\fldrslt 9}}y}}b)",
        R"(a{\field{\fldrslt only}}b)",
        R"(a{\field{\*\fldinst}{\fldrslt empty}}b)",
        R"(a{\field{\*\fldinst DATE)",
    };
    for (const QByteArray &body : cases) {
        SCOPED_TRACE(body.toStdString());
        QTextDocument doc;
        ASSERT_TRUE(rtf::readRtf(withFields(body), &doc));
        QTextDocument again;
        ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(doc), &again));
        EXPECT_EQ(again.toPlainText().toStdString(), doc.toPlainText().toStdString());
    }
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(withFields(cases[0]), &doc));
    // The field nested in the IF instruction is not text, while the one inside the result is: x, 9
    // and y make up the result.
    EXPECT_EQ(doc.toPlainText().toStdString(), "ax9yb");
    // Position 2 is the 9 and carries the inner NUMPAGES instruction; position 1 is the x and
    // carries the outer IF instruction.
    EXPECT_EQ(fieldAt(doc, 2).toStdString(), "{\\*\\fldinst NUMPAGES}");
    EXPECT_TRUE(fieldAt(doc, 1).startsWith("{\\*\\fldinst IF"));
}

} // namespace
