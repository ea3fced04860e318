/*
 * Lays out a document for the note panes lazily: each paragraph starts with a height estimated
 * from the default font and is laid out with QTextLayout only when it is drawn, hit, asked about
 * or reached by layoutSlice's timed background pass. A HeightIndex over the block heights, each a
 * collapsed margin gap plus the lines' height, turns block numbers into tops and y coordinates
 * into blocks. documentChanged splices the per-block vectors, which must keep one entry per
 * document block; sync rebuilds them when they do not. Paragraphs over LongParagraph::longChars
 * are laid out in pieces, and table rows through the table code. Changes made inside a Batch are
 * reported once, when the outermost Batch ends.
 */
#include "richtext/lazytextlayout.h"

#include "richtext/longparagraph.h"
#include "richtext/rtf/listnumbers.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QScopeGuard>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextObjectInterface>
#include <QTextTable>

#include <algorithm>
#include <cmath>

// ---- HeightIndex ----------------------------------------------------------------------

void HeightIndex::assign(const std::vector<double> &heights)
{
    // Builds the Fenwick tree in one pass: each node adds its own height, then hands its sum to
    // its parent, i plus its lowest set bit (i & (~i + 1) is that bit). For heights 10, 20, 30, 40
    // the nodes hold 10, 30, 30, 100, so node 4 covers all four blocks and node 3 only the third.
    m_heights = heights;
    const size_t n = heights.size();
    m_tree.assign(n + 1, 0.0);
    for (size_t i = 1; i <= n; ++i) {
        m_tree[i] += heights[i - 1];
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

void HeightIndex::setHeight(int n, double height)
{
    // Only the nodes covering block n change, climbing by lowest set bit; an unchanged height
    // returns before touching any of them.
    const double delta = height - m_heights[size_t(n)];
    if (delta == 0)
        return;
    m_heights[size_t(n)] = height;
    for (size_t i = size_t(n) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

double HeightIndex::top(int n) const
{
    // Sums the heights of blocks [0, n) by walking down by lowest set bit; n is clamped, so
    // top(size()) is the total and a negative n gives 0. With the tree above, top(3) is 30 + 30 =
    // 60, the sum of the first three heights.
    double sum = 0;
    for (size_t i = size_t(std::clamp(n, 0, size())); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

// Descends by halving steps to the largest pos whose blocks [0, pos) together end at or above y;
// block pos then holds y. With the tree above, y = 35 takes node 2 (30), leaving 5, which is below
// node 3's 30, so block 2, spanning [30, 60), is returned. A negative y gives block 0, a y past
// the total gives the last block, and an empty index gives -1.
int HeightIndex::blockAt(double y) const
{
    const size_t n = m_heights.size();
    if (n == 0)
        return -1;
    size_t pos = 0;
    size_t step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && m_tree[pos + step] <= y) {
            pos += step;
            y -= m_tree[pos];
        }
    }
    return int(std::min(pos, n - 1));
}

// ---- LazyTextLayout -------------------------------------------------------------------

namespace {

// Stands for "to the end" in repaint rectangles, and for the room of a page that has no width.
constexpr double unbounded = 1e7;
// The height of a tall screen.
constexpr double screenReach = 1600;

// Positions in 1/64 pixel, as Qt's own layout adds them up: long notes end at the same place.
double fixed(double value)
{
    // For example 10.3 becomes round(659.2) / 64, that is 10.296875.
    return std::round(value * 64) / 64;
}

// The line heights the block's format asks for (Qt's own layout does the same).
void lineHeights(const QTextBlockFormat &format, const QTextLine &line, double *advance, double *adjustment)
{
    // advance is how far below this line the next one starts, adjustment how far this line is
    // drawn above its slot. The block's line height is taken from raw, the font's height rounded
    // up: proportional height 150 with a raw height of 17 gives an advance of 25.5. A fixed height
    // moves the line up by its ascent and leading less four fifths of the fixed height; a minimum
    // height moves it up by its own height less the advance.
    const double height = line.height();
    const int type = format.lineHeightType();
    const double raw = std::ceil(line.ascent() + line.descent() + line.leading());
    const double wanted = format.lineHeight(raw, 1.0);
    if (type == QTextBlockFormat::FixedHeight || type == QTextBlockFormat::MinimumHeight) {
        *advance = wanted;
        *adjustment = type == QTextBlockFormat::FixedHeight
                          ? line.ascent() + std::max(line.leading(), 0.0) - wanted * 4 / 5
                          : height - wanted;
    } else if (type == QTextBlockFormat::SingleHeight) {
        *advance = height;
        *adjustment = 0;
    } else {
        *advance = wanted;
        *adjustment = 0;
    }
}

} // namespace

int hitLinesIn(const QTextLayout *tl, const QPointF &p, Qt::HitTestAccuracy accuracy)
{
    const int lines = tl->lineCount();
    if (lines == 0)
        return accuracy == Qt::ExactHit ? -1 : 0;
    // A line reaches down to the next one's top: with more than single line spacing there is a
    // gap below its text, and a point there (Up from the line below aims just above its top)
    // belongs to it.
    int i = 0;
    while (i < lines - 1 && p.y() >= tl->lineAt(i + 1).y())
        ++i;
    const QTextLine line = tl->lineAt(i);
    // An exact hit must land inside the chosen line's height and its text's horizontal extent; any
    // other accuracy snaps to the nearest cursor position on that line.
    if (accuracy == Qt::ExactHit) {
        const QRectF text = line.naturalTextRect();
        if (p.y() < line.y() || p.y() > line.y() + line.height() || p.x() < text.left() || p.x() > text.right())
            return -1;
    }
    return line.xToCursor(p.x(), QTextLine::CursorBetweenCharacters);
}

LazyTextLayout::~LazyTextLayout() = default;

LazyTextLayout::LazyTextLayout(QTextDocument *document)
    : QAbstractTextDocumentLayout(document)
{
    // Qt's image handler lives in its own layout: take it over, so that images still draw.
    // A handler the program registers itself replaces it.
    QTextDocument scratch;
    if (QTextObjectInterface *images = scratch.documentLayout()->handlerForObject(QTextFormat::ImageObject)) {
        if (auto *object = dynamic_cast<QObject *>(images)) {
            // From here on the handler is a Qt child of this layout.
            object->setParent(this);
            registerHandler(QTextFormat::ImageObject, object);
        }
    }
}

LazyTextLayout::Frame LazyTextLayout::frameMargins() const
{
    const QTextFrameFormat f = document()->rootFrame()->frameFormat();
    // The root frame's border and padding lie inside its margins, so each side adds all three
    // before the text begins.
    const double edge = f.border() + f.padding();
    return Frame{f.leftMargin() + edge, f.topMargin() + edge, f.rightMargin() + edge, f.bottomMargin() + edge};
}

double LazyTextLayout::layoutWidth() const
{
    return document()->pageSize().width();
}

double LazyTextLayout::blockIndent(const QTextBlockFormat &format) const
{
    // The block's indent levels and those of its list, if its format belongs to one, are added and
    // then scaled by the document's indent width: levels 1 and 2 at 40 px give 120 px.
    double indent = format.indent();
    if (QTextObject *object = document()->objectForFormat(format))
        indent += object->format().toListFormat().indent();
    return indent * document()->indentWidth();
}

void LazyTextLayout::updateEstimates()
{
    // Estimates come from the default font alone. m_estimatedRoom is 0 without a page width or
    // when text does not wrap, and estimateHeight then counts one line per paragraph.
    const QFontMetricsF metrics(document()->defaultFont());
    m_estimatedLine = metrics.height();
    m_estimatedRawLine = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    m_estimatedChar = metrics.averageCharWidth();
    m_estimatedDescent = metrics.descent();
    const QList<QTextFormat> formats = document()->allFormats();
    m_hasPictures = std::any_of(formats.begin(), formats.end(), [](const QTextFormat &f) { return f.isImageFormat(); });
    const double width = layoutWidth();
    const Frame f = frameMargins();
    m_estimatedRoom =
        width > 0 && document()->defaultTextOption().wrapMode() != QTextOption::NoWrap ? width - f.left - f.right : 0;
}

double LazyTextLayout::estimateLines(const QTextBlock &block) const
{
    return estimateLines(block, pictureHeight(block));
}

double LazyTextLayout::estimateLines(const QTextBlock &block, double tallestPicture) const
{
    return estimateHeight(block.blockFormat(), block.length() - 1, tallestPicture);
}

// The height of chars characters of a paragraph in this format, before they are laid out.
double LazyTextLayout::estimateHeight(const QTextBlockFormat &format, int chars, double tallestPicture) const
{
    double lineHeight = m_estimatedLine;
    if (format.lineHeightType() != QTextBlockFormat::SingleHeight)
        lineHeight = format.lineHeight(m_estimatedRawLine, 1.0);
    // Example: 300 characters of average width 7 in 600 px of room make ceil(2100 / 600) = 4 lines
    // of 17 px, 68 px. The room never drops below 20 px however wide the margins; with a 100 px
    // picture and a 4 px descent the last line becomes 104 px, for 3 * 17 + 104 = 155 px.
    double lines = 1;
    if (m_estimatedRoom > 0) {
        const double room = std::max(20.0, m_estimatedRoom - format.leftMargin() - format.rightMargin());
        lines = std::max(1.0, std::ceil(chars * m_estimatedChar / room));
    }
    // A line holding a picture is as high as the picture stands on its baseline.
    if (tallestPicture > 0)
        return (lines - 1) * lineHeight + std::max(lineHeight, tallestPicture + m_estimatedDescent);
    return lines * lineHeight;
}

// The height of the tallest picture in the block at the pane's width; 0 without pictures.
double LazyTextLayout::pictureHeight(const QTextBlock &block) const
{
    // Looked for only when the document has an image format at all; each image fragment's height
    // is what the registered image handler reports for it.
    double tallest = 0;
    if (!m_hasPictures)
        return tallest;
    if (QTextObjectInterface *pictures = handlerForObject(QTextFormat::ImageObject))
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextCharFormat format = it.fragment().charFormat(); format.isImageFormat())
                tallest =
                    std::max(tallest, pictures->intrinsicSize(document(), it.fragment().position(), format).height());
    return tallest;
}

// Margins count only between blocks, as in Qt's own layout: the first block's top margin and
// the last block's bottom margin take no room.
double LazyTextLayout::gapAbove(const QTextBlock &block) const
{
    const QTextBlock previous = block.previous();
    if (!previous.isValid())
        return 0;
    // Example: a top margin of 6 under a previous bottom margin of 10 leaves a gap of 10, not 16.
    return fixed(std::max(block.blockFormat().topMargin(), previous.blockFormat().bottomMargin()));
}

double LazyTextLayout::gapAt(int n, const QTextBlock &block) const
{
    // A table row's gap stands on its head block only; the row's other blocks take none, since the
    // whole row's height stands on the head.
    if (inTable(n)) {
        const CellOf &at = m_cellOf[size_t(n)];
        return at.head ? rowGap(m_tables[size_t(at.table)], at.row) : 0;
    }
    if (inTable(n - 1)) {
        // Margins take no room below a table, as in Qt's own layout; an empty last paragraph
        // stands beside the table's last line and takes none either.
        return besideTable(n, block) ? -m_lines[size_t(n)] : 0;
    }
    return gapAbove(block);
}

double LazyTextLayout::heightOf(int n) const
{
    // Every height in the index is this sum, so a change to either vector needs m_index.setHeight
    // before tops read from the index are right again.
    return m_gap[size_t(n)] + m_lines[size_t(n)];
}

void LazyTextLayout::resetAll()
{
    // Rebuilds every per-block vector from estimates, one entry per block, and marks every block
    // pending; long paragraphs get fresh pieces. m_characters is what documentChanged compares
    // against to tell new text from a new width or font.
    m_characters = document()->characterCount();
    updateEstimates();
    const int count = document()->blockCount();
    m_lines.assign(size_t(count), 0.0);
    m_gap.assign(size_t(count), 0.0);
    m_natural.assign(size_t(count), 0.0);
    m_laidOut.assign(size_t(count), 0);
    std::vector<double> heights(static_cast<size_t>(count));
    m_pictureBlocks.clear();
    m_long.clear();
    m_long.resize(size_t(count));
    int n = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && n < count; b = b.next(), ++n) {
        m_gap[size_t(n)] = gapAbove(b);
        const double tallestPicture = pictureHeight(b);
        m_lines[size_t(n)] = estimateLines(b, tallestPicture);
        if (b.length() > LongParagraph::longChars)
            makePieces(n, b);
        heights[size_t(n)] = heightOf(n);
        if (tallestPicture > 0)
            m_pictureBlocks.push_back(n);
    }
    m_pending = count;
    m_firstPending = 0;
    // Tables are mapped when some were mapped before or frames exist now; mapping sets the table
    // blocks' gaps and row estimates, so the heights are read again afterwards.
    if (!m_cellOf.empty() || !document()->rootFrame()->childFrames().isEmpty()) {
        mapTables(true); // tables estimated a row at a time
        for (int k = 0; k < count; ++k)
            heights[size_t(k)] = heightOf(k);
    }
    m_index.assign(heights);
    m_maxNatural = 0;
    m_maxNaturalStale = false;
    // documentChanged compares this width with the page width to tell whether a whole-document
    // change brought a new width.
    m_width = layoutWidth();
}

void LazyTextLayout::invalidateAll(bool widthOnly)
{
    // Rows of fixed columns laid out stay so at any width (a table's blocks are walked only when
    // its columns follow the width).
    size_t from = 0;
    // Walks the tables in order: every block between the previous table and this one is made
    // pending. A table of fixed columns under a width-only change keeps its rows as they are and
    // adds its width to m_maxNatural; any other table has its row heads made pending while the
    // rest of each row stays marked laid out.
    m_maxNatural = 0;
    for (const Grid &grid : m_tables) {
        std::fill(m_laidOut.begin() + std::ptrdiff_t(from), m_laidOut.begin() + grid.firstBlock, 0);
        from = size_t(grid.lastBlock) + 1;
        if (widthOnly && !grid.percentages) {
            m_maxNatural = std::max(m_maxNatural, 2 * grid.margin + grid.edges.back() + 4);
            continue;
        }
        for (int k = grid.firstBlock; k <= grid.lastBlock; ++k)
            m_laidOut[size_t(k)] = !m_cellOf[size_t(k)].head;
    }
    // The blocks after the last table, or every block when there is no table.
    std::fill(m_laidOut.begin() + std::ptrdiff_t(std::min(from, m_laidOut.size())), m_laidOut.end(), 0);
    for (const auto &paragraph : m_long)
        if (paragraph)
            paragraph->invalidate();
    // Counted afresh rather than adjusted, since the marks were reset wholesale.
    m_pending = int(std::count(m_laidOut.begin(), m_laidOut.end(), 0));
    m_firstPending = 0;
    m_width = layoutWidth();
    // Only rows of tables stay laid out: the widest of them is the widest laid out.
    m_maxNaturalStale = !widthOnly;
    // The estimates and the column edges of percentage-width tables follow the new width; fixed
    // columns keep their edges.
    updateEstimates();
    for (Grid &grid : m_tables)
        if (grid.percentages)
            measureGrid(grid);
    // A picture's height follows the width, so the blocks holding pictures get a new estimate at
    // once instead of waiting to be laid out.
    for (const int n : m_pictureBlocks) {
        if (n >= m_index.size())
            continue; // blocks went since: the list is a hint
        m_lines[size_t(n)] = estimateLines(document()->findBlockByNumber(n));
        m_index.setHeight(n, heightOf(n));
    }
}

void LazyTextLayout::sync() const
{
    if (m_index.size() != document()->blockCount())
        const_cast<LazyTextLayout *>(this)->resetAll(); // asked while the document is being changed
}

void LazyTextLayout::markPending(int n)
{
    if (inTable(n))
        n = headOf(n); // a paragraph of a table row: its row
    if (m_laidOut[size_t(n)]) {
        m_laidOut[size_t(n)] = 0;
        ++m_pending;
    }
    // m_firstPending is where layoutSlice resumes its scan, so it moves back to n if n is earlier.
    m_firstPending = std::min(m_firstPending, n);
}

void LazyTextLayout::refreshHeight(int n, const QTextBlock &block)
{
    // Only the gap is refreshed; the lines' height stays as laid out or estimated.
    m_gap[size_t(n)] = gapAt(n, block);
    m_index.setHeight(n, heightOf(n));
}

void LazyTextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    // An edit moves the text below it, as in Qt's own layout: the view top stays where it is.
    m_followView = false;
    const int frames = int(doc->rootFrame()->childFrames().size());
    // Tables come and change with new formats: the frames are looked at again only then.
    const bool tablesMayDiffer =
        (frames > 0 || !m_tables.empty()) && (frames != m_frameCount || int(doc->allFormats().size()) != m_formatCount);
    const bool wrapChanged = doc->defaultTextOption().wrapMode() != m_signatureOption.wrapMode();
    // When there are tables that cannot be drawn here, wantsQtLayout is emitted for the owner to
    // switch to Qt's own layout; the change is still taken in below.
    if (frames > 0 && (!drawsTables() || ((m_tables.empty() || tablesMayDiffer || wrapChanged) && !canLayOut(doc))))
        emit wantsQtLayout();
    const int count = doc->blockCount();
    const QFont font = doc->defaultFont();
    const QTextOption option = doc->defaultTextOption();
    // A change of the whole document is a new width, font or option, unless the text changed
    // too (setPlainText empties the document, then reports the new text as such a change, with
    // the block count kept): then long paragraphs need pieces of the new text.
    if (m_index.size() == 0 || (from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount() &&
                                (count != m_index.size() || doc->characterCount() != m_characters))) {
        // Taken when nothing is known yet, or when a whole-document change also changed the block
        // count or the character count, that is new text.
        resetAll();
    } else if (from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount()) {
        // A new width, default font or text option: everything is laid out again, on demand;
        // the heights known so far stay as estimates.
        const bool same =
            layoutWidth() == m_width && font == m_signatureFont && option.wrapMode() == m_signatureOption.wrapMode() &&
            option.tabStopDistance() == m_signatureOption.tabStopDistance() &&
            option.alignment() == m_signatureOption.alignment() && option.flags() == m_signatureOption.flags();
        if (!same && m_width <= 0 && layoutWidth() > 0)
            resetAll(); // the first width: estimates that know how lines wrap
        else if (!same)
            invalidateAll(font == m_signatureFont && option.wrapMode() == m_signatureOption.wrapMode() &&
                          option.tabStopDistance() == m_signatureOption.tabStopDistance() &&
                          option.flags() == m_signatureOption.flags());
    } else {
        // A local edit: blocks a to b hold the changed text. A paste that turns block 5 of a
        // 10-block note into blocks 5 to 7, leaving 12 blocks, gives b = 7 and delta = 2, so
        // oldEnd = 7 - 2 + 1 = 6: old block 5 is erased and add = 3 fresh entries are inserted at
        // 5.
        const int oldCount = m_index.size();
        const int delta = count - oldCount;
        const QTextBlock first = doc->findBlock(from);
        // The last changed character is from + charsAdded - 1; with nothing added it is the block
        // holding from.
        QTextBlock last = doc->findBlock(std::max(from, from + charsAdded - 1));
        if (!last.isValid())
            last = doc->lastBlock();
        const int a = first.isValid() ? first.blockNumber() : 0;
        int b = std::max(a, last.blockNumber());
        int oldEnd = a, add = 0; // old blocks [a, oldEnd) are now [a, a + add)
        if (delta != 0) {
            oldEnd = std::clamp(b - delta + 1, a, oldCount);
            const auto erase = [&](auto &v) { v.erase(v.begin() + a, v.begin() + oldEnd); };
            // Erased blocks that were still pending take their share of the pending count with
            // them.
            for (int i = a; i < oldEnd; ++i)
                if (!m_laidOut[size_t(i)])
                    --m_pending;
            erase(m_lines);
            erase(m_gap);
            erase(m_natural);
            erase(m_laidOut);
            erase(m_long);
            // The table vectors are sized only once tables have been mapped; while empty they stay
            // empty.
            if (!m_cellOf.empty()) {
                erase(m_cellOf);
                erase(m_cellTop);
                erase(m_cellHeight);
            }
            add = count - int(m_lines.size());
            m_lines.insert(m_lines.begin() + a, size_t(add), 0.0);
            m_gap.insert(m_gap.begin() + a, size_t(add), 0.0);
            m_natural.insert(m_natural.begin() + a, size_t(add), 0.0);
            m_laidOut.insert(m_laidOut.begin() + a, size_t(add), 1); // marked pending below
            std::vector<std::unique_ptr<LongParagraph>> none(static_cast<size_t>(add));
            m_long.insert(m_long.begin() + a, std::make_move_iterator(none.begin()),
                          std::make_move_iterator(none.end()));
            if (!m_cellOf.empty()) {
                m_cellOf.insert(m_cellOf.begin() + a, size_t(add), CellOf());
                m_cellTop.insert(m_cellTop.begin() + a, size_t(add), 0.0);
                m_cellHeight.insert(m_cellHeight.begin() + a, size_t(add), 0.0);
            }
            m_maxNaturalStale = true;
            // b now covers every inserted block, so each one is marked pending and estimated in
            // the loop below.
            b = std::clamp(std::max(b, a + add - 1), a, count - 1);
        }
        QTextBlock block = first;
        for (int n = a; n <= b && block.isValid(); ++n, block = block.next()) {
            // Every touched block becomes pending and gets its gap anew; new blocks also get an
            // estimate, while a block whose count did not change keeps its old height until it is
            // laid out.
            markPending(n);
            m_gap[size_t(n)] = gapAt(n, block);
            if (delta != 0)
                m_lines[size_t(n)] = estimateLines(block);
            if (inTable(n))
                continue; // its row is laid out whole
            if (a == b && delta == 0 && longAt(n) &&
                LongParagraph::stillWanted(block, from - block.position(), charsAdded)) {
                // Typing in a long paragraph: only the pieces holding the change are cut again.
                longAt(n)->edit(block, from - block.position(), charsRemoved, charsAdded,
                                [&](int chars) { return estimatePiece(block, chars); });
                m_lines[size_t(n)] = longAt(n)->height();
            } else if (longAt(n) || block.length() > LongParagraph::longChars) {
                // A paragraph that grew past longChars gets pieces; one that already had pieces is
                // cut again, or loses them when LongParagraph no longer wants them (see
                // makePieces).
                makePieces(n, block);
            }
        }
        // The next block's margin may collapse with the changed one's.
        if (block.isValid())
            m_gap[size_t(b + 1)] = gapAt(b + 1, block);
        // Tables are found again when the format or frame count changed, or when blocks came or
        // went with frames present but no table mapped; otherwise only the tables the changed
        // blocks touch are remapped.
        if (tablesMayDiffer || (delta != 0 && frames > 0 && m_tables.empty()))
            mapTables(); // rows and cells found again; the rows changed estimated
        else if (delta != 0 && !m_tables.empty())
            remapTables(a, oldEnd, add); // only the tables the change touched
        // With a changed block count or changed tables the tree is rebuilt from every height;
        // otherwise only the touched blocks and the one below them are updated in place.
        if (delta != 0 || tablesMayDiffer) {
            std::vector<double> heights(static_cast<size_t>(count));
            for (int n = 0; n < count; ++n)
                heights[size_t(n)] = heightOf(n);
            m_index.assign(heights);
        } else {
            for (int n = a; n <= std::min(b + 1, count - 1); ++n)
                m_index.setHeight(n, heightOf(n));
        }
        // What was typed or pasted is most likely in view: laid out at once when small.
        const double bottomBefore = blockTop(std::min(b + 2, count));
        // At most 64 touched blocks are laid out this way; in a long paragraph, at most four
        // pieces from the one holding the change's start.
        if (b - a < 64) {
            block = first;
            for (int n = a; n <= b && block.isValid(); ++n, block = block.next()) {
                if (LongParagraph *paragraph = longAt(n)) {
                    const int end = std::clamp(from + charsAdded - block.position(), 0, block.length() - 1);
                    const int firstPiece = paragraph->pieceAt(std::max(0, from - block.position()));
                    for (int i = firstPiece; i <= paragraph->pieceAt(end) && i - firstPiece < 4; ++i)
                        layOutPiece(n, block, i);
                } else {
                    layOutBlock(n, block);
                }
            }
        }
        m_width = layoutWidth();
        const double top = blockTop(a);
        const double bottom = blockTop(std::min(b + 2, count));
        // Blocks below move only when the height changed.
        emit update(QRectF(0, top - 1, unbounded, delta == 0 && bottom == bottomBefore ? bottom - top + 2 : unbounded));
    }
    m_signatureFont = font;
    m_signatureOption = option;
    m_characters = doc->characterCount();
    m_followView = true;
    // A whole-document change repaints everything; a local edit asked for its own area above.
    if (from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount())
        emit update(QRectF(0, 0, unbounded, unbounded));
    // Cleared because heightsChanged goes out just below and covers whatever was laid out above.
    m_heightsChanged = false;
    m_changedTop = unchanged; // repainted above
    emit heightsChanged();
    emitSizeIfChanged();
    // Tells the owner that blocks remain for layoutSlice to lay out.
    if (m_pending > 0)
        emit pendingWork();
}

QTextOption LazyTextLayout::blockOption(const QTextBlock &block, const QTextBlockFormat &format) const
{
    const Qt::LayoutDirection direction = block.textDirection();
    // Each paragraph's option starts from the document's, then takes the block's direction, tab
    // stops and alignment; QStyle::visualAlignment turns leading and trailing into left and right
    // for that direction.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    // A negative page width means no wrapping at all, as does a block whose lines must not break.
    if (format.nonBreakableLines() || layoutWidth() < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    return option;
}

double LazyTextLayout::layOutLines(QTextLayout *tl, const QTextBlockFormat &format, Qt::LayoutDirection direction,
                                   bool indentFirstLine, double *natural, double room) const
{
    // room is the width lines wrap in: a negative room means the page width less the root frame's
    // margins, or unbounded without a page width. Table cells pass their column's content width
    // instead.
    const double width = layoutWidth();
    const Frame frame = frameMargins();
    if (room < 0)
        room = width > 0 ? width - frame.left - frame.right : unbounded;
    const double left = format.leftMargin() + blockIndent(format);
    const double right = room - format.rightMargin();
    double y = 0;
    *natural = 0;
    bool firstLine = indentFirstLine;
    tl->beginLayout();
    for (;;) {
        QTextLine line = tl->createLine();
        if (!line.isValid())
            break;
        // The leading counts in each line's height, as lineHeights expects of it.
        line.setLeadingIncluded(true);
        double l = left;
        double r = right;
        // The first-line indent shortens the line on its starting side, left for left-to-right
        // text and right otherwise; a later piece of a long paragraph passes false, since its
        // first line starts no paragraph.
        if (firstLine) {
            if (direction == Qt::LeftToRight)
                l += format.textIndent();
            else
                r -= format.textIndent();
            firstLine = false;
        }
        line.setLineWidth(std::max(0.0, r - l));
        double advance = 0;
        double adjustment = 0;
        lineHeights(format, line, &advance, &adjustment);
        // Lines are placed in 1/64 px steps so that heights add up as in Qt's own layout. natural
        // is the farthest reach of any line's text plus the right margin, which can widen the
        // document.
        line.setPosition(QPointF(l, y - fixed(adjustment)));
        y += fixed(advance);
        *natural = std::max(*natural, l + line.naturalTextWidth() + format.rightMargin());
    }
    tl->endLayout();
    // The layout's own position stays at zero; drawing and hit tests pass the block's origin
    // instead.
    tl->setPosition(QPointF(0, 0));
    return y;
}

void LazyTextLayout::layOutBlock(int n, const QTextBlock &block)
{
    // A table paragraph is laid out with its whole row, whose height stands on the row's head.
    if (inTable(n)) {
        layOutRow(headOf(n));
        return;
    }
    QTextLayout *tl = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    tl->setTextOption(blockOption(block, format));
    double natural = 0;
    const double y = layOutLines(tl, format, block.textDirection(), true, &natural);

    const double before = m_index.height(n);
    if (natural != m_natural[size_t(n)])
        m_heightsChanged = true; // the width may have changed
    if (!m_laidOut[size_t(n)]) {
        m_laidOut[size_t(n)] = 1;
        --m_pending;
    }
    m_lines[size_t(n)] = y;
    // If this block was the widest and shrank, the maximum must be sought again over all laid-out
    // blocks, which documentSize does when it is marked stale.
    if (natural < m_natural[size_t(n)] && m_natural[size_t(n)] >= m_maxNatural)
        m_maxNaturalStale = true;
    m_natural[size_t(n)] = natural;
    m_maxNatural = std::max(m_maxNatural, natural);
    m_gap[size_t(n)] = gapAt(n, block);
    m_index.setHeight(n, heightOf(n));
    // An empty first paragraph under a table changes the first row's gap, which subtracts this
    // block's lines, so block 1's height is refreshed as well.
    if (underTable(n)) {
        m_gap[1] = gapAt(1, block.next()); // the table stands over it
        m_index.setHeight(1, heightOf(1));
    }
    // m_index already holds the new height here; before is the height the block had until now.
    heightChanged(n, before);
}

void LazyTextLayout::heightChanged(int n, double before)
{
    const double delta = m_index.height(n) - before;
    if (delta == 0)
        return;
    m_heightsChanged = true;
    // A block wholly above the view top moves the text shown there by as much; the pane
    // follows, so that nothing shown moves. Below it, what follows the block moved.
    const double top = blockTop(n);
    // Example: a block at top 100, 40 px high, lies wholly above a view top of 500; if it grows by
    // 20 px, the view top moves to 520 and nothing on screen moves.
    if (m_followView && top + before <= m_viewTop)
        m_viewTop += delta;
    else
        m_changedTop = std::min(m_changedTop, top);
}

void LazyTextLayout::ensureLaidOut(int n, const QTextBlock &block)
{
    if (longAt(n))
        return; // its pieces are laid out where they are needed
    if (inTable(n)) {
        const int head = headOf(n);
        // The row is laid out again when its head is pending, or when this block's layout has no
        // lines even though it is marked laid out.
        if (!m_laidOut[size_t(head)] || block.layout()->lineCount() == 0)
            layOutRow(head);
        return;
    }
    if (!m_laidOut[size_t(n)] || block.layout()->lineCount() == 0)
        layOutBlock(n, block);
}

LazyTextLayout::Batch::Batch(LazyTextLayout *layout)
    : layout(layout)
{
    // Batches nest: only the end of the outermost one reports changes, so many layouts in one call
    // send one set of signals.
    ++layout->m_batchDepth;
}

LazyTextLayout::Batch::~Batch()
{
    if (--layout->m_batchDepth == 0)
        layout->endBatch();
}

void LazyTextLayout::endBatch()
{
    if (!m_heightsChanged)
        return;
    if (m_drawing) {
        // Not while painting: the scroll range changes on the next turn of the event loop.
        sizeMayHaveChanged();
        return;
    }
    // Reports in order: the heights, then a repaint from the highest changed top down, then the
    // size if it changed.
    m_heightsChanged = false;
    emit heightsChanged();
    if (m_changedTop != unchanged)
        emit update(QRectF(0, m_changedTop, unbounded, unbounded)); // and all that is below it
    m_changedTop = unchanged;
    emitSizeIfChanged();
}

void LazyTextLayout::ensureLaidOutInView(int n, const QTextBlock &block)
{
    // A block already laid out with lines needs nothing, so repeated questions about it lay out
    // nothing above it.
    if (m_laidOut[size_t(inTable(n) ? headOf(n) : n)] && block.layout()->lineCount() > 0)
        return;
    ensureLaidOut(n, block);
    if (inTable(n))
        n = headOf(n);
    // A block asked about is about to be shown (the caret, a click): the blocks a screen above
    // it are laid out too, so that painting them does not move it.
    double above = 0;
    QTextBlock previous = block.previous();
    // Blocks above are laid out until screenReach pixels of them are covered, their heights
    // counted as they become known: with 20 px blocks, about 80 of them.
    for (int i = n - 1; i >= 0 && previous.isValid() && above < screenReach; --i, previous = previous.previous()) {
        ensureLaidOut(i, previous);
        above += m_index.height(i);
    }
}

void LazyTextLayout::sizeMayHaveChanged()
{
    // Queued once however often it is called; the flag stays set until the queued call has run.
    if (m_sizeUpdateQueued)
        return;
    m_sizeUpdateQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_sizeUpdateQueued = false;
            if (m_heightsChanged) {
                m_heightsChanged = false;
                emit heightsChanged();
            }
            // The whole pane is repainted, so the changed top is not needed on this path.
            m_changedTop = unchanged;
            emit update(QRectF(0, 0, unbounded, unbounded));
            emitSizeIfChanged();
        },
        Qt::QueuedConnection);
}

QSizeF LazyTextLayout::documentSize() const
{
    const Frame f = frameMargins();
    // The widest natural width is sought again over laid-out blocks only when it may have shrunk;
    // blocks still estimated contribute no width.
    if (m_maxNaturalStale) {
        auto *self = const_cast<LazyTextLayout *>(this);
        self->m_maxNatural = 0;
        for (size_t i = 0; i < m_natural.size(); ++i)
            if (m_laidOut[i])
                self->m_maxNatural = std::max(m_maxNatural, m_natural[i]);
        self->m_maxNaturalStale = false;
    }
    // Height is the root frame's top and bottom margins plus every block's height; width is the
    // larger of the page width (0 at least) and the widest laid-out text with the side margins.
    const double height = f.top + m_index.total() + f.bottom;
    const double width = std::max(std::max(0.0, layoutWidth()), m_maxNatural + f.left + f.right);
    return QSizeF(width, height);
}

void LazyTextLayout::updateDocumentSize(bool force)
{
    // An empty last size always differs, so documentSizeChanged goes out even when the size is the
    // same.
    if (force)
        m_lastSize = QSizeF();
    emitSizeIfChanged();
}

void LazyTextLayout::emitSizeIfChanged()
{
    const QSizeF size = documentSize();
    if (size != m_lastSize) {
        m_lastSize = size;
        emit documentSizeChanged(size);
    }
}

QRectF LazyTextLayout::frameBoundingRect(QTextFrame *frame) const
{
    // A child frame of the root is a table; tableRect gives an empty rect for a table not drawn
    // here.
    if (frame != document()->rootFrame()) {
        sync();
        return tableRect(qobject_cast<QTextTable *>(frame));
    }
    return QRectF(QPointF(0, 0), documentSize());
}

int LazyTextLayout::blockAt(double y) const
{
    sync();
    // The index's coordinates start below the root frame's top margin.
    return m_index.blockAt(y - frameMargins().top);
}

double LazyTextLayout::blockTop(int blockNumber) const
{
    return frameMargins().top + m_index.top(blockNumber);
}

bool LazyTextLayout::isLaidOut(int blockNumber) const
{
    return blockNumber >= 0 && blockNumber < int(m_laidOut.size()) && m_laidOut[size_t(blockNumber)];
}

QRectF LazyTextLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid())
        return QRectF();
    auto *self = const_cast<LazyTextLayout *>(this);
    sync();
    const int n = block.blockNumber();
    if (n < 0 || n >= m_index.size())
        return QRectF();
    {
        // Laid out inside a batch, so what it changes is reported once, when the batch ends at the
        // closing brace.
        Batch batch(self);
        self->ensureLaidOutInView(n, block);
    }
    if (m_index.size() != document()->blockCount())
        return QRectF();
    if (inTable(n))
        return cellBlockRect(n);
    const Frame f = frameMargins();
    // Width is the page width less the margins, but never less than the block's natural width;
    // without a page width it is the natural width.
    const double width = layoutWidth() > 0 ? layoutWidth() - f.left - f.right : m_natural[size_t(n)];
    return QRectF(blockLeft(n, block), blockTop(n) + m_gap[size_t(n)], std::max(width, m_natural[size_t(n)]),
                  m_lines[size_t(n)]);
}

void LazyTextLayout::layOutBand(double top, double bottom)
{
    sync();
    if (m_index.size() == 0)
        return;
    Batch batch(this);
    // Starts at the block holding top and stops at the first block whose top lies below bottom.
    int n = blockAt(top);
    for (QTextBlock block = document()->findBlockByNumber(n); block.isValid() && n < m_index.size();
         block = block.next(), ++n) {
        if (blockTop(n) > bottom)
            break;
        if (longAt(n))
            layOutPieces(n, block, top, bottom);
        else
            ensureLaidOut(n, block);
    }
}

bool LazyTextLayout::layoutSlice(int budgetMs)
{
    sync();
    QElapsedTimer clock;
    clock.start();
    // Resumes where the previous slice stopped; blocks before it that were marked pending
    // meanwhile are caught by the recount below.
    int n = std::clamp(m_firstPending, 0, m_index.size());
    int lastChanged = -1;
    QTextBlock block = document()->findBlockByNumber(n);
    for (; block.isValid() && n < m_index.size(); block = block.next(), ++n) {
        if (m_laidOut[size_t(n)])
            continue;
        if (LongParagraph *paragraph = longAt(n)) {
            // A long paragraph a few pieces at a time.
            for (int i = 0; i < paragraph->count() && clock.elapsed() < budgetMs; ++i)
                if (!paragraph->piece(i).laidOut) {
                    layOutPiece(n, block, i);
                    lastChanged = n;
                }
            if (clock.elapsed() >= budgetMs) {
                // The scan stays on a long paragraph that still has pieces left, so the next slice
                // goes on with it.
                n += m_laidOut[size_t(n)] ? 1 : 0;
                break;
            }
            continue;
        }
        layOutBlock(n, block);
        lastChanged = n;
        // At least one block is laid out per call, however small the budget.
        if (clock.elapsed() >= budgetMs) {
            ++n;
            break;
        }
    }
    m_firstPending = n;
    if (n >= m_index.size() && m_pending != 0) {
        // Blocks before the scan's start were marked again meanwhile.
        m_pending = int(std::count(m_laidOut.begin(), m_laidOut.end(), 0));
        m_firstPending = 0;
    }
    // The pane follows the view top first: the area repainted is where the blocks are now.
    if (m_heightsChanged) {
        m_heightsChanged = false;
        emit heightsChanged();
    }
    // The repaint runs from the highest changed top to the bottom of the last block laid out in
    // this slice.
    if (lastChanged >= 0 && m_changedTop != unchanged)
        emit update(QRectF(0, m_changedTop, unbounded, blockTop(lastChanged + 1) - m_changedTop));
    m_changedTop = unchanged;
    emitSizeIfChanged();
    // True while work remains, for the caller to run another slice.
    return m_pending > 0;
}

int LazyTextLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    sync();
    if (m_index.size() == 0)
        return -1;
    int n = blockAt(point.y());
    if (underTable(n))
        n = 1; // the table stands over it
    QTextBlock block = document()->findBlockByNumber(n);
    {
        // The blocks at the point are laid out; those above it are not needed to find it.
        Batch batch(const_cast<LazyTextLayout *>(this));
        // Laying out a block changes its height and so which block lies at the point; this repeats
        // until the same block is found twice, at most 64 times.
        for (int i = 0; i < 64; ++i) {
            const_cast<LazyTextLayout *>(this)->ensureLaidOut(n, block);
            int m = blockAt(point.y());
            if (underTable(m))
                m = 1;
            if (m == n)
                break;
            n = m;
            block = document()->findBlockByNumber(n);
        }
    }
    if (m_index.size() != document()->blockCount())
        return -1;
    if (inTable(n))
        return hitRow(headOf(n), point, accuracy);
    if (LongParagraph *paragraph = longAt(n)) {
        auto *self = const_cast<LazyTextLayout *>(this);
        Batch batch(self);
        // A piece is found by the point's offset below the paragraph's lines' top; as with blocks,
        // laying one out may move the point into another, so this repeats up to 16 times.
        const auto pieceAtPoint = [&] { return paragraph->pieceAtY(point.y() - blockTop(n) - m_gap[size_t(n)]); };
        int i = pieceAtPoint();
        for (int round = 0; round < 16; ++round) {
            if (!paragraph->piece(i).laidOut)
                self->layOutPiece(n, block, i);
            const int j = pieceAtPoint();
            if (j == i)
                break;
            i = j;
        }
        const LongParagraph::Piece &piece = paragraph->piece(i);
        // Pieces stand at the root frame's left margin; the hit is an offset within the piece, so
        // the piece's start in the block and the block's position are added.
        const int hit = hitLinesIn(piece.layout.get(), point - QPointF(frameMargins().left, pieceTop(n, i)), accuracy);
        return hit < 0 ? -1 : block.position() + piece.start + hit;
    }
    // blockBoundingRect lays the block out if needed, and its top left is the layout's origin.
    const QRectF rect = blockBoundingRect(block);
    const int hit = hitLinesIn(block.layout(), point - rect.topLeft(), accuracy);
    return hit < 0 ? -1 : block.position() + hit;
}

void LazyTextLayout::drawListMarker(QPainter *painter, const QTextBlock &block, const QTextLayout *tl,
                                    const QPointF &origin, const QPalette &palette) const
{
    const QTextList *list = block.textList();
    if (!list || tl->lineCount() == 0)
        return;
    // The marker takes the look of the item's first character, as Qt's own layout draws it:
    // the block's own format differs between a typed list and the same list read back.
    const QTextCharFormat charFormat = QTextCursor(block).charFormat();
    const QFont font = charFormat.font().resolve(document()->defaultFont());
    const QFontMetricsF metrics(font);
    const QTextLine line = tl->lineAt(0);
    const QTextListFormat::Style style = list->format().style();
    QString text;
    QSizeF size;
    // Disc, circle and square are drawn as shapes a third of the line spacing across, 6 px for 18
    // px spacing; any other style draws the item's text.
    if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
        style == QTextListFormat::ListSquare) {
        const double side = metrics.lineSpacing() / 3;
        size = QSizeF(side, side);
    } else {
        text = rtf::listItemText(block);
        size = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    }
    const double space = metrics.horizontalAdvance(QLatin1Char(' '));
    const bool leftToRight = block.textDirection() == Qt::LeftToRight;
    // The marker stands a space's width away from the first line: left of its start for
    // left-to-right text, right of its end otherwise.
    const double x = origin.x() + (leftToRight ? line.x() - space - size.width() : line.x() + line.width() + space);
    // top is where the marker font's ascent reaches when it shares the line's baseline; the marker
    // is centred in that font's height below it.
    const double top = origin.y() + line.y() + line.ascent() - metrics.ascent();
    QRectF r(x, top + metrics.height() / 2 - size.height() / 2, size.width(), size.height());
    QBrush brush = palette.brush(QPalette::Text);
    // A foreground brush set on the item's first character replaces the palette's text colour.
    if (charFormat.hasProperty(QTextFormat::ForegroundBrush) && charFormat.foreground().style() != Qt::NoBrush)
        brush = charFormat.foreground();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (style) {
    case QTextListFormat::ListDisc:
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        painter->drawEllipse(r);
        break;
    case QTextListFormat::ListCircle:
        painter->setPen(QPen(brush, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case QTextListFormat::ListSquare:
        painter->fillRect(r, brush);
        break;
    default:
        painter->setFont(font);
        painter->setPen(QPen(brush, 1));
        painter->drawText(QRectF(x, top, size.width(), size.height()), Qt::AlignLeft | Qt::AlignTop, text);
        break;
    }
    painter->restore();
}

void LazyTextLayout::showCaret(const QTextCursor &caret, const QTextCursor &lagging,
                               const QTextCharFormat &selectionFormat)
{
    // Kept for draw: while the shown caret is not null, draw paints with shownContext instead of
    // the context it is given.
    m_shownCaret = caret;
    m_laggingCursor = lagging;
    m_shownSelectionFormat = selectionFormat;
}

QAbstractTextDocumentLayout::PaintContext LazyTextLayout::shownContext(const PaintContext &context) const
{
    PaintContext shown = context;
    // Qt's cursor's selection comes last, after the extra selections.
    if (m_laggingCursor.hasSelection()) {
        for (auto i = shown.selections.size(); i-- > 0;) {
            const QTextCursor &c = shown.selections.at(i).cursor;
            // Qt's own selection is found by matching the lagging cursor's position and anchor and
            // is dropped; the shown caret's selection is appended last instead.
            if (c.position() == m_laggingCursor.position() && c.anchor() == m_laggingCursor.anchor()) {
                shown.selections.removeAt(i);
                break;
            }
        }
    }
    if (m_shownCaret.hasSelection())
        shown.selections.append(Selection{m_shownCaret, m_shownSelectionFormat});
    // Drawn steadily: Qt's blink waits while the caret is ahead.
    shown.cursorPosition = m_shownCaret.position();
    return shown;
}

void LazyTextLayout::draw(QPainter *painter, const PaintContext &given)
{
    const PaintContext context = m_shownCaret.isNull() ? given : shownContext(given);
    sync();
    if (m_index.size() == 0)
        return;
    // The scope guard restores m_drawing on every return, so a nested draw leaves it as the outer
    // one set it; endBatch defers its signals while it is set.
    const bool drawing = m_drawing;
    m_drawing = true;
    const auto drawn = qScopeGuard([this, drawing] { m_drawing = drawing; });
    Batch batch(this);
    // Without a clip, the whole document height is drawn.
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, unbounded, documentSize().height());
    const Frame frame = frameMargins();
    int n = blockAt(clip.top());
    for (QTextBlock block = document()->findBlockByNumber(n); block.isValid() && n < m_index.size();
         block = block.next(), ++n) {
        if (blockTop(n) > clip.bottom())
            break;
        const double linesTop = blockTop(n) + m_gap[size_t(n)];
        // A table row is drawn once, from its head; the row's other blocks are skipped.
        if (inTable(n)) {
            if (m_cellOf[size_t(n)].head) {
                ensureLaidOut(n, block);
                drawRow(painter, context, n, clip);
            }
            continue;
        }
        if (LongParagraph *paragraph = longAt(n)) {
            // Only pieces from the one at the clip's top are visited, each laid out when reached;
            // the last piece's length counts the paragraph separator so that a caret at the
            // paragraph's end is drawn.
            for (int i = paragraph->pieceAtY(clip.top() - linesTop); i < paragraph->count(); ++i) {
                if (!paragraph->piece(i).laidOut)
                    layOutPiece(n, block, i);
                const double top = pieceTop(n, i);
                if (top > clip.bottom())
                    break;
                const LongParagraph::Piece &piece = paragraph->piece(i);
                const bool last = i + 1 == paragraph->count();
                drawBlock(painter, context, block, piece.layout.get(), QPointF(frame.left, top), piece.start,
                          piece.length + (last ? 1 : 0), piece.height, clip);
            }
            continue;
        }
        ensureLaidOut(n, block);
        drawBlock(painter, context, block, block.layout(), QPointF(blockLeft(n, block), linesTop), 0, block.length(),
                  m_lines[size_t(n)], clip);
    }
}

void LazyTextLayout::drawBlock(QPainter *painter, const PaintContext &context, const QTextBlock &block, QTextLayout *tl,
                               const QPointF &origin, int offset, int length, double fillHeight, const QRectF &clip,
                               double fillWidth) const
{
    const Frame frame = frameMargins();
    const double room = layoutWidth() > 0 ? layoutWidth() - frame.left - frame.right : documentSize().width();
    const QTextBlockFormat format = block.blockFormat();
    // fillWidth is negative outside tables; such a paragraph's background spans the page width
    // less the margins.
    if (format.hasProperty(QTextFormat::BackgroundBrush)) {
        if (fillWidth >= 0) // in a table's cell
            painter->fillRect(QRectF(origin.x(), origin.y(), fillWidth, fillHeight), format.background());
        else
            painter->fillRect(QRectF(frame.left, origin.y(), room, fillHeight), format.background());
    }

    const int position = block.position() + offset;
    QList<QTextLayout::FormatRange> selections;
    // Selections are moved into this layout's offsets, and those ending before it or starting past
    // it are dropped. A FullWidthSelection without a selection marks the whole line holding its
    // cursor.
    for (const Selection &range : context.selections) {
        const int start = range.cursor.selectionStart() - position;
        const int end = range.cursor.selectionEnd() - position;
        if (start < length && end > 0 && end > start) {
            QTextLayout::FormatRange o;
            o.start = start;
            o.length = end - start;
            o.format = range.format;
            selections.append(o);
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                   range.cursor.position() >= position && range.cursor.position() < position + length) {
            const QTextLine line = tl->lineForTextPosition(range.cursor.position() - position);
            // Example: in a block of length 11, a line starting at 0 with 10 characters ends at
            // length - 1, so the marked range grows to 11 and covers the separator.
            QTextLayout::FormatRange o;
            o.start = line.textStart();
            o.length = line.textLength();
            if (o.start + o.length == length - 1)
                ++o.length; // and the paragraph's end
            o.format = range.format;
            selections.append(o);
        }
    }
    painter->setPen(context.palette.color(QPalette::Text));
    tl->draw(painter, origin, selections, clip);
    // The list marker goes only with a paragraph's first piece.
    if (block.textList() && offset == 0)
        drawListMarker(painter, block, tl, origin, context.palette);

    int cursor = -1;
    // A cursor position below -1 points into the preedit text, -2 at its start: -5 puts the caret
    // three past the preedit position.
    if (context.cursorPosition >= position && context.cursorPosition < position + length)
        cursor = context.cursorPosition - position;
    else if (context.cursorPosition < -1 && !tl->preeditAreaText().isEmpty())
        cursor = tl->preeditAreaPosition() - (context.cursorPosition + 2);
    if (cursor >= 0) {
        painter->setPen(context.palette.color(QPalette::Text));
        tl->drawCursor(painter, origin, cursor, m_cursorWidth);
    }
}

// ---- paragraphs laid out in pieces ----------------------------------------------------

double LazyTextLayout::estimatePiece(const QTextBlock &block, int chars) const
{
    // A piece is estimated as a paragraph of its characters in the block's format, with no
    // pictures.
    return estimateHeight(block.blockFormat(), chars, 0);
}

void LazyTextLayout::makePieces(int n, const QTextBlock &block)
{
    // A block over longChars asks LongParagraph whether it wants pieces; a shorter one keeps them
    // only if it had pieces and they are still wanted. A block left without pieces falls back to a
    // whole-block estimate.
    const bool wanted = block.length() > LongParagraph::longChars
                            ? LongParagraph::wanted(block)
                            : m_long[size_t(n)] && LongParagraph::stillWanted(block, 0, block.length() - 1);
    if (!wanted) {
        if (m_long[size_t(n)]) {
            m_long[size_t(n)].reset();
            m_lines[size_t(n)] = estimateLines(block);
        }
        return;
    }
    // The pieces start as estimates, and the paragraph's total becomes the block's lines.
    m_long[size_t(n)] = std::make_unique<LongParagraph>(block, [&](int chars) { return estimatePiece(block, chars); });
    m_lines[size_t(n)] = m_long[size_t(n)]->height();
}

double LazyTextLayout::pieceTop(int n, int piece) const
{
    // Meaningful only for a block that has pieces.
    return blockTop(n) + m_gap[size_t(n)] + m_long[size_t(n)]->topOf(piece);
}

void LazyTextLayout::layOutPiece(int n, const QTextBlock &block, int i)
{
    LongParagraph *paragraph = longAt(n);
    LongParagraph::Piece &piece = paragraph->piece(i);
    // A piece's layout is made on first use by layoutFor.
    if (!piece.layout)
        piece.layout = paragraph->layoutFor(block, piece, document()->defaultFont());
    const QTextBlockFormat format = block.blockFormat();
    piece.layout->setTextOption(blockOption(block, format));
    double natural = 0;
    // Only the first piece indents its first line.
    const double height = layOutLines(piece.layout.get(), format, block.textDirection(), i == 0, &natural);
    const double before = piece.height;
    const double top = pieceTop(n, i);
    piece.height = height;
    piece.natural = natural;
    piece.laidOut = true;

    // The paragraph's natural width replaces the block's; if the block was the widest and shrank,
    // the maximum is marked stale as in layOutBlock.
    const double widest = paragraph->natural();
    if (widest != m_natural[size_t(n)]) {
        m_heightsChanged = true;
        if (widest < m_natural[size_t(n)] && m_natural[size_t(n)] >= m_maxNatural)
            m_maxNaturalStale = true;
        m_natural[size_t(n)] = widest;
        m_maxNatural = std::max(m_maxNatural, widest);
    }
    // The block leaves the pending count only once all of its pieces are laid out.
    if (!m_laidOut[size_t(n)] && paragraph->allLaidOut()) {
        m_laidOut[size_t(n)] = 1;
        --m_pending;
    }
    m_lines[size_t(n)] = paragraph->height();
    m_index.setHeight(n, heightOf(n));
    const double delta = height - before;
    if (delta != 0) {
        m_heightsChanged = true;
        // As for whole blocks: a piece above the view top moves the view top along.
        if (m_followView && top + before <= m_viewTop)
            m_viewTop += delta;
        else
            m_changedTop = std::min(m_changedTop, top);
    }
}

void LazyTextLayout::layOutPieces(int n, const QTextBlock &block, double top, double bottom)
{
    LongParagraph *paragraph = longAt(n);
    // Visits pieces from the one at top until a piece starts below bottom.
    for (int i = paragraph->pieceAtY(top - blockTop(n) - m_gap[size_t(n)]); i < paragraph->count(); ++i) {
        if (pieceTop(n, i) > bottom)
            break;
        if (!paragraph->piece(i).laidOut)
            layOutPiece(n, block, i);
    }
}

bool LazyTextLayout::locate(int position, QTextBlock *block, int *n, int *piece)
{
    // True only for a position in a long paragraph, whose piece is then laid out; the block is
    // filled in either way, and callers use it for ordinary paragraphs.
    sync();
    *block = document()->findBlock(position);
    if (!block->isValid())
        return false;
    *n = block->blockNumber();
    LongParagraph *paragraph = longAt(*n);
    if (!paragraph)
        return false;
    *piece = paragraph->pieceAt(position - block->position());
    if (!paragraph->piece(*piece).laidOut)
        layOutPiece(*n, *block, *piece);
    return true;
}

bool LazyTextLayout::isInPieces(int position) const
{
    sync();
    const QTextBlock block = document()->findBlock(position);
    return block.isValid() && longAt(block.blockNumber()) != nullptr;
}

// The laid-out text holding position: a piece of a long paragraph, or its whole paragraph laid
// out now if it was not yet. No layout when position is in no paragraph.
LazyTextLayout::LayoutAt LazyTextLayout::layoutAt(int position)
{
    LayoutAt at;
    QTextBlock block;
    int n = 0;
    int i = 0;
    if (locate(position, &block, &n, &i)) {
        const LongParagraph::Piece &piece = longAt(n)->piece(i);
        at.layout = piece.layout.get();
        // base is the document position of the layout's first character, so offsets into the
        // layout are positions less base.
        at.base = block.position() + piece.start;
        at.left = frameMargins().left;
        at.top = pieceTop(n, i);
        at.lastPiece = i + 1 == longAt(n)->count();
    } else if (block.isValid()) {
        ensureLaidOutInView(n, block);
        at.layout = block.layout();
        at.base = block.position();
        at.left = blockLeft(n, block);
        at.top = blockTop(n) + m_gap[size_t(n)];
        // A table paragraph's origin is the corner of its place in the cell.
        if (inTable(n)) {
            const QRectF cell = cellBlockRect(n);
            at.left = cell.left();
            at.top = cell.top();
        }
    }
    return at;
}

QRectF LazyTextLayout::caretRect(int position)
{
    Batch batch(this);
    const LayoutAt at = layoutAt(position);
    if (!at.layout)
        return QRectF();
    const double left = at.left;
    const QTextLine line = at.layout->lineForTextPosition(position - at.base);
    // A layout without lines still gives a caret one estimated line high at the layout's origin.
    if (!line.isValid())
        return QRectF(left, at.top, m_cursorWidth, m_estimatedLine);
    return QRectF(left + line.cursorToX(position - at.base), at.top + line.y(), m_cursorWidth, line.height());
}

QRectF LazyTextLayout::characterRect(int position)
{
    Batch batch(this);
    const LayoutAt at = layoutAt(position);
    if (!at.layout)
        return QRectF();
    return characterRectIn(*at.layout, position - at.base, QPointF(at.left, at.top));
}

QRectF characterRectIn(const QTextLayout &layout, int offset, const QPointF &origin)
{
    // An offset at a line's end or at the text's end gets the font's average character width as
    // its width.
    const QTextLine line = layout.lineForTextPosition(offset);
    if (!line.isValid())
        return QRectF(origin, QSizeF(QFontMetricsF(layout.font()).averageCharWidth(), 0));
    const double left = line.cursorToX(offset);
    const bool onLine = offset < line.textStart() + line.textLength() && offset < layout.text().size();
    const double right = onLine ? line.cursorToX(offset + 1) : left + QFontMetricsF(layout.font()).averageCharWidth();
    // min and abs keep the box's width positive for right-to-left text, where the next cursor
    // position lies to the left.
    return QRectF(origin.x() + std::min(left, right), origin.y() + line.y(), std::abs(right - left), line.height());
}

std::pair<int, int> LazyTextLayout::lineBounds(int position)
{
    Batch batch(this);
    const LayoutAt at = layoutAt(position);
    if (!at.layout)
        return {position, position};
    const QTextLine line = at.layout->lineForTextPosition(position - at.base);
    if (!line.isValid())
        return {position, position};
    // Offsets are the layout's plus base; a line that is not the layout's last, or any line of a
    // piece that is not the paragraph's last, counts as wrapped.
    const int start = at.base + line.textStart();
    int end = start + line.textLength();
    // A line that wrapped ends before the space it wrapped at, as with Qt's own End key.
    if ((line.lineNumber() + 1 < at.layout->lineCount() || !at.lastPiece) && end > start &&
        document()->characterAt(end - 1).isSpace())
        --end;
    return {start, end};
}

int LazyTextLayout::nextCursorPosition(int position, QTextLayout::CursorMode mode)
{
    // last is the final cursor position, one before characterCount, which counts the document's
    // closing separator.
    const int last = document()->characterCount() - 1;
    QTextBlock block;
    int n = 0;
    int i = 0;
    if (!locate(position, &block, &n, &i)) {
        // In an ordinary paragraph, a position at its end steps into the next block; elsewhere the
        // block's layout moves by the given mode.
        if (!block.isValid() || position - block.position() >= block.length() - 1)
            return std::min(position + 1, last);
        return block.position() + block.layout()->nextCursorPosition(position - block.position(), mode);
    }
    const LongParagraph::Piece &piece = longAt(n)->piece(i);
    const int offset = position - block.position() - piece.start;
    if (offset >= piece.length)
        return std::min(position + 1, last); // the paragraph's end
    return block.position() + piece.start + piece.layout->nextCursorPosition(offset, mode);
}

int LazyTextLayout::previousCursorPosition(int position, QTextLayout::CursorMode mode)
{
    QTextBlock block;
    int n = 0;
    int i = 0;
    if (!locate(position, &block, &n, &i)) {
        if (!block.isValid() || position == block.position())
            return std::max(position - 1, 0);
        return block.position() + block.layout()->previousCursorPosition(position - block.position(), mode);
    }
    // At a paragraph's start the step goes to the previous paragraph's end.
    if (position == block.position())
        return std::max(position - 1, 0);
    if (position - block.position() == longAt(n)->piece(i).start)
        locate(position - 1, &block, &n, &i); // where two pieces meet: in the earlier one
    const LongParagraph::Piece &piece = longAt(n)->piece(i);
    return block.position() + piece.start +
           piece.layout->previousCursorPosition(position - block.position() - piece.start, mode);
}
