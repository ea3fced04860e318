#pragma once

#include <QAbstractTextDocumentLayout>
#include <QBrush>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>

#include <memory>
#include <utility>
#include <vector>

class LongParagraph;
class QTextTable;
class QTextTableFormat;

// The character at offset of a laid-out paragraph whose lines stand relative to origin: its
// line's top and height, from the caret before it to the caret after it. Where no character
// follows on the line (a paragraph's end), as wide as an average character of the layout's font.
QRectF characterRectIn(const QTextLayout &layout, int offset, const QPointF &origin);
// The position (in the layout's text) at p, relative to the layout's origin; -1 for none.
int hitLinesIn(const QTextLayout *layout, const QPointF &p, Qt::HitTestAccuracy accuracy);

// Sums of block heights: "y of block n" and "block at y" in logarithmic time, one height
// changed in logarithmic time (a Fenwick tree).
class HeightIndex {
public:
    void assign(const std::vector<double> &heights); // linear
    int size() const { return int(m_heights.size()); }
    double height(int n) const { return m_heights[size_t(n)]; }
    void setHeight(int n, double height);
    double top(int n) const; // sum of the heights of blocks 0..n-1
    double total() const { return top(size()); }
    // The block whose extent [top, top + height) holds y, clamped to the first and last block.
    int blockAt(double y) const;

private:
    std::vector<double> m_heights;
    std::vector<double> m_tree; // 1-based partial sums
};

// A document layout for a rich-text pane that lays out only what is asked for: blocks not
// laid out yet have an estimated height; what is painted, hit or asked about is laid out on
// demand, and the rest by layoutSlice() when the pane is idle. A new width invalidates the
// blocks without laying any out. Lays out the root frame and, where tables are drawn here
// (drawsTables()), plain top-level tables a row at a time; a document with other frames asks
// for Qt's own layout through wantsQtLayout().
class LazyTextLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)
public:
    explicit LazyTextLayout(QTextDocument *document);
    ~LazyTextLayout() override;

    // Whether a document can be laid out here (no frames besides the root frame and the tables
    // this layout draws).
    static bool canLayOut(const QTextDocument *document);
    // Whether plain top-level tables are laid out and drawn here (unless
    // QUILLORY_TEXT_LAYOUT=lazy-no-tables: then Qt's layout takes a note with a table).
    static bool drawsTables();
    // Whether a table is one this layout draws: top level, no nested table, fixed or percentage
    // columns, a collapsed solid 1 px grid without spacing, no cells of its own padding or border.
    // (And only in a pane that wraps lines.)
    static bool drawsTable(const QTextTable *table);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    int cursorWidth() const { return m_cursorWidth; }
    void setCursorWidth(int width) { m_cursorWidth = width; }

    // Document coordinates of blocks by number, with the estimates as they stand.
    int blockAt(double y) const;
    double blockTop(int blockNumber) const;
    bool isLaidOut(int blockNumber) const;
    // Lays out the blocks that meet the band [top, bottom] of the document.
    void layOutBand(double top, double bottom);
    // Lays out blocks not yet laid out for about budgetMs; false when nothing is left.
    bool layoutSlice(int budgetMs);
    bool hasPendingWork() const { return m_pending > 0; }
    // Reports the document size now (documentSizeChanged); always when forced.
    void updateDocumentSize(bool force = false);

    // Where the text shown at the top of the pane's viewport is, in document coordinates. Blocks
    // laid out above it move it down or up by what their heights changed; edits do not move it.
    // The pane scrolls to follow it, so that the text it shows stays where it is.
    double viewTop() const { return m_viewTop; }
    void setViewTop(double y) { m_viewTop = y; }

    // A paragraph too long to lay out at once is laid out in pieces (LongParagraph). Qt's cursor
    // and text control read a block's own QTextLayout, which such a paragraph leaves empty (laying
    // it out, or just itemizing it, costs a long paragraph seconds): the pane asks these instead.
    bool isInPieces(int position) const;
    // The caret's rectangle at a position, in document coordinates (any block); its line is laid
    // out first.
    QRectF caretRect(int position);
    // The character at a position as drawn, in document coordinates (see characterRectIn); its
    // line is laid out first.
    QRectF characterRect(int position);
    // The first position of the line holding position, and the position after its last character
    // (before a space the line wrapped at).
    std::pair<int, int> lineBounds(int position);
    // The next or previous cursor position (a character or a word), across blocks.
    int nextCursorPosition(int position, QTextLayout::CursorMode mode);
    int previousCursorPosition(int position, QTextLayout::CursorMode mode);
    // While the pane's own caret is ahead of Qt's cursor in a long paragraph, the caret and
    // selection drawn are the pane's: replacing the selection of Qt's cursor (lagging) and drawn
    // in the selection format given. A null caret draws Qt's again.
    void showCaret(const QTextCursor &caret, const QTextCursor &lagging, const QTextCharFormat &selectionFormat);

signals:
    // Blocks wait to be laid out: call layoutSlice() when idle.
    void pendingWork();
    // Heights changed (outside of painting): the view top may have moved and the document size
    // changed. Emitted before documentSizeChanged, so that the pane can follow the view top
    // first; the size is reported right after it unless the pane reported it already.
    void heightsChanged();
    // The document took a frame this layout does not lay out.
    void wantsQtLayout();

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    struct Frame {
        double left, top, right, bottom;
    };
    Frame frameMargins() const;
    double layoutWidth() const; // width lines are broken at; <= 0: not wrapped
    void updateEstimates();
    double estimateLines(const QTextBlock &block) const;
    double estimateLines(const QTextBlock &block, double tallestPicture) const;
    double estimateHeight(const QTextBlockFormat &format, int chars, double tallestPicture) const;
    void sync() const;
    double gapAbove(const QTextBlock &block) const;
    double heightOf(int n) const; // gap + lines
    void resetAll();
    void invalidateAll(bool widthOnly = false);
    void refreshHeight(int n, const QTextBlock &block);
    void ensureLaidOut(int n, const QTextBlock &block);
    void ensureLaidOutInView(int n, const QTextBlock &block);
    void layOutBlock(int n, const QTextBlock &block);
    // Block n's height in the index changed from `before`: the view or what lies below follows.
    void heightChanged(int n, double before);
    void markPending(int n);
    void sizeMayHaveChanged();
    void emitSizeIfChanged();
    // Laying out inside a public call: heightsChanged is emitted once, when the outermost ends.
    struct Batch {
        explicit Batch(LazyTextLayout *layout);
        ~Batch();
        LazyTextLayout *layout;
    };
    void endBatch();
    double blockIndent(const QTextBlockFormat &format) const;
    void drawListMarker(QPainter *painter, const QTextBlock &block, const QTextLayout *tl, const QPointF &origin,
                        const QPalette &palette) const;
    void drawBlock(QPainter *painter, const PaintContext &context, const QTextBlock &block, QTextLayout *tl,
                   const QPointF &origin, int offset, int length, double fillHeight, const QRectF &clip,
                   double fillWidth = -1) const;
    QTextOption blockOption(const QTextBlock &block, const QTextBlockFormat &format) const;
    // Breaks the layout's text into lines at the pane's width; returns their height.
    double layOutLines(QTextLayout *tl, const QTextBlockFormat &format, Qt::LayoutDirection direction,
                       bool indentFirstLine, double *natural, double room = -1) const;

    // ---- tables (lazytables.cpp) ----
    // A table drawn here. Its rows are units of the height index: a row's height stands on the
    // first block of the row (the row's head), the other blocks of the row take none.
    struct Grid {
        QTextTable *table = nullptr;
        int firstBlock = 0, lastBlock = 0; // block numbers
        int rows = 0, columns = 0;
        std::vector<double> edges; // grid lines from the table's left one, columns + 1
        double margin = 0, padding = 0;
        bool percentages = false; // its columns follow the pane's width
        QBrush border;
    };
    struct CellOf {
        int table = -1; // in m_tables; -1 outside tables
        int row = 0, column = 0;
        bool head = false;
    };
    std::vector<Grid> m_tables;
    std::vector<CellOf> m_cellOf;     // by block number
    std::vector<double> m_cellTop;    // a table block's top below its row's content top
    std::vector<double> m_cellHeight; // a table block's lines
    int m_formatCount = -1;           // the document's formats when the tables were mapped
    int m_frameCount = 0;             // and its frames
    double gapAt(int n, const QTextBlock &block) const;
    bool inTable(int n) const { return n >= 0 && size_t(n) < m_cellOf.size() && m_cellOf[size_t(n)].table >= 0; }
    int headOf(int n) const;
    bool besideTable(int n, const QTextBlock &block) const;
    bool underTable(int n) const;
    double blockLeft(int n, const QTextBlock &block) const; // where the lines of a paragraph of the note begin
    void mapTables(bool fresh = false);
    void mapGrid(int index);
    void settleTableBlocks(int from, int to, bool fresh);
    void remapTables(int from, int oldEnd,
                     int added); // finds the tables and their rows; heights of rows not laid out estimated
    void measureGrid(Grid &grid) const;
    static std::vector<double> columnEdges(const QTextTableFormat &format, int columns, double pageWidth);
    double tableLeft(const Grid &grid) const; // the table's left grid line, in the document
    double contentLeft(const Grid &grid, int column) const;
    double contentWidth(const Grid &grid, int column) const;
    double rowGap(const Grid &grid, int row) const;   // above the row's top grid line
    double rowExtra(const Grid &grid, int row) const; // grid and padding around the content, and below the table
    double rowContentTop(int head) const;             // in the document
    double estimateRow(int head) const;
    void layOutRow(int head);
    void drawRow(QPainter *painter, const PaintContext &context, int head, const QRectF &clip);
    int hitRow(int head, const QPointF &point, Qt::HitTestAccuracy accuracy) const;
    QRectF cellBlockRect(int n) const;
    QRectF tableRect(const QTextTable *table) const;

    // Paragraphs laid out in pieces (null for those laid out whole), by block number.
    std::vector<std::unique_ptr<LongParagraph>> m_long;
    LongParagraph *longAt(int n) const
    {
        return n >= 0 && size_t(n) < m_long.size() ? m_long[size_t(n)].get() : nullptr;
    }
    void makePieces(int n, const QTextBlock &block); // or drops them when the block is no longer long
    double estimatePiece(const QTextBlock &block, int chars) const;
    struct LayoutAt {
        const QTextLayout *layout = nullptr;
        int base = 0;          // the document position of the layout's first character
        double left = 0;       // the layout's left in the document
        double top = 0;        // the layout's top in the document
        bool lastPiece = true; // false in a long paragraph's pieces but its last
    };
    LayoutAt layoutAt(int position);
    void layOutPiece(int n, const QTextBlock &block, int piece);
    // Lays out the pieces of block n meeting [top, bottom] (document coordinates).
    void layOutPieces(int n, const QTextBlock &block, double top, double bottom);
    // Where a position is: its block and piece, the piece laid out; false outside long paragraphs.
    bool locate(int position, QTextBlock *block, int *n, int *piece);
    double pieceTop(int n, int piece) const; // document coordinates of the piece's first line

    std::vector<double> m_lines;   // height of the lines, estimated or laid out
    std::vector<double> m_gap;     // space above the block (collapsed margins)
    std::vector<double> m_natural; // widest line with margins, for blocks laid out
    std::vector<char> m_laidOut;
    HeightIndex m_index;
    int m_pending = 0;      // blocks not laid out at the current width
    int m_firstPending = 0; // no block before this one waits
    double m_width = -2;
    double m_maxNatural = 0;
    bool m_maxNaturalStale = false;
    int m_characters = -1; // the document's characters when it last changed
    QFont m_signatureFont;
    QTextOption m_signatureOption;
    QSizeF m_lastSize;
    bool m_sizeUpdateQueued = false;
    int m_cursorWidth = 1;
    double m_viewTop = 0;
    QTextCursor m_shownCaret, m_laggingCursor; // see showCaret()
    QTextCharFormat m_shownSelectionFormat;
    PaintContext shownContext(const PaintContext &context) const;
    bool m_followView = true; // edits do not move the view top
    bool m_drawing = false;
    int m_batchDepth = 0;
    bool m_heightsChanged = false;
    static constexpr double unchanged = 1e300;
    double m_changedTop = unchanged; // the highest block whose height changed, below the view top
    // for estimates: the default font's line and character, the width lines wrap at (0: none)
    double m_estimatedLine = 16, m_estimatedRawLine = 16, m_estimatedChar = 7, m_estimatedRoom = 0;
    double m_estimatedDescent = 4;
    // The document holds pictures: blocks are estimated with their pictures' heights. (A note
    // without any costs no look at its blocks' fragments.)
    bool m_hasPictures = false;
    // The blocks found holding pictures when the estimates were made: a new width scales their
    // pictures, so they are estimated again (a short list, not a pass over the note).
    std::vector<int> m_pictureBlocks;
    double pictureHeight(const QTextBlock &block) const;
};
