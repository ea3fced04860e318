#include "richtext/spellmarks.h"

#include "richtext/lazytextlayout.h"
#include "richtext/richedit.h"
#include "richtext/spellchecker.h"
#include "richtext/spellingwords.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

using spellingwords::Word;

// What was found in a block, kept with it: never part of its text or formats.
struct BlockMarks : QTextBlockUserData {
    quint64 generation = 0;
    bool stale = true;               // the whole part checked is to be checked again
    int dirtyFrom = 0, dirtyTo = -1; // else only this part, edited since (empty when to < from)
    int from = 0, to = 0;            // the part checked, within the block
    QList<Word> words;               // misspelled, within the block
    // Where the lines under them were drawn, by the start of each word's part on its line:
    // placing a word costs Qt a walk over the paragraph's glyphs up to its line.
    struct Placed {
        int end = 0;
        // The line it was on: a line laid out again the same (an edit after it, a paint) puts
        // its words where they were.
        int lineStart = 0, lineLength = 0;
        qreal lineWidth = 0, natural = 0;
        qreal x1 = 0, x2 = 0;
    };
    QHash<int, Placed> placed;
};

BlockMarks *marksOf(const QTextBlock &block)
{
    return dynamic_cast<BlockMarks *>(block.userData());
}

// Paragraphs up to this length are checked whole.
constexpr int wholeParagraph = 4096;

// Around a word the pane's text is read only this far: a long paragraph is not copied whole.
constexpr int reach = 256;

// Part [from, to) of the block's text, widened by reach; *offset: where it starts in the block.
QString blockSlice(const QTextBlock &block, int from, int to, int *offset)
{
    const int length = block.length() - 1;
    const int start = std::max(0, from - reach);
    const int end = std::min(length, to + reach);
    *offset = start;
    if (start == 0 && end == length)
        return block.text();
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + start);
    cursor.setPosition(block.position() + end, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// A zigzag two pixels high, as word processors draw it: one period drawn once, laid as tiles
// on a strip that is copied under each word (a line drawn point by point, or a tiled brush set up
// for every word, cost more than the rest of a key's paint).
const QPixmap &waveStrip()
{
    static const QPixmap strip = [] {
        QPixmap tile(4, 3);
        tile.fill(Qt::transparent);
        {
            QPainter painter(&tile);
            painter.setPen(QPen(QColor(255, 0, 0), 1));
            painter.drawPolyline(QPolygonF{{0, 2}, {2, 0}, {4, 2}});
        }
        QPixmap pixmap(tile.width() * 64, tile.height());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.fillRect(pixmap.rect(), QBrush(tile));
        return pixmap;
    }();
    return strip;
}

void drawWave(QPainter &painter, double left, double right, double y)
{
    const QPixmap &strip = waveStrip();
    const double width = std::max(right - left, 2.0);
    for (double x = 0; x < width; x += strip.width()) { // a whole number of periods at a time
        const double part = std::min<double>(strip.width(), width - x);
        painter.drawPixmap(QRectF(left + x, y, part, strip.height()), strip, QRectF(0, 0, part, strip.height()));
    }
}

// Where the part [start, end) of a marked word lies on its line: as placed before when its line
// is laid out as it was then.
BlockMarks::Placed placed(BlockMarks &marks, const QTextLine &line, int start, int end)
{
    const auto known = marks.placed.constFind(start);
    if (known != marks.placed.cend() && known->end == end && known->lineStart == line.textStart() &&
        known->lineLength == line.textLength() && known->lineWidth == line.width() &&
        known->natural == line.naturalTextWidth())
        return *known;
    const qreal x1 = line.cursorToX(start), x2 = line.cursorToX(end);
    const BlockMarks::Placed where{end,
                                   line.textStart(),
                                   line.textLength(),
                                   line.width(),
                                   line.naturalTextWidth(),
                                   std::min(x1, x2),
                                   std::max(x1, x2)};
    marks.placed.insert(start, where);
    return where;
}

} // namespace

SpellMarks::Span SpellMarks::changedSpan(const QList<Word> &before, const QList<Word> &after)
{
    // Both are in document order: what differs lies between the common head and tail.
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    Span span;
    for (const QList<Word> *words : {&before, &after})
        for (qsizetype i = head; i < words->size() - tail; ++i) {
            const Word &word = words->at(i);
            span.from = span.empty() ? word.start : std::min(span.from, word.start);
            span.to = std::max(span.to, word.start + word.length);
        }
    return span;
}

SpellMarks::SpellMarks(TRichEdit &pane, SpellChecker &checker)
    : QObject(&pane)
    , m_pane(pane)
    , m_checker(checker)
{
    setObjectName(QStringLiteral("spellMarks"));
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMs);
    connect(&m_idle, &QTimer::timeout, this, &SpellMarks::checkShown);
    connect(&pane, &QTextEdit::cursorPositionChanged, this, &SpellMarks::caretMoved);
    connect(pane.verticalScrollBar(), &QScrollBar::valueChanged, &m_idle, qOverload<>(&QTimer::start));
    connect(pane.horizontalScrollBar(), &QScrollBar::valueChanged, &m_idle, qOverload<>(&QTimer::start));
    connect(&checker, &SpellChecker::changed, this, &SpellMarks::recheckAll);
    pane.viewport()->installEventFilter(this);
    attach();
}

SpellMarks *SpellMarks::of(const TRichEdit &pane)
{
    return pane.findChild<SpellMarks *>(QStringLiteral("spellMarks"), Qt::FindDirectChildrenOnly);
}

bool SpellMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) // other lines on screen
        m_idle.start();
    if (event->type() == QEvent::Paint && !m_painting) {
        // The lines are placed before the pane paints: placing a word shapes its line, and the
        // pane draws with those glyphs (Qt frees them once a paragraph is drawn, so placing
        // after the pane would shape every line with a mark twice). The pane paints (the event
        // once more, past this filter); the lines go over it.
        const QRect area = static_cast<QPaintEvent *>(event)->rect();
        QList<Wave> waves;
        const bool placed = placeWaves(area, &waves);
        m_painting = true;
        QCoreApplication::sendEvent(watched, event);
        m_painting = false;
        if (!placed) { // a paragraph had no lines yet: the pane has laid it out now
            waves.clear();
            placeWaves(area, &waves);
        }
        drawWaves(area, waves);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool SpellMarks::followDocument() const
{
    // A loaded file brings a new document: its blocks have no results yet.
    if (m_document != m_pane.document())
        const_cast<SpellMarks *>(this)->attach();
    return m_document != nullptr;
}

void SpellMarks::attach()
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = m_pane.document();
    connect(m_document, &QTextDocument::contentsChange, this, &SpellMarks::contentsChange);
    m_typing = false;
    m_idle.start();
}

void SpellMarks::recheckAll()
{
    ++m_generation;
    m_idle.start();
    m_pane.viewport()->update();
}

void SpellMarks::contentsChange(int position, int removed, int added)
{
    // The results of the blocks touched are stale; those after the change in its block move
    // with the text, so that lines stay under their words until the next check.
    m_caretAfterEdit = position + added;
    m_typing = m_pane.caret().position() == m_caretAfterEdit; // an edit at the caret
    const QTextBlock first = m_document->findBlock(position);
    const QTextBlock last = m_document->findBlock(position + added);
    const bool oneBlock = first == last;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (BlockMarks *marks = marksOf(block)) {
            const int at = position - block.position();
            if (oneBlock && !marks->stale) { // typing: only the words around the edit
                const int delta = added - removed;
                if (marks->dirtyTo >= marks->dirtyFrom) {
                    if (marks->dirtyFrom > at)
                        marks->dirtyFrom = std::max(at, marks->dirtyFrom + delta);
                    if (marks->dirtyTo > at)
                        marks->dirtyTo = std::max(at, marks->dirtyTo + delta);
                    marks->dirtyFrom = std::min(marks->dirtyFrom, at);
                    marks->dirtyTo = std::max(marks->dirtyTo, at + added);
                } else {
                    marks->dirtyFrom = at;
                    marks->dirtyTo = at + added;
                }
            } else {
                marks->stale = true;
            }
            // Lines wholly before the edit keep their words where they are.
            if (oneBlock && block == first)
                marks->placed.removeIf([at](const auto &p) { return p->lineStart + p->lineLength >= at; });
            else
                marks->placed.clear();
            QList<Word> kept;
            for (const Word &word : std::as_const(marks->words)) {
                if (block != first)
                    break;
                if (word.start + word.length < at)
                    kept.append(word);
                else if (oneBlock && word.start > at + removed)
                    kept.append({word.start + added - removed, word.length});
            }
            marks->words = kept;
            if (oneBlock && block == first)
                marks->to = std::max(marks->from, marks->to + added - removed);
        }
        if (block == last)
            break;
    }
    m_idle.start();
}

void SpellMarks::caretMoved()
{
    // A document handed to the pane (a loaded or dropped file) moves the caret too: its words
    // were never typed here.
    if (!followDocument())
        return;
    if (m_typing && m_pane.caret().position() != m_caretAfterEdit) {
        // The word typed last is left: its line may show now. Only that line is painted again.
        m_typing = false;
        const QRect line = m_pane.caretInViewport(std::min(m_caretAfterEdit, m_document->characterCount() - 1));
        m_pane.viewport()->update(0, line.top(), m_pane.viewport()->width(), line.height() + 4);
    }
}

bool SpellMarks::hiddenAtCaret(int start, int length) const
{
    if (!m_typing)
        return false;
    const int caret = m_pane.caret().position();
    return start <= caret && caret <= start + length;
}

template <typename Visit> void SpellMarks::forShownBlocks(Visit visit, const QRect &area) const
{
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    const QRect band = area.isNull() ? m_pane.viewport()->rect() : area;
    const double top = m_pane.verticalScrollBar()->value() + band.top();
    const double bottom = m_pane.verticalScrollBar()->value() + band.bottom() + 1;
    // The first block shown: from the panes' own layout by its heights, else by a hit test.
    LazyTextLayout *lazy = m_pane.lazyLayout();
    QTextBlock first = lazy ? m_document->findBlockByNumber(lazy->blockAt(top))
                            : m_pane.cursorForPosition(QPoint(0, band.top())).block();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.top() > bottom)
            break;
        if (rect.bottom() < top || !block.isVisible() || !block.layout())
            continue;
        // A paragraph of ordinary length is checked whole; of a long one only the lines shown,
        // once they are laid out (a paint lays them out; the next idle check finds them).
        const int length = block.length() - 1;
        if (length <= wholeParagraph) {
            visit(block, rect.topLeft(), 0, length);
            continue;
        }
        const QTextLayout *lines = block.layout();
        int from = -1, to = 0, laidOut = 0;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            laidOut += line.textLength();
            const double y = rect.top() + line.y();
            if (y + line.height() < top || y > bottom)
                continue;
            if (from < 0)
                from = line.textStart();
            to = line.textStart() + line.textLength();
        }
        if (from >= 0 && laidOut >= length)
            visit(block, rect.topLeft(), from, to);
    }
}

SpellMarks::Span SpellMarks::checkBlock(const QTextBlock &block, int from, int to)
{
    BlockMarks *marks = marksOf(block);
    if (!marks) {
        marks = new BlockMarks;
        const_cast<QTextBlock &>(block).setUserData(marks);
    }
    const bool current = !marks->stale && marks->generation == m_generation && marks->from <= from && to <= marks->to;
    if (current && marks->dirtyTo < marks->dirtyFrom)
        return {};
    // Everything asked for, or after typing only the words around what was typed.
    const int checkFrom = current ? marks->dirtyFrom : from;
    const int checkTo = current ? marks->dirtyTo : to;
    int offset = 0;
    const QString text = blockSlice(block, checkFrom, checkTo, &offset);
    QList<Word> found;
    int spanFrom = checkFrom, spanTo = checkTo;
    for (const Word &word : spellingwords::wordsToCheck(text, checkFrom - offset, checkTo - offset)) {
        spanFrom = std::min(spanFrom, word.start + offset);
        spanTo = std::max(spanTo, word.start + offset + word.length);
        if (!m_checker.isCorrect(text.mid(word.start, word.length)))
            found.append({word.start + offset, word.length});
    }
    QList<Word> misspelled;
    if (current) { // the marks outside the words checked stay
        for (const Word &word : std::as_const(marks->words))
            if (word.start + word.length < spanFrom || word.start > spanTo)
                misspelled.append(word);
        misspelled.append(found);
        std::sort(misspelled.begin(), misspelled.end(), [](const Word &a, const Word &b) { return a.start < b.start; });
    } else {
        misspelled = found;
        marks->from = from;
        marks->to = to;
    }
    // Marks of another generation were not drawn: all of them are new.
    const Span changed = changedSpan(marks->generation == m_generation ? marks->words : QList<Word>(), misspelled);
    marks->words = misspelled;
    marks->stale = false;
    marks->dirtyFrom = 0;
    marks->dirtyTo = -1;
    marks->generation = m_generation;
    return changed;
}

void SpellMarks::checkShown()
{
    if (!m_checker.isReady() || !followDocument())
        return;
    // Only the lines whose marks changed are painted again: a word checked after a key is on
    // the caret's line, and painting the whole pane for it cost more than the key.
    QRegion changed;
    const double scrollY = m_pane.verticalScrollBar()->value();
    const int width = m_pane.viewport()->width();
    forShownBlocks([&](const QTextBlock &block, QPointF origin, int from, int to) {
        const Span span = checkBlock(block, from, to);
        if (span.empty())
            return;
        const QTextLayout *lines = block.layout();
        const QTextLine first = lines->lineForTextPosition(span.from);
        const QTextLine last = lines->lineForTextPosition(std::max(span.from, span.to - 1));
        const double top = origin.y() - scrollY + (first.isValid() ? first.y() : 0);
        const double bottom = origin.y() - scrollY +
                              (last.isValid() ? last.y() + last.height()
                                              : m_document->documentLayout()->blockBoundingRect(block).height());
        // The wave hangs a few pixels below its line.
        changed += QRect(0, int(std::floor(top)) - 1, width, int(std::ceil(bottom - top)) + 6);
    });
    if (!changed.isEmpty())
        m_pane.viewport()->update(changed);
}

QList<Misspelling> SpellMarks::shownMarks() const
{
    QList<Misspelling> shown;
    if (!m_checker.isReady() || !followDocument())
        return shown;
    forShownBlocks([&](const QTextBlock &block, QPointF, int, int) {
        const BlockMarks *marks = marksOf(block);
        if (!marks || marks->generation != m_generation)
            return;
        const QString text = block.text();
        for (const Word &word : marks->words)
            if (!hiddenAtCaret(block.position() + word.start, word.length))
                shown.append({block.position() + word.start, word.length, text.mid(word.start, word.length)});
    });
    return shown;
}

bool SpellMarks::placeWaves(const QRect &area, QList<Wave> *waves) const
{
    if (!m_checker.isReady() || !followDocument())
        return true;
    bool complete = true;
    const int caret = m_typing ? m_pane.caret().position() : -1;
    const double scrollY = m_pane.verticalScrollBar()->value();
    forShownBlocks(
        [&](const QTextBlock &block, QPointF origin, int, int) {
            BlockMarks *marks = marksOf(block);
            if (!marks || marks->generation != m_generation || marks->words.isEmpty())
                return;
            const QTextLayout *lines = block.layout();
            const int position = block.position();
            for (const Word &word : std::as_const(marks->words)) {
                if (caret >= position + word.start && caret <= position + word.start + word.length)
                    continue; // being typed
                // A word broken over lines is marked on each of them.
                for (int at = word.start, end = word.start + word.length; at < end;) {
                    const QTextLine line = lines->lineForTextPosition(at);
                    if (!line.isValid()) {
                        complete = false;
                        break;
                    }
                    const int partEnd = std::min(end, line.textStart() + line.textLength());
                    const double lineTop = origin.y() - scrollY + line.y();
                    if (lineTop <= area.bottom() + 1 && lineTop + line.height() + 4 >= area.top()) {
                        const BlockMarks::Placed where = placed(*marks, line, at, partEnd);
                        waves->append(
                            {origin.x() + where.x1, origin.x() + where.x2, origin.y() + line.y() + line.ascent() + 1});
                    }
                    if (partEnd <= at)
                        break;
                    at = partEnd;
                }
            }
        },
        area);
    return complete;
}

void SpellMarks::drawWaves(const QRect &area, const QList<Wave> &waves)
{
    if (waves.isEmpty())
        return;
    const QPointF scroll(m_pane.horizontalScrollBar()->value(), m_pane.verticalScrollBar()->value());
    QPainter painter(m_pane.viewport());
    painter.setClipRect(area);
    for (const Wave &wave : waves)
        drawWave(painter, wave.left - scroll.x(), wave.right - scroll.x(), wave.y - scroll.y());
}

std::optional<Misspelling> SpellMarks::misspellingAt(int position) const
{
    if (!m_checker.isReady() || !followDocument())
        return std::nullopt;
    const QTextBlock block = m_document->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    const int inBlock = position - block.position();
    int offset = 0;
    const QString text = blockSlice(block, inBlock, inBlock, &offset);
    const Word word = spellingwords::wordAt(text, inBlock - offset);
    if (word.length == 0)
        return std::nullopt;
    const QString spelled = text.mid(word.start, word.length);
    if (m_checker.isCorrect(spelled))
        return std::nullopt;
    return Misspelling{block.position() + offset + word.start, word.length, spelled};
}

void SpellMarks::replace(const Misspelling &word, const QString &text)
{
    if (!followDocument())
        return;
    QTextCursor cursor(m_document);
    cursor.setPosition(word.start + 1);
    const QTextCharFormat format = cursor.charFormat(); // of the word's first letter
    cursor.beginEditBlock();
    cursor.setPosition(word.start);
    cursor.setPosition(word.start + word.length, QTextCursor::KeepAnchor);
    cursor.insertText(text, format);
    cursor.endEditBlock();
}
