// Plain top-level tables in the panes' own layout: laid out a row at a time, rows not yet
// shown estimated, drawn as Qt's own layout draws them (a collapsed 1 px grid).
#include "richtext/lazytextlayout.h"

#include "richtext/longparagraph.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Where the grid and the content of a cell stand, as Qt's own layout places them for a
// collapsed 1 px grid: the table's left grid line one pixel inside its margin, a cell's content
// 1.5 px and its padding right of its grid line, a row as high as its content, its padding twice
// and its grid line; three more pixels below the table's last line.
constexpr double gridToContent = 1.5;
constexpr double belowTable = 3;

bool plainCells(const QTextDocument *document)
{
    const QList<QTextFormat> formats = document->allFormats();
    return std::none_of(formats.begin(), formats.end(), [](const QTextFormat &f) {
        if (!f.isCharFormat())
            return false;
        if (f.intProperty(QTextFormat::TableCellRowSpan) > 1 || f.intProperty(QTextFormat::TableCellColumnSpan) > 1)
            return true;
        for (int p = QTextFormat::TableCellTopPadding; p <= QTextFormat::TableCellRightBorderBrush; ++p)
            if (f.hasProperty(p))
                return true;
        return false;
    });
}

} // namespace

bool LazyTextLayout::drawsTables()
{
    return qgetenv("QUILLORY_TEXT_LAYOUT") != "lazy-no-tables";
}

bool LazyTextLayout::drawsTable(const QTextTable *table)
{
    if (!table || !table->childFrames().isEmpty() || table->parentFrame() != table->document()->rootFrame())
        return false;
    const QTextTableFormat f = table->format();
    const QList<QTextLength> widths = f.columnWidthConstraints();
    const bool columnsKnown =
        widths.size() == table->columns() && std::all_of(widths.begin(), widths.end(), [](const QTextLength &w) {
            return w.type() == QTextLength::FixedLength || w.type() == QTextLength::PercentageLength;
        });
    const double margin = f.topMargin();
    const Qt::Alignment alignment = f.alignment() & Qt::AlignHorizontal_Mask;
    return columnsKnown && f.borderCollapse() && f.cellSpacing() == 0 && f.border() == 1 &&
           f.borderStyle() == QTextFrameFormat::BorderStyle_Solid && f.padding() == 0 &&
           f.width().type() == QTextLength::VariableLength && f.bottomMargin() == margin && f.leftMargin() == margin &&
           f.rightMargin() == margin && !f.hasProperty(QTextFormat::BackgroundBrush) &&
           (alignment == 0 || alignment == Qt::AlignLeft) && table->rows() > 0 && table->columns() > 0;
}

bool LazyTextLayout::canLayOut(const QTextDocument *document)
{
    const QList<QTextFrame *> frames = document->rootFrame()->childFrames();
    if (frames.isEmpty())
        return true;
    // Lines that do not wrap widen Qt's columns to their cells' widest line, which only a layout
    // of every row can know.
    if (!drawsTables() || document->defaultTextOption().wrapMode() == QTextOption::NoWrap || !plainCells(document))
        return false;
    return std::all_of(frames.begin(), frames.end(),
                       [](QTextFrame *frame) { return drawsTable(qobject_cast<QTextTable *>(frame)); });
}

// Qt's own layout puts an empty paragraph right after a table beside the table's last line, and
// takes no room for it.
bool LazyTextLayout::besideTable(int n, const QTextBlock &block) const
{
    return inTable(n - 1) && block.length() == 1;
}

double LazyTextLayout::blockLeft(int n, const QTextBlock &block) const
{
    const double left = frameMargins().left;
    if (!besideTable(n, block))
        return left;
    const Grid &grid = m_tables[size_t(m_cellOf[size_t(n - 1)].table)];
    return left + 2 * grid.margin + grid.edges.back() + 4;
}

int LazyTextLayout::headOf(int n) const
{
    while (n > 0 && !m_cellOf[size_t(n)].head)
        --n;
    return n;
}

// Where Qt's own layout puts the columns of a table of this format on a page of this width, in
// its rounding, which no simple rule reproduces: a table of one empty row laid out by Qt, once
// for each kind of table (a note's tables mostly share theirs).
std::vector<double> LazyTextLayout::columnEdges(const QTextTableFormat &format, int columns, double pageWidth)
{
    static std::map<QString, std::vector<double>> known;
    QString key = QString::number(format.topMargin()) + QLatin1Char('/') + QString::number(format.cellPadding());
    bool percentages = false;
    for (const QTextLength &w : format.columnWidthConstraints()) {
        key += QLatin1Char(w.type() == QTextLength::FixedLength ? 'f' : 'p') + QString::number(w.rawValue(), 'g', 17);
        percentages = percentages || w.type() == QTextLength::PercentageLength;
    }
    if (percentages)
        key += QLatin1Char('@') + QString::number(pageWidth, 'g', 17);
    if (const auto it = known.find(key); it != known.end())
        return it->second;
    QTextDocument scratch;
    scratch.setDocumentMargin(0);
    scratch.setPageSize(QSizeF(pageWidth > 0 ? pageWidth : 1e6, -1));
    QTextCursor cursor(&scratch);
    QTextTable *table = cursor.insertTable(1, columns, format);
    // The grid line left of each column, from the table's left one; and the right one.
    const double left = format.topMargin() + 1;
    const double inset = left + gridToContent + format.cellPadding();
    std::vector<double> edges;
    QRectF last;
    for (int c = 0; c < columns; ++c) {
        last = scratch.documentLayout()->blockBoundingRect(scratch.findBlock(table->cellAt(0, c).firstPosition()));
        edges.push_back(last.x() - inset);
    }
    edges.push_back(last.right() - inset + 2 * format.cellPadding() + 1);
    if (known.size() > 64)
        known.clear();
    known.emplace(key, edges);
    return edges;
}

void LazyTextLayout::measureGrid(Grid &grid) const
{
    const QTextTableFormat f = grid.table->format();
    grid.rows = grid.table->rows();
    grid.columns = grid.table->columns();
    grid.margin = f.topMargin();
    grid.padding = f.cellPadding();
    grid.border = f.borderBrush();
    if (grid.border.style() == Qt::NoBrush)
        grid.border = QBrush(Qt::darkGray);
    const QList<QTextLength> widths = f.columnWidthConstraints();
    grid.percentages = std::any_of(widths.begin(), widths.end(),
                                   [](const QTextLength &w) { return w.type() == QTextLength::PercentageLength; });
    const Frame frame = frameMargins();
    // Qt's page holds the root frame's margins; the scratch page has none.
    const double room = layoutWidth() > 0 ? layoutWidth() - frame.left - frame.right : 0;
    grid.edges = columnEdges(f, grid.columns, room);
}

double LazyTextLayout::tableLeft(const Grid &grid) const
{
    return frameMargins().left + grid.margin + 1;
}

double LazyTextLayout::contentLeft(const Grid &grid, int column) const
{
    return tableLeft(grid) + grid.edges[size_t(column)] + gridToContent + grid.padding;
}

double LazyTextLayout::contentWidth(const Grid &grid, int column) const
{
    return grid.edges[size_t(column) + 1] - grid.edges[size_t(column)] - 2 * grid.padding - 1;
}

// An empty first paragraph of the note takes no room before a table in Qt's own layout: the
// table stands over it.
bool LazyTextLayout::underTable(int n) const
{
    return n == 0 && inTable(1) && document()->firstBlock().length() == 1;
}

double LazyTextLayout::rowGap(const Grid &grid, int row) const
{
    if (row != 0)
        return 0;
    return grid.margin + 1 - (grid.firstBlock == 1 && underTable(0) ? m_lines[0] : 0);
}

double LazyTextLayout::rowExtra(const Grid &grid, int row) const
{
    return 2 * grid.padding + 1 + (row + 1 == grid.rows ? belowTable + grid.margin : 0);
}

double LazyTextLayout::rowContentTop(int head) const
{
    const Grid &grid = m_tables[size_t(m_cellOf[size_t(head)].table)];
    return blockTop(head) + m_gap[size_t(head)] + gridToContent + grid.padding;
}

// Each cell's paragraphs estimated at its column's width; the row as high as its tallest cell.
double LazyTextLayout::estimateRow(int head) const
{
    const CellOf at = m_cellOf[size_t(head)];
    const Grid &grid = m_tables[size_t(at.table)];
    std::vector<double> heights(size_t(grid.columns), 0.0);
    QTextBlock block = document()->findBlockByNumber(head);
    for (int k = head;
         block.isValid() && inTable(k) && m_cellOf[size_t(k)].table == at.table && m_cellOf[size_t(k)].row == at.row;
         ++k, block = block.next()) {
        const double room = std::max(8.0, contentWidth(grid, m_cellOf[size_t(k)].column));
        const double lines = std::max(1.0, std::ceil((block.length() - 1) * m_estimatedChar / room));
        heights[size_t(m_cellOf[size_t(k)].column)] += lines * m_estimatedLine;
    }
    return *std::max_element(heights.begin(), heights.end()) + rowExtra(grid, at.row);
}

// The rows and cells of one table's blocks, found anew.
void LazyTextLayout::mapGrid(int index)
{
    QTextDocument *doc = document();
    Grid &grid = m_tables[size_t(index)];
    measureGrid(grid);
    QTextBlock block = doc->findBlock(grid.table->firstPosition());
    const QTextBlock last = doc->findBlock(grid.table->cellAt(grid.rows - 1, grid.columns - 1).lastPosition());
    grid.firstBlock = block.blockNumber();
    grid.lastBlock = last.blockNumber();
    int row = -1;
    for (int k = grid.firstBlock; k <= grid.lastBlock && block.isValid(); ++k, block = block.next()) {
        const QTextTableCell cell = grid.table->cellAt(block.position());
        CellOf &at = m_cellOf[size_t(k)];
        at.table = index;
        at.row = cell.row();
        at.column = cell.column();
        at.head = cell.row() != row;
        row = cell.row();
    }
}

// The heights of blocks [from, to] after their tables were mapped: a row's on its head, none on
// the other paragraphs of a row, the gaps around tables.
void LazyTextLayout::settleTableBlocks(int from, int to, bool fresh)
{
    QTextBlock block = document()->findBlockByNumber(from);
    for (int k = from; k <= to && block.isValid(); ++k, block = block.next()) {
        if (!inTable(k)) {
            if (inTable(k - 1))
                m_gap[size_t(k)] = gapAt(k, block); // below a table
            continue;
        }
        m_long[size_t(k)].reset(); // a cell's paragraph is laid out whole
        const CellOf &at = m_cellOf[size_t(k)];
        if (at.head) {
            m_gap[size_t(k)] = rowGap(m_tables[size_t(at.table)], at.row);
            if (fresh || m_lines[size_t(k)] <= 0) {
                m_laidOut[size_t(k)] = 0;
                m_lines[size_t(k)] = estimateRow(k);
            }
        } else {
            if (!m_laidOut[size_t(k)])
                m_laidOut[size_t(headOf(k))] = 0; // a changed paragraph of the row: the row is laid out again
            m_laidOut[size_t(k)] = 1;
            m_gap[size_t(k)] = 0;
            m_lines[size_t(k)] = 0;
        }
    }
    m_pending = int(std::count(m_laidOut.begin(), m_laidOut.end(), 0));
    m_firstPending = 0;
}

// Finds the tables drawn here and the row and cell of each of their blocks. Rows keep their
// heights as estimates (all rows are estimated anew when fresh); new rows are estimated.
void LazyTextLayout::mapTables(bool fresh)
{
    QTextDocument *doc = document();
    const int count = doc->blockCount();
    m_tables.clear();
    m_cellOf.assign(size_t(count), CellOf());
    if (m_cellTop.size() != size_t(count)) { // else kept, spliced with the blocks: rows laid out stay so
        m_cellTop.assign(size_t(count), 0.0);
        m_cellHeight.assign(size_t(count), 0.0);
    }
    m_formatCount = int(doc->allFormats().size());
    m_frameCount = int(doc->rootFrame()->childFrames().size());
    if (!drawsTables() || m_frameCount == 0 || !canLayOut(doc))
        return;
    for (QTextFrame *frame : doc->rootFrame()->childFrames()) {
        Grid grid;
        grid.table = qobject_cast<QTextTable *>(frame);
        m_tables.push_back(grid);
        mapGrid(int(m_tables.size()) - 1);
    }
    if (m_lines.size() != size_t(count))
        return; // sized by the caller next
    settleTableBlocks(0, count - 1, fresh);
}

// Paragraphs came or went (old blocks [from, oldEnd) are now [from, from + added)) and no table
// came or went: only the tables they touch are mapped again, those below move along.
void LazyTextLayout::remapTables(int from, int oldEnd, int added)
{
    const int delta = added - (oldEnd - from);
    int low = -1, high = -1;
    for (size_t i = 0; i < m_tables.size(); ++i) {
        Grid &grid = m_tables[i];
        if (grid.lastBlock < from)
            continue;
        if (grid.firstBlock >= oldEnd) {
            grid.firstBlock += delta;
            grid.lastBlock += delta;
            continue;
        }
        mapGrid(int(i));
        low = low < 0 ? grid.firstBlock : std::min(low, grid.firstBlock);
        high = std::max(high, grid.lastBlock + 1);
    }
    const int last = int(m_cellOf.size()) - 1;
    low = low < 0 ? from : std::min(low, from);
    high = std::max(high, std::min(from + added, last));
    settleTableBlocks(std::max(0, low), std::min(high, last), false);
}

void LazyTextLayout::layOutRow(int head)
{
    const CellOf at = m_cellOf[size_t(head)];
    const Grid &grid = m_tables[size_t(at.table)];
    std::vector<double> bottom(size_t(grid.columns), 0.0);
    std::vector<QTextBlockFormat> above(size_t(grid.columns));
    std::vector<char> started(size_t(grid.columns), 0);
    QTextBlock block = document()->findBlockByNumber(head);
    for (int k = head;
         block.isValid() && inTable(k) && m_cellOf[size_t(k)].table == at.table && m_cellOf[size_t(k)].row == at.row;
         ++k, block = block.next()) {
        const size_t c = size_t(m_cellOf[size_t(k)].column);
        const QTextBlockFormat format = block.blockFormat();
        // Margins count between the paragraphs of a cell only, as between those of the note.
        double y = bottom[c];
        if (started[c])
            y += std::round(std::max(format.topMargin(), above[c].bottomMargin()) * 64) / 64;
        QTextOption option = blockOption(block, format);
        if (option.wrapMode() == QTextOption::ManualWrap && !format.nonBreakableLines())
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere); // a cell wraps in its column
        QTextLayout *tl = block.layout();
        tl->setTextOption(option);
        double natural = 0;
        const double height =
            layOutLines(tl, format, block.textDirection(), true, &natural, contentWidth(grid, int(c)));
        m_cellTop[size_t(k)] = y;
        m_cellHeight[size_t(k)] = height;
        bottom[c] = y + height;
        started[c] = 1;
        above[c] = format;
    }
    const double before = m_index.height(head);
    m_lines[size_t(head)] = *std::max_element(bottom.begin(), bottom.end()) + rowExtra(grid, at.row);
    m_gap[size_t(head)] = rowGap(grid, at.row);
    if (!m_laidOut[size_t(head)]) {
        m_laidOut[size_t(head)] = 1;
        --m_pending;
    }
    const double natural = 2 * grid.margin + grid.edges.back() + 4;
    if (natural != m_natural[size_t(head)])
        m_heightsChanged = true;
    m_natural[size_t(head)] = natural;
    m_maxNatural = std::max(m_maxNatural, natural);
    m_index.setHeight(head, heightOf(head));
    heightChanged(head, before);
}

QRectF LazyTextLayout::cellBlockRect(int n) const
{
    const CellOf &at = m_cellOf[size_t(n)];
    const Grid &grid = m_tables[size_t(at.table)];
    return QRectF(contentLeft(grid, at.column), rowContentTop(headOf(n)) + m_cellTop[size_t(n)],
                  contentWidth(grid, at.column), m_cellHeight[size_t(n)]);
}

// As Qt's own layout answers for a table: from its first cell's content, as wide as the table
// with its margins, as high as all its rows.
QRectF LazyTextLayout::tableRect(const QTextTable *table) const
{
    for (const Grid &grid : m_tables) {
        if (grid.table != table)
            continue;
        const double gridTop = blockTop(grid.firstBlock) + m_gap[size_t(grid.firstBlock)];
        const double top = gridTop - grid.margin - 1;
        const double bottom = blockTop(grid.lastBlock + 1);
        return QRectF(contentLeft(grid, 0), gridTop + gridToContent + grid.padding,
                      grid.edges.back() + 4 + 2 * grid.margin, bottom - top);
    }
    return QRectF();
}

void LazyTextLayout::drawRow(QPainter *painter, const PaintContext &context, int head, const QRectF &clip)
{
    const CellOf at = m_cellOf[size_t(head)];
    const Grid &grid = m_tables[size_t(at.table)];
    const double gridTop = blockTop(head) + m_gap[size_t(head)];
    const bool lastRow = at.row + 1 == grid.rows;
    const double pitch = m_lines[size_t(head)] - (lastRow ? belowTable + grid.margin : 0);
    const double left = tableLeft(grid);
    const double width = grid.edges.back();

    // A selection of whole cells: Qt's cursor holds them as the cells between its ends.
    PaintContext inCells = context;
    int selectedRow = 0, selectedRows = 0, selectedColumn = 0, selectedColumns = 0;
    QTextCharFormat cellSelection;
    for (qsizetype i = inCells.selections.size() - 1; i >= 0; --i) {
        const QTextCursor &cursor = inCells.selections[i].cursor;
        if (cursor.hasComplexSelection() && cursor.currentTable() == grid.table) {
            cursor.selectedTableCells(&selectedRow, &selectedRows, &selectedColumn, &selectedColumns);
            cellSelection = inCells.selections[i].format;
            inCells.selections.removeAt(i);
        }
    }
    for (int c = 0; c < grid.columns; ++c) {
        const QRectF cellRect(left + grid.edges[size_t(c)], gridTop, grid.edges[size_t(c) + 1] - grid.edges[size_t(c)],
                              pitch);
        const QTextCharFormat format = grid.table->cellAt(at.row, c).format();
        if (format.hasProperty(QTextFormat::BackgroundBrush))
            painter->fillRect(cellRect, format.background());
        if (at.row >= selectedRow && at.row < selectedRow + selectedRows && c >= selectedColumn &&
            c < selectedColumn + selectedColumns)
            painter->fillRect(cellRect, cellSelection.background());
    }
    QTextBlock block = document()->findBlockByNumber(head);
    const double contentTop = rowContentTop(head);
    for (int k = head;
         block.isValid() && inTable(k) && m_cellOf[size_t(k)].table == at.table && m_cellOf[size_t(k)].row == at.row;
         ++k, block = block.next()) {
        const int c = m_cellOf[size_t(k)].column;
        drawBlock(painter, inCells, block, block.layout(),
                  QPointF(contentLeft(grid, c), contentTop + m_cellTop[size_t(k)]), 0, block.length(),
                  m_cellHeight[size_t(k)], clip, contentWidth(grid, c));
    }
    painter->fillRect(QRectF(left, gridTop, width + 1, 1), grid.border);
    for (int c = 0; c <= grid.columns; ++c)
        painter->fillRect(QRectF(left + grid.edges[size_t(c)], gridTop, 1, pitch + (lastRow ? 1 : 0)), grid.border);
    if (lastRow)
        painter->fillRect(QRectF(left, gridTop + pitch, width + 1, 1), grid.border);
}

int LazyTextLayout::hitRow(int head, const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    const CellOf at = m_cellOf[size_t(head)];
    const Grid &grid = m_tables[size_t(at.table)];
    const double x = point.x() - tableLeft(grid);
    int column = 0;
    while (column + 1 < grid.columns && x >= grid.edges[size_t(column) + 1])
        ++column;
    const double y = point.y() - rowContentTop(head);
    int hit = -1;
    QTextBlock block = document()->findBlockByNumber(head);
    QTextBlock found;
    int foundNumber = -1;
    for (int k = head;
         block.isValid() && inTable(k) && m_cellOf[size_t(k)].table == at.table && m_cellOf[size_t(k)].row == at.row;
         ++k, block = block.next()) {
        if (m_cellOf[size_t(k)].column != column)
            continue;
        if (!found.isValid() || y >= m_cellTop[size_t(k)]) {
            found = block;
            foundNumber = k;
        }
    }
    if (!found.isValid())
        return -1;
    const QRectF rect = cellBlockRect(foundNumber);
    hit = hitLinesIn(found.layout(), point - rect.topLeft(), accuracy);
    return hit < 0 ? -1 : found.position() + hit;
}
