#pragma once

class QPainter;
class QPointF;
class QRectF;
class QTextDocument;

// Qt's own layout (a note holding tables) draws every numbered list from 1: this draws the
// labels of lists that start elsewhere over Qt's, with the pane's background behind them.
// The painter paints the viewport; offset is where the document's origin shows in it.
namespace startedlistlabels {

bool anyIn(const QTextDocument &document);
void paint(QPainter &painter, const QTextDocument &document, const QPointF &offset, const QRectF &visible);

} // namespace startedlistlabels
