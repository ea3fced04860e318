// The panes' own document layout: it lays out what is shown and estimates the rest. Hit
// testing, caret movement and painting must agree with what is laid out, laid out or not.
#include "richtext/lazytextlayout.h"
#include "richtext/richedit.h"
#include "richtext/rtf/listnumbers.h"
#include "support/testnotes.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

namespace {

// Where the caret at a position is drawn, in document coordinates.
QPointF caretPoint(QTextDocument *document, int position)
{
    const QTextBlock block = document->findBlock(position);
    const QRectF box = document->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    return box.topLeft() + QPointF(line.cursorToX(position - block.position()), line.y());
}

struct Pane {
    TRichEdit edit;
    explicit Pane(const QByteArray &text, int width = 420, int height = 300)
    {
        edit.PlainText = true;
        edit.loadBytes(text);
        edit.resize(width, height);
        edit.show();
    }
    LazyTextLayout *layout() const { return edit.lazyLayout(); }
    int blockCount() const { return edit.document()->blockCount(); }
    // The block shown at the top of the viewport.
    int topBlock() const { return edit.cursorForPosition(QPoint(2, 2)).blockNumber(); }
    void finishLayout() { QTRY_VERIFY_WITH_TIMEOUT(!layout()->hasPendingWork(), 60000); }
};

} // namespace

class LazyLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(TRichEdit::lazyLayoutEnabled(), "these tests are about the panes' own layout"); }

    // Only what is shown is laid out when a long note is shown; the rest comes when idle.
    void laysOutWhatIsShownFirst()
    {
        Pane pane(manyParagraphs(4000));
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QVERIFY(pane.layout());
        QVERIFY(pane.layout()->isLaidOut(0));
        QVERIFY(!pane.layout()->isLaidOut(pane.blockCount() - 2));
        QVERIFY(pane.edit.verticalScrollBar()->maximum() > 4000 * 10);
        pane.finishLayout();
        QVERIFY(pane.layout()->isLaidOut(pane.blockCount() - 2));
    }

    // The same content laid out here and by Qt's own layout puts every caret position at the
    // same place: formats, lists, alignment, indents, tabs, line spacing and margins.
    void matchesQtLayout()
    {
        TRichEdit pane;
        pane.resize(360, 400);
        pane.setTextMargins(6, 3);
        QTextCursor c(pane.document());
        auto block = [&](auto setup, const QString &text) {
            QTextBlockFormat f;
            setup(f);
            if (c.position() > 0)
                c.insertBlock(f);
            else
                c.setBlockFormat(f);
            c.insertText(text);
        };
        const QString longText =
            QStringLiteral("A paragraph long enough to be wrapped over several lines at this width, "
                           "with words of varied length and punctuation, again and again.");
        block([](QTextBlockFormat &) {}, longText);
        block([](QTextBlockFormat &f) { f.setAlignment(Qt::AlignHCenter); }, QStringLiteral("Centred line"));
        block([](QTextBlockFormat &f) { f.setAlignment(Qt::AlignRight); }, longText);
        block([](QTextBlockFormat &f) { f.setAlignment(Qt::AlignJustify); }, longText);
        block(
            [](QTextBlockFormat &f) {
                f.setLeftMargin(40);
                f.setTextIndent(-20);
                f.setRightMargin(30);
            },
            longText);
        block([](QTextBlockFormat &f) { f.setTabPositions({QTextOption::Tab(120, QTextOption::LeftTab)}); },
              QStringLiteral("a\tb\tc"));
        block(
            [](QTextBlockFormat &f) {
                f.setTopMargin(8);
                f.setBottomMargin(200.0 / 15);
                f.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
            },
            longText);
        block([](QTextBlockFormat &f) { f.setLineHeight(30, QTextBlockFormat::FixedHeight); }, longText);
        block([](QTextBlockFormat &) {}, QString());
        QTextCharFormat big;
        big.setFontPointSize(20);
        big.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("Big bold "), big);
        c.insertText(QStringLiteral("and plain text after it in the same paragraph."), QTextCharFormat());
        block([](QTextBlockFormat &) {}, QStringLiteral("first item"));
        pane.setParagraphNumbering(Numbering::Bullet);
        block([](QTextBlockFormat &) {},
              QStringLiteral("second item of the list, long enough to wrap onto a line of its own"));
        QTextListFormat numbered;
        numbered.setStyle(QTextListFormat::ListDecimal);
        block([](QTextBlockFormat &) {}, QStringLiteral("numbered"));
        c.createList(numbered);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(pane.lazyLayout());

        std::unique_ptr<QTextDocument> qt(pane.document()->clone());
        qt->setPageSize(pane.document()->pageSize());
        QVERIFY(!qobject_cast<LazyTextLayout *>(qt->documentLayout()));
        QCOMPARE(pane.document()->documentLayout()->documentSize().height(),
                 qt->documentLayout()->documentSize().height());
        for (int p = 0; p < pane.document()->characterCount(); ++p) {
            const QPointF ours = caretPoint(pane.document(), p);
            const QPointF theirs = caretPoint(qt.get(), p);
            QVERIFY2(std::abs(ours.x() - theirs.x()) < 0.5 && std::abs(ours.y() - theirs.y()) < 0.5,
                     qPrintable(QStringLiteral("position %1: (%2, %3) here, (%4, %5) in Qt's layout")
                                    .arg(p)
                                    .arg(ours.x())
                                    .arg(ours.y())
                                    .arg(theirs.x())
                                    .arg(theirs.y())));
        }
    }

    // A point hits the position whose caret is drawn there, in blocks laid out or not.
    void hitTestFindsPositions()
    {
        Pane pane(manyParagraphs(3000));
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QTextDocument *doc = pane.edit.document();
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        for (const int blockNumber : {0, 3, 1500, 2998}) {
            const QTextBlock block = doc->findBlockByNumber(blockNumber);
            for (const int offset : {0, 5, block.length() / 2, block.length() - 1}) {
                const int position = block.position() + offset;
                const QPointF at = caretPoint(doc, position) + QPointF(0.5, 2);
                QCOMPARE(layout->hitTest(at, Qt::FuzzyHit), position);
            }
        }
        // Right of a line's end: nothing exactly, the line's end loosely.
        const QTextBlock first = doc->firstBlock();
        const QPointF beyond = caretPoint(doc, first.position() + first.length() - 1) + QPointF(200, 2);
        QCOMPARE(layout->hitTest(beyond, Qt::ExactHit), -1);
        QCOMPARE(layout->hitTest(beyond, Qt::FuzzyHit), first.position() + first.length() - 1);
        // Below the end: the end.
        QCOMPARE(layout->hitTest(QPointF(5, layout->documentSize().height() + 50), Qt::FuzzyHit),
                 doc->characterCount() - 1);
    }

    // The caret goes down from blocks laid out into blocks that are not, keeps its column
    // and stays in view; Page Down moves it by about a page.
    void caretMovesIntoBlocksNotLaidOut()
    {
        Pane pane(manyParagraphs(3000));
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        LazyTextLayout *layout = pane.layout();
        int last = 0;
        while (layout->isLaidOut(last + 1))
            ++last;
        QVERIFY(last < 200);
        QTextDocument *doc = pane.edit.document();
        const QTextBlock from = doc->findBlockByNumber(last);
        QTextCursor c(from);
        c.movePosition(QTextCursor::EndOfBlock);
        c.movePosition(QTextCursor::StartOfLine);
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
        pane.edit.setTextCursor(c);
        const double x = pane.edit.cursorRect().x();
        QTest::keyClick(&pane.edit, Qt::Key_Down);
        QCOMPARE(pane.edit.textCursor().blockNumber(), last + 1);
        QCOMPARE(pane.edit.textCursor().positionInBlock(), 3);
        QVERIFY(std::abs(pane.edit.cursorRect().x() - x) < 10); // the column, give or take a character
        QVERIFY(pane.edit.viewport()->rect().contains(pane.edit.cursorRect()));

        const int before = pane.edit.textCursor().position();
        const double top = pane.edit.cursorRect().top();
        QTest::keyClick(&pane.edit, Qt::Key_PageDown);
        QVERIFY(pane.edit.textCursor().position() > before);
        QVERIFY(pane.edit.viewport()->rect().contains(pane.edit.cursorRect()));
        QVERIFY(std::abs(pane.edit.cursorRect().top() - top) < 40); // the page moved with it

        // To the end of the note: there in view, and one line up lands in the block before.
        QTest::keyClick(&pane.edit, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pane.edit.textCursor().position(), doc->characterCount() - 1);
        QVERIFY(pane.edit.viewport()->rect().contains(pane.edit.cursorRect()));
        QTest::keyClick(&pane.edit, Qt::Key_Up);
        QCOMPARE(pane.edit.textCursor().blockNumber(), doc->blockCount() - 2);
        QVERIFY(pane.edit.viewport()->rect().contains(pane.edit.cursorRect()));
    }

    // Scrolled to a caret far down before the blocks above are laid out, the caret stays
    // where it is on the screen while the estimates above become real.
    void caretStaysPutWhileTheRestIsLaidOut()
    {
        Pane pane(manyParagraphs(3000));
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QTextDocument *doc = pane.edit.document();
        pane.edit.setSelStart(doc->findBlockByNumber(2400).position() + 4);
        pane.edit.ensureCursorVisible();
        QVERIFY(!pane.layout()->isLaidOut(1200));
        const QRect caret = pane.edit.cursorRect();
        QVERIFY(pane.edit.viewport()->rect().contains(caret));
        const int value = pane.edit.verticalScrollBar()->value();
        pane.finishLayout();
        QVERIFY(pane.edit.verticalScrollBar()->value() != value); // the estimates were off
        // The viewport moves by whole pixels and block heights are fractional: within a pixel.
        QVERIFY2(
            std::abs(pane.edit.cursorRect().top() - caret.top()) <= 1 && pane.edit.cursorRect().x() == caret.x(),
            qPrintable(
                QStringLiteral("caret at %1 first, then at %2").arg(caret.top()).arg(pane.edit.cursorRect().top())));
    }

    // A new width keeps the block at the top of the viewport there, in wrapped and in
    // unwrapped panes; unwrapped, the widest line sets the horizontal range.
    void resizeKeepsTheTopBlock_data()
    {
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("wrapped") << true;
        QTest::newRow("unwrapped") << false;
    }
    void resizeKeepsTheTopBlock()
    {
        QFETCH(bool, wrapped);
        Pane pane(manyParagraphs(3000));
        pane.edit.setLineWrapMode(wrapped ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QTextDocument *doc = pane.edit.document();
        pane.edit.setSelStart(doc->findBlockByNumber(2000).position());
        QTextCursor c = pane.edit.textCursor();
        pane.edit.ensureCursorVisible();
        QApplication::processEvents();
        const int top = pane.topBlock();
        QVERIFY(top > 1900 && top <= 2000);
        for (const int width : {430, 300, 600, 250}) {
            pane.edit.resize(width, 300);
            QApplication::processEvents();
            QCOMPARE(pane.topBlock(), top);
        }
        if (!wrapped) {
            QVERIFY(pane.edit.horizontalScrollBar()->maximum() > 0);
            const QTextBlock block = doc->findBlockByNumber(2000);
            QCOMPARE(block.layout()->lineCount(), 1);
        } else {
            QCOMPARE(pane.edit.horizontalScrollBar()->maximum(), 0);
        }
    }

    // A selection is painted in the highlight colour over its text and nowhere else; so is
    // find's highlighting (an extra selection), in a block laid out late.
    void selectionIsPainted()
    {
        Pane pane(manyParagraphs(2000));
        QPalette palette = pane.edit.palette();
        palette.setColor(QPalette::Highlight, QColor(255, 0, 0));
        palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(255, 0, 0));
        pane.edit.setPalette(palette);
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QTextDocument *doc = pane.edit.document();
        const QTextBlock block = doc->findBlockByNumber(1500);
        pane.edit.setSelection(block.position(), 9); // "Paragraph"
        QApplication::processEvents();
        auto redIn = [&](const QRect &r) {
            const QImage shot = pane.edit.viewport()->grab().toImage();
            int red = 0;
            for (int y = std::max(0, r.top()); y <= std::min(shot.height() - 1, r.bottom()); ++y)
                for (int x = std::max(0, r.left()); x <= std::min(shot.width() - 1, r.right()); ++x)
                    if (shot.pixelColor(x, y) == QColor(255, 0, 0))
                        ++red;
            return red;
        };
        const QRect start = pane.edit.cursorRect(QTextCursor(doc->findBlockByNumber(1500)));
        QTextCursor end(doc);
        end.setPosition(block.position() + 9);
        const QRect selected = start.united(pane.edit.cursorRect(end));
        QVERIFY(redIn(selected) > selected.width() * selected.height() / 3);
        const QRect below = selected.translated(0, 3 * selected.height());
        QCOMPARE(redIn(below), 0);

        QTextEdit::ExtraSelection found;
        found.cursor = QTextCursor(doc);
        const QTextBlock other = doc->findBlockByNumber(1499);
        found.cursor.setPosition(other.position());
        found.cursor.setPosition(other.position() + 9, QTextCursor::KeepAnchor);
        found.format.setBackground(QColor(255, 0, 0));
        pane.edit.setExtraSelections({found});
        QApplication::processEvents();
        const QRect foundRect = pane.edit.cursorRect(QTextCursor(other)).united(pane.edit.cursorRect(found.cursor));
        QVERIFY(redIn(foundRect) > foundRect.width() * foundRect.height() / 3);
    }

    // Typing, a new paragraph and undo keep the layout in step with the document.
    void editsAndUndo()
    {
        Pane pane(manyParagraphs(500));
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QTextDocument *doc = pane.edit.document();
        pane.finishLayout();
        pane.edit.setSelStart(doc->findBlockByNumber(300).position());
        const double height = doc->documentLayout()->documentSize().height();
        QTest::keyClicks(&pane.edit, QStringLiteral("typed"));
        QTest::keyClick(&pane.edit, Qt::Key_Return);
        QCOMPARE(doc->blockCount(), 502);
        QVERIFY(doc->documentLayout()->documentSize().height() > height);
        const QPointF caret = caretPoint(doc, pane.edit.textCursor().position());
        QCOMPARE(doc->documentLayout()->hitTest(caret + QPointF(0.5, 2), Qt::FuzzyHit),
                 pane.edit.textCursor().position());
        QVERIFY(pane.edit.viewport()->rect().contains(pane.edit.cursorRect()));
        pane.edit.undo();
        pane.edit.undo();
        QCOMPARE(doc->blockCount(), 501);
        pane.finishLayout();
        QCOMPARE(doc->documentLayout()->documentSize().height(), height);
        // Everything removed and the pane is one empty line.
        pane.edit.Clear();
        QCOMPARE(doc->blockCount(), 1);
        QVERIFY(doc->documentLayout()->documentSize().height() < 40);
        QCOMPARE(doc->documentLayout()->hitTest(QPointF(10, 10), Qt::FuzzyHit), 0);
    }

    // Pictures draw through the document's handlers at their size.
    void picturesTakeTheirSize()
    {
        TRichEdit pane;
        pane.resize(400, 300);
        QImage image(50, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        pane.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), image);
        QTextCursor c(pane.document());
        c.insertText(QStringLiteral("x"));
        QTextImageFormat picture;
        picture.setName(QStringLiteral("pic"));
        c.insertImage(picture);
        c.insertText(QStringLiteral("y"));
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(pane.lazyLayout());
        const QPointF before = caretPoint(pane.document(), 1);
        const QPointF after = caretPoint(pane.document(), 2);
        QCOMPARE(after.x() - before.x(), 50.0);
        const QImage shot = pane.viewport()->grab().toImage();
        QCOMPARE(shot.pixelColor(int(before.x()) + 25, int(pane.cursorRect().bottom()) - 10), QColor(Qt::blue));
    }

    // A table is laid out by Qt's layout; the text stays where the caret goes.
    void tablesFallBackToQtLayout()
    {
        Pane pane(manyParagraphs(50));
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        QVERIFY(pane.layout());
        QTextCursor c(pane.edit.document());
        c.movePosition(QTextCursor::End);
        c.insertTable(2, 2);
        QTRY_VERIFY(!pane.layout());
        QVERIFY(pane.edit.document()->documentLayout()->documentSize().height() > 50 * 12);
        pane.edit.setSelStart(0);
        QTest::keyClick(&pane.edit, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(pane.edit.viewport()->rect().contains(pane.edit.cursorRect()));
        pane.edit.setSelStart(5);
        QCOMPARE(pane.edit.cursorForPosition(pane.edit.cursorRect().center() + QPoint(1, 0)).position(), 5);
    }

    // A note of paragraphs and a table as the reader makes it (fixed columns, 1 px grid): the
    // caret in a cell is drawn inside that cell's grid lines, a click there puts it in that cell,
    // and a lower pane keeps it in view. Whichever layout draws the table.
    void caretAndClicksStayInTheirCell()
    {
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}}\\pard\\f0\\fs22 ";
        for (int i = 0; i < 20; ++i)
            rtf += "Paragraph " + QByteArray::number(i) + " before the table\\par\n";
        for (int r = 0; r < 30; ++r)
            rtf += "\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl row " + QByteArray::number(r) + " a\\cell row " +
                   QByteArray::number(r) + " b \\b bold\\b0\\cell " + QByteArray::number(r) + " c\\cell\\row\n";
        rtf += "\\pard After the table\\par}";
        TRichEdit pane;
        pane.loadBytes(rtf);
        pane.resize(460, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTextTable *table = nullptr;
        for (QTextFrame *frame : pane.document()->rootFrame()->childFrames())
            table = table ? table : qobject_cast<QTextTable *>(frame);
        QVERIFY(table);
        QCOMPARE(table->rows(), 30);

        // The grid line nearest to from in a direction, on the pane as drawn; -1 for none.
        const auto gridLine = [](const QImage &shot, QPoint from, QPoint step) {
            for (QPoint p = from; shot.rect().contains(p); p += step)
                if (shot.pixelColor(p) == QColor(0x80, 0x80, 0x80))
                    return step.x() ? p.x() : p.y();
            return -1;
        };
        const struct {
            int row, column;
        } cells[] = {{0, 0}, {0, 2}, {14, 1}, {29, 0}, {29, 2}};
        for (const auto &cell : cells) {
            const QString where = QStringLiteral("row %1, column %2").arg(cell.row).arg(cell.column);
            pane.setTextCursor(table->cellAt(cell.row, cell.column).lastCursorPosition());
            pane.ensureCursorVisible();
            QScrollBar *bar = pane.verticalScrollBar();
            bar->setValue(bar->value() + pane.cursorRect().center().y() - pane.viewport()->height() / 2);
            QApplication::processEvents();
            const QRect caret = pane.cursorRect();
            QVERIFY2(pane.viewport()->rect().contains(caret), qPrintable(where));
            const QImage shot = pane.viewport()->grab().toImage();
            const QPoint middle = caret.center();
            const int left = gridLine(shot, middle - QPoint(2, 0), QPoint(-1, 0));
            const int right = gridLine(shot, middle + QPoint(2, 0), QPoint(1, 0));
            const int top = gridLine(shot, middle, QPoint(0, -1));
            const int bottom = gridLine(shot, middle, QPoint(0, 1));
            QVERIFY2(left >= 0 && right > left && top >= 0 && bottom > top,
                     qPrintable(where + ": no grid around the caret"));
            QVERIFY2(caret.left() > left && caret.right() < right && caret.top() > top && caret.bottom() < bottom,
                     qPrintable(where + QStringLiteral(": caret %1,%2 %3x%4 outside the cell %5..%6 x %7..%8")
                                            .arg(caret.x())
                                            .arg(caret.y())
                                            .arg(caret.width())
                                            .arg(caret.height())
                                            .arg(left)
                                            .arg(right)
                                            .arg(top)
                                            .arg(bottom)));
            // a click at the start of the cell's text puts the caret there, from its end
            QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(left + 5, middle.y()));
            const QTextTableCell clicked = table->cellAt(pane.textCursor());
            QVERIFY2(clicked.isValid(), qPrintable(where + ": the click left the table"));
            QVERIFY2(clicked.row() == cell.row && clicked.column() == cell.column, qPrintable(where));
            QCOMPARE(pane.textCursor().position(), clicked.firstPosition());
        }

        // the caret at the bottom of the view stays in sight when the pane gets lower
        pane.setTextCursor(table->cellAt(29, 1).lastCursorPosition());
        pane.ensureCursorVisible();
        QScrollBar *bar = pane.verticalScrollBar();
        bar->setValue(bar->value() + pane.cursorRect().bottom() - pane.viewport()->height() + 10);
        QApplication::processEvents();
        QVERIFY(pane.viewport()->rect().contains(pane.cursorRect()));
        QVERIFY(pane.cursorRect().top() > pane.viewport()->height() - 100);
        pane.resize(pane.width(), pane.height() - 100);
        QApplication::processEvents();
        QVERIFY(pane.viewport()->rect().contains(pane.cursorRect()));
        QCOMPARE(table->cellAt(pane.textCursor()).row(), 29);
    }

    // A numbered list that starts at 5 shows 5., 6. in both layouts, the same way; its items'
    // text is where an unstarted list's is.
    void startedListsShowTheirNumbersInBothLayouts()
    {
        // The label beside the list's first item, and the item's text, as the pane draws them.
        auto shots = [](bool withTable, int start) {
            TRichEdit pane;
            pane.resize(400, 300);
            QTextCursor c(pane.document());
            if (withTable) {
                c.insertTable(1, 1);
                c.movePosition(QTextCursor::End);
            }
            c.insertBlock();
            QTextListFormat format;
            format.setStyle(QTextListFormat::ListDecimal);
            if (start != 1)
                format.setProperty(rtf::listStartProperty, start);
            c.createList(format);
            const int item = c.position();
            c.insertText(QStringLiteral("fifth"));
            c.insertBlock();
            c.insertText(QStringLiteral("sixth"));
            pane.show();
            if (!QTest::qWaitForWindowExposed(&pane))
                return std::pair<QImage, QImage>();
            if (withTable == bool(pane.lazyLayout()))
                return std::pair<QImage, QImage>();
            QTextCursor at(pane.document());
            at.setPosition(item);
            const QRect caret = pane.cursorRect(at);
            const QImage shot = pane.viewport()->grab().toImage();
            return std::pair(shot.copy(0, caret.top(), caret.left() - 1, 2 * caret.height()),
                             shot.copy(caret.right() + 1, caret.top(), 100, 2 * caret.height()));
        };
        const auto [lazyStarted, lazyText] = shots(false, 5);
        const auto [qtStarted, qtText] = shots(true, 5);
        const auto [qtFromOne, qtTextFromOne] = shots(true, 1);
        QVERIFY2(!lazyStarted.isNull() && !qtStarted.isNull(), "a pane did not show, or not with the layout asked for");
        QCOMPARE(qtStarted, lazyStarted);
        QVERIFY(qtStarted != qtFromOne);
        QCOMPARE(qtText, qtTextFromOne);
        QCOMPARE(lazyText, qtText);
    }
};

QTEST_MAIN(LazyLayoutTest)
#include "tst_lazylayout.moc"
