// Plain tables laid out and drawn by the panes' own layout:
// their grid, cells and text stand where Qt's own layout puts them, and a row follows its cells.
#include "richtext/lazytextlayout.h"
#include "richtext/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <functional>
#include <memory>

namespace {

// A note as the reader makes it from a Windows note: paragraphs, a table of fixed columns with
// a 1 px collapsed grid, a cell of two paragraphs, text after the table.
QByteArray readerNote(int rows)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}}\\pard\\sa120\\f0\\fs22 ";
    for (int i = 0; i < 3; ++i)
        rtf += "Paragraph " + QByteArray::number(i) + " before the table\\par\n";
    for (int r = 0; r < rows; ++r)
        rtf += "\\trowd\\cellx2000\\cellx3500\\cellx6000\\intbl row " + QByteArray::number(r) +
               " a with words enough to wrap in its column\\cell row " + QByteArray::number(r) +
               " b \\b bold\\b0\\par\\sb60 second paragraph\\cell " + QByteArray::number(r) + " c\\cell\\row\n";
    rtf += "\\pard\\sb200 After the table\\par}";
    return rtf;
}

// A table made in the pane: a fixed and a percentage column, padding 5, a margin of 4.
void insertMadeTable(QTextDocument *document, bool atStart = false)
{
    QTextCursor c(document);
    if (!atStart)
        c.insertText(QStringLiteral("Before"));
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(0x40, 0x80, 0x40));
    format.setCellSpacing(0);
    format.setCellPadding(5);
    format.setMargin(4);
    format.setBorderCollapse(true);
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 90), QTextLength(QTextLength::PercentageLength, 40)});
    QTextTable *table = c.insertTable(3, 2, format);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("short"));
    table->cellAt(0, 1).firstCursorPosition().insertText(
        QStringLiteral("a longer text that wraps in the column of forty per cent of the page"));
    QTextCursor in = table->cellAt(1, 0).firstCursorPosition();
    in.insertText(QStringLiteral("first"));
    in.insertBlock();
    in.insertText(QStringLiteral("second paragraph of the cell"));
    table->cellAt(2, 1).firstCursorPosition().insertText(
        QStringLiteral("Unbreakableverylongwordthatmustwrapsomewhere"));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("After"));
}

QTextTable *firstTable(QTextDocument *document)
{
    for (QTextFrame *frame : document->rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    return nullptr;
}

// The document drawn whole by its layout, on white.
QImage drawn(QTextDocument *document, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(0, 0), size);
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(&painter, context);
    return image;
}

// Every block's rectangle and the whole drawing of the pane's document against the same
// document laid out by Qt's own layout.
void compareWithQtLayout(TRichEdit &pane)
{
    QVERIFY(pane.lazyLayout());
    QTextDocument *ours = pane.document();
    std::unique_ptr<QTextDocument> qt(ours->clone());
    qt->setPageSize(ours->pageSize());
    QVERIFY(!qobject_cast<LazyTextLayout *>(qt->documentLayout()));
    for (QTextBlock block = ours->begin(); block.isValid(); block = block.next()) {
        const QRectF mine = ours->documentLayout()->blockBoundingRect(block);
        const QRectF theirs = qt->documentLayout()->blockBoundingRect(qt->findBlockByNumber(block.blockNumber()));
        const auto near = [](double a, double b) { return std::abs(a - b) < 0.02; }; // to Qt's 1/64 pixel
        // (Qt's rectangle leaves out the room a line height of more than one line takes.)
        const bool single = block.blockFormat().lineHeightType() == QTextBlockFormat::SingleHeight;
        QVERIFY2(near(mine.x(), theirs.x()) && near(mine.y(), theirs.y()) &&
                     (!single || near(mine.height(), theirs.height())) && near(mine.width(), theirs.width()),
                 qPrintable(QStringLiteral("block %1 \"%2\": %3,%4 %9x%5 here, %6,%7 %10x%8 in Qt's layout")
                                .arg(block.blockNumber())
                                .arg(block.text().left(20))
                                .arg(mine.x())
                                .arg(mine.y())
                                .arg(mine.height())
                                .arg(theirs.x())
                                .arg(theirs.y())
                                .arg(theirs.height())
                                .arg(mine.width())
                                .arg(theirs.width())));
    }
    // What assistive technology and the caret read: a cell's first character where Qt has it.
    LazyTextLayout *lazy = pane.lazyLayout();
    for (QTextBlock block = ours->begin(); block.isValid(); block = block.next()) {
        const QTextBlock theirs = qt->findBlockByNumber(block.blockNumber());
        const QRectF expected =
            characterRectIn(*theirs.layout(), 0, qt->documentLayout()->blockBoundingRect(theirs).topLeft());
        const QRectF character = lazy->characterRect(block.position());
        QVERIFY2(std::abs(character.left() - expected.left()) < 0.02 &&
                     std::abs(character.top() - expected.top()) < 0.02,
                 qPrintable(QStringLiteral("block %1: character at %2,%3, in Qt's layout at %4,%5")
                                .arg(block.blockNumber())
                                .arg(character.left())
                                .arg(character.top())
                                .arg(expected.left())
                                .arg(expected.top())));
        QCOMPARE(lazy->caretRect(block.position()).topLeft(), character.topLeft());
    }
    if (QTextTable *table = firstTable(ours))
        QCOMPARE(ours->documentLayout()->frameBoundingRect(table),
                 qt->documentLayout()->frameBoundingRect(firstTable(qt.get())));
    QCOMPARE(ours->documentLayout()->documentSize().height(), qt->documentLayout()->documentSize().height());
    const QSize size(int(ours->pageSize().width()), int(ours->documentLayout()->documentSize().height()));
    const QImage mine = drawn(ours, size);
    const QImage theirs = drawn(qt.get(), size);
    int differing = 0;
    QPoint firstDifference;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (mine.pixel(x, y) != theirs.pixel(x, y) && differing++ == 0)
                firstDifference = QPoint(x, y);
    if (differing) {
        mine.save(QStringLiteral("lazytables-ours.png"));
        theirs.save(QStringLiteral("lazytables-qt.png"));
    }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, the first at %2,%3")
                                            .arg(differing)
                                            .arg(firstDifference.x())
                                            .arg(firstDifference.y())));
}

} // namespace

class LazyTablesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(LazyTextLayout::drawsTables(), "tables are drawn by the panes' own layout"); }

    // QUILLORY_TEXT_LAYOUT=lazy-no-tables leaves a note with a table to Qt's layout, as before.
    void tablesCanBeLeftToQtLayout()
    {
        qputenv("QUILLORY_TEXT_LAYOUT", "lazy-no-tables");
        const auto restore = qScopeGuard([] { qunsetenv("QUILLORY_TEXT_LAYOUT"); });
        TRichEdit pane;
        pane.loadBytes(readerNote(3));
        pane.resize(460, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTRY_VERIFY(!pane.lazyLayout());
        QVERIFY(firstTable(pane.document()));
    }

    // The grid, the cells and their text where Qt's own layout draws them, pixel for pixel: a
    // table read from a file and one made in the pane (percentage column, padding, margin).
    void drawsTablesAsQtDoes_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("atStart");
        QTest::newRow("read") << true << 460 << false;
        QTest::newRow("made") << false << 380 << false;
        QTest::newRow("made, at the start of the note") << false << 380 << true;
    }
    void drawsTablesAsQtDoes()
    {
        QFETCH(bool, read);
        QFETCH(int, width);
        QFETCH(bool, atStart);
        TRichEdit pane;
        if (read)
            pane.loadBytes(readerNote(6));
        else
            insertMadeTable(pane.document(), atStart);
        pane.resize(width, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY2(pane.lazyLayout(), "the table went to Qt's layout");
        compareWithQtLayout(pane);
        // a click in the first row's first cell lands there
        QTextTable *table = firstTable(pane.document());
        const QRect cell = pane.cursorRect(table->cellAt(0, 0).firstCursorPosition());
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center() + QPoint(1, 0));
        QCOMPARE(table->cellAt(pane.textCursor()).row(), 0);
        QCOMPARE(table->cellAt(pane.textCursor()).column(), 0);
    }

    // Word's tables and a generated note's from real files: drawn here, as Qt draws them.
    void drawsSampleTablesAsQtDoes_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file : {"kota7-striprtf-table-word.rtf", "phprtflite-phprtflite-chess_tournament.rtf"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void drawsSampleTablesAsQtDoes()
    {
        QFETCH(QString, file);
        const QString samples = qEnvironmentVariable("QUILLORY_SAMPLES_DIR");
        if (samples.isEmpty() || !QFile::exists(samples + QStringLiteral("/rich/") + file))
            QSKIP("the RTF samples are not on this machine (QUILLORY_SAMPLES_DIR)");
        TRichEdit pane;
        pane.LoadFromFile(samples + QStringLiteral("/rich/") + file);
        pane.resize(560, 500);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(firstTable(pane.document()));
        QVERIFY2(pane.lazyLayout(), "the table went to Qt's layout");
        compareWithQtLayout(pane);
    }

    // A new width re-wraps the cells of a percentage column: the rows follow, as in Qt's layout.
    void resizeRewrapsCells()
    {
        TRichEdit pane;
        insertMadeTable(pane.document());
        pane.resize(380, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTextTable *table = firstTable(pane.document());
        const QTextBlock wrapped = pane.document()->findBlock(table->cellAt(0, 1).firstPosition());
        const double before = pane.document()->documentLayout()->blockBoundingRect(wrapped).height();
        pane.resize(600, 400);
        QApplication::processEvents();
        QVERIFY(pane.document()->documentLayout()->blockBoundingRect(wrapped).height() < before);
        compareWithQtLayout(pane);
    }

    // Typing in a cell grows its row and moves what is below it; the caret stays in the cell.
    void typingGrowsTheRow()
    {
        TRichEdit pane;
        pane.loadBytes(readerNote(4));
        pane.resize(460, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(pane.lazyLayout());
        QTextTable *table = firstTable(pane.document());
        const QTextBlock after = pane.document()->lastBlock();
        const QTextBlock below = pane.document()->findBlock(table->cellAt(2, 0).firstPosition());
        const auto top = [&](const QTextBlock &b) {
            return pane.document()->documentLayout()->blockBoundingRect(b).top();
        };
        const double afterBefore = top(after);
        const double belowBefore = top(below);
        pane.setTextCursor(table->cellAt(1, 2).lastCursorPosition());
        // more lines than the first cell's, the tallest of the row
        QTest::keyClicks(&pane,
                         QStringLiteral(" and more words typed into the third cell, many more words than its row "
                                        "showed so far, line after line after line"));
        QApplication::processEvents();
        QCOMPARE(table->cellAt(pane.textCursor()).column(), 2);
        QVERIFY(top(below) > belowBefore);
        QCOMPARE(top(after) - afterBefore, top(below) - belowBefore);
        QTest::keyClick(&pane, Qt::Key_Return);
        QTest::keyClicks(&pane, QStringLiteral("a new paragraph"));
        QCOMPARE(table->cellAt(pane.textCursor()).row(), 1);
        compareWithQtLayout(pane);
    }

    // Up and Down go through the rows of a column, Tab from cell to cell; a click lands in the
    // cell clicked; a selection across cells selects the cells.
    void movesAndSelectsInCells()
    {
        TRichEdit pane;
        pane.loadBytes(readerNote(5));
        pane.resize(460, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(pane.lazyLayout());
        QTextTable *table = firstTable(pane.document());
        pane.setTextCursor(table->cellAt(1, 2).firstCursorPosition());
        QTest::keyClick(&pane, Qt::Key_Down);
        QCOMPARE(table->cellAt(pane.textCursor()).row(), 2);
        QCOMPARE(table->cellAt(pane.textCursor()).column(), 2);
        QTest::keyClick(&pane, Qt::Key_Up);
        QTest::keyClick(&pane, Qt::Key_Up);
        QCOMPARE(table->cellAt(pane.textCursor()).row(), 0);
        QTest::keyClick(&pane, Qt::Key_Tab);
        QCOMPARE(table->cellAt(pane.textCursor()).row(), 1);
        QCOMPARE(table->cellAt(pane.textCursor()).column(), 0);

        const QRect target = pane.cursorRect(table->cellAt(3, 1).firstCursorPosition());
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, target.center() + QPoint(2, 0));
        QCOMPARE(table->cellAt(pane.textCursor()).row(), 3);
        QCOMPARE(table->cellAt(pane.textCursor()).column(), 1);

        // cells 0,0 to 1,1 selected: their backgrounds take the selection's colour, cell 0,2 not
        QTextCursor cells = table->cellAt(0, 0).firstCursorPosition();
        cells.setPosition(table->cellAt(1, 1).firstPosition(), QTextCursor::KeepAnchor);
        QVERIFY(cells.hasComplexSelection());
        pane.setTextCursor(cells);
        pane.setFocus();
        QApplication::processEvents();
        const QImage shot = pane.viewport()->grab().toImage();
        const QColor selected = pane.palette().color(QPalette::Active, QPalette::Highlight);
        const auto cellCorner = [&](int row, int column) {
            const QRect r = pane.cursorRect(table->cellAt(row, column).firstCursorPosition());
            return QPoint(r.left() - 2, r.top() - 1);
        };
        QCOMPARE(shot.pixelColor(cellCorner(1, 1)), selected);
        QCOMPARE(shot.pixelColor(cellCorner(0, 0)), selected);
        QVERIFY(shot.pixelColor(cellCorner(0, 2)) != selected);
    }

    // Rows and columns added and removed, undone and redone, the table deleted: the layout follows
    // each change as Qt's does.
    void followsChangesOfTheTable()
    {
        TRichEdit pane;
        pane.loadBytes(readerNote(5));
        pane.resize(460, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTextTable *table = firstTable(pane.document());
        const std::vector<std::pair<const char *, std::function<void()>>> changes = {
            {"row inserted", [&] { table->insertRows(2, 2); }},
            {"row removed", [&] { table->removeRows(0, 1); }},
            {"column appended", [&] { table->appendColumns(1); }},
            {"text in the new column",
             [&] { table->cellAt(1, 3).firstCursorPosition().insertText(QStringLiteral("new")); }},
            {"column removed", [&] { table->removeColumns(1, 1); }},
            {"undone", [&] { pane.document()->undo(); }},
            {"undone again", [&] { pane.document()->undo(); }},
            {"redone", [&] { pane.document()->redo(); }},
            {"paragraph before the table",
             [&] {
                 QTextCursor c(pane.document()->findBlockByNumber(2));
                 c.movePosition(QTextCursor::EndOfBlock);
                 c.insertBlock();
                 c.insertText(QStringLiteral("a new paragraph right above the table"));
             }},
        };
        for (const auto &[what, change] : changes) {
            change();
            QApplication::processEvents();
            if (!pane.lazyLayout())
                QFAIL(qPrintable(QStringLiteral("%1: the table went to Qt's layout").arg(QLatin1String(what))));
            compareWithQtLayout(pane);
            if (QTest::currentTestFailed())
                QFAIL(what);
        }
        // the table deleted whole: the text after it comes up
        QTextCursor all(pane.document());
        all.setPosition(table->firstPosition() - 1);
        all.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
        all.removeSelectedText();
        QApplication::processEvents();
        QVERIFY(!firstTable(pane.document()));
        compareWithQtLayout(pane);
    }

    // A table this layout does not draw goes to Qt's layout: merged cells, and any table in a
    // pane that does not wrap lines (Qt widens the columns to their widest line).
    void othersGoToQtLayout_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("merged cells") << 0;
        QTest::newRow("no word wrap") << 1;
    }
    void othersGoToQtLayout()
    {
        QFETCH(int, change);
        TRichEdit pane;
        insertMadeTable(pane.document());
        pane.resize(380, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(pane.lazyLayout());
        if (change == 0)
            firstTable(pane.document())->mergeCells(0, 0, 2, 1);
        else
            pane.setLineWrapMode(QTextEdit::NoWrap);
        QTRY_VERIFY(!pane.lazyLayout());
    }
};

QTEST_MAIN(LazyTablesTest)
#include "tst_lazytables.moc"
