#include "richtext/rtf/readerparts.h"

#include <QTextTable>

#include <algorithm>

// Tables: a row's cells are kept until its \row, then go into the table above it or a new one.
// A nested table's cells and rows become tabs and lines of the outer cell.

namespace rtf::reading {

void Reader::tableWord(Kw kw, int param)
{
    State &s = st();
    switch (kw) {
    case Kw::InTable:
        s.para.inTable = true;
        break;
    case Kw::Row:
        if (s.dest == Dest::Text)
            endRow();
        break;
    case Kw::Cell:
        if (s.dest == Dest::Text)
            endCell();
        break;
    case Kw::TableRowDefaults:
        if (s.dest == Dest::Text)
            m_cellRights.clear();
        break;
    case Kw::CellX:
        if (s.dest == Dest::Text && m_cellRights.size() < size_t(maxTableColumns))
            m_cellRights.push_back(param);
        break;
    case Kw::NestRow: // a table inside a cell: its rows become lines of the cell
        if (s.dest == Dest::Text || s.dest == Dest::NestedRow)
            m_cellPending = QChar::LineSeparator;
        break;
    case Kw::NestCell:
        if (s.dest == Dest::Text) {
            if (m_cellPending)
                prepareText(); // the previous cell was empty: its separator goes out now
            m_cellPending = u'\t';
        }
        break;
    default:
        break;
    }
}

CellParagraph Reader::takeParagraph()
{
    flushText();
    CellParagraph paragraph{blockFormat(st().para), m_runs.empty() ? charFormat(st().ch) : QTextCharFormat(), {}};
    paragraph.runs.swap(m_runs);
    return paragraph;
}

void Reader::endCell(bool withCurrentParagraph)
{
    m_cellPending = 0;
    if (withCurrentParagraph)
        m_cellParagraphs.push_back(takeParagraph());
    if (m_rowCells.size() < size_t(maxTableColumns)) {
        m_rowCells.push_back(std::move(m_cellParagraphs));
    } else { // more cells than a row may hold: they join the last one
        Cell &last = m_rowCells.back();
        std::move(m_cellParagraphs.begin(), m_cellParagraphs.end(), std::back_inserter(last));
    }
    m_cellParagraphs.clear();
}

// A complete row goes into the document: into the table above it when there is one.
void Reader::endRow()
{
    flushText();
    if (!m_runs.empty()) // text after the last \cell
        endCell();
    else if (!m_cellParagraphs.empty()) // paragraphs after it
        endCell(false);
    m_cellPending = 0;
    if (m_rowCells.empty())
        return;
    const int columns = int(m_rowCells.size());
    int row = 0;
    if (!m_table) {
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(0x80, 0x80, 0x80));
        format.setCellSpacing(0);
        format.setCellPadding(3);
        format.setBorderCollapse(true);
        format.setAlignment(Qt::AlignLeft);
        if (int(m_cellRights.size()) == columns) {
            QList<QTextLength> widths;
            int left = 0;
            for (const int right : m_cellRights) {
                widths << QTextLength(QTextLength::FixedLength, std::clamp(right - left, 150, 31680) / twipsPerPixel);
                left = std::max(left, right);
            }
            format.setColumnWidthConstraints(widths);
        }
        // The table takes the place of the next paragraph; the empty block after it is the
        // paragraph that follows.
        m_table = m_cursor.insertTable(1, columns, format);
        ++m_paragraphs;
    } else {
        m_table->appendRows(1);
        row = m_table->rows() - 1;
        if (m_table->columns() < columns)
            m_table->appendColumns(columns - m_table->columns());
    }
    for (int c = 0; c < columns; ++c) {
        QTextCursor cell = m_table->cellAt(row, c).firstCursorPosition();
        bool first = true;
        for (const CellParagraph &paragraph : m_rowCells[c]) {
            if (first) {
                cell.setBlockFormat(paragraph.format);
                if (paragraph.runs.empty())
                    cell.setBlockCharFormat(paragraph.mark);
                first = false;
            } else {
                cell.insertBlock(paragraph.format, paragraph.mark);
            }
            for (const auto &[text, charFormat] : paragraph.runs)
                cell.insertText(text, charFormat);
        }
    }
    m_rowCells.clear();
    m_cursor.movePosition(QTextCursor::End);
    m_reuseBlock = true;
    m_openLists.clear();
}

} // namespace rtf::reading
