#include "richtext/rtf/readerparts.h"

#include <QTextTable>

#include <algorithm>

// Tables: each is read whole, with the tables nested in its cells (\itap, \nestcell, \nestrow),
// then goes into the document with its cells merged as the file says.

namespace rtf::reading {

void Reader::tableWord(Kw kw, int param)
{
    State &s = st();
    // Row definitions of a nested table stand in its {\*\nesttableprops …} group.
    const bool text = s.dest == Dest::Text;
    const bool nested = s.dest == Dest::NestedRow;
    if (!text && !nested && kw != Kw::InTable && kw != Kw::Itap)
        return;
    const int defsDepth = nested ? std::max(2, paragraphDepth()) : 1;
    switch (kw) {
    case Kw::InTable:
        s.para.inTable = true;
        break;
    case Kw::Itap:
        s.para.tableDepth = std::max(param, 0);
        break;
    case Kw::Row:
        if (text)
            endRow(1);
        break;
    case Kw::Cell:
        if (text)
            endCell(1);
        break;
    case Kw::NestRow:
        endRow(std::max(2, paragraphDepth()));
        break;
    case Kw::NestCell:
        if (text)
            endCell(std::max(2, paragraphDepth()));
        break;
    case Kw::TableRowDefaults: {
        TableLevel &lv = level(defsDepth);
        lv.defs.clear();
        lv.nextMerge = 0;
        break;
    }
    case Kw::CellX: {
        TableLevel &lv = level(defsDepth);
        if (lv.defs.size() < size_t(maxTableColumns))
            lv.defs.push_back(CellDef{param, lv.nextMerge});
        lv.nextMerge = 0;
        break;
    }
    case Kw::ClMgf:
        level(defsDepth).nextMerge |= MergeFirst;
        break;
    case Kw::ClMrg:
        level(defsDepth).nextMerge |= MergeLeft;
        break;
    case Kw::ClVmgf:
        level(defsDepth).nextMerge |= MergeDownFirst;
        break;
    case Kw::ClVmrg:
        level(defsDepth).nextMerge |= MergeUp;
        break;
    default:
        break;
    }
}

int Reader::paragraphDepth() const
{
    const ParaProps &p = m_stack.back().para;
    const int depth = p.tableDepth > 0 ? p.tableDepth : p.inTable ? 1 : 0;
    return std::min(depth, maxTableDepth);
}

TableLevel &Reader::level(int depth)
{
    depth = std::clamp(depth, 1, maxTableDepth);
    if (int(m_levels.size()) < depth)
        m_levels.resize(depth);
    return m_levels[depth - 1];
}

CellParagraph Reader::takeParagraph()
{
    flushText();
    CellParagraph paragraph{blockFormat(st().para), m_runs.empty() ? charFormat(st().ch) : QTextCharFormat(), {}, {}};
    paragraph.runs.swap(m_runs);
    return paragraph;
}

namespace {

// The cells read so far become a row of the level's table.
void finishRow(TableLevel &lv)
{
    if (!lv.cell.empty()) { // paragraphs after the last \cell
        lv.rowCells.push_back(std::move(lv.cell));
        lv.cell.clear();
    }
    if (lv.rowCells.empty())
        return;
    lv.table.rows.push_back(TableRow{std::move(lv.rowCells), lv.defs});
    lv.rowCells.clear();
}

} // namespace

// Text at a depth ends the tables deeper than it: each becomes an item of the cell around it.
void Reader::closeDeeper(int depth)
{
    depth = std::max(depth, 1);
    while (int(m_levels.size()) > depth) {
        TableLevel inner = std::move(m_levels.back());
        m_levels.pop_back();
        finishRow(inner);
        if (inner.table.rows.empty())
            continue;
        CellParagraph item;
        item.table = std::make_shared<TableModel>(std::move(inner.table));
        m_levels.back().cell.push_back(std::move(item));
    }
}

void Reader::endCell(int depth, bool withCurrentParagraph)
{
    depth = std::clamp(depth, 1, maxTableDepth);
    closeDeeper(depth);
    if (withCurrentParagraph) {
        CellParagraph paragraph = takeParagraph();
        level(depth).cell.push_back(std::move(paragraph));
    }
    TableLevel &lv = level(depth);
    if (lv.rowCells.size() < size_t(maxTableColumns)) {
        lv.rowCells.push_back(std::move(lv.cell));
    } else { // more cells than a row may hold: they join the last one
        Cell &last = lv.rowCells.back();
        std::move(lv.cell.begin(), lv.cell.end(), std::back_inserter(last));
    }
    lv.cell.clear();
}

void Reader::endRow(int depth)
{
    depth = std::clamp(depth, 1, maxTableDepth);
    flushText();
    closeDeeper(depth);
    if (!m_runs.empty()) // text after the last \cell
        endCell(depth);
    finishRow(level(depth));
}

// The outermost table is complete: it goes into the document, where the next paragraph would.
void Reader::endTable()
{
    if (m_levels.empty())
        return;
    closeDeeper(1);
    TableLevel outer = std::move(m_levels.front());
    m_levels.clear();
    finishRow(outer);
    if (outer.table.rows.empty())
        return;
    m_tables.push_back(insertTableModel(m_cursor, outer.table, 1));
    ++m_paragraphs;
    m_cursor.movePosition(m_inPlace ? QTextCursor::NextBlock : QTextCursor::End);
    m_lastInsertedEmpty = false;
    m_reuseBlock = true; // the empty block after the table is the paragraph that follows
    m_openLists.clear();
}

// ---- from the model to the document ------------------------------------------------------

namespace {

// Cell edges closer than this are one edge: Word's rows differ by a few twips.
constexpr int edgeTolerance = 30;

struct Placed {
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    Cell *content = nullptr;
};

bool hasContent(const Cell &cell)
{
    return std::any_of(cell.begin(), cell.end(), [](const CellParagraph &p) {
        return p.table ||
               std::any_of(p.runs.begin(), p.runs.end(), [](const auto &run) { return !run.first.isEmpty(); });
    });
}

void join(Cell &into, Cell &from)
{
    if (!hasContent(into))
        into.swap(from);
    else if (hasContent(from))
        std::move(from.begin(), from.end(), std::back_inserter(into));
    from.clear();
}

// Each row's cells with their right edges: a cell merged into the one on its left
// (\clmrg) widens it; edges that go backwards or are missing follow the one before.
struct RowCells {
    std::vector<int> rights;
    std::vector<Cell *> cells;
    std::vector<unsigned char> merge;
};

RowCells rowCells(TableRow &row, bool &allNamed)
{
    RowCells out;
    int previous = 0;
    for (size_t i = 0; i < row.cells.size(); ++i) {
        const bool named = i < row.defs.size();
        allNamed = allNamed && named;
        const CellDef def = named ? row.defs[i] : CellDef{previous + 1440, 0};
        const int right = std::max(def.right, previous + edgeTolerance);
        if ((def.merge & MergeLeft) && !out.cells.empty()) {
            out.rights.back() = right;
            join(*out.cells.back(), row.cells[i]);
        } else {
            out.rights.push_back(right);
            out.cells.push_back(&row.cells[i]);
            out.merge.push_back(def.merge);
        }
        previous = right;
    }
    return out;
}

QTextTableFormat tableFormat(const std::vector<int> &edges, bool withWidths)
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(0x80, 0x80, 0x80));
    format.setCellSpacing(0);
    format.setCellPadding(3);
    format.setBorderCollapse(true);
    format.setAlignment(Qt::AlignLeft);
    if (withWidths) {
        QList<QTextLength> widths;
        int left = 0;
        for (const int right : edges) {
            widths << QTextLength(QTextLength::FixedLength, std::clamp(right - left, 150, 31680) / twipsPerPixel);
            left = right;
        }
        format.setColumnWidthConstraints(widths);
    }
    return format;
}

// The mark of a cell's first paragraph is the cell's own format in Qt: its spans and padding
// stay, or Qt's table no longer agrees with itself (a merged cell loses its merge, a copy of
// the table comes out as another table, and Qt was seen to overwrite memory handling it).
QTextCharFormat keepingTheCell(const QTextCharFormat &cell, QTextCharFormat mark)
{
    const QMap<int, QVariant> properties = cell.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        if (it.key() >= QTextFormat::TableCellRowSpan && it.key() < QTextFormat::ImageName)
            mark.setProperty(it.key(), it.value());
    return mark;
}

void fillCell(QTextCursor cursor, Cell &content, int depth)
{
    bool blockFree = true; // the cursor's block holds nothing of the file yet
    for (CellParagraph &paragraph : content) {
        if (paragraph.table) {
            if (depth >= maxTableDepth)
                continue; // cannot happen: deeper tables joined this one's depth while reading
            insertTableModel(cursor, *paragraph.table, depth + 1);
            cursor.movePosition(QTextCursor::NextBlock); // the block after the nested table
            blockFree = true;
            continue;
        }
        if (blockFree) {
            cursor.setBlockFormat(paragraph.format);
            if (paragraph.runs.empty())
                cursor.setBlockCharFormat(keepingTheCell(cursor.blockCharFormat(), paragraph.mark));
            blockFree = false;
        } else {
            cursor.insertBlock(paragraph.format, paragraph.mark);
        }
        for (const auto &[text, charFormat] : paragraph.runs)
            cursor.insertText(text, charFormat);
    }
}

} // namespace

QTextTable *insertTableModel(QTextCursor &cursor, TableModel &table, int depth)
{
    bool allNamed = true;
    std::vector<RowCells> rows;
    rows.reserve(table.rows.size());
    for (TableRow &row : table.rows)
        rows.push_back(rowCells(row, allNamed));
    // The columns: every edge a row names, or one per cell where there are too many.
    std::vector<int> edges;
    for (const RowCells &row : rows)
        edges.insert(edges.end(), row.rights.begin(), row.rights.end());
    std::sort(edges.begin(), edges.end());
    std::vector<int> kept;
    for (const int edge : edges)
        if (kept.empty() || edge - kept.back() >= edgeTolerance)
            kept.push_back(edge);
    edges.swap(kept);
    if (edges.size() > size_t(maxTableColumns)) {
        size_t widest = 0;
        for (RowCells &row : rows) {
            for (size_t i = 0; i < row.rights.size(); ++i)
                row.rights[i] = int(i + 1);
            widest = std::max(widest, row.rights.size());
        }
        edges.clear();
        for (size_t i = 0; i < std::min(widest, size_t(maxTableColumns)); ++i)
            edges.push_back(int(i + 1));
        allNamed = false;
    }
    const int columns = std::max<int>(1, int(edges.size()));
    auto columnOf = [&](int right) {
        return int(std::lower_bound(edges.begin(), edges.end(), right - edgeTolerance + 1) - edges.begin());
    };
    // Each cell's place; a cell merged with the one above (\clvmrg) makes that one taller.
    std::vector<Placed> placed;
    std::vector<int> ownerAbove(columns, -1), owner(columns, -1);
    for (size_t r = 0; r < rows.size(); ++r) {
        RowCells &row = rows[r];
        std::fill(owner.begin(), owner.end(), -1);
        int start = 0;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            if (start >= columns) { // no column left: the content joins the row's last cell
                join(*placed.back().content, *row.cells[i]);
                continue;
            }
            const bool last = i + 1 == row.cells.size();
            const int end = last ? columns : std::clamp(columnOf(row.rights[i]) + 1, start + 1, columns);
            const int above = ownerAbove[start];
            if ((row.merge[i] & MergeUp) && above >= 0 && placed[above].column == start &&
                placed[above].column + placed[above].columnSpan == end &&
                placed[above].row + placed[above].rowSpan == int(r)) {
                ++placed[above].rowSpan;
                join(*placed[above].content, *row.cells[i]);
                std::fill(owner.begin() + start, owner.begin() + end, above);
            } else {
                placed.push_back(Placed{int(r), start, 1, end - start, row.cells[i]});
                std::fill(owner.begin() + start, owner.begin() + end, int(placed.size()) - 1);
            }
            start = end;
        }
        ownerAbove.swap(owner);
    }
    QTextTable *t = cursor.insertTable(int(rows.size()), columns, tableFormat(edges, allNamed));
    for (const Placed &p : placed)
        if (p.rowSpan > 1 || p.columnSpan > 1)
            t->mergeCells(p.row, p.column, p.rowSpan, p.columnSpan);
    for (const Placed &p : placed)
        fillCell(t->cellAt(p.row, p.column).firstCursorPosition(), *p.content, depth);
    cursor = t->lastCursorPosition();
    return t;
}

} // namespace rtf::reading
