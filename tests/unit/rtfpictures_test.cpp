// Pictures and tables in notes: read from every kind a note file holds, decoded with limits,
// written back untouched, new ones written as PNG or JPEG; tables read, written and read again.
// Fixtures: tests/data/pictures (made by make-fixtures.py there).
#include "richtext/notepictures.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfpicture.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"
#include "rtftestsupport.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Builds the path from the source directory and the pictures data folder, with the name appended
// as Latin-1, and returns the bytes rtftest::readFile gives for it.
QByteArray fixture(const char *name)
{
    return rtftest::readFile(rtftest::sourceDir() + QStringLiteral("/tests/data/pictures/") + QLatin1String(name));
}

// One image character of a document: its image format's name, which is the key rtf::pictureImage
// decodes by, the width and height that format asks to show it at, and its document position, used
// to find its paragraph or to place a cursor.
struct Picture {
    QString name;
    QSizeF shown;
    int position;
};

// Walks every block and every fragment in document order, so index i is the i-th picture of the
// document; the tests pair pictures[i] with cases[i] and pick pictures[1], [4] and [6] by that
// order.
std::vector<Picture> picturesOf(const QTextDocument &doc)
{
    std::vector<Picture> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                // The position is the fragment's start, which findBlock uses to check the
                // picture's paragraph and SelectionKeepsItsPictures uses to start a selection.
                out.push_back({f.name(), QSizeF(f.width(), f.height()), it.fragment().position()});
            }
    return out;
}

// Every {\pict …} group of an RTF file, as bytes (\bin data skipped over).
QList<QByteArray> pictGroups(const QByteArray &rtf)
{
    // Returns the groups in file order, so two lists compare equal only if they have the same
    // groups, the same count and the same order.
    QList<QByteArray> groups;
    qsizetype from = 0;
    // Each search starts where the last group ended, so a "{\pict" that lies inside an earlier
    // group's data is never taken as a group of its own.
    while ((from = rtf.indexOf("{\\pict", from)) >= 0) {
        rtf::PictureInfo info;
        // The scan starts just past the six characters of "{\pict" and stops at the file's end; it
        // returns a pointer to where the group ends.
        const char *end = rtf::scanPictureGroup(rtf.constData() + from + 6, rtf.constData() + rtf.size(), &info, false);
        // The group runs from its opening brace up to the end the scan returned.
        groups << rtf.mid(from, end - (rtf.constData() + from));
        from = end - rtf.constData();
    }
    return groups;
}

// Selects from the cell's first cursor position to its last position, so the text covers all the
// cell's paragraphs.
QString cellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    // selectedText separates paragraphs with U+2029; turning that into '\n' lets expected values
    // be written as "Bakery\ncorner of the street".
    return c.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

// Only direct children of the root frame are looked at, so a table inside another frame is not
// found; nullptr when there is no table, which callers assert against.
QTextTable *firstTable(const QTextDocument &doc)
{
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(frame))
            return t;
    return nullptr;
}

// The fixtures' pictures show green on the top rows, red on the left, blue on the right.
void expectFixtureColours(const QImage &image, const char *what)
{
    // A null image fails here, before any pixel is read from it.
    ASSERT_FALSE(image.isNull()) << what;
    // The sample points are fractions of the size, so the check holds at any scale: for a 40 x 30
    // image, top is (10, 1), left is (10, 22) and right is (30, 22).
    const int w = image.width(), h = image.height();
    const QColor top = image.pixelColor(w / 4, h / 20), left = image.pixelColor(w / 4, h * 3 / 4),
                 right = image.pixelColor(w * 3 / 4, h * 3 / 4);
    // The bounds are loose so that JPEG loss and scaling still pass.
    EXPECT_GT(top.green(), 120) << what;
    EXPECT_LT(top.red(), 60) << what;
    EXPECT_GT(left.red(), 180) << what;
    EXPECT_LT(left.blue(), 60) << what;
    EXPECT_GT(right.blue(), 180) << what;
    EXPECT_LT(right.red(), 60) << what;
}

} // namespace

TEST(RtfPictures, EveryKindShownAtItsSize)
{
    QTextDocument doc;
    // Starts at 99 rather than 0, so the check below fails unless readRtf itself sets the count.
    unsigned dropped = 99;
    ASSERT_TRUE(rtf::readRtf(fixture("picture-kinds.rtf"), &doc, &dropped));
    EXPECT_EQ(dropped, 0u);
    const auto pictures = picturesOf(doc);
    // One entry per picture, in the order the fixture holds them; paragraph is the text that the
    // picture's paragraph starts with.
    const struct {
        const char *paragraph;
        QSizeF shown;
        bool decodes;
        bool colours; // the fixture's picture, so its colours can be checked
    } cases[] = {
        {"dib", {120, 90}, true, true},        // goal size: three times the pixels
        {"wbitmap", {8, 8}, true, false},      // device bitmap, pixels
        {"emf", {120, 90}, true, true},        // StretchDIBits record
        {"bin", {120, 90}, true, true},        // \bin data
        {"cropped", {10, 15}, true, false},    // left half cropped, then scaled to 50 %
        {"nosize", {40, 30}, true, true},      // no size words: the image's own
        {"vector", {96, 96}, true, false},     // a drawing (one line): drawn, its bytes kept
        {"damaged", {120, 90}, false, false},  // truncated PNG
        {"huge", {96, 96}, false, false},      // claims 100 000 x 100 000 pixels
        {"unknown", {3.8, 3.8}, false, false}, // \macpict
    };
    // The counts must match exactly, or the pairing by index below would compare the wrong
    // pictures.
    ASSERT_EQ(pictures.size(), std::size(cases));
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.paragraph);
        // Confirms the pairing: the i-th picture must sit in the paragraph its case names.
        EXPECT_TRUE(doc.findBlock(pictures[i].position).text().startsWith(QLatin1String(c.paragraph)));
        // The 0.1 tolerance allows for fractional sizes such as 3.8.
        EXPECT_NEAR(pictures[i].shown.width(), c.shown.width(), 0.1);
        EXPECT_NEAR(pictures[i].shown.height(), c.shown.height(), 0.1);
        QString label;
        // An empty QSize asks for no particular size; the label is filled in for a picture that
        // cannot be decoded, so the user sees what it was.
        const QImage image = rtf::pictureImage(pictures[i].name, QSize(), &label);
        EXPECT_EQ(!image.isNull(), c.decodes);
        if (!c.decodes)
            EXPECT_FALSE(label.isEmpty());
        if (c.colours)
            expectFixtureColours(image, c.paragraph);
    }
    // the cropped picture keeps its right half: blue
    const QImage cropped = rtf::pictureImage(pictures[4].name);
    ASSERT_FALSE(cropped.isNull());
    EXPECT_EQ(cropped.size(), QSize(20, 30));
    EXPECT_GT(cropped.pixelColor(10, 20).blue(), 180);
    // the drawing: its diagonal line, nothing in the corner it does not reach
    const QImage line = rtf::pictureImage(pictures[6].name);
    ASSERT_EQ(line.size(), QSize(96, 96));
    EXPECT_GT(qAlpha(line.pixel(48, 48)), 100);
    EXPECT_EQ(qAlpha(line.pixel(90, 5)), 0);
    // a monochrome device bitmap: a checkerboard
    const QImage mono = rtf::pictureImage(pictures[1].name);
    EXPECT_NE(mono.pixel(0, 0), mono.pixel(1, 0));
    EXPECT_EQ(mono.pixel(0, 0), mono.pixel(1, 1));
}

TEST(RtfPictures, WordPadScreenshotAndWordPicture)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(fixture("wordpad-screenshot.rtf"), &doc));
    const auto pictures = picturesOf(doc);
    // Of the two representations a Word picture carries, only one becomes a picture of the
    // document.
    ASSERT_EQ(pictures.size(), 2u); // the \nonshppict copy is not a third
    for (const auto &p : pictures) {
        EXPECT_EQ(p.shown, QSizeF(120, 90));
        expectFixtureColours(rtf::pictureImage(p.name), qPrintable(p.name));
    }
    // decoded at the size it is drawn, not larger
    EXPECT_EQ(rtf::pictureImage(pictures[0].name, QSize(20, 20)).size(), QSize(20, 15));
}

TEST(RtfPictures, UntouchedPicturesAreWrittenBackByteForByte)
{
    for (const char *file : {"wordpad-screenshot.rtf", "picture-kinds.rtf"}) {
        SCOPED_TRACE(file);
        const QByteArray original = fixture(file);
        QTextDocument doc;
        ASSERT_TRUE(rtf::readRtf(original, &doc));
        // Text is typed both before and after the pictures, so their positions shift and the
        // writer cannot copy the whole file through unchanged.
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("typed first "));
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral(" typed last"));
        QByteArray written = rtf::writeRtf(doc);
        // and once more: any number of saves
        QTextDocument again;
        ASSERT_TRUE(rtf::readRtf(written, &again));
        written = rtf::writeRtf(again);
        const QList<QByteArray> before = pictGroups(original), after = pictGroups(written);
        // WordPad's file loses exactly one group, the \nonshppict copy that is not read as a
        // picture; every group that is written must equal one of the original groups byte for
        // byte.
        ASSERT_EQ(after.size(), before.size() - (QByteArray(file) == "wordpad-screenshot.rtf" ? 1 : 0));
        for (const QByteArray &group : after)
            EXPECT_TRUE(before.contains(group)) << group.left(60).constData();
        // The text typed at the start survives both saves.
        EXPECT_TRUE(again.toPlainText().startsWith(QStringLiteral("typed first ")));
    }
    // a real WordPad file
    const QByteArray real = rtftest::readFile(rtftest::projectCorpusDir() + u"/msftedit41-pict-wmetafile8.rtf"_qs);
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(real, &doc));
    // For the WordPad corpus file the lists must match exactly, in count and in order.
    EXPECT_EQ(pictGroups(rtf::writeRtf(doc)), pictGroups(real));
}

TEST(RtfPictures, SelectionKeepsItsPictures)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(fixture("wordpad-screenshot.rtf"), &doc));
    const auto pictures = picturesOf(doc);
    QTextCursor c(&doc);
    // The selection starts at the second picture and runs to characterCount() - 1, the last
    // position of the document's text.
    c.setPosition(pictures[1].position);
    c.setPosition(doc.characterCount() - 1, QTextCursor::KeepAnchor);
    const QList<QByteArray> groups = pictGroups(rtf::writeRtfSelection(c));
    // Only the picture inside the selection is written, and it keeps its PNG data.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_TRUE(groups[0].contains("\\pngblip"));
}

TEST(RtfPictures, DamagedInputNeverCrashesAndKeepsTheText)
{
    // Each input is a different way for picture data to be broken: cut short, malformed headers,
    // an impossible size, \bin past the end, or data that is not hex.
    const QByteArray cases[] = {
        "{\\rtf1 a{\\pict\\pngblip 89504e470d0a1a0a0000",          // the file ends inside the data
        "{\\rtf1 a{\\pict\\dibitmap0 28000000ffffff7fffffff7f0100}b}", // absurd DIB header
        "{\\rtf1 a{\\pict\\emfblip 0100000008000000}b}",               // EMF without records
        "{\\rtf1 a{\\pict\\wmetafile8 0100090000030000000000000000000000000000}b}",
        "{\\rtf1 a{\\pict\\wbitmap0\\picw100000\\pich100000\\wbmbitspixel1 00}b}",
        "{\\rtf1 a{\\pict\\pngblip\\bin999999 89}b}",                   // \bin longer than the file
        "{\\rtf1 a{\\pict\\jpegblip zz}b}",
    };
    for (const QByteArray &rtf : cases) {
        SCOPED_TRACE(rtf.constData());
        QTextDocument doc;
        ASSERT_TRUE(rtf::readRtf(rtf, &doc));
        const auto pictures = picturesOf(doc);
        // The damaged picture still takes one character, so the text around it and its place are
        // kept.
        ASSERT_EQ(pictures.size(), 1u);
        // U+FFFC is the object replacement character that QTextDocument uses for an image.
        EXPECT_TRUE(doc.toPlainText().startsWith(u"a\uFFFC"_qs));
        QString label;
        // Decoding fails, but the label must still say what the picture was.
        EXPECT_TRUE(rtf::pictureImage(pictures[0].name, QSize(), &label).isNull());
        EXPECT_FALSE(label.isEmpty());
        // written back as a whole group, which reads again
        QTextDocument again;
        // A broken group is written back and reads in again as a single picture.
        ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(doc), &again));
        EXPECT_EQ(picturesOf(again).size(), 1u);
    }
}

// A crop far larger than the picture (or than an int of pixels, with a tiny goal size) is no
// crop at all: the picture is shown whole, and the conversion to pixels stays in range (the
// sanitizer build fails on an overflowing one).
TEST(RtfPictures, CropBeyondThePictureShowsItWhole)
{
    // A 40 x 30 PNG whose stated width and height match its pixels, so the expected result is
    // exactly that size with no crop applied.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    rtf::PictureInfo info;
    info.kind = rtf::PictureKind::Png;
    info.data = png.data();
    info.width = 40;
    info.height = 30;
    // A 1 x 1 goal size together with two-billion crops on the left and top is the overflow case
    // the comment above describes.
    info.goalWidth = 1;
    info.goalHeight = 1;
    info.cropLeft = 2000000000;
    info.cropTop = 2000000000;
    const QImage shown = rtf::decodePicture(info);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(40, 30));
}

TEST(RtfPictures, PastedImagesAreSavedAsPngOrJpeg)
{
    QImage image(40, 30, QImage::Format_RGB32);
    // The top 6 rows are green, the left half below them red and the right half blue, the same
    // layout the fixtures have, so expectFixtureColours applies.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, y < 6 ? qRgb(0, 160, 0) : x < 20 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
    }
    // An empty data entry means the image is offered through setImageData and is expected to be
    // written as PNG; the other entry offers JPEG bytes directly and expects \jpegblip.
    const struct {
        const char *mimeType;
        QByteArray data;
        const char *blip;
    } cases[] = {
        {"application/x-qt-image", QByteArray(), "\\pngblip"},
        {"image/jpeg", jpeg, "\\jpegblip"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mimeType);
        QMimeData mime;
        if (c.data.isEmpty())
            mime.setImageData(image);
        else
            mime.setData(QLatin1String(c.mimeType), c.data);
        // Both checks must pass for either way of offering the image before it is inserted.
        ASSERT_TRUE(notepictures::holdsImage(&mime));
        ASSERT_TRUE(notepictures::imageBeforeText(&mime));
        QTextDocument doc;
        QTextCursor cursor(&doc);
        cursor.insertText(QStringLiteral("before "));
        ASSERT_TRUE(notepictures::insertImage(cursor, &mime));
        cursor.insertText(QStringLiteral(" after"));
        const QByteArray rtf = rtf::writeRtf(doc);
        EXPECT_TRUE(rtf.contains(c.blip));
        // 40 x 30 pixels become 600 x 450 twips: 15 twips for each pixel.
        EXPECT_TRUE(rtf.contains("\\picwgoal600\\pichgoal450"));
        if (!c.data.isEmpty()) // JPEG bytes are kept as they came
            EXPECT_TRUE(rtf.contains(c.data.toHex().left(120)));
        QTextDocument back;
        ASSERT_TRUE(rtf::readRtf(rtf, &back));
        // The image becomes one U+FFFC character between the two pieces of typed text.
        EXPECT_EQ(back.toPlainText(), u"before \uFFFC after"_qs);
        const auto pictures = picturesOf(back);
        ASSERT_EQ(pictures.size(), 1u);
        // Read back, the 600 x 450 twip goal turns back into 40 x 30.
        EXPECT_EQ(pictures[0].shown, QSizeF(40, 30));
        expectFixtureColours(rtf::pictureImage(pictures[0].name), c.mimeType);
    }
}

TEST(RtfPictures, TextBeatsTheImageThatComesWithIt)
{
    // The two image-plus-text cases differ only in their text, an address or ordinary words, and
    // that decides whether the image is taken first.
    QMimeData browser; // "Copy image": the image and its address
    browser.setImageData(QImage(4, 4, QImage::Format_RGB32));
    browser.setText(QStringLiteral("https://example.org/cat.png"));
    EXPECT_TRUE(notepictures::imageBeforeText(&browser));
    QMimeData wordProcessor; // text with a picture of it
    wordProcessor.setImageData(QImage(4, 4, QImage::Format_RGB32));
    wordProcessor.setText(QStringLiteral("Some words copied"));
    EXPECT_FALSE(notepictures::imageBeforeText(&wordProcessor));
    // Text alone holds no image at all.
    QMimeData text;
    text.setText(QStringLiteral("text"));
    EXPECT_FALSE(notepictures::holdsImage(&text));
}

TEST(RtfTables, WordTableReadAsATable)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(fixture("word-table.rtf"), &doc));
    QTextTable *table = firstTable(doc);
    ASSERT_NE(table, nullptr);
    // A 3 x 3 table whose cell (2, 2) holds two paragraphs.
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(cellText(table, 0, 0), u"Item"_qs);
    EXPECT_EQ(cellText(table, 1, 2), u"Market"_qs);
    EXPECT_EQ(cellText(table, 2, 2), u"Bakery\ncorner of the street"_qs);
    // The positions just before and after the table belong to the paragraphs around it, so the
    // table sits between them and not inside either one.
    EXPECT_EQ(doc.findBlock(table->firstPosition() - 1).text(), u"Groceries"_qs);
    EXPECT_EQ(doc.findBlock(table->lastPosition() + 1).text(), u"After the table"_qs);
    // cell widths from \cellx
    const auto widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    // Widths are in twips divided by 15, i.e. pixels: 2000 twips give 133.3 and 2500 give 166.7.
    EXPECT_NEAR(widths[0].rawValue(), 2000 / 15.0, 0.1);
    EXPECT_NEAR(widths[1].rawValue(), 2500 / 15.0, 0.1);
    EXPECT_GT(table->format().border(), 0); // grid lines
    // bold header cell
    QTextCursor c(&doc);
    // The cursor goes one past the cell's start because QTextCursor::charFormat reports the
    // character before the cursor.
    c.setPosition(table->cellAt(0, 0).firstPosition() + 1);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
}

TEST(RtfTables, EditedTableWrittenBackAndReadAgain)
{
    // One fixture and two corpus files, each of which must hold a table with at least two rows and
    // two columns for the edit below.
    for (const QString &path : {rtftest::sourceDir() + u"/tests/data/pictures/word-table.rtf"_qs,
                                rtftest::projectCorpusDir() + u"/word-table-simple.rtf"_qs,
                                rtftest::projectCorpusDir() + u"/libreoffice6-table-japanese.rtf"_qs}) {
        SCOPED_TRACE(path.toStdString());
        QTextDocument doc;
        ASSERT_TRUE(rtf::readRtf(rtftest::readFile(path), &doc));
        QTextTable *table = firstTable(doc);
        ASSERT_NE(table, nullptr);
        // Typing at the end of cell (1, 1) is an edit the writer has to put into the table it
        // writes.
        QTextCursor c = table->cellAt(1, 1).lastCursorPosition();
        c.insertText(QStringLiteral(" edited"));
        const QByteArray rtf = rtf::writeRtf(doc);
        // Each row is written with exactly one \row and one \trowd.
        EXPECT_EQ(rtf.count("\\row"), table->rows());
        EXPECT_EQ(rtf.count("\\trowd"), table->rows());
        QTextDocument back;
        ASSERT_TRUE(rtf::readRtf(rtf, &back));
        QTextTable *again = firstTable(back);
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->rows(), table->rows());
        ASSERT_EQ(again->columns(), table->columns());
        // Every cell must read back with the same text, the edited one included.
        for (int r = 0; r < table->rows(); ++r)
            for (int col = 0; col < table->columns(); ++col)
                EXPECT_EQ(cellText(again, r, col), cellText(table, r, col)) << r << "," << col;
        EXPECT_TRUE(cellText(again, 1, 1).endsWith(u" edited"_qs));
        EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    }
}

TEST(RtfTables, BrokenRowsStillShowAllText)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(fixture("broken-table.rtf"), &doc));
    const QString text = doc.toPlainText();
    // The 70 words c0 to c69 are spread over the fixture's broken rows; every one must appear in
    // the text that is read.
    QStringList words{"one", "two", "three", "four", "plain text after", "five", "nested", "last", "unfinished"};
    for (int i = 0; i < 70; ++i)
        words << QStringLiteral("c%1").arg(i);
    for (const QString &w : words)
        EXPECT_TRUE(text.contains(w)) << w.toStdString();
    // the text after an unfinished row is no cell of it
    EXPECT_EQ(text.count(u"plain text after"_qs), 1);
    QTextCursor c(&doc);
    // The index into toPlainText is used as a document position; the cursor must be outside every
    // table there.
    c.setPosition(int(text.indexOf(u"plain text after"_qs)));
    EXPECT_EQ(c.currentTable(), nullptr);
    QTextDocument again;
    // The plain text stays the same after one write and one read.
    ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(doc), &again));
    EXPECT_EQ(again.toPlainText(), text);
}

// clang-format off
TEST(RtfReaderFaults, StarCountsOnlyWhereAGroupStarts)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(fixture("star-inside-group.rtf"), &doc));
    // A \* that is not at the start of a group does not make the reader skip the text that follows
    // it.
    EXPECT_EQ(doc.toPlainText(), u"The quick brown fox jumps\nover the lazy dog"_qs);
}

TEST(RtfReaderFaults, MacCodePages)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(fixture("mac-codepages.rtf"), &doc));
    // The fixture holds five paragraphs, each in a different Mac code page.
    EXPECT_EQ(doc.toPlainText(), u"日本語のメモ\nΚαλημέρα\nПривет\nPříliš žluťoučký\nCafé naïve"_qs);
    // Each small document sets its code page through \ansicpg, through \mac alone, or through a
    // font's \fcharset, and must read as the text given beside it.
    const struct { const char *rtf; const char16_t *text; } cases[] = {
        {R"({\rtf1\mac\ansicpg10001 \'93\'fa\'96\'7b})", u"日本"},   // document code page
        {R"({\rtf1\mac \'8e\'8e})", u"éé"},                            // Mac Roman
        {R"({\rtf1\ansi\ansicpg10002 \'a4\'a4})", u"中"},               // Big5
        {R"({\rtf1\ansi\ansicpg10003 \'c7\'d1})", u"한"},               // Korean
        {R"({\rtf1\ansi\ansicpg10008 \'d6\'d0})", u"中"},               // GB2312
        {R"({\rtf1\ansi\ansicpg10029 \'8b})", u"č"},                    // Central European
        {R"({\rtf1\ansi\ansicpg10081 \'da})", u"Ğ"},                    // Turkish
        {R"({\rtf1\ansi\ansicpg10005 \'f9})", u"ש"},                    // Hebrew
        {R"({\rtf1\ansi\ansicpg10004 \'c7})", u"ا"},                    // Arabic
        {R"({\rtf1\ansi\ansicpg10021 \'a1})", u"ก"},                    // Thai
        {R"({\rtf1\mac{\fonttbl{\f0\fcharset80 Song;}}\f0\'d6\'d0})", u"中"},
        {R"({\rtf1\mac{\fonttbl{\f0\fcharset79 Gothic;}}\f0\'c7\'d1})", u"한"},
    };
    for (const auto &c : cases) {
        QTextDocument d;
        ASSERT_TRUE(rtf::readRtf(c.rtf, &d));
        EXPECT_EQ(d.toPlainText(), QString::fromUtf16(c.text)) << c.rtf;
    }
}
// clang-format on
