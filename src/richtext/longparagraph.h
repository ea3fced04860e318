#pragma once

#include <QTextBlock>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <vector>

// A paragraph too long to lay out at once (a file without line breaks, a pasted log line):
// its text is cut into pieces of about pieceChars characters, each laid out by a QTextLayout of
// its own, so that a key, a resize or a jump lays out only the pieces concerned. A line also
// ends where a piece ends; pieces end after a space where one is near.
class LongParagraph {
public:
    static constexpr int longChars = 16384; // a paragraph at least this long is laid out in pieces
    static constexpr int pieceChars = 4096;

    struct Piece {
        int start = 0; // in the block
        int length = 0;
        double height = 0; // estimated until laid out
        double natural = 0;
        bool laidOut = false;
        std::unique_ptr<QTextLayout> layout; // lines relative to the piece's top
    };
    // The height of a piece of so many characters not laid out yet.
    using Estimate = std::function<double(int chars)>;

    LongParagraph(const QTextBlock &block, const Estimate &estimate);

    // Whether a block is laid out in pieces: long, without pictures or other objects.
    static bool wanted(const QTextBlock &block);
    // Whether it still is after an edit that added [offset, offset + added) (relative to the block).
    static bool stillWanted(const QTextBlock &block, int offset, int added);

    int count() const { return int(m_pieces.size()); }
    Piece &piece(int i) { return m_pieces[size_t(i)]; }
    const Piece &piece(int i) const { return m_pieces[size_t(i)]; }
    // The piece holding an offset in the block; an offset where two pieces meet is the later's.
    int pieceAt(int offset) const;
    // The piece whose extent holds y (relative to the block's first line), clamped.
    int pieceAtY(double y) const;
    double topOf(int i) const; // relative to the block's first line
    double height() const;
    double natural() const; // widest laid out line, with margins
    bool allLaidOut() const;
    void invalidate(); // a new width or font: every piece again, the heights kept as estimates

    // The block's text changed at offset (relative to the block): the pieces holding the change
    // are laid out again, the others keep their lines.
    void edit(const QTextBlock &block, int offset, int removed, int added, const Estimate &estimate);

    // A layout holding the piece's text and formats, not laid out. (Reads the text without a
    // QTextCursor: placing one in the block would have Qt itemize the whole paragraph.)
    std::unique_ptr<QTextLayout> layoutFor(const QTextBlock &block, const Piece &piece, const QFont &font);

private:
    void cut(const QTextBlock &block, int from, int to, std::vector<Piece> *into, const Estimate &estimate) const;
    std::vector<Piece> m_pieces;
};
