// Rich text as plain text for text files and the clipboard: tables as tab-separated rows, and
// none of the document's own marks left.
#include "richtext/plaintext.h"
#include "richtext/richedit.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

// "before", a 2 x 3 table (the middle cell of the lower row empty, a line break in the last
// cell), a picture and "after".
QTextDocument *tableNote()
{
    auto *document = new QTextDocument;
    QTextCursor c(document);
    c.insertText(QStringLiteral("before"));
    QTextTable *table = c.insertTable(2, 3);
    const char *cells[2][3] = {{"a1", "b1", "c1"}, {"a2", "", "c2"}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            QTextCursor cell = table->cellAt(row, column).firstCursorPosition();
            cell.insertText(QString::fromLatin1(cells[row][column]));
        }
    QTextCursor last = table->cellAt(1, 2).lastCursorPosition();
    last.insertText(QString(QChar::LineSeparator) + QStringLiteral("more"));
    c.movePosition(QTextCursor::End);
    document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")),
                          QImage(4, 4, QImage::Format_RGB32));
    c.insertImage(QStringLiteral("pic"));
    c.insertText(QStringLiteral("after"));
    return document;
}

bool holdsInternalMarks(const QString &text)
{
    for (const char16_t mark : {u'\xFDD0', u'\xFDD1', u'\xFFFC', u'\x2028', u'\x2029'})
        if (text.contains(QChar(mark)))
            return true;
    return false;
}

} // namespace

TEST(PlainText, TableCellsByTabsRowsByLineEnds)
{
    std::unique_ptr<QTextDocument> document(tableNote());
    const QString whole = plaintext::of(*document);
    EXPECT_EQ(whole, QStringLiteral("before\na1\tb1\tc1\na2\t\tc2\nmore\nafter")) << whole.toStdString();
    EXPECT_FALSE(holdsInternalMarks(whole));
    // Qt's own plain text of the same selection is what must not reach a file.
    QTextCursor all(document.get());
    all.select(QTextCursor::Document);
    EXPECT_TRUE(holdsInternalMarks(all.selectedText()));
    EXPECT_EQ(plaintext::ofSelection(all), whole);
}

TEST(PlainText, SelectionsStartAndEndWhereSelected)
{
    std::unique_ptr<QTextDocument> document(tableNote());
    const QString whole = document->toRawText();
    const auto from = [&](const char *text) { return int(whole.indexOf(QString::fromLatin1(text))); };
    const struct {
        const char *name;
        int from, to;
        const char *expected;
    } cases[] = {
        {"inside one word", 1, 4, "efo"},
        {"nothing", 3, 3, ""},
        // Into or out of a table the selection takes the whole table, as it shows.
        {"into the table", 2, from("b1") + 1, "fore\na1\tb1\tc1\na2\t\tc2\nmore"},
        {"out of the table", from("c2"), from("after") + 2, "a1\tb1\tc1\na2\t\tc2\nmore\naf"},
        // Within a table it selects a block of cells.
        {"one row's cells", from("b1"), from("c1") + 2, "b1\tc1"},
        {"across rows", from("b1"), from("c2") + 1, "b1\tc1\n\tc2\nmore"},
        {"inside one cell", from("c2"), from("c2") + 2, "c2"},
    };
    for (const auto &c : cases) {
        QTextCursor selection(document.get());
        selection.setPosition(c.from);
        selection.setPosition(c.to, QTextCursor::KeepAnchor);
        EXPECT_EQ(plaintext::ofSelection(selection), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(PlainText, ParagraphsAndBreaksAsLineEnds)
{
    QTextDocument document;
    QTextCursor c(&document);
    c.insertText(QStringLiteral("one"));
    c.insertBlock();
    c.insertText(QStringLiteral("two") + QChar(QChar::LineSeparator) + QStringLiteral("three\u00a0four"));
    c.insertBlock();
    EXPECT_EQ(plaintext::of(document), QStringLiteral("one\ntwo\nthree\u00a0four\n"));
}

TEST(PlainText, CopiedTableOnTheClipboardAsTabbedRowsRichFormatsKept)
{
    TRichEdit pane;
    std::unique_ptr<QTextDocument> source(tableNote());
    QTextCursor all(source.get());
    all.select(QTextCursor::Document);
    QTextCursor(pane.document()).insertFragment(all.selection());
    pane.selectAll();
    pane.copy();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text(), QStringLiteral("before\na1\tb1\tc1\na2\t\tc2\nmore\nafter"));
    // The rich formats are still there, and making them leaves the plain text as it is.
    EXPECT_TRUE(copied->hasHtml());
    EXPECT_TRUE(copied->html().contains(QStringLiteral("b1")));
    EXPECT_FALSE(holdsInternalMarks(copied->text()));
}
