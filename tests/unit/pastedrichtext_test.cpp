// Rich text pasted or dropped from other programs: nothing it names is opened, pictures come
// only from what the paste carries, colours stay as shown, every list item keeps its label, the
// richest format offered wins.
#include "richtext/pastedhtml.h"
#include "richtext/pastedrichtext.h"
#include "richtext/rtf/listnumbers.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfpicture.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"
#include "rtftestsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray png(QColor colour, QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pastes into an empty note as the pane does.
void paste(const QMimeData &data, QTextDocument &note)
{
    note.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    ASSERT_TRUE(pastedrichtext::handles(data));
    QTextCursor(&note).insertFragment(pastedrichtext::keepable(data, note));
}

void pasteHtml(const QString &html, QTextDocument &note)
{
    QMimeData data;
    data.setHtml(html);
    paste(data, note);
}

// The note's pictures as drawn: the colour at each one's centre.
QList<QColor> pictureCentres(const QTextDocument &note)
{
    QList<QColor> out;
    for (QTextBlock block = note.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QImage image = rtf::pictureImage(it.fragment().charFormat().toImageFormat().name());
                out << (image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2));
            }
    return out;
}

// A named pipe that tells whether anyone opened it for reading. Opening it never blocks the
// test: a writer waits on it in a thread and lets a reader see the end at once.
class WatchedPipe {
public:
    explicit WatchedPipe(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        EXPECT_EQ(mkfifo(m_path.constData(), 0600), 0);
        m_writer = std::thread([this] {
            const int fd = ::open(m_path.constData(), O_WRONLY);
            if (!m_released)
                m_opened = true;
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~WatchedPipe()
    {
        m_released = true;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK); // lets the writer go
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    bool opened() const { return m_opened; }

private:
    QByteArray m_path;
    std::thread m_writer;
    std::atomic<bool> m_opened{false}, m_released{false};
};

} // namespace

// Pasted HTML may name files and addresses; the paste opens none of them. A picture it does not
// carry shows as a box in its place.
TEST(PastedRichText, NothingNamedIsOpenedOrRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    {
        QFile picture(folder + QStringLiteral("/local.png"));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(png(Qt::red));
        QFile sheet(folder + QStringLiteral("/red.css"));
        ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
        sheet.write("p, span { color: #ff0000; background-color: #ff0000 }");
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder); // where a relative name would lead
    struct Case {
        const char *name;
        QString html;
        bool picture; // a picture the paste does not carry: a box stands for it
    };
    const QString url = QUrl::fromLocalFile(folder).toString();
    const Case cases[] = {
        {"local picture", "<p>a<img src=\"" + url + "/local.png\">b</p>", true},
        {"relative picture", "<p>a<img src=\"local.png\" alt=\"the logo\">b</p>", true},
        {"pipe", "<p>a<img src=\"" + url + "/pipe\">b</p>", true},
        {"relative pipe", "<p>a<img src=\"pipe\">b</p>", true},
        {"endless file", "<p>a<img src=\"file:///dev/zero\">b</p>", true},
        {"remote picture", "<p>a<img src=\"https://example.invalid/x.png\">b</p>", true},
        {"style sheet",
         "<html><head><link rel=\"stylesheet\" href=\"" + url +
             "/red.css\"></head><body><p>a<span>b</span></p></body></html>",
         false},
        {"relative style sheet",
         "<html><head><link rel=\"stylesheet\" href=\"red.css\"></head><body><p>a<span>b</span></p></body></html>",
         false},
        {"piped style sheet", "<html><head><link rel=\"stylesheet\" href=\"pipe\"></head><body><p>ab</p></body></html>",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder + QStringLiteral("/pipe"));
        WatchedPipe pipe(folder + QStringLiteral("/pipe"));
        QTextDocument note;
        pasteHtml(c.html, note);
        EXPECT_FALSE(pipe.opened());
        EXPECT_EQ(note.toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("ab"));
        for (QTextBlock block = note.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                EXPECT_NE(f.foreground().color(), QColor(Qt::red)) << it.fragment().text().toStdString();
                EXPECT_FALSE(f.hasProperty(QTextFormat::BackgroundBrush)) << it.fragment().text().toStdString();
            }
        const QList<QColor> centres = pictureCentres(note);
        ASSERT_EQ(centres.size(), c.picture ? 1 : 0);
        if (c.picture) {
            EXPECT_TRUE(centres[0].isValid());      // a box is drawn ...
            EXPECT_NE(centres[0], QColor(Qt::red)); // ... not the local picture
        }
    }
    QDir::setCurrent(previous);
}

// What the paste carries is kept: a data: address, or an image offered beside the HTML.
TEST(PastedRichText, PicturesTheClipboardCarriesAreKept)
{
    {
        QTextDocument note;
        pasteHtml("<p>a<img src=\"data:image/png;base64," + QString::fromLatin1(png(Qt::blue).toBase64()) + "\">b</p>",
                  note);
        EXPECT_EQ(pictureCentres(note), QList<QColor>{QColor(Qt::blue)});
    }
    {
        // a picture copied from a note names it in the picture store
        const QString ours = rtf::addPicture(rtf::pictureGroup(png(Qt::yellow), false, QSize(40, 30), QSizeF(40, 30)));
        QTextDocument note;
        pasteHtml("<p>a<img src=\"" + ours + "\">b</p>", note);
        EXPECT_EQ(pictureCentres(note), QList<QColor>{QColor(Qt::yellow)});
    }
    {
        QTextDocument note;
        QMimeData data;
        data.setHtml(QStringLiteral("<p>a<img src=\"https://example.invalid/photo.jpg\">b</p>"));
        data.setImageData(QImage::fromData(png(Qt::green)));
        paste(data, note);
        EXPECT_EQ(pictureCentres(note), QList<QColor>{QColor(Qt::green)});
    }
}

// Colours arrive as the source showed them; "automatic" (no colour, or a see-through one) stays
// the note's own, in the note and in its file.
TEST(PastedRichText, ColoursAsShownAutomaticStaysTheNotesOwn)
{
    QTextDocument note;
    pasteHtml(QStringLiteral("<p><span style=\"color:transparent;background-color:transparent\">auto</span>"
                             "<span style=\"color:#c00000;background-color:#ffff00\">marked</span>"
                             "<span style=\"background:transparent\">plain</span></p>"),
              note);
    QTextDocument back;
    ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(note), &back));
    for (const QTextDocument *document : {&note, &back}) {
        QStringList colours;
        for (auto it = document->begin().begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            colours << it.fragment().text() + "|" +
                           (f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : "own") + "|" +
                           (f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color().name() : "own");
        }
        EXPECT_EQ(colours, (QStringList{"auto|own|own", "marked|#c00000|#ffff00", "plain|own|own"}));
    }
}

// Every item of a pasted list has its label, indented like the note's own lists (the label
// within the note), and the note file says so for each item: read back, the labels are the same.
TEST(PastedRichText, EveryListItemKeepsItsLabel)
{
    QTextDocument note;
    pasteHtml(QStringLiteral("<p>Intro</p><ul><li>apple</li><li>pear</li><li>plum</li></ul>"
                             "<ol><li>one</li><li>two<ol type=\"a\"><li>two a</li><li>two b</li></ol></li>"
                             "<li>three</li></ol><p>End</p>"),
              note);
    auto labels = [](const QTextDocument &document) {
        QStringList out;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.text().isEmpty())
                continue;
            QTextList *list = block.textList();
            const bool bullet = list && list->format().style() == QTextListFormat::ListDisc;
            out << (list ? (bullet ? QStringLiteral("•") : rtf::listItemText(block)) + " " : QString()) + block.text();
        }
        return out;
    };
    const QStringList expected = {"Intro",  "• apple",  "• pear",   "• plum",   "1. one",
                                  "2. two", "a. two a", "b. two b", "3. three", "End"};
    EXPECT_EQ(labels(note), expected);
    for (QTextBlock block = note.begin(); block.isValid(); block = block.next())
        if (block.textList()) {
            SCOPED_TRACE(block.text().toStdString());
            // The label hangs in the item's indent, inside the note: at least Alt+B's 10 pt.
            EXPECT_GE(block.blockFormat().leftMargin() + block.textList()->format().indent() * 40, 13.0);
        }
    const QTextBlock nested = note.findBlock(int(note.toPlainText().indexOf(QStringLiteral("two a"))));
    const QTextBlock outer = note.findBlock(int(note.toPlainText().indexOf(QStringLiteral("three"))));
    EXPECT_GT(nested.blockFormat().leftMargin(), outer.blockFormat().leftMargin());

    QTextDocument back;
    ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(note), &back));
    EXPECT_EQ(labels(back), expected);
}

// Numbered lists keep their start, their style and the values their items name, in the pane
// and in the note file.
TEST(PastedRichText, ListsKeepTheirNumbers)
{
    QTextDocument note;
    pasteHtml(QStringLiteral("<ol start=\"5\"><li>five</li><li>six</li></ol>"
                             "<ol type=\"a\" start=\"3\"><li>c</li><li value=\"10\">j</li><li>k</li></ol>"
                             "<ol type=\"I\"><li value=\"4\">four</li><li>five again</li></ol>"
                             "<ul><li>bullet</li></ul><ol><li>one</li></ol>"),
              note);
    auto labels = [](const QTextDocument &document) {
        QStringList out;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            if (QTextList *list = block.textList(); list && !block.text().isEmpty())
                out << (list->format().style() == QTextListFormat::ListDisc ? u"•"_qs : rtf::listItemText(block)) +
                           u' ' + block.text();
        return out;
    };
    const QStringList expected = {"5. five",  "6. six",        "c. c",     "j. j",  "k. k",
                                  "IV. four", "V. five again", "• bullet", "1. one"};
    EXPECT_EQ(labels(note), expected);
    const QByteArray written = rtf::writeRtf(note);
    EXPECT_TRUE(written.contains("\\levelstartat5") && written.contains("\\levelstartat10")) << written.toStdString();
    QTextDocument back;
    ASSERT_TRUE(rtf::readRtf(written, &back));
    EXPECT_EQ(labels(back), expected);

    // LibreOffice reads the saved note with the same numbers.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: its reading of the numbers is not checked";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QFile file(work.filePath(u"numbers.rtf"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(written);
    file.close();
    ASSERT_TRUE(rtftest::convertWithLibreOffice(soffice, work.filePath(u"profile"_qs), u"txt:Text (encoded):UTF8"_qs,
                                                work.path(), {file.fileName()}));
    QStringList theirs =
        QString::fromUtf8(rtftest::readFile(work.filePath(u"numbers.txt"_qs))).split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : theirs)
        line = line.simplified();
    for (const QString &label : expected)
        if (!label.startsWith(u"•"_qs))
            EXPECT_TRUE(theirs.contains(label)) << label.toStdString() << " in " << theirs.join(u'|').toStdString();
}

// Cells spanning columns and rows arrive merged, and the note file keeps them merged.
TEST(PastedRichText, SpanningCellsStayMerged)
{
    QTextDocument note;
    pasteHtml(QStringLiteral("<table><tr><td colspan=\"2\">wide</td><td rowspan=\"2\">tall</td></tr>"
                             "<tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr></table>"),
              note);
    auto spans = [](const QTextDocument &document) {
        QStringList out;
        for (QTextFrame *frame : document.rootFrame()->childFrames()) {
            auto *table = qobject_cast<QTextTable *>(frame);
            if (!table)
                continue;
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c)
                    if (const QTextTableCell cell = table->cellAt(r, c); cell.row() == r && cell.column() == c)
                        out << QStringLiteral("%1 %2x%3")
                                   .arg(document.toPlainText().mid(cell.firstPosition(),
                                                                   cell.lastPosition() - cell.firstPosition()))
                                   .arg(cell.rowSpan())
                                   .arg(cell.columnSpan());
        }
        return out;
    };
    const QStringList expected = {"wide 1x2", "tall 2x1", "a 1x1", "b 1x1", "c 1x1", "d 1x1", "e 1x1"};
    EXPECT_EQ(spans(note), expected);
    QTextDocument back;
    ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(note), &back));
    EXPECT_EQ(spans(back), expected);
}

// A word processor offers RTF beside HTML: the RTF is read, with our own reader.
TEST(PastedRichText, RtfOfferedBesideHtmlWins)
{
    QTextDocument note;
    QMimeData data;
    data.setHtml(QStringLiteral("<p>from html</p>"));
    data.setData(QStringLiteral("text/rtf"),
                 "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green128\\blue0;}"
                 "\\f0\\fs24 {\\b\\cf1 from rtf}\\par}");
    paste(data, note);
    EXPECT_EQ(note.toPlainText(), QStringLiteral("from rtf"));
    const QTextCharFormat f = note.begin().begin().fragment().charFormat();
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_EQ(f.foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(f.fontPointSize(), 12);
}

// HTML within what our own reader follows lands as it does through Qt's import and the passes
// after it; HTML beyond it goes through Qt's import. Compared as the note file each paste
// makes, byte for byte, pasted into an empty note and between two words.
TEST(PastedRichText, OwnHtmlReaderLandsWhatQtsImportLands)
{
    QFile chromium(rtftest::sourceDir() + QStringLiteral("/tests/data/paste/chromium-copy.html"));
    ASSERT_TRUE(chromium.open(QIODevice::ReadOnly));
    const struct {
        const char *name;
        QString html;
        bool followed;
    } cases[] = {
        {"a copy from Chromium", QString::fromUtf8(chromium.readAll()), true},
        {"white space and breaks", "<p>a  b </p><p> c<br> d</p>x<p>a <b> b</b> <i>c</i></p>", true},
        {"headings", "<h1>1</h1><h2>2</h2><h3>3</h3><h4>4</h4><h5>5</h5><h6>6</h6>", true},
        {"text of the body's own", "start <b>bold</b><p>p</p> tail", true},
        {"fragment markers", "<html><body>\n<!--StartFragment--><p>x</p><!--EndFragment-->\n</body></html>", true},
        {"nested bullets, a numbered list from 3",
         "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul><ol start=\"3\" type=\"a\"><li>x</li></ol>", true},
        {"nested numbers", "<ol><li>a</li><li>b<ol type=\"i\"><li>c</li></ol></li></ol><p>z</p>", true},
        {"a table first", "<table><tr><td>a</td><td>b</td></tr></table>", true},
        {"a table with borders and headers",
         "<p>x</p><table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" style=\"width:900px\"><tr><th>a</th>"
         "<th>b</th><th>c</th></tr><tr><td>1</td><td>2</td><td>3</td></tr></table><p>y</p>",
         true},
        {"tables and a list in turn",
         "<table><tr><td>a</td></tr></table><table><tr><td>b</td></tr></table><ul><li>x</li></ul>", true},
        {"sizes in pixels and points",
         "<div style=\"font-size:15px\">x<span style=\"font-size:20px\">y</span></div><p "
         "style=\"font-size:12pt\">x<span "
         "style=\"font-size:20px\">y</span></p><h1><span style=\"font-size:9pt\">z</span>big</h1>",
         true},
        {"links, decoration, sub and superscript",
         "<p style=\"text-align:center\">c</p><p><a href=\"http://x.org/?a=1&amp;b=2\">l <b>b</b> m</a><a "
         "href=\"y\" style=\"text-decoration:none;color:red\">m</a> <u>u</u><s>s</s><sub>2</sub><sup>3</sup></p>",
         true},
        {"decoration inside decoration",
         "<p><span style=\"text-decoration:underline\"><s>x</s></span><s><span "
         "style=\"text-decoration:underline\">y</span></s><u><span style=\"text-decoration:none\">z</span></u></p>",
         true},
        {"colours and backgrounds",
         "<p style=\"color:rgba(0,0,0,0);background:transparent\">t</p><p style=\"color:#abc\">u</p>"
         "<div style=\"background-color:rgb(255,0,0)\">x<span>y</span><b style=\"background:yellow\">z<i>w</i></b>"
         "</div>",
         true},
        {"weights and styles",
         "<h2 style=\"font-weight:400\">n</h2><p style=\"font-weight:600\">b</p><p style=\"font-style:italic\">i</p>",
         true},
        {"entities and other scripts", "<p>&#x41;&#66;&hellip;&euro;&nbsp;caf&eacute; 漢字 😀 a\\b{c}</p>", true},
        {"fonts",
         "<p><font color=\"red\" face=\"Courier New\">f</font><span style=\"font-family:'DejaVu "
         "Serif', serif\">s</span></p>",
         true},
        {"a picture",
         "<p>a<img src=\"data:image/png;base64," + QString::fromLatin1(png(Qt::blue).toBase64()) + "\">b</p>", false},
        {"a style sheet", "<style>p{color:red}</style><p>x</p>", false},
        {"a spanning cell", "<table><tr><td colspan=\"2\">a</td></tr><tr><td>b</td><td>c</td></tr></table>", false},
        {"preformatted text", "<pre>a   b</pre>", false},
        {"a paragraph inside a division", "<div><p>a</p></div>", false},
        {"an entity it does not know", "<p>&frac12;</p>", false},
        {"an element left open", "<p>a<p>b", false},
        {"an end of the body that was never opened", "a</body> b", false},
        {"spaces after the last paragraph", "<p>a</p> \n ", false},
        {"a body with a style of its own", "<body style=\"font-size:15px\"><h1>a</h1></body>", false},
        {"a link inside a link", "<p><a href=\"x\">a<a href=\"y\">b</a></a></p>", false},
    };
    // Where the paste lands: the paragraphs around the caret join the first and the last one
    // pasted, as a fragment inserted there joins them.
    const struct {
        const char *name;
        QString text;
        int anchor, position;
        bool inList, inTable;
    } places[] = {
        {"an empty note", QString(), 0, 0, false, false},
        {"between two words", QStringLiteral("before after"), 7, 7, false, false},
        {"the start of a note", QStringLiteral("before after"), 0, 0, false, false},
        {"the end of a note", QStringLiteral("before\nafter"), 12, 12, false, false},
        {"over a selection", QStringLiteral("before after"), 2, 9, false, false},
        {"a list item", QStringLiteral("one\ntwo"), 2, 2, true, false},
        {"a table's cell", QStringLiteral("one"), 2, 2, false, true},
    };
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!pastedhtml::toRtf(c.html, font, 464).isEmpty(), c.followed);
        QMimeData data;
        data.setHtml(c.html);
        for (const auto &place : places) {
            QByteArray notes[3];
            for (int way = 0; way < 3; ++way) {
                QTextDocument note;
                note.setDefaultFont(font);
                note.setTextWidth(480);
                note.setPlainText(place.text);
                QTextCursor at(&note);
                if (place.inList)
                    at.createList(QTextListFormat::ListDisc);
                if (place.inTable) { // a table of two cells before "one", "x" in its first
                    at.insertTable(1, 2);
                    at.insertText(QStringLiteral("x"));
                }
                at.setPosition(place.anchor);
                at.setPosition(place.position, QTextCursor::KeepAnchor);
                ASSERT_EQ(at.currentTable() != nullptr, place.inTable);
                const QString before = note.toPlainText();
                at.beginEditBlock();
                if (way == 0)
                    pastedrichtext::paste(data, at);
                else
                    at.insertFragment(way == 1 ? pastedrichtext::keepable(data, note)
                                               : pastedrichtext::keepableThroughQt(data, note));
                at.endEditBlock();
                // the caret ends after the paste, and one undo takes the paste away whole
                notes[way] = rtf::writeRtf(note) + "caret at " + QByteArray::number(at.position());
                note.undo();
                EXPECT_EQ(note.toPlainText(), before) << "undone at " << place.name << ", way " << way;
            }
            EXPECT_EQ(notes[0].toStdString(), notes[2].toStdString()) << "pasted at " << place.name;
            EXPECT_EQ(notes[1].toStdString(), notes[2].toStdString()) << "pasted at " << place.name;
        }
    }
}
