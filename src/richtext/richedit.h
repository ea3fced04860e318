#pragma once

#include "richtext/textencoding.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QTextEdit>
#include <QTimer>

// Style bits as the settings record stores them.
namespace fontstyle {
constexpr unsigned char Bold = 1;
constexpr unsigned char Italic = 2;
constexpr unsigned char Underline = 4;
constexpr unsigned char StrikeOut = 8;
} // namespace fontstyle

class QFont;
// The style bits of a font.
unsigned char fontStyleOf(const QFont &font);

// Character attributes: the pane's base font, its default attributes, or those of a selection.
struct TextAttributes {
    QString name;
    int size = 10;           // points
    unsigned char style = 0; // fontstyle bits
    QColor color;            // invalid: the pane's default text colour
    bool operator==(const TextAttributes &) const = default;
};

enum class Numbering { None, Bullet };

class LazyTextLayout;

// A rich-text note pane offering the operations of a rich-edit control. Positions count a
// paragraph break as one character; SelText joins paragraphs with "\r".
class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget *parent = nullptr);

    // Selection
    int SelStart() const;
    void setSelStart(int position); // caret there, nothing selected
    int SelLength() const;
    void setSelLength(int length); // selects from SelStart, scrolls into view
    void setSelection(int start, int length);
    QString SelText() const;
    void setSelText(const QString &text); // replaces the selection or inserts at the caret
    void ClearSelection();
    void SelectAll();

    // Content
    QString Text() const; // paragraphs joined with "\n"
    bool holdsText() const;
    void Clear(); // empties the pane; an emptied pane counts as changed

    bool Modified() const;
    void setModified(bool modified);
    bool CanUndo() const;
    void Undo();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // The clipboard's text alone, in the format at the caret (Ctrl+Shift+V).
    void PasteAsPlainText();

    // Search forwards in [start, start + length); the match position or -1.
    int FindText(const QString &text, int start, int length, bool matchCase, bool wholeWord) const;

    // Keep the selection visible while another window has the focus (false) or not (true).
    bool HideSelection() const { return m_hideSelection; }
    void setHideSelection(bool hide);

    // Base font of the pane (the control's own font and text colour).
    TextAttributes Font() const { return m_font; }
    void setPaneFont(const TextAttributes &font);
    // Default character attributes: what new text starts with. Text without a font or size
    // of its own shows in the default family and size; without a style of its own it is plain.
    TextAttributes DefAttributes() const;
    void setDefAttributes(const TextAttributes &attributes);
    // New typing in an emptied pane starts in the pane's base font: the default attributes take
    // the pane's font, the attributes at the caret take the default attributes.
    void ResetFormattingToFont();
    // Attributes of the selection (of its first character), or at the caret.
    TextAttributes SelAttributes() const;
    void setSelAttributes(const TextAttributes &attributes);
    void setSelFontName(const QString &name);
    void setSelSize(int points);
    void setSelStyle(unsigned char style);
    void setSelColor(const QColor &color);

    // Background of the pane.
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);

    // Paragraphs of the selection.
    Numbering ParagraphNumbering() const;
    void setParagraphNumbering(Numbering numbering);
    double ParagraphLeftIndent() const; // points
    void setParagraphLeftIndent(double points);
    void resetParagraphSpacing(); // no space after, single line spacing

    // Whole-pane file transfer. PlainText chooses between RTF and text, as the rich-edit
    // control's PlainText property does.
    bool PlainText = false;
    // Loads a file: RTF unless PlainText is set or the bytes are not RTF. Clears Modified.
    bool LoadFromFile(const QString &path, QString *error = nullptr);
    void loadBytes(const QByteArray &bytes);
    // What the last file loaded held that the pane cannot show (rtf::DroppedContent flags).
    unsigned DroppedOnLoad() const { return m_droppedOnLoad; }
    // Saves atomically as RTF, or as text in the encoding the content was last loaded with.
    bool SaveToFile(const QString &path, QString *error = nullptr) const;
    QByteArray contentBytes() const; // what SaveToFile writes
    QByteArray toRtf() const;
    QByteArray selectionRtf() const;
    TextEncoding textEncoding() const { return m_textEncoding; }

    // Where the caret is. In a long paragraph the pane's keys move a caret of its own ahead of
    // Qt's cursor (textCursor()), which Qt would follow only by reading the whole paragraph after
    // an edit; Qt's cursor follows when the keys rest, or before anything else reads it.
    QTextCursor caret() const;
    // Qt's cursor takes the pane's caret now.
    void followCaret();
    // The caret's rectangle at a position, in viewport coordinates (Qt's own cursorRect() outside
    // long paragraphs).
    QRect caretInViewport(int position) const;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Margins of the formatting rectangle, in pixels.
    void setTextMargins(int leftRight, int topBottom);

    // The panes lay out only what is shown (LazyTextLayout) unless QUILLORY_TEXT_LAYOUT=qt in
    // the environment chooses Qt's own layout, which lays out from the top down to what is shown.
    static bool lazyLayoutEnabled();
    // The pane's document layout when it is ours (null with Qt's layout, e.g. for tables).
    LazyTextLayout *lazyLayout() const;

signals:
    void mouseReleased(Qt::MouseButton button);
    void filesDropped(const QStringList &paths);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyDefaultsTo(QTextDocument *document) const;
    // Ends an insertion's undo step so that typing after it is a step of its own.
    static void endUndoStep(QTextCursor &cursor);
    // A new document read from the bytes (RTF, or text when PlainText is set or they are not RTF).
    QTextDocument *readDocument(const QByteArray &bytes);
    void adoptDocument(QTextDocument *document);
    void paintSelectionWhileUnfocused(bool paint);
    void installLayout(QTextDocument *document);
    // Tab and Shift+Tab in a table: to the next or previous cell. False outside tables.
    bool moveBetweenCells(QKeyEvent *event);
    void useQtLayout(QTextDocument *document);
    void layOutWhileIdle();
    void resizeKeepingTheTop(QResizeEvent *event);
    // The user is typing, scrolling or resizing: the background layout waits until a pause.
    void restIdleLayout();
    void keepCaretInView();
    QRect caretInViewport() const { return caretInViewport(caret().position()); }

    // Keys in a paragraph laid out in pieces: Qt's own handling would read the whole paragraph's
    // layout (seconds for a few megabytes), so typing, deleting and moving the caret are done here
    // with the layout's pieces. False for keys left to Qt.
    bool keyInLongParagraph(QKeyEvent *event);
    int verticalTarget(LazyTextLayout *layout, int key, int position);
    int pageTarget(LazyTextLayout *layout, bool down, int position, const QRectF &caret);
    int lineBelow(LazyTextLayout *layout, const QRectF &line);
    void typeInLongParagraph(const QString &text);
    void deleteInLongParagraph(LazyTextLayout *layout, int key, bool words);
    void moveCaretInLongParagraph(int position, bool keepAnchor);
    // Scrolls the caret into view as the layout places it.
    void ensureCaretShown();
    // Sets Qt's cursor without letting it scroll to where it thinks the caret is.
    void setTextCursorQuietly(const QTextCursor &cursor);
    // Whether the pane's keys handle an event's key in a long paragraph.
    static bool ownsKey(const QKeyEvent *event);
    // The caret after a key in a long paragraph, ahead of Qt's cursor (see caret()).
    void moveCaretAhead(const QTextCursor &caret);
    bool caretAhead() const; // and Qt's cursor not set since by anyone else
    void dropCaretAhead();
    QTextCursor m_caret;
    QTextCursor m_laggingCursor; // Qt's cursor when the caret went ahead, moved by edits as it is
    bool m_caretAhead = false;
    QTimer m_caretFollows;
    QObject *m_textControl = nullptr; // Qt's text control, whose caret blink waits meanwhile
    double m_verticalX = -1;          // where Up and Down keep the caret, in a long paragraph
    int m_verticalFrom = -1;
    int m_typedEnd = -1; // where typing in a long paragraph ended, for one undo step
    int m_typedRevision = -1;
    int m_typedSteps = -1;
    // Scrolls to where the layout's view top went (heights above it changed: the text shown
    // stays where it is), brings the scroll range up to date and lays out what the viewport
    // shows, so that painting it changes nothing.
    void settleView();
    bool m_followingView = false; // scrolling without moving pixels
    // The view top last followed, and how far the pixels shown stand from where a painting
    // now would put them (the scroll value moves by whole pixels, the view top by fractions).
    double m_followedTop = 0;
    double m_drift = 0;
    void followedViewTop(double top, bool repaint);
    bool m_settling = false;
    bool m_settleAgain = false;
    bool m_settleQueued = false;
    bool m_resizing = false;

    TextAttributes m_font;
    unsigned char m_defaultStyle = 0; // the default attributes' style set
    bool m_hideSelection = true;
    TextEncoding m_textEncoding = TextEncoding::Utf8;
    unsigned m_droppedOnLoad = 0;
    QTimer m_idleLayout;
};
