/*
 * Turns a rich text document into plain text. between walks each block touching a range, joins
 * blocks with a tab inside one table row and a newline otherwise, cuts each block's text to the
 * range, then strips the engine's marks through withoutInternalMarks. of applies it to the whole
 * document. ofSelection builds a cell selection row by row, each cell through between.
 */
#include "richtext/plaintext.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace plaintext {

namespace {

constexpr char16_t BeginningOfFrame = 0xFDD0;
constexpr char16_t EndOfFrame = 0xFDD1;

// The table cell a block lies in, as (table, row), or no table.
struct CellRow {
    const QTextTable *table = nullptr;
    int row = -1;
};

// A cursor at the block's start reports the table it lies in, and the row comes from the cell at
// the block's position.
CellRow cellRowOf(const QTextBlock &block)
{
    const QTextCursor at(block);
    const QTextTable *table = at.currentTable();
    return table ? CellRow{table, table->cellAt(block.position()).row()} : CellRow{};
}

} // namespace

QString withoutInternalMarks(QString text)
{
    text.remove(QChar(QChar::ObjectReplacementCharacter)); // pictures have no text
    text.remove(QChar(BeginningOfFrame));
    text.remove(QChar(EndOfFrame));
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return text;
}

QString between(const QTextDocument &document, int from, int to)
{
    QString text;
    // A table's own first and last marks bring no line of their own.
    if (from < to && document.characterAt(from) == QChar(BeginningOfFrame))
        ++from;
    // A range over exactly one table starts on its begin mark and ends on its end mark; dropping
    // both keeps an empty line off each end.
    if (from < to && document.characterAt(to - 1) == QChar(EndOfFrame))
        --to;
    if (to <= from)
        return text;
    CellRow previous;
    bool first = true;
    // A block starting exactly at to still enters: it adds only its separator, so a range ending
    // just after a paragraph break ends in "\n".
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        const CellRow here = cellRowOf(block);
        // Cells "a" and "b" of one row, then "c" on the next row, give "a\tb\nc".
        if (!first) // the break before this block lies inside the range
            text += here.table && here.table == previous.table && here.row == previous.row ? QLatin1Char('\t')
                                                                                           : QLatin1Char('\n');
        first = false;
        previous = here;
        const int start = qMax(from, block.position()) - block.position();
        // length() counts the block's closing separator, which the -1 leaves out: "abc" at
        // position 10 has length 4, and range 0..100 takes start 0 to end 3, "abc".
        const int end = qMin(to, block.position() + block.length() - 1) - block.position();
        if (end > start)
            text += block.text().mid(start, end - start);
    }
    return withoutInternalMarks(text);
}

QString of(const QTextDocument &document)
{
    // characterCount() includes the document's final paragraph separator, which the -1 leaves out.
    return between(document, 0, document.characterCount() - 1);
}

QString ofSelection(const QTextCursor &selection)
{
    const QTextDocument *document = selection.document();
    if (!document)
        return QString();
    const QTextTable *table = selection.currentTable();
    if (!selection.hasComplexSelection() || !table)
        return between(*document, selection.selectionStart(), selection.selectionEnd());
    // Cells selected within one table: the block of cells, row by row.
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    selection.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
    QStringList lines;
    for (int row = firstRow; row < firstRow + rows; ++row) {
        QStringList cells;
        for (int column = firstColumn; column < firstColumn + columns; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // A merged cell answers for every position it covers, so it is taken only at its own
            // top-left row and column.
            if (cell.row() == row && cell.column() == column) // a merged cell once
                cells << between(*document, cell.firstPosition(), cell.lastPosition());
        }
        // Cells are joined by tabs and rows by newlines, with no newline after the last row.
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace plaintext
