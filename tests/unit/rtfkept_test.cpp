// Groups a note cannot show but keeps: floating pictures, embedded objects, footnotes, comments,
// headers and footers stand in the text as one character each and are written back as read.
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

QByteArray note(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\pard " + body + "\\par}";
}

// The image characters of the document, in order.
std::vector<QTextImageFormat> keptCharacters(const QTextDocument &doc)
{
    std::vector<QTextImageFormat> found;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found.push_back(it.fragment().charFormat().toImageFormat());
    return found;
}

const QByteArray shape =
    "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1500\\shpbottom750{\\sp{\\sn shapeType}{\\sv 75}}"
    "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw2\\pich1\\picwgoal600\\pichgoal300 89504e470d0a}}}}"
    "{\\shprslt{\\*\\do\\dobxcolumn}}}";
const QByteArray object =
    "{\\object\\objemb{\\*\\objclass Excel.Sheet.8}\\objw900\\objh450{\\*\\objdata 01050000020000}"
    "{\\result{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1200\\pichgoal600 0100090000}}}";
const QByteArray drawing =
    "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3000\\shpbottom1500{\\sp{\\sn shapeType}{\\sv 1}}}}";
const QByteArray footnote = "{\\*\\footnote\\pard\\plain{\\super\\chftn} The \\'e9dition of 1905.}";
const QByteArray comment = "{\\*\\annotation{\\*\\atnref 0}\\pard\\plain Check this\\u8217?s date}";
const QByteArray header = "{\\header\\pard\\plain Running head\\par}";
const QByteArray footer = "{\\footerl\\pard\\plain Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}";

struct KeptCase {
    const char *name;
    QByteArray body; // the note's text
    QByteArray kept; // what the written file holds byte for byte
    QString text;    // the document's text
    QSizeF shown;    // an image's size; empty: not a picture
    QString tooltip; // the kept character's (or its mark's) tooltip
};

void PrintTo(const KeptCase &c, std::ostream *os)
{
    *os << c.name;
}

class Kept : public testing::TestWithParam<KeptCase> {};

TEST_P(Kept, ShownAndWrittenBackAsRead)
{
    const KeptCase &c = GetParam();
    QTextDocument doc;
    unsigned dropped = 0;
    ASSERT_TRUE(rtf::readRtf(note(c.body), &doc, &dropped));
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(doc.toPlainText().toStdString(), c.text.toStdString());
    const auto chars = keptCharacters(doc);
    ASSERT_EQ(chars.size(), 1u);
    if (!c.shown.isEmpty()) {
        EXPECT_DOUBLE_EQ(chars[0].width(), c.shown.width());
        EXPECT_DOUBLE_EQ(chars[0].height(), c.shown.height());
        EXPECT_FALSE(chars[0].hasProperty(rtf::keptLookProperty));
    } else {
        EXPECT_TRUE(chars[0].hasProperty(rtf::keptLookProperty));
    }
    if (!c.tooltip.isEmpty()) {
        bool found = false;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                found = found || it.fragment().charFormat().toolTip() == c.tooltip;
        EXPECT_TRUE(found) << "no tooltip " << c.tooltip.toStdString();
    }
    const QByteArray written = rtf::writeRtf(doc);
    EXPECT_TRUE(written.contains(c.kept)) << written.toStdString();
    // And once more: what was written reads back to the same.
    QTextDocument again;
    ASSERT_TRUE(rtf::readRtf(written, &again));
    EXPECT_EQ(again.toPlainText(), doc.toPlainText());
    EXPECT_TRUE(rtf::writeRtf(again).contains(c.kept));
}

const QString orc(QChar::ObjectReplacementCharacter);

INSTANTIATE_TEST_SUITE_P(
    Groups, Kept,
    testing::Values(KeptCase{"floatingPicture", "a" + shape + "b", shape, "a" + orc + "b", QSizeF(40, 20), {}},
                    KeptCase{"object", "a" + object + "b", object, "a" + orc + "b", QSizeF(80, 40), {}},
                    KeptCase{
                        "drawingWithoutPicture", "a" + drawing + "b", drawing, "a" + orc + "b", QSizeF(200, 100), {}},
                    KeptCase{"footnote",
                             "a{\\super\\chftn}" + footnote + " b",
                             footnote,
                             "a1" + orc + " b",
                             {},
                             u"The \u00e9dition of 1905."_qs},
                    KeptCase{"comment",
                             "a\\chatn " + comment + " b",
                             "\\chatn " + comment,
                             "a" + orc + " b",
                             {},
                             u"Check this\u2019s date"_qs},
                    KeptCase{"header", header + "Body", header, orc + "Body", {}, {}},
                    KeptCase{"footer", footer + "Body", footer, orc + "Body", {}, {}}),
    [](const testing::TestParamInfo<KeptCase> &info) { return std::string(info.param.name); });

TEST(Kept, FootnoteNumberIsWrittenAsTheMarkWord)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(note("a{\\super\\chftn}" + footnote + " b"), &doc));
    const QByteArray written = rtf::writeRtf(doc);
    // The number is the reader's to count again: never written as text, or it would show twice.
    EXPECT_TRUE(written.contains("\\chftn")) << written.toStdString();
    EXPECT_FALSE(written.contains("1{\\*\\footnote")) << written.toStdString();
}

TEST(Kept, OutsideTheTextTheyAreDroppedAndSaid)
{
    // In a field's instruction a group is no part of the text: it goes, and the reader says so.
    QTextDocument doc;
    unsigned dropped = 0;
    ASSERT_TRUE(rtf::readRtf(note("{\\field{\\*\\fldinst " + object + "}{\\fldrslt x}}"), &doc, &dropped));
    EXPECT_EQ(dropped & rtf::Objects, unsigned(rtf::Objects));
    EXPECT_TRUE(keptCharacters(doc).empty());
}

TEST(Kept, CopyingTheCharacterCopiesTheGroupAndDeletingDeletesIt)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(note("before " + object + " after"), &doc));
    QTextCursor c(&doc);
    const int at = int(doc.toPlainText().indexOf(QChar::ObjectReplacementCharacter));
    c.setPosition(at);
    c.setPosition(at + 1, QTextCursor::KeepAnchor);
    EXPECT_TRUE(rtf::writeRtfSelection(c).contains(object));
    c.removeSelectedText();
    EXPECT_FALSE(rtf::writeRtf(doc).contains("objdata"));
    doc.undo();
    EXPECT_TRUE(rtf::writeRtf(doc).contains(object));
}

TEST(Kept, TypingNextToAFootnoteMarkKeepsTheTypedText)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(note("a{\\super\\chftn}" + footnote), &doc));
    QTextCursor c(&doc);
    c.setPosition(2); // just after the mark's number: the typed text takes the mark's format
    c.insertText(QStringLiteral("xyz"));
    QTextDocument again;
    ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(doc), &again));
    EXPECT_TRUE(again.toPlainText().contains(QStringLiteral("1xyz"))) << again.toPlainText().toStdString();
}

} // namespace
