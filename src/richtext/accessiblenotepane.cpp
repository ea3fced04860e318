/*
 * Exposes a TRichEdit to assistive technology through Qt's accessibility interfaces. A factory,
 * registered once, hands out an AccessibleNotePane for each pane, and that object answers text,
 * selection, caret, boundary, attribute, geometry and editing queries from the pane's document.
 * Offsets are document positions counted without the final paragraph end (characterCount), and
 * each incoming offset is clamped to that range. Caret reads go through pane()->caret(), while
 * changes call followCaret before setting the text cursor. Footnote and comment texts, kept as
 * tooltips on character formats, are reported as the description at the caret and as a text
 * attribute.
 */
#include "richtext/accessiblenotepane.h"

#include "richtext/lazytextlayout.h"
#include "richtext/richedit.h"
#include "richtext/rtf/picturestore.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace {

QAccessibleInterface *notePaneFactory(const QString &className, QObject *object)
{
    // Only a TRichEdit gets this interface; returning nullptr lets Qt try other factories and its
    // own defaults.
    if (className != QLatin1String("TRichEdit") || !qobject_cast<TRichEdit *>(object))
        return nullptr;
    return new AccessibleNotePane(static_cast<TRichEdit *>(object));
}

QString colorAttribute(const QColor &color)
{
    // Colours go out without alpha, for example rgb(255,0,0).
    return QStringLiteral("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

// An attribute's value escaped as IAccessible2 has text attributes written (name:value;…).
QString attributeValue(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // Each separator gets a backslash before it: "a:b;c" becomes "a\:b\;c".
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char(';') || c == QLatin1Char(',') ||
            c == QLatin1Char('='))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// A kept comment shows a mark of its own; a footnote shows its number (the group itself is unseen).
bool isComment(const QTextCharFormat &format)
{
    return format.intProperty(rtf::keptLookProperty) == int(rtf::KeptLook::Mark) &&
           !format.hasProperty(rtf::footnoteMarkProperty);
}

// What a screen reader is told of a kept footnote or comment: the kind and its text.
QString keptNoteAttribute(const QTextCharFormat &format)
{
    const QString text = format.toolTip();
    // No tooltip means no kept note here, so the attribute is left out entirely.
    if (text.isEmpty())
        return {};
    return (isComment(format) ? QStringLiteral("comment:") : QStringLiteral("footnote:")) + attributeValue(text) +
           QLatin1Char(';');
}

// The format of the character at position; none at a paragraph's end. Read from the block's
// runs: a cursor placed there would shape the line again, and this runs at every caret move.
// The runs are walked from the paragraph's nearer end (a one-line note of megabytes holds
// hundreds of thousands of runs, and the caret is mostly near its end).
QTextCharFormat characterFormat(const QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    // A paragraph's end position (block.position() + length - 1) has no fragment, so that
    // position, and any position outside a valid block, gives an empty format.
    if (position < 0 || !block.isValid() || position >= block.position() + block.length() - 1)
        return {};
    // Example: in a block at 100 of length 11, position 104 lies in the first half (4 < 5) and is
    // searched from the start, while 107 is searched from the end.
    if (position - block.position() < block.length() / 2) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().contains(position))
                return it.fragment().charFormat();
        return {};
    }
    // The iterator steps backwards from end(); the loop stops after it has tested the first
    // fragment.
    for (QTextBlock::iterator it = block.end(); it != block.begin();) {
        --it;
        if (it.fragment().contains(position))
            return it.fragment().charFormat();
    }
    return {};
}

// Whether any text of the document was ever given a kept note's text (the formats the document
// has made, a short list; it keeps those of text deleted since).
bool mayHoldKeptNotes(const QTextDocument &document)
{
    // A false answer lets keptNoteAt skip both per-character lookups in documents that never had a
    // note.
    const QList<QTextFormat> formats = document.allFormats();
    return std::any_of(formats.cbegin(), formats.cend(),
                       [](const QTextFormat &format) { return format.hasProperty(QTextFormat::TextToolTip); });
}

QString alignmentAttribute(Qt::Alignment alignment)
{
    // Checked in this order, so justify wins over any other bit; no horizontal bit at all also
    // gives left.
    if (alignment & Qt::AlignJustify)
        return QStringLiteral("justify");
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

} // namespace

QString keptNoteAt(const QTextDocument &document, int position)
{
    if (!mayHoldKeptNotes(document))
        return {};
    // The character under the caret is tried first, then the one before it, so a caret just after
    // a one-character mark still reports that mark.
    for (const int at : {position, position - 1}) {
        const QTextCharFormat format = characterFormat(document, at);
        const QString text = format.toolTip();
        if (!text.isEmpty())
            return (isComment(format) ? QStringLiteral("Comment: ") : QStringLiteral("Footnote: ")) + text;
    }
    return {};
}

void installAccessibleNotePanes()
{
    // The function-local static runs the installation once per process, however often this is
    // called.
    static const bool installed = [] {
        QAccessible::installFactory(notePaneFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

AccessibleNotePane::AccessibleNotePane(TRichEdit *pane)
    : QAccessibleWidget(pane, QAccessible::EditableText)
{
    // The caret coming to a footnote's or comment's mark, or leaving it, changes the description.
    // (The interface may go before the pane: the connection holds nothing of it.)
    auto shown = std::make_shared<QString>(keptNoteAt(*pane->document(), pane->caret().position()));
    // Only a change of the note text raises the event; moving within the same note, or through
    // plain text, stays silent.
    QObject::connect(pane, &QTextEdit::cursorPositionChanged, pane, [pane, shown] {
        QString now = keptNoteAt(*pane->document(), pane->caret().position());
        if (now == *shown)
            return;
        *shown = std::move(now);
        QAccessibleEvent changed(pane, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    });
}

TRichEdit *AccessibleNotePane::pane() const
{
    return static_cast<TRichEdit *>(widget());
}

void *AccessibleNotePane::interface_cast(QAccessible::InterfaceType type)
{
    // This class implements both text interfaces itself; other kinds go to QAccessibleWidget.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State AccessibleNotePane::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.multiLine = true;
    // readOnly and editable exclude each other here and follow the pane's read-only flag at each
    // query.
    if (pane()->isReadOnly())
        state.readOnly = true;
    else
        state.editable = true;
    return state;
}

QString AccessibleNotePane::text(QAccessible::Text kind) const
{
    // The value is the whole plain text, built in full on each query.
    if (kind == QAccessible::Value)
        return pane()->toPlainText();
    if (kind == QAccessible::Description) {
        // The description is the kept note at the caret, such as "Footnote: " followed by its
        // text, and falls back to the widget's own description when there is none.
        const QString note = keptNoteAt(*pane()->document(), pane()->caret().position());
        if (!note.isEmpty())
            return note;
    }
    return QAccessibleWidget::text(kind);
}

void AccessibleNotePane::setText(QAccessible::Text kind, const QString &text)
{
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    // A read-only pane ignores a new value. setPlainText replaces the whole document, formatting
    // included.
    if (!pane()->isReadOnly())
        pane()->setPlainText(text);
}

// ---- selection and caret --------------------------------------------------------------

void AccessibleNotePane::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = pane()->caret();
    // There is only ever one selection; any other index, or no selection at all, reports 0 to 0.
    if (selectionIndex == 0 && cursor.hasSelection()) {
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
}

int AccessibleNotePane::selectionCount() const
{
    return pane()->caret().hasSelection() ? 1 : 0;
}

void AccessibleNotePane::addSelection(int startOffset, int endOffset)
{
    // Adding replaces: with a single selection, this just sets it.
    setSelection(0, startOffset, endOffset);
}

void AccessibleNotePane::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    pane()->followCaret();
    QTextCursor cursor = pane()->textCursor();
    cursor.clearSelection();
    pane()->setTextCursor(cursor);
}

void AccessibleNotePane::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const int count = characterCount();
    pane()->followCaret();
    QTextCursor cursor = pane()->textCursor();
    // The anchor goes to the start offset and the position to the end offset, so end < start gives
    // a backwards selection with the caret at end.
    cursor.setPosition(std::clamp(startOffset, 0, count));
    cursor.setPosition(std::clamp(endOffset, 0, count), QTextCursor::KeepAnchor);
    pane()->setTextCursor(cursor);
}

int AccessibleNotePane::cursorPosition() const
{
    return pane()->caret().position();
}

void AccessibleNotePane::setCursorPosition(int position)
{
    pane()->followCaret();
    QTextCursor cursor = pane()->textCursor();
    cursor.setPosition(std::clamp(position, 0, characterCount()));
    pane()->setTextCursor(cursor);
}

// ---- text -----------------------------------------------------------------------------

int AccessibleNotePane::characterCount() const
{
    // Example: "ab" has a document characterCount of 3, so this returns 2.
    return pane()->document()->characterCount() - 1; // without the last paragraph's end
}

QString AccessibleNotePane::text(int startOffset, int endOffset) const
{
    const int count = characterCount();
    QTextCursor cursor(pane()->document());
    cursor.setPosition(std::clamp(startOffset, 0, count));
    cursor.setPosition(std::clamp(endOffset, 0, count), QTextCursor::KeepAnchor);
    // selectedText marks paragraph breaks as U+2029; they go out as '\n', one character for one,
    // so offsets still match.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

std::pair<int, int> AccessibleNotePane::unitAt(int offset, QAccessible::TextBoundaryType boundaryType) const
{
    const int count = characterCount();
    offset = std::clamp(offset, 0, count);
    const QTextBlock block = pane()->document()->findBlock(offset);
    // blockEnd includes the block's separator, except in the last block, where it is clipped to
    // count. Example: blocks "ab" and "cd" give count 5; the first block ends at 3 and the second
    // at 5.
    const int blockEnd = std::min(block.position() + block.length(), count);
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        // At offset == count this gives an empty range.
        return {offset, std::min(offset + 1, count)};
    case QAccessible::ParagraphBoundary:
        return {block.position(), blockEnd};
    case QAccessible::NoBoundary:
        return {0, count};
    case QAccessible::LineBoundary: {
        // The line as drawn (laid out now if it was not), with the space it wrapped at and the
        // paragraph's end.
        if (LazyTextLayout *layout = pane()->lazyLayout()) {
            auto [start, end] = layout->lineBounds(offset);
            // If the character at end is whitespace and not the paragraph's end, it joins this
            // line. A line ending at or after blockEnd - 1 is stretched to blockEnd.
            const int next = end < blockEnd - 1 && pane()->document()->characterAt(end).isSpace() ? end + 1 : end;
            return {start, next >= blockEnd - 1 ? blockEnd : next};
        }
        // Called only to lay the block out, so that block.layout() has lines to query.
        pane()->document()->documentLayout()->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineForTextPosition(offset - block.position());
        // An invalid line, such as one from a layout still without lines, falls back to the whole
        // paragraph.
        if (!line.isValid())
            return {block.position(), blockEnd};
        const int start = block.position() + line.textStart();
        const int end = start + line.textLength();
        return {start, end >= blockEnd - 1 ? blockEnd : end};
    }
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        break;
    }
    // The separator is a unit of its own: in blocks "ab" and "cd", offset 2 gives 2 to 3.
    if (offset >= blockEnd - 1)
        return {offset, std::min(offset + 1, count)}; // the paragraph's end
    // Words and sentences are found in the text around the offset: a paragraph may be megabytes.
    constexpr int around = 2000;
    const QString paragraph = block.text();
    const int at = offset - block.position();
    const int from = std::max(0, at - around);
    // The window reaches 2000 characters on each side of the offset, so a unit longer than that
    // ends at the window's edge. Example: at 5000, the text from 3000 to 7000 is searched.
    const QString window = paragraph.mid(from, around * 2);
    QTextBoundaryFinder finder(
        boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, window);
    finder.setPosition(at - from);
    // At a boundary the unit starts at the offset, else at the previous boundary. Both finder
    // calls return -1 when no boundary is left, and that is mapped to the window's start and end
    // below.
    int start = finder.isAtBoundary() ? at - from : finder.toPreviousBoundary();
    finder.setPosition(at - from);
    int end = finder.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = int(window.size());
    return {block.position() + from + start, block.position() + from + end};
}

QString AccessibleNotePane::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    const auto [start, end] = unitAt(offset, boundaryType);
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString AccessibleNotePane::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    // The previous unit is the one holding the character just before this unit's start; -1,-1
    // means there is none.
    const int at = unitAt(offset, boundaryType).first;
    if (at <= 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return textAtOffset(at - 1, boundaryType, startOffset, endOffset);
}

QString AccessibleNotePane::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const
{
    const int after = unitAt(offset, boundaryType).second;
    // Likewise, the next unit starts at this unit's end; at the text's end there is none.
    if (after >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return textAtOffset(after, boundaryType, startOffset, endOffset);
}

QString AccessibleNotePane::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const int count = characterCount();
    if (offset < 0 || offset > count)
        return {};
    const QTextBlock block = pane()->document()->findBlock(offset);
    // The run of equal formatting holding the offset (a paragraph's end has its own).
    QTextCharFormat format = block.charFormat();
    int start = offset;
    int end = std::min(offset + 1, count);
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(offset)) {
            format = fragment.charFormat();
            start = fragment.position();
            end = fragment.position() + fragment.length();
            break;
        }
    }
    *startOffset = start;
    *endOffset = end;

    const QFont font = format.font();
    QString result;
    result += QStringLiteral("font-family:\"%1\";").arg(attributeValue(font.family()));
    // A size set in pixels has no point size (pointSizeF gives -1), so it is left out.
    if (font.pointSizeF() > 0)
        result += QStringLiteral("font-size:%1pt;").arg(font.pointSizeF());
    result += QStringLiteral("font-style:%1;").arg(font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"));
    // Normal and Bold get names; other weights go out as numbers on Qt's 1 to 1000 scale, for
    // example 600 for DemiBold.
    if (font.weight() == QFont::Normal)
        result += QStringLiteral("font-weight:normal;");
    else if (font.weight() == QFont::Bold)
        result += QStringLiteral("font-weight:bold;");
    else
        result += QStringLiteral("font-weight:%1;").arg(int(font.weight()));
    if (font.underline())
        result += QStringLiteral("text-underline-type:single;");
    if (font.strikeOut())
        result += QStringLiteral("text-line-through-type:single;");
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        result += QStringLiteral("text-position:super;");
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        result += QStringLiteral("text-position:sub;");
    if (format.foreground().style() != Qt::NoBrush)
        result += QStringLiteral("color:%1;").arg(colorAttribute(format.foreground().color()));
    if (format.background().style() != Qt::NoBrush)
        result += QStringLiteral("background-color:%1;").arg(colorAttribute(format.background().color()));
    // Alignment comes from the paragraph, so it is repeated for every run inside it.
    result += QStringLiteral("text-align:%1;").arg(alignmentAttribute(block.blockFormat().alignment()));
    result += keptNoteAttribute(format);
    return result;
}

// ---- geometry -------------------------------------------------------------------------

QRectF AccessibleNotePane::documentRect(int offset) const
{
    const int count = characterCount();
    if (offset < 0 || offset > count)
        return {};
    // When the pane has a lazy layout, that layout answers directly in document coordinates.
    if (LazyTextLayout *layout = pane()->lazyLayout())
        return layout->characterRect(offset);
    // Qt's layout: where its caret stands (QTextEdit::cursorRect), which lays the block out.
    const QTextBlock block = pane()->document()->findBlock(offset);
    const QRectF bounds = pane()->document()->documentLayout()->blockBoundingRect(block);
    if (!block.isValid() || !block.layout())
        return {};
    // The character's rectangle within the block's layout, shifted by the block's top-left corner
    // into document coordinates.
    return characterRectIn(*block.layout(), offset - block.position(), bounds.topLeft());
}

QPointF AccessibleNotePane::documentOffset() const
{
    const QScrollBar *horizontal = pane()->horizontalScrollBar();
    // In right-to-left mode the horizontal bar runs reversed, so the offset is maximum minus
    // value: at value 0 with maximum 300, the view starts at x 300.
    const int x = pane()->isRightToLeft() ? horizontal->maximum() - horizontal->value() : horizontal->value();
    return QPointF(x, pane()->verticalScrollBar()->value());
}

QRect AccessibleNotePane::characterRect(int offset) const
{
    const QRectF rect = documentRect(offset); // first: laying out may scroll to keep the view
    if (rect.isNull())
        return {};
    // Converts document coordinates to viewport coordinates by subtracting the scroll offset, then
    // to global screen coordinates; toAlignedRect rounds outward to whole pixels.
    const QRect shown = rect.translated(-documentOffset()).toAlignedRect();
    return QRect(pane()->viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

int AccessibleNotePane::offsetAtPoint(const QPoint &point) const
{
    // The reverse path: global coordinates to viewport coordinates, then the scroll offset is
    // added to get document coordinates.
    const QPointF at = QPointF(pane()->viewport()->mapFromGlobal(point)) + documentOffset();
    const int hit = pane()->document()->documentLayout()->hitTest(at, Qt::FuzzyHit);
    if (hit < 0)
        return -1;
    // The caret position nearest the point stands before or after the character under it.
    const int count = characterCount();
    // FuzzyHit returns a position even beside the text. A candidate counts only if its own
    // rectangle holds the point; otherwise the result is -1.
    for (const int candidate : {hit, hit - 1})
        if (candidate >= 0 && candidate <= count) {
            const QRectF rect = documentRect(candidate);
            if (at.x() >= rect.left() && at.x() < rect.right() && at.y() >= rect.top() && at.y() < rect.bottom())
                return candidate;
        }
    return -1;
}

void AccessibleNotePane::scrollToSubstring(int startIndex, int endIndex)
{
    // The union of the first and last characters' rectangles; an empty range (endIndex <=
    // startIndex) uses the first character alone.
    const QRectF rect = documentRect(startIndex).united(documentRect(std::max(startIndex, endIndex - 1)));
    if (rect.isNull())
        return;
    QScrollBar *vertical = pane()->verticalScrollBar();
    const int height = pane()->viewport()->height();
    // Scrolls only vertically. A range above the view goes to the top and one below it goes to the
    // bottom, unless the range is taller than the view, in which case its top is kept in sight.
    if (rect.top() < vertical->value())
        vertical->setValue(int(rect.top()));
    else if (rect.bottom() > vertical->value() + height)
        vertical->setValue(int(std::min(rect.top(), rect.bottom() - height + 1)));
}

// ---- editing --------------------------------------------------------------------------

void AccessibleNotePane::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void AccessibleNotePane::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void AccessibleNotePane::replaceText(int startOffset, int endOffset, const QString &text)
{
    // The caret stays where it is (moved along by the change), as with Qt's own text edits.
    const int count = characterCount();
    QTextCursor cursor(pane()->document());
    cursor.setPosition(std::clamp(startOffset, 0, count));
    cursor.setPosition(std::clamp(endOffset, 0, count), QTextCursor::KeepAnchor);
    // Uses a cursor of its own rather than the pane's, so the pane's caret and selection are not
    // replaced; inserting empty text just deletes the range.
    cursor.insertText(text);
}
