/*
 * Draws replacement labels for numbered lists that carry the RTF start property. anyIn tells
 * whether a document holds any such list. paint walks the blocks and skips those that are not
 * started, not laid out or outside the visible rectangle. For each remaining block it blanks the
 * area where Qt's label sits and draws rtf::listItemText in its place. Because it paints over what
 * is already in the viewport, it belongs after the document itself is drawn, with the same
 * painter.
 */
#include "richtext/startedlistlabels.h"

#include "richtext/rtf/listnumbers.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

namespace startedlistlabels {

namespace {

// A null list is false. Disc, circle and square bullets show no number, so a start value would
// change nothing they draw and they are left to Qt.
bool started(const QTextList *list)
{
    if (!list || !list->format().hasProperty(rtf::listStartProperty))
        return false;
    const QTextListFormat::Style style = list->format().style();
    return style != QTextListFormat::ListDisc && style != QTextListFormat::ListCircle &&
           style != QTextListFormat::ListSquare;
}

} // namespace

bool anyIn(const QTextDocument &document)
{
    for (const QTextFormat &format : document.allFormats())
        if (format.isListFormat() && format.hasProperty(rtf::listStartProperty))
            return true;
    return false;
}

void paint(QPainter &painter, const QTextDocument &document, const QPointF &offset, const QRectF &visible)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextList *list = block.textList();
        const QTextLayout *lines = block.layout();
        if (!started(list) || !lines || lines->lineCount() == 0)
            continue;
        const QRectF bounds = layout->blockBoundingRect(block);
        // bounds is in document coordinates; offset moves it to where the block shows in the
        // viewport before it is tested against visible.
        if (!bounds.translated(offset).intersects(visible))
            continue;
        // Where Qt's layout put the label: left of the first line by a space, in the look of
        // the item's first character.
        const QPointF origin = offset + bounds.topLeft(); // the layout's position; its lines hold the indent
        const QTextLine line = lines->lineAt(0);
        const QTextCharFormat charFormat = QTextCursor(block).charFormat();
        const QFont font = charFormat.font().resolve(document.defaultFont());
        const QFontMetricsF metrics(font);
        // theirs is the label Qt drew, ours the one counting from the list's start. The cover is
        // sized by the wider of the two so that no pixel of Qt's label is left showing.
        const QString theirs = list->itemText(block), ours = rtf::listItemText(block);
        const double space = metrics.horizontalAdvance(QLatin1Char(' '));
        const double widest = std::max(metrics.horizontalAdvance(theirs), metrics.horizontalAdvance(ours));
        const bool leftToRight = block.textDirection() == Qt::LeftToRight;
        const double lineLeft = origin.x() + line.x(), lineRight = lineLeft + line.naturalTextWidth();
        // Left to right, the cover spans widest + space + 1 pixels and ends one pixel before the
        // line's text. Right to left, it starts one pixel past the line's natural end. It is as
        // high as the first line only.
        const QRectF cover(leftToRight ? lineLeft - space - widest - 2 : lineRight + 1, origin.y() + line.y(),
                           widest + space + 1, line.height());
        painter.save();
        // Source mode writes the background as it is, so a translucent background replaces Qt's
        // label instead of blending with it. SourceOver is put back for the text.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(cover, painter.background());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setFont(font);
        QBrush brush = painter.pen().brush();
        if (charFormat.hasProperty(QTextFormat::ForegroundBrush) && charFormat.foreground().style() != Qt::NoBrush)
            brush = charFormat.foreground();
        painter.setPen(QPen(brush, 1));
        const double width = metrics.horizontalAdvance(ours);
        const double x = leftToRight ? lineLeft - space - width : lineRight + space;
        // The label's baseline matches the first line's baseline: line ascent minus the font's
        // ascent.
        const double top = origin.y() + line.y() + line.ascent() - metrics.ascent();
        painter.drawText(QRectF(x, top, width + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop, ours);
        painter.restore();
    }
}

} // namespace startedlistlabels
