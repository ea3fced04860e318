#pragma once

#include <QAccessibleWidget>

class TRichEdit;

// What assistive technology reads of a note pane. Qt's own interface for a text edit places
// characters by the blocks' QTextLayout positions, which the pane's own layout does not keep
// (it lays out only what is asked for); screen readers and magnifiers following the caret then
// looked far above the pane. Here every geometry comes from the layout that draws the pane,
// laying a line out when it is asked about; the text, selections and editing are as Qt's.
// A footnote's or comment's text is read where its mark is: it is the pane's description while
// the caret is at the mark (a change of it is announced to assistive technology), and a text
// attribute of the mark ("footnote" or "comment"; Qt's AT-SPI bridge passes on only the
// attributes it knows, other bridges pass them all). The offsets of the text stay the document's.
class AccessibleNotePane : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit AccessibleNotePane(TRichEdit *pane);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString &text) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

    // The character at offset as drawn, in document coordinates.
    QRectF documentRect(int offset) const;

private:
    TRichEdit *pane() const;
    QPointF documentOffset() const; // document coordinates of the viewport's top left
    // The line or paragraph holding offset: [start, end).
    std::pair<int, int> unitAt(int offset, QAccessible::TextBoundaryType boundaryType) const;
};

class QTextDocument;
// "Footnote: …" or "Comment: …" when the character at position, or the one before it, is the
// mark of a kept footnote or comment; empty otherwise.
QString keptNoteAt(const QTextDocument &document, int position);

// Note panes present themselves through AccessibleNotePane. Installing twice does nothing more.
void installAccessibleNotePanes();
