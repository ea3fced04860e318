#include "richtext/plaintext.h"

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
    if (to <= from)
        return text;
    CellRow previous;
    bool first = true;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        const CellRow here = cellRowOf(block);
        if (!first) // the break before this block lies inside the range
            text += here.table && here.table == previous.table && here.row == previous.row ? QLatin1Char('\t')
                                                                                           : QLatin1Char('\n');
        first = false;
        previous = here;
        const int start = qMax(from, block.position()) - block.position();
        const int end = qMin(to, block.position() + block.length() - 1) - block.position();
        if (end > start)
            text += block.text().mid(start, end - start);
    }
    return withoutInternalMarks(text);
}

QString of(const QTextDocument &document)
{
    return between(document, 0, document.characterCount() - 1);
}

QString ofSelection(const QTextCursor &selection)
{
    const QTextDocument *document = selection.document();
    return document ? between(*document, selection.selectionStart(), selection.selectionEnd()) : QString();
}

} // namespace plaintext
