// Pasting into the pane, on the offscreen platform: a paste is an undo step of its own, paste
// as plain text takes the format at the caret, text typed after a pasted picture has a font of
// its own, and a pasted table fits the pane whatever widths it came with.
#include "richtext/richedit.h"
#include "support/testimages.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

namespace {

// Hands the data to the application clipboard, which takes ownership of it, so callers allocate it
// with new and never delete it.
void offer(QMimeData *data)
{
    QApplication::clipboard()->setMimeData(data);
}

// A null text leaves the data with an HTML part only; pass a non-null string to add a plain text
// part as well.
void offerHtml(const QString &html, const QString &text = QString())
{
    auto *data = new QMimeData;
    data->setHtml(html);
    if (!text.isNull())
        data->setText(text);
    offer(data);
}

// The format of the character just before the caret, as the document holds it.
QTextCharFormat formatBeforeCaret(const TRichEdit &pane)
{
    // The character before the caret is at one less than the caret position. The loop finds the
    // fragment whose range covers that position and returns its format. An empty format is
    // returned when no fragment covers it.
    const int position = pane.textCursor().position() - 1;
    const QTextBlock block = pane.document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(position))
            return it.fragment().charFormat();
    return QTextCharFormat();
}

// Used as the default font and, in the HTML case, as the selection font, so any serif font found
// later can only have come from the pasted text before the picture.
const TextAttributes arial{QStringLiteral("Arial"), 10, 0, QColor(Qt::black)};

} // namespace

// Each slot ending in _data is a QTest data function that supplies the rows for the slot of the
// same name without the suffix.
class TestPaste : public QObject {
    Q_OBJECT
private slots:
    void pasteIsAnUndoStepOfItsOwn_data();
    void pasteIsAnUndoStepOfItsOwn();
    void plainTextTakesTheFormatAtTheCaret();
    void textAfterAPastedPictureHasItsOwnFont_data();
    void textAfterAPastedPictureHasItsOwnFont();
    void pastedTableFitsAndCellsKeepTheViewStill_data();
    void pastedTableFitsAndCellsKeepTheViewStill();
};

// One row for each paste path, so both are held to the same undo rule.
void TestPaste::pasteIsAnUndoStepOfItsOwn_data()
{
    QTest::addColumn<bool>("plain");
    QTest::newRow("rich") << false;
    QTest::newRow("plain text") << true;
}

void TestPaste::pasteIsAnUndoStepOfItsOwn()
{
    QFETCH(bool, plain);
    TRichEdit pane;
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setFocus();
    // Typed before the paste, so there is an earlier undo step that must stay separate.
    QTest::keyClicks(&pane, QStringLiteral("abc "));
    offerHtml(QStringLiteral("<p>pasted</p>"), QStringLiteral("pasted"));
    plain ? pane.PasteAsPlainText() : pane.PasteFromClipboard();
    QTest::keyClicks(&pane, QStringLiteral(" typed"));
    QCOMPARE(pane.Text(), QStringLiteral("abc pasted typed"));
    // Two undos must split the text at both edges of the paste. The first removes only " typed"
    // and the second only "pasted", so neither the typing nor the "abc " may merge with the paste.
    pane.Undo();
    QCOMPARE(pane.Text(), QStringLiteral("abc pasted"));
    pane.Undo();
    QCOMPARE(pane.Text(), QStringLiteral("abc "));
}

void TestPaste::plainTextTakesTheFormatAtTheCaret()
{
    TRichEdit pane;
    // The attributes are set before the bracket is inserted, so the bracket carries them and the
    // caret sits right after it.
    pane.setSelAttributes({QStringLiteral("DejaVu Serif"), 14, fontstyle::Italic, QColor(Qt::blue)});
    pane.setSelText(QStringLiteral("["));
    // The HTML part is bold, red and large, and only the plain text part holds "last". The
    // expected text therefore shows that the plain part is used, with its CRLF and U+2029
    // separator both turned into newlines.
    offerHtml(QStringLiteral("<b style=\"color:red;font-size:30px\">Bold</b><br>next"),
              QStringLiteral("Bold\r\nnext\u2029last"));
    pane.PasteAsPlainText();
    QCOMPARE(pane.Text(), QStringLiteral("[Bold\nnext\nlast"));
    // The character before the caret is the final t of "last". It must carry the bracket's font,
    // size, italic style and colour, and none of the HTML styling.
    const QTextCharFormat f = formatBeforeCaret(pane);
    QCOMPARE(f.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
    QCOMPARE(f.fontPointSize(), 14.0);
    QVERIFY(f.fontItalic());
    QVERIFY(f.fontWeight() != QFont::Bold);
    QCOMPARE(f.foreground().color(), QColor(Qt::blue));
}

void TestPaste::textAfterAPastedPictureHasItsOwnFont_data()
{
    QTest::addColumn<bool>("html");
    QTest::newRow("image") << false;
    QTest::newRow("html ending in a picture") << true;
}

void TestPaste::textAfterAPastedPictureHasItsOwnFont()
{
    QFETCH(bool, html);
    TRichEdit pane;
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setFocus();
    // Arial 10 is the default, so serif at 14 points can only come from the text before the
    // picture.
    pane.setDefAttributes(arial);
    // The text before the picture is in DejaVu Serif 14: in the pane, or in the pasted HTML.
    pane.setSelAttributes(html ? arial : TextAttributes{QStringLiteral("DejaVu Serif"), 14, 0, QColor(Qt::black)});
    if (html) {
        // A serif span followed by an inline 20 by 10 blue PNG given as a base64 data URI, so the
        // HTML ends in the picture.
        offerHtml("<p><span style=\"font-family:'DejaVu Serif';font-size:14pt\">Serif</span><img "
                  "src=\"data:image/png;base64," +
                  QString::fromLatin1(pngOf(QSize(20, 10), Qt::blue).toBase64()) + "\"></p>");
    } else {
        // The clipboard holds only image/png data, with no text or HTML part.
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), pngOf(QSize(20, 10), Qt::blue));
        offer(data);
    }
    pane.PasteFromClipboard();
    // The picture is stored in the document as an object replacement character, and it must be the
    // last character.
    QVERIFY(pane.document()->toPlainText().endsWith(QChar::ObjectReplacementCharacter));
    QTest::keyClicks(&pane, QStringLiteral("x"));
    const QTextCharFormat typed = formatBeforeCaret(pane);
    // The typed x must not inherit the image format, and it must take the serif font and size of
    // the text before the picture.
    QVERIFY(!typed.isImageFormat());
    QCOMPARE(typed.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
    QCOMPARE(typed.fontPointSize(), 14.0);
    // A new default font leaves it as it is.
    pane.setDefAttributes({QStringLiteral("DejaVu Sans Mono"), 20, fontstyle::Bold, QColor(Qt::black)});
    // The format is resolved against the document's default font, so any property the format
    // leaves unset shows the new default. The checks then prove that family, size and weight are
    // all held by the character itself.
    const QFont shown = formatBeforeCaret(pane).font().resolve(pane.document()->defaultFont());
    QCOMPARE(shown.family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(shown.pointSizeF(), 14.0);
    QVERIFY(!shown.bold());
}

void TestPaste::pastedTableFitsAndCellsKeepTheViewStill_data()
{
    QTest::addColumn<QString>("widths");
    QTest::addColumn<bool>("wrap");
    QTest::newRow("pixels") << QStringLiteral("width=\"600\"") << true;
    QTest::newRow("percentages") << QStringLiteral("width=\"50%\"") << true;
    // An empty width string leaves each cell as "<td >", with no width at all.
    QTest::newRow("none") << QString() << true;
    QTest::newRow("pixels, no word wrap") << QStringLiteral("width=\"600\"") << false;
}

void TestPaste::pastedTableFitsAndCellsKeepTheViewStill()
{
    QFETCH(QString, widths);
    QFETCH(bool, wrap);
    TRichEdit pane;
    pane.setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    pane.resize(360, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setFocus();
    QString rows;
    // Four rows by three columns gives 12 cells, each with enough words to need wrapping in a
    // narrow column.
    for (int r = 0; r < 4; ++r) {
        rows += QStringLiteral("<tr>");
        for (int c = 0; c < 3; ++c)
            rows += QStringLiteral("<td %1>cell %2 %3 with some words</td>").arg(widths).arg(r).arg(c);
        rows += QStringLiteral("</tr>");
    }
    offerHtml(QStringLiteral("<p>before</p><table border=\"1\">%1</table><p>after</p>").arg(rows));
    pane.PasteFromClipboard();
    QTextTable *table = nullptr;
    // The ternary keeps the first table among the root frame's children and ignores any that come
    // after it.
    for (QTextFrame *frame : pane.document()->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(frame);
    QVERIFY(table);
    QCOMPARE(table->columns(), 3);
    // Lets layout and scroll bar ranges settle before positions are measured.
    QApplication::processEvents();

    // Every cell's text lies within the pane; a pane that does not wrap lines scrolls sideways
    // as far as its widest line, cells included.
    for (int c = 0; c < 3; ++c) {
        QTextCursor end = table->cellAt(0, c).lastCursorPosition();
        // Cursor rectangles are in viewport coordinates, so the right edge of the last position in
        // a cell is where that cell's text ends on screen.
        const int right = pane.cursorRect(end).right();
        // With wrapping the text must fit the viewport. Without it the limit grows by the scroll
        // range. For example, a 340 pixel viewport with a maximum of 260 allows up to 600.
        const int reach = pane.viewport()->width() + (wrap ? 0 : pane.horizontalScrollBar()->maximum());
        QVERIFY2(right <= reach, qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(c).arg(right).arg(reach)));
    }
    // Made narrower than the table, the pane scrolls sideways to all of its cells.
    pane.resize(200, 300);
    QApplication::processEvents();
    for (int c = 0; c < 3; ++c) {
        QTextCursor end = table->cellAt(3, c).lastCursorPosition();
        // Adding the scroll value turns the viewport coordinate into a document coordinate, so the
        // check holds wherever the view is scrolled.
        const int right = pane.cursorRect(end).right() + pane.horizontalScrollBar()->value();
        const int reach = pane.viewport()->width() + pane.horizontalScrollBar()->maximum();
        QVERIFY2(right <= reach,
                 qPrintable(QStringLiteral("narrower: column %1 ends at %2 of %3").arg(c).arg(right).arg(reach)));
    }
    // Restoring the wider pane before navigating, so with wrapping a horizontal scroll value of
    // zero is expected.
    pane.resize(360, 300);
    QApplication::processEvents();
    // A pane that does not wrap may scroll sideways as a matter of course, so the steadiness
    // checks run only with wrapping.
    if (!wrap)
        return;
    // Tab, arrows and clicks through the cells leave the view where it was.
    QTextCursor first = table->cellAt(0, 0).firstCursorPosition();
    pane.setTextCursor(first);
    // As many Tabs as there are cells, with the scroll value checked after each one.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(&pane, Qt::Key_Tab);
        QCOMPARE(pane.horizontalScrollBar()->value(), 0);
    }
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Right, Qt::Key_End, Qt::Key_Left, Qt::Key_Down})
        QTest::keyClick(&pane, key);
    QCOMPARE(pane.horizontalScrollBar()->value(), 0);
    // Clicks the centre of the caret rectangle at the start of the bottom-right cell.
    const QRect lastCell = pane.cursorRect(table->cellAt(3, 2).firstCursorPosition());
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, lastCell.center());
    QCOMPARE(pane.horizontalScrollBar()->value(), 0);
}

// QTEST_MAIN supplies main and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPaste)
#include "tst_paste.moc"
