#include "richtext/longparagraph.h"

#include <QTextDocument>

#include <algorithm>

namespace {

// How far back from a piece's nominal end a space is looked for.
constexpr int spaceReach = 200;

} // namespace

LongParagraph::LongParagraph(const QTextBlock &block, const Estimate &estimate)
{
    cut(block, 0, block.length() - 1, &m_pieces, estimate);
}

bool LongParagraph::wanted(const QTextBlock &block)
{
    if (block.length() <= longChars)
        return false;
    // A standalone layout cannot place pictures: a paragraph holding one is laid out whole.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().objectType() != QTextFormat::NoObject)
            return false;
    return true;
}

// Cuts [from, to) of the block into pieces: each ends after a space near its nominal end, or
// there, but never between the halves of a surrogate pair or before a combining mark.
void LongParagraph::cut(const QTextBlock &block, int from, int to, std::vector<Piece> *into,
                        const Estimate &estimate) const
{
    const QTextDocument *document = block.document();
    const int base = block.position();
    int start = from;
    while (start < to) {
        int end = to - start <= pieceChars + pieceChars / 2 ? to : start + pieceChars;
        if (end < to) {
            int space = end;
            while (space > end - spaceReach && !document->characterAt(base + space - 1).isSpace())
                --space;
            if (space > end - spaceReach)
                end = space;
            else
                while (end > start + 1 && (document->characterAt(base + end).isLowSurrogate() ||
                                           document->characterAt(base + end).isMark()))
                    --end;
        }
        Piece piece;
        piece.start = start;
        piece.length = end - start;
        piece.height = estimate(piece.length);
        into->push_back(std::move(piece));
        start = end;
    }
    if (from == to) { // nothing left: one empty piece keeps the block's line
        Piece piece;
        piece.start = from;
        piece.height = estimate(0);
        into->push_back(std::move(piece));
    }
}

int LongParagraph::pieceAt(int offset) const
{
    // The first piece starting after the offset, less one.
    const auto after =
        std::upper_bound(m_pieces.begin(), m_pieces.end(), offset, [](int o, const Piece &p) { return o < p.start; });
    return std::max(0, int(after - m_pieces.begin()) - 1);
}

int LongParagraph::pieceAtY(double y) const
{
    double top = 0;
    for (int i = 0; i < count(); ++i) {
        top += m_pieces[size_t(i)].height;
        if (y < top)
            return i;
    }
    return count() - 1;
}

double LongParagraph::topOf(int i) const
{
    double top = 0;
    for (int k = 0; k < i; ++k)
        top += m_pieces[size_t(k)].height;
    return top;
}

double LongParagraph::height() const
{
    return topOf(count());
}

double LongParagraph::natural() const
{
    double widest = 0;
    for (const Piece &p : m_pieces)
        if (p.laidOut)
            widest = std::max(widest, p.natural);
    return widest;
}

bool LongParagraph::allLaidOut() const
{
    return std::all_of(m_pieces.begin(), m_pieces.end(), [](const Piece &p) { return p.laidOut; });
}

void LongParagraph::invalidate()
{
    for (Piece &p : m_pieces)
        p.laidOut = false;
}

bool LongParagraph::stillWanted(const QTextBlock &block, int offset, int added)
{
    if (block.length() <= longChars / 2) // a little shorter stays in pieces: no switching back and forth
        return false;
    const QTextDocument *document = block.document();
    for (int i = 0; i < added; ++i)
        if (document->characterAt(block.position() + offset + i) == QChar::ObjectReplacementCharacter)
            return false;
    return true;
}

void LongParagraph::edit(const QTextBlock &block, int offset, int removed, int added, const Estimate &estimate)
{
    // Pieces [first, last] held the removed text (or the place of the insertion): cut again.
    int first = pieceAt(offset);
    int last = first;
    while (last + 1 < count() && m_pieces[size_t(last + 1)].start < offset + removed)
        ++last;
    const auto endOf = [this](int i) { return m_pieces[size_t(i)].start + m_pieces[size_t(i)].length; };
    // What is left too short is cut again with a neighbour.
    if (endOf(last) - m_pieces[size_t(first)].start - removed + added < pieceChars / 4) {
        if (first > 0)
            --first;
        else if (last + 1 < count())
            ++last;
    }
    const int from = m_pieces[size_t(first)].start;
    const int to = endOf(last) - removed + added;
    std::vector<Piece> fresh;
    cut(block, from, to, &fresh, estimate);
    m_pieces.erase(m_pieces.begin() + first, m_pieces.begin() + last + 1);
    for (auto it = m_pieces.begin() + first; it != m_pieces.end(); ++it)
        it->start += added - removed;
    m_pieces.insert(m_pieces.begin() + first, std::make_move_iterator(fresh.begin()),
                    std::make_move_iterator(fresh.end()));
}

std::unique_ptr<QTextLayout> LongParagraph::layoutFor(const QTextBlock &block, const Piece &piece, const QFont &font)
{
    const QTextDocument *document = block.document();
    const int base = block.position() + piece.start;
    QString text(piece.length, Qt::Uninitialized);
    for (int i = 0; i < piece.length; ++i)
        text[i] = document->characterAt(base + i);
    auto layout = std::make_unique<QTextLayout>(text, font);
    const QList<QTextFormat> all = document->allFormats();
    QList<QTextLayout::FormatRange> formats;
    const int end = piece.start + piece.length;
    const auto add = [&](int start, const QTextFragment &fragment) {
        const int a = std::max(start, piece.start);
        const int b = std::min(start + fragment.length(), end);
        if (b > a)
            formats.append(
                QTextLayout::FormatRange{a - piece.start, b - a, all.value(fragment.charFormatIndex()).toCharFormat()});
    };
    // The block's fragments from its nearer end, by their lengths: a fragment's position costs a
    // walk up the document's tree, and a paragraph may hold a great many of them.
    const int textLength = block.length() - 1;
    if (piece.start < textLength - end) {
        int start = 0;
        for (auto it = block.begin(); !it.atEnd() && start < end; ++it) {
            add(start, it.fragment());
            start += it.fragment().length();
        }
    } else {
        int start = textLength;
        for (auto it = block.end(); it != block.begin() && start > piece.start;) {
            --it;
            start -= it.fragment().length();
            add(start, it.fragment());
        }
        std::reverse(formats.begin(), formats.end());
    }
    layout->setFormats(formats);
    layout->setCacheEnabled(true);
    return layout;
}
