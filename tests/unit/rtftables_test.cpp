// Tables in RTF: merged cells and tables nested in cells, as read, as written and read again,
// and as LibreOffice reads what we write.
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"
#include "rtftestsupport.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Declared ahead because cellContent and tableLayout call each other: a cell that holds a table is
// written out with that table's own layout, in braces.
QString tableLayout(const QTextDocument &doc, QTextTable *table);

// A cell's paragraphs (the empty ones left out) and its tables in braces, joined by spaces.
QString cellContent(const QTextDocument &doc, QTextTable *table, const QTextTableCell &cell)
{
    // Walks the document's blocks from the cell's first position up to its last. A nested table's
    // blocks fall inside that range too, so they are gathered as one braced part and not as loose
    // paragraphs.
    QStringList parts;
    for (QTextBlock b = doc.findBlock(cell.firstPosition()); b.isValid() && b.position() <= cell.lastPosition();
         b = b.next()) {
        // Climbs from the block's own frame to the frame that sits directly under `table`. If that
        // frame is a table other than `table`, the block belongs to a table nested in this cell,
        // however deep it sits.
        QTextFrame *frame = QTextCursor(b).currentFrame();
        while (frame && frame->parentFrame() && frame->parentFrame() != table)
            frame = frame->parentFrame();
        if (auto *inner = qobject_cast<QTextTable *>(frame); inner && inner != table) {
            parts << u'{' + tableLayout(doc, inner) + u'}';
            // Jumps to the block at the nested table's last position; the loop's b.next() then
            // resumes after the whole nested table, so none of its paragraphs is listed a second
            // time.
            b = doc.findBlock(inner->lastPosition());
            continue;
        }
        // Empty paragraphs are dropped, so an empty cell gives "" and a merged empty cell shows as
        // "[ 1x2]", as in EmptyMergedCells.
        if (!b.text().isEmpty())
            parts << b.text();
    }
    return parts.join(u' ');
}

// Rows joined by "/", each cell as [text] with " RxC" when it spans; covered cells left out.
QString tableLayout(const QTextDocument &doc, QTextTable *table)
{
    QStringList rows;
    for (int r = 0; r < table->rows(); ++r) {
        QString row;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // cellAt returns the spanning cell for every grid position it covers. Only the
            // position matching the cell's own row and column writes it. In MergedDown the 3x1
            // cell "a" is written in row 0, so rows 1 and 2 show only [c] and [d].
            if (cell.row() != r || cell.column() != c)
                continue;
            row += u'[' + cellContent(doc, table, cell);
            // A span suffix appears only when a span exceeds one. A cell two columns wide in one
            // row gives "[a 1x2]".
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                row += QStringLiteral(" %1x%2").arg(cell.rowSpan()).arg(cell.columnSpan());
            row += u']';
        }
        rows << row;
    }
    return rows.join(u'/');
}

// The document's own tables, joined by " + ".
QString layout(const QTextDocument &doc)
{
    QStringList tables;
    // Only the root frame's direct children are listed, so a nested table shows up only inside the
    // braces of its cell, never as a table of its own here.
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(frame))
            tables << tableLayout(doc, t);
    return tables.join(QStringLiteral(" + "));
}

// Depth grows only on table frames; other frames pass their depth through unchanged. The root is
// 0, a top-level table 1 and a table in one of its cells 2.
int deepestTable(QTextFrame *frame, int depth = 0)
{
    int deepest = depth;
    for (QTextFrame *child : frame->childFrames())
        deepest = std::max(deepest, deepestTable(child, depth + (qobject_cast<QTextTable *>(child) ? 1 : 0)));
    return deepest;
}

struct TableCase {
    const char *name;
    // Only the body is stored: document() adds the header, a font and the closing paragraph.
    QByteArray rtf; // the body, inside {\rtf1 …}
    // The expected tableLayout of the document's top-level tables, joined by " + " when there are
    // several.
    QString layout;
};

// Lets googletest print a failing case by its name instead of its raw bytes.
void PrintTo(const TableCase &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray document(const QByteArray &body)
{
    // Puts a font table in front of the body. It also ends it with an "after" paragraph, so a test
    // can see that the table ends where the body does and swallows no text after it.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + body + "\\pard after\\par}";
}

// Three cells of 1000 twips, as Word writes every row.
const QByteArray plainRow = "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl c\\cell d\\cell e\\cell\\row ";

// clang-format off
const TableCase tableCases[] = {
    {"MergedAcross", "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\pard\\intbl a\\cell\\cell b\\cell\\row " + plainRow,
     u"[a 1x2][b]/[c][d][e]"_qs},
    {"WiderCellSpansColumns", "\\trowd\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell\\row " + plainRow,
     u"[a 1x2][b]/[c][d][e]"_qs},
    {"EdgesAFewTwipsApartAreOne", "\\trowd\\cellx1010\\cellx1995\\cellx3000\\pard\\intbl a\\cell b\\cell x\\cell\\row " + plainRow,
     u"[a][b][x]/[c][d][e]"_qs},
    {"MergedDown", "\\trowd\\clvmgf\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row "
                   "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl\\cell c\\cell\\row "
                   "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl\\cell d\\cell\\row ",
     u"[a 3x1][b]/[c]/[d]"_qs},
    {"MergedAcrossAndDown", "\\trowd\\clvmgf\\clmgf\\cellx1000\\clvmgf\\clmrg\\cellx2000\\cellx3000\\pard\\intbl a\\cell\\cell b\\cell\\row "
                            "\\trowd\\clvmrg\\clmgf\\cellx1000\\clvmrg\\clmrg\\cellx2000\\cellx3000\\pard\\intbl\\cell\\cell c\\cell\\row " + plainRow,
     u"[a 2x2][b]/[c]/[c][d][e]"_qs},
    {"EmptyMergedCells", "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\clvmgf\\cellx3000\\pard\\intbl\\cell\\cell\\cell\\row "
                         "\\trowd\\cellx1000\\cellx2000\\clvmrg\\cellx3000\\pard\\intbl c\\cell d\\cell\\cell\\row ",
     u"[ 1x2][ 2x1]/[c][d]"_qs},
    {"MergedAtRowEnd", "\\trowd\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000\\pard\\intbl a\\cell b\\cell\\cell\\row " + plainRow,
     u"[a][b 1x2]/[c][d][e]"_qs},
    {"ShortRowEndsWithAWideCell", plainRow + "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row ",
     u"[c][d][e]/[a][b 1x2]"_qs},
    // Merges that make no sense: each cell stays a cell, no text is lost.
    {"MergeLeftOfTheFirstCell", "\\trowd\\clmrg\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row ", u"[a][b]"_qs},
    {"MergeUpInTheFirstRow", "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row ", u"[a][b]"_qs},
    {"MergeUpIntoACellOfAnotherWidth", plainRow + "\\trowd\\clvmrg\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell\\row ",
     u"[c][d][e]/[a 1x2][b]"_qs},
    {"MergedCellsTextJoinsTheFirst", "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\pard\\intbl a\\cell z\\cell\\row "
                                     "\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell d\\cell\\row ",
     u"[a z 1x2]/[c][d]"_qs},
    {"EdgesGoingBackwards", "\\trowd\\cellx3000\\cellx1000\\cellx500\\pard\\intbl a\\cell b\\cell x\\cell\\row ",
     u"[a][b][x]"_qs},
    {"MoreCellsThanEdges", "\\trowd\\cellx1000\\pard\\intbl a\\cell b\\cell x\\cell\\row ", u"[a][b][x]"_qs},
    {"RowWithoutItsRow", "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\pard\\par ", u"[a][b]"_qs},
    // Tables in cells.
    {"NestedTable", "\\trowd\\cellx4000\\cellx8000\\pard\\intbl\\itap2 a\\nestcell b\\nestcell"
                    "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
                    "\\pard\\intbl\\itap2 c\\nestcell d\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
                    "{\\nonesttables\\par}\\pard\\intbl\\itap1 under\\cell x\\cell\\row ",
     u"[{[a][b]/[c][d]} under][x]"_qs},
    {"NestedTableAfterTextAndMerged", "\\trowd\\cellx4000\\pard\\intbl above\\par\\pard\\intbl\\itap2 a\\nestcell\\nestcell b\\nestcell"
                                      "{\\*\\nesttableprops\\trowd\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000\\nestrow}"
                                      "{\\nonesttables\\par}\\pard\\intbl\\itap2 c\\nestcell d\\nestcell e\\nestcell"
                                      "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\cellx3000\\nestrow}"
                                      "{\\nonesttables\\par}\\pard\\intbl\\cell\\row ",
     u"[above {[a][b 1x2]/[c][d][e]}]"_qs},
    {"TwoDeep", "\\trowd\\cellx6000\\pard\\intbl\\itap3 deep\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}"
                "\\pard\\intbl\\itap2 mid\\nestcell{\\*\\nesttableprops\\trowd\\cellx3000\\nestrow}\\pard\\intbl\\cell\\row ",
     u"[{[{[deep]} mid]}]"_qs},
    {"NestedRowWithoutOuterCellEnd", "\\trowd\\cellx4000\\pard\\intbl\\itap2 a\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}\\row ",
     u"[{[a]}]"_qs},
};
// clang-format on

class RtfTables : public ::testing::TestWithParam<TableCase> {};

// Each case's layout must hold three times: as read, after writing and reading back, and after
// copying the document whole.
TEST_P(RtfTables, ReadWrittenAndReadAgain)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(document(GetParam().rtf), &doc));
    EXPECT_EQ(layout(doc).toStdString(), GetParam().layout.toStdString());
    EXPECT_TRUE(doc.toPlainText().endsWith(u"after"_qs)) << "the paragraph after the table";
    // Streamed with the layout check below, the written RTF shows exactly what the reader was
    // given when the second read differs.
    const QByteArray written = rtf::writeRtf(doc);
    QTextDocument again;
    ASSERT_TRUE(rtf::readRtf(written, &again));
    EXPECT_EQ(layout(again).toStdString(), GetParam().layout.toStdString()) << written.toStdString();
    // Comparing the plain text of both documents catches words lost or moved between cells, which
    // the layout alone could miss for empty paragraphs.
    EXPECT_EQ(again.toPlainText().toStdString(), doc.toPlainText().toStdString());
    // Copied whole, as a paste copies it: a cell whose spans Qt's table no longer agrees with
    // would come out of the copy with other rows, and Qt then writes past the end of its grid.
    QTextDocument copy;
    // The fragment takes the whole document, so every table and its merges are copied together.
    QTextCursor(&copy).insertFragment(QTextDocumentFragment(&doc));
    EXPECT_EQ(layout(copy).toStdString(), GetParam().layout.toStdString()) << "copied";
}

// The case names become the test names, so each must stay a valid googletest name: letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Cases, RtfTables, ::testing::ValuesIn(tableCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Hostile nesting: tables deeper than the pane keeps join the deepest kept one, text and all.
TEST(RtfTablesDepth, DeepNestingIsLimited)
{
    // One outer cell of 9000 twips holds tables nested from level 200 down to 2. Each level ends
    // with its own \nestcell and \nesttableprops row, and "outer" closes the outer cell.
    QByteArray body = "\\trowd\\cellx9000 ";
    for (int depth = 200; depth >= 2; --depth)
        body += "\\pard\\intbl\\itap" + QByteArray::number(depth) + " t" + QByteArray::number(depth) +
                "\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}";
    body += "\\pard\\intbl outer\\cell\\row ";
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(document(body), &doc));
    // Depth 8 counts the top-level table as 1. The reader keeps tables only down to the eighth
    // level, and the words of deeper levels (t9 to t200) must still be found in the text.
    EXPECT_EQ(deepestTable(doc.rootFrame()), 8);
    const QString text = doc.toPlainText();
    for (const char *word : {"t200", "t9", "t8", "t2", "outer", "after"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
    QTextDocument again;
    ASSERT_TRUE(rtf::readRtf(rtf::writeRtf(doc), &again));
    // The capped nesting must survive writing and reading back unchanged.
    EXPECT_EQ(layout(again).toStdString(), layout(doc).toStdString());
}

// The tables and cells of a document, nested ones included, as "tables/cells".
QString tableCounts(QTextFrame *frame)
{
    // Cells are counted once, at their top-left grid position, so a merged cell counts as one.
    // That matches one <td> in the HTML LibreOffice writes for it.
    int tables = 0, cells = 0;
    // A std::function and not a plain lambda, because the walk calls itself for each child frame.
    std::function<void(QTextFrame *)> walk = [&](QTextFrame *f) {
        if (auto *t = qobject_cast<QTextTable *>(f)) {
            ++tables;
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c)
                    cells += t->cellAt(r, c).row() == r && t->cellAt(r, c).column() == c;
        }
        for (QTextFrame *child : f->childFrames())
            walk(child);
    };
    walk(frame);
    // Written as "tables/cells", e.g. "2/6" for a table of one cell that holds a nested table of
    // five cells.
    return QStringLiteral("%1/%2").arg(tables).arg(cells);
}

// LibreOffice reads the tables we write with the tables and cells the pane shows: merged
// cells as one, nested tables as tables.
TEST(RtfTablesLibreOffice, SameTablesAndCellsAsThePane)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: its reading of our tables is not checked";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QStringList inputs;
    std::vector<QString> shown;
    // Every case is written to its own file named after the case. The counts the pane shows are
    // kept in the same order as tableCases.
    for (const TableCase &c : tableCases) {
        QTextDocument doc;
        ASSERT_TRUE(rtf::readRtf(document(c.rtf), &doc));
        shown.push_back(tableCounts(doc.rootFrame()));
        QFile f(work.filePath(QLatin1String(c.name) + u".rtf"_qs));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf::writeRtf(doc));
        inputs << f.fileName();
    }
    // One conversion runs for all files at once. The HTML of each input is read back from
    // html/<case name>.html.
    ASSERT_TRUE(rtftest::convertWithLibreOffice(soffice, work.filePath(u"profile"_qs), u"html:HTML (StarWriter)"_qs,
                                                work.filePath(u"html"_qs), inputs));
    // shown[i] and tableCases[i] pair up by index, because both were filled in the same loop over
    // the cases.
    for (size_t i = 0; i < std::size(tableCases); ++i) {
        const QByteArray html =
            rtftest::readFile(work.filePath(u"html/"_qs + QLatin1String(tableCases[i].name) + u".html"_qs));
        // Plain substring counts of "<table" and "<td" in the HTML, formatted like tableCounts so
        // the two strings compare directly.
        EXPECT_EQ(QStringLiteral("%1/%2").arg(html.count("<table")).arg(html.count("<td")).toStdString(),
                  shown[i].toStdString())
            << tableCases[i].name;
    }
}

} // namespace
