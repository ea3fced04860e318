#pragma once

#include "richtext/spellingwords.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

class QTextBlock;
class QTextDocument;
class SpellChecker;
class TRichEdit;

// A word judged misspelled, by its place in the document.
struct Misspelling {
    int start = 0;
    int length = 0;
    QString word;
};

// The red wavy lines under the misspelled words of a pane. Only the blocks on screen are
// checked, in the idle time after a key, a scroll or a resize; the results are kept with each
// block (not in the document's text or formats: the lines are never saved and never undone).
// A word being typed gets its line only once the caret has left it. A file loaded into the pane
// (a new document) is followed.
class SpellMarks : public QObject {
    Q_OBJECT
public:
    SpellMarks(TRichEdit &pane, SpellChecker &checker);

    // The pane's marks, when it has them.
    static SpellMarks *of(const TRichEdit &pane);

    // The misspelled word holding or touching the position, judged now (also one being
    // typed); none when it is right, skipped or checking is off.
    std::optional<Misspelling> misspellingAt(int position) const;
    // Replaces the word with text as one undo step, in the word's character format.
    void replace(const Misspelling &word, const QString &text);

    // Checks what is on screen at once rather than when idle.
    void checkShown();
    // The marks drawn now, in document order.
    QList<Misspelling> shownMarks() const;

    static constexpr int idleMs = 250;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    bool followDocument() const;
    void contentsChange(int position, int removed, int added);
    void caretMoved();
    // A line to draw under a word, in document coordinates.
    struct Wave {
        double left, right, y;
    };
    // The lines meeting the part of the viewport given; false when a paragraph with marks there
    // had no lines laid out yet (its marks are missing).
    bool placeWaves(const QRect &area, QList<Wave> *waves) const;
    void drawWaves(const QRect &area, const QList<Wave> &waves);
    void recheckAll();
    // Blocks meeting the viewport (or the part of it given), with the part of each that
    // shows [from, to).
    template <typename Visit> void forShownBlocks(Visit visit, const QRect &area = QRect()) const;
    // A part of a block, [from, to); empty when to <= from.
    struct Span {
        int from = 0, to = 0;
        bool empty() const { return to <= from; }
    };
    // Checks the part [from, to) of the block, as far as it is not checked yet; the span of the
    // marks that changed.
    Span checkBlock(const QTextBlock &block, int from, int to);
    static Span changedSpan(const QList<spellingwords::Word> &before, const QList<spellingwords::Word> &after);
    bool hiddenAtCaret(int start, int length) const;

    TRichEdit &m_pane;
    SpellChecker &m_checker;
    QPointer<QTextDocument> m_document;
    QTimer m_idle;
    quint64 m_generation = 1; // block results of another generation are stale
    // Typing: the word at the caret is left unmarked until the caret leaves it.
    bool m_typing = false;
    int m_caretAfterEdit = -1;
    bool m_painting = false;
};
