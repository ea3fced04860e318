#include "richtext/richedit.h"

#include "platform/atomicfile.h"
#include "platform/log.h"
#include "platform/pastedfiles.h"
#include "richtext/accessiblenotepane.h"
#include "richtext/copiedselection.h"
#include "richtext/lazytextlayout.h"
#include "richtext/notepictures.h"
#include "richtext/pastedrichtext.h"
#include "richtext/picturesweep.h"
#include "richtext/plaintext.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfreader.h"
#include "richtext/rtf/rtfwriter.h"
#include "richtext/startedlistlabels.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr double pixelsPerPoint = 96.0 / 72.0;

// The switch between our layout, which lays out what is shown, and Qt's.
constexpr bool lazyLayoutByDefault = true;

// Time given to laying out the rest of a note at each turn of the event loop.
constexpr int idleSliceMs = 5;
// The background layout yields to the user: it goes on this long after the last key, click,
// scroll, resize or edit, so that no keystroke or step of a resize waits behind a slice of it.
constexpr int idleLayoutRestMs = 60;

QFont fontOf(const TextAttributes &a)
{
    QFont f(a.name);
    f.setPointSize(a.size);
    f.setBold(a.style & fontstyle::Bold);
    f.setItalic(a.style & fontstyle::Italic);
    f.setUnderline(a.style & fontstyle::Underline);
    f.setStrikeOut(a.style & fontstyle::StrikeOut);
    return f;
}

} // namespace

unsigned char fontStyleOf(const QFont &f)
{
    unsigned char style = 0;
    if (f.bold())
        style |= fontstyle::Bold;
    if (f.italic())
        style |= fontstyle::Italic;
    if (f.underline())
        style |= fontstyle::Underline;
    if (f.strikeOut())
        style |= fontstyle::StrikeOut;
    return style;
}

TRichEdit::TRichEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
    installAccessibleNotePanes(); // before assistive technology first asks for this pane
    m_font = TextAttributes{QStringLiteral("Arial"), 10, 0, QColor(Qt::black)};
    m_idleLayout.setInterval(0);
    connect(&m_idleLayout, &QTimer::timeout, this, &TRichEdit::layOutWhileIdle);
    // Dragging the scroll bar or clicking its track is the user scrolling too.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &TRichEdit::restIdleLayout);
    // Qt's cursor follows the caret in a long paragraph when the keys rest (about when the caret
    // would blink).
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    m_caretFollows.setSingleShot(true);
    m_caretFollows.setInterval(flash > 0 ? flash / 2 : 500);
    connect(&m_caretFollows, &QTimer::timeout, this, &TRichEdit::followCaret);
    for (QObject *child : children())
        if (child->inherits("QWidgetTextControl")) {
            m_textControl = child;
            child->installEventFilter(this);
        }
    installLayout(document());
    notepictures::drawPicturesOf(document()); // on the layout just installed
    picturesweep::watch(document());
}

// ---- layout ---------------------------------------------------------------------------

bool TRichEdit::lazyLayoutEnabled()
{
    const QByteArray choice = qgetenv("QUILLORY_TEXT_LAYOUT");
    if (choice == "qt")
        return false;
    if (choice == "lazy")
        return true;
    return lazyLayoutByDefault;
}

LazyTextLayout *TRichEdit::lazyLayout() const
{
    return qobject_cast<LazyTextLayout *>(document()->documentLayout());
}

void TRichEdit::installLayout(QTextDocument *target)
{
    if (!lazyLayoutEnabled() || !LazyTextLayout::canLayOut(target))
        return;
    auto *layout = new LazyTextLayout(target);
    layout->setViewTop(verticalScrollBar()->value());
    m_followedTop = layout->viewTop();
    m_drift = 0;
    connect(layout, &LazyTextLayout::heightsChanged, this, [this, layout] {
        if (layout == lazyLayout())
            settleView();
    });
    connect(target, &QTextDocument::contentsChange, this, &TRichEdit::restIdleLayout);
    connect(layout, &LazyTextLayout::pendingWork, this, [this] {
        if (!m_idleLayout.isActive())
            m_idleLayout.start();
    });
    // A table arrived (pasted): Qt's layout takes over for this document.
    connect(
        layout, &LazyTextLayout::wantsQtLayout, this,
        [this, target = QPointer<QTextDocument>(target)] {
            if (target)
                useQtLayout(target);
        },
        Qt::QueuedConnection);
    target->setDocumentLayout(layout);
}

void TRichEdit::useQtLayout(QTextDocument *target)
{
    if (!qobject_cast<LazyTextLayout *>(target->documentLayout()))
        return;
    // Without a layout of its own the document makes Qt's when it is next asked for one.
    target->setDocumentLayout(nullptr);
    target->documentLayout();
    notepictures::drawPicturesOf(target); // Qt's new layout draws the pictures too
    if (target == document())
        setLineWrapMode(lineWrapMode()); // lays out again at the pane's width
}

void TRichEdit::settleView()
{
    LazyTextLayout *layout = lazyLayout();
    if (!layout || m_resizing)
        return;
    if (m_settling) {
        m_settleAgain = true; // laid out more meanwhile: once more when this round ends
        return;
    }
    m_settling = true;
    QScrollBar *bar = verticalScrollBar();
    const auto expectedMaximum = [&] {
        return std::max(0, layout->documentSize().toSize().height() - viewport()->height());
    };
    // Each round lays out at most a screen of blocks; a few rounds settle any change.
    for (int round = 0; round < 4; ++round) {
        m_settleAgain = false;
        const double viewTop = layout->viewTop();
        const int wanted = std::max(0, int(std::lround(viewTop)));
        const int before = bar->value();
        m_followingView = true;
        if (bar->value() != wanted && wanted <= bar->maximum())
            bar->setValue(wanted); // before the range shrinks under it
        layout->updateDocumentSize(bar->maximum() != expectedMaximum());
        if (bar->value() != wanted)
            bar->setValue(wanted); // after the range grew to take it
        m_followingView = false;
        if (bar->value() != wanted) {
            // The end of the note came up: the view cannot stay, and shows what is there now.
            layout->setViewTop(bar->value());
            followedViewTop(bar->value(), true);
        } else {
            // The pixels kept stand where the text is to within the part of a pixel the scroll
            // value cannot follow; once that reaches half a pixel they are painted anew.
            m_drift += (viewTop - m_followedTop) - (wanted - before);
            followedViewTop(viewTop, std::abs(m_drift) >= 0.5);
        }
        const int top = bar->value();
        layout->layOutBand(top, top + viewport()->height());
        if (!m_settleAgain)
            break;
    }
    m_settling = false;
    // Settled while Qt was setting the range itself, which ignores sizes reported meanwhile.
    if (bar->maximum() != expectedMaximum() && !m_settleQueued) {
        m_settleQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_settleQueued = false;
                if (LazyTextLayout *layout = lazyLayout()) {
                    layout->updateDocumentSize(true);
                    settleView();
                }
            },
            Qt::QueuedConnection);
    }
}

void TRichEdit::followedViewTop(double top, bool repaint)
{
    m_followedTop = top;
    if (repaint) {
        m_drift = 0;
        viewport()->update();
    }
}

void TRichEdit::scrollContentsBy(int dx, int dy)
{
    // Following the view top the text shown stays where it is on the screen: no pixel moves.
    if (m_followingView && dx == 0)
        return;
    LazyTextLayout *layout = lazyLayout();
    if (layout && dy != 0) {
        layout->setViewTop(verticalScrollBar()->value());
        m_followedTop = verticalScrollBar()->value();
    }
    QTextEdit::scrollContentsBy(dx, dy);
    if (layout && dy != 0)
        settleView(); // what comes into view is laid out before it is painted
}

void TRichEdit::restIdleLayout()
{
    if (m_idleLayout.isActive())
        m_idleLayout.start(idleLayoutRestMs);
}

namespace {

// The tooltip of the character under the point (viewport coordinates), if it has one.
QString toolTipAt(const QTextEdit *edit, const QPoint &point)
{
    QTextCursor at = edit->cursorForPosition(point);
    const QString before = at.charFormat().toolTip(); // the character left of the cursor
    if (!before.isEmpty() || at.atBlockEnd())
        return before;
    at.movePosition(QTextCursor::NextCharacter);
    return at.charFormat().toolTip();
}

} // namespace

namespace {

// Events after which Qt's text control reads its cursor: the pane's caret goes there first.
bool readsQtCursor(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Hide:
        return true;
    case QEvent::MouseMove:
        return static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

// Shift, Ctrl and the like pressed alone (before the key they modify): Qt does nothing with them.
bool modifierAlone(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TRichEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Resize:
        restIdleLayout();
        break;
    default:
        break;
    }
    // A shortcut reads the selection through Qt's cursor (copy, undo, the menu's commands).
    if (m_caretAhead && event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!ownsKey(key) && !modifierAlone(key))
            followCaret();
    } else if (m_caretAhead && readsQtCursor(event)) {
        followCaret();
    }
    return QTextEdit::event(event);
}

bool TRichEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's caret blink asks the paragraph's own layout where its cursor is: it waits while the
    // caret is ahead, which is drawn steadily meanwhile.
    if (watched == m_textControl && event->type() == QEvent::Timer && m_caretAhead)
        return true;
    return QTextEdit::eventFilter(watched, event);
}

bool TRichEdit::viewportEvent(QEvent *event)
{
    if (m_caretAhead && readsQtCursor(event))
        followCaret();
    switch (event->type()) {
    case QEvent::MouseMove: // selecting with the mouse; a pointer merely passing by is no reason
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
            break;
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        restIdleLayout();
        break;
    case QEvent::ToolTip: { // a footnote's or comment's text on its mark
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(this, help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    default:
        break;
    }
    const bool mouse =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
        (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton);
    if (mouse) {
        // A click in a long paragraph: Qt would scroll to where it thinks the caret is (the
        // paragraph's top) and repaint the selection there; the view stays and is repainted.
        LazyTextLayout *layout = lazyLayout();
        const QPointF at = static_cast<QMouseEvent *>(event)->position() +
                           QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
        if (layout && (layout->isInPieces(textCursor().position()) ||
                       layout->isInPieces(std::max(0, layout->hitTest(at, Qt::FuzzyHit))))) {
            const int value = verticalScrollBar()->value();
            bool handled = false;
            {
                const QSignalBlocker blocker(verticalScrollBar());
                handled = QTextEdit::viewportEvent(event);
                verticalScrollBar()->setValue(value);
            }
            viewport()->update();
            return handled;
        }
    }
    return QTextEdit::viewportEvent(event);
}

void TRichEdit::layOutWhileIdle()
{
    if (m_idleLayout.interval() != 0)
        m_idleLayout.setInterval(0); // after a rest, the slices follow each other again
    LazyTextLayout *layout = lazyLayout();
    if (!layout || !layout->hasPendingWork()) {
        m_idleLayout.stop();
        return;
    }
    // Heights that become real above the viewport do not move what is shown (settleView).
    if (!layout->layoutSlice(idleSliceMs)) {
        m_idleLayout.stop();
        if (m_drift != 0)
            followedViewTop(m_followedTop, true); // all laid out: every pixel where it belongs
    }
}

// Scrolling to the caret lays out the blocks around it, which may change the document's
// height after the scroll range was set: the range is brought up to date and the caret
// brought into view again.
void TRichEdit::keepCaretInView()
{
    if (LazyTextLayout *layout = lazyLayout()) {
        if (layout->isInPieces(caret().position())) {
            ensureCaretShown();
            return;
        }
        layout->updateDocumentSize();
        ensureCursorVisible();
    }
}

QRect TRichEdit::caretInViewport(int position) const
{
    LazyTextLayout *layout = lazyLayout();
    if (!layout || !layout->isInPieces(position)) {
        QTextCursor c = textCursor();
        if (c.position() != position) {
            c = QTextCursor(document());
            c.setPosition(position);
        }
        return cursorRect(c);
    }
    const QRectF r = layout->caretRect(position);
    return r.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value()).toAlignedRect();
}

QVariant TRichEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Qt's control would read the long paragraph's own layout for the rectangles, and its
    // cursor lags behind the caret: the pane answers where it knows better.
    LazyTextLayout *layout = lazyLayout();
    const QTextCursor c = caret();
    switch (query) {
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
        const int position = query == Qt::ImCursorRectangle ? c.position() : c.anchor();
        if (layout && layout->isInPieces(position))
            return QRectF(layout->caretRect(position))
                .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        break;
    }
    case Qt::ImCursorPosition:
        if (caretAhead())
            return c.position() - c.block().position();
        break;
    case Qt::ImAnchorPosition:
        if (caretAhead())
            return c.anchor() - c.block().position();
        break;
    case Qt::ImAbsolutePosition:
        if (caretAhead())
            return c.position();
        break;
    case Qt::ImCurrentSelection:
        if (caretAhead())
            return c.selectedText();
        break;
    case Qt::ImSurroundingText:
        if (caretAhead())
            return c.block().text();
        break;
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        const_cast<TRichEdit *>(this)->followCaret();
        break;
    default:
        break;
    }
    return QTextEdit::inputMethodQuery(query);
}

void TRichEdit::resizeEvent(QResizeEvent *event)
{
    // A caret the user could see stays in sight when the pane gets lower: the caret restored at
    // the end of a note is not half hidden once the divider takes its place. (A new width keeps
    // the text at the top instead.) The viewport has its new size already: the view before was
    // this much higher or lower.
    const int heightBefore = viewport()->height() - (event->size().height() - event->oldSize().height());
    const bool caretShown = QRect(0, 0, viewport()->width(), heightBefore).contains(caretInViewport());
    resizeKeepingTheTop(event);
    if (caretShown && event->size().width() == event->oldSize().width() &&
        !viewport()->rect().contains(caretInViewport())) {
        if (lazyLayout() && lazyLayout()->isInPieces(caret().position()))
            ensureCaretShown();
        else
            ensureCursorVisible();
    }
}

void TRichEdit::resizeKeepingTheTop(QResizeEvent *event)
{
    LazyTextLayout *layout = lazyLayout();
    const double top = layout ? layout->viewTop() : 0;
    // Qt lays out anew and sets the range; the view is settled once, afterwards.
    m_resizing = true;
    QTextEdit::resizeEvent(event);
    m_resizing = false;
    if (!layout || layout != lazyLayout())
        return;
    if (event->size().width() != event->oldSize().width()) {
        // A new width: the text at the top of the view stays there.
        layout->setViewTop(top);
        followedViewTop(top, true); // laid out anew at this width
    }
    settleView();
}

void TRichEdit::keyPressEvent(QKeyEvent *event)
{
    if (keyInLongParagraph(event))
        return;
    if (!modifierAlone(event))
        followCaret(); // Qt's own keys move or edit at Qt's cursor
    // Moving by lines or pages reads the lines of the blocks around the caret: they are laid
    // out at the pane's width first.
    if (LazyTextLayout *layout = lazyLayout()) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            const double y = cursorRect().center().y() + verticalScrollBar()->value();
            const double reach = viewport()->height() + 100.0;
            layout->layOutBand(y - reach, y + reach);
            break;
        }
        default:
            break;
        }
    }
    if (moveBetweenCells(event))
        return;
    const int position = textCursor().position();
    const int revision = document()->revision();
    LazyTextLayout *layout = lazyLayout();
    if (layout && layout->isInPieces(position)) {
        // Qt scrolls to where it thinks the caret is, the top of the long paragraph.
        const int value = verticalScrollBar()->value();
        {
            const QSignalBlocker blocker(verticalScrollBar());
            QTextEdit::keyPressEvent(event);
            verticalScrollBar()->setValue(value);
        }
        keepCaretInView();
        viewport()->update();
        return;
    }
    QTextEdit::keyPressEvent(event);
    if (textCursor().position() != position || document()->revision() != revision)
        keepCaretInView();
}

// ---- long paragraphs ------------------------------------------------------------------

bool TRichEdit::ownsKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return !ctrl;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return !shift; // Shift+Delete cuts
    default:
        break;
    }
    const QString text = event->text();
    return !ctrl && !text.isEmpty() && text.at(0).isPrint(); // not shortcuts, Enter, Tab
}

bool TRichEdit::keyInLongParagraph(QKeyEvent *event)
{
    LazyTextLayout *layout = lazyLayout();
    if (!layout || isReadOnly() || !ownsKey(event))
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int position = caret().position();
    const int key = event->key();
    if (ctrl && (key == Qt::Key_Home || key == Qt::Key_End)) {
        // To the note's start or end: from or into a long paragraph.
        const int to = key == Qt::Key_Home ? 0 : document()->characterCount() - 1;
        if (!layout->isInPieces(position) && !layout->isInPieces(to))
            return false;
        moveCaretInLongParagraph(to, shift);
        return true;
    }
    if (!layout->isInPieces(position))
        return false;
    const auto mode = ctrl ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (!vertical || position != m_verticalFrom)
        m_verticalX = -1;
    switch (key) {
    case Qt::Key_Left:
        moveCaretInLongParagraph(layout->previousCursorPosition(position, mode), shift);
        return true;
    case Qt::Key_Right:
        moveCaretInLongParagraph(layout->nextCursorPosition(position, mode), shift);
        return true;
    case Qt::Key_Home:
        moveCaretInLongParagraph(layout->lineBounds(position).first, shift);
        return true;
    case Qt::Key_End:
        moveCaretInLongParagraph(layout->lineBounds(position).second, shift);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        moveCaretInLongParagraph(verticalTarget(layout, key, position), shift);
        m_verticalFrom = caret().position();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteInLongParagraph(layout, key, ctrl);
        return true;
    default:
        break;
    }
    typeInLongParagraph(event->text());
    return true;
}

// Up and Down keep the caret's x, and so do Page Up and Page Down.
int TRichEdit::verticalTarget(LazyTextLayout *layout, int key, int position)
{
    const QRectF caret = layout->caretRect(position);
    if (m_verticalX < 0)
        m_verticalX = caret.left();
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown)
        return pageTarget(layout, key == Qt::Key_PageDown, position, caret);
    if (key == Qt::Key_Down) {
        const int target = lineBelow(layout, caret);
        return target < 0 ? position : target;
    }
    const double y = caret.top() - 1; // a line reaches down to the next one's top
    if (y < 0)
        return position;
    const int target = layout->hitTest(QPointF(m_verticalX, y), Qt::FuzzyHit);
    return target < 0 ? position : target;
}

// The position at the caret's x on the line below a line, or -1 on the last line. With more than
// single line spacing a gap below the line's text still belongs to it: step down past it.
int TRichEdit::lineBelow(LazyTextLayout *layout, const QRectF &line)
{
    const double end = layout->documentSize().height();
    const double step = std::max(1.0, line.height() / 2);
    for (double y = line.bottom() + 0.5; y < end && y < line.bottom() + 16 * step; y += step) {
        const int target = layout->hitTest(QPointF(m_verticalX, y), Qt::FuzzyHit);
        if (target < 0)
            return -1;
        if (layout->caretRect(target).top() > line.top() + 0.5)
            return target;
    }
    return -1;
}

// As Qt's own Page Up and Page Down: the caret goes to the nearest line at least a page (the
// viewport's height) above or below, and the view scrolls by a page; where no line is that far,
// the caret goes to the first or last line and the view only follows it. (Only the lines hit
// are laid out: a page in the middle of a long paragraph does not lay out its ends.)
int TRichEdit::pageTarget(LazyTextLayout *layout, bool down, int position, const QRectF &caret)
{
    const double page = viewport()->height();
    const double y = down ? caret.top() + page : caret.top() - page;
    const auto hit = [&](double at) { return layout->hitTest(QPointF(m_verticalX, at), Qt::FuzzyHit); };
    int target = hit(y); // the line at y, or the first or last line
    if (target < 0)
        return position;
    const QRectF line = layout->caretRect(target);
    bool far = down ? line.top() >= y - 0.5 : line.top() <= y + 0.5;
    if (!far && down) {
        // The line at y began above it: the next one, where there is one, is the first a page down.
        const int next = lineBelow(layout, line);
        if (next >= 0) {
            target = next;
            far = true;
        }
    }
    if (far)
        verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                                : QAbstractSlider::SliderPageStepSub);
    return target;
}

// Typing goes in at the caret. Characters typed in a row are one step to undo, as in Qt's own
// typing.
void TRichEdit::typeInLongParagraph(const QString &text)
{
    QTextCursor c = caret();
    if (!c.hasSelection() && c.position() == m_typedEnd && document()->revision() == m_typedRevision &&
        document()->availableUndoSteps() == m_typedSteps)
        c.joinPreviousEditBlock();
    else
        c.beginEditBlock();
    c.insertText(text);
    c.endEditBlock();
    m_typedEnd = c.position();
    m_typedRevision = document()->revision();
    m_typedSteps = document()->availableUndoSteps();
    moveCaretAhead(c);
}

void TRichEdit::deleteInLongParagraph(LazyTextLayout *layout, int key, bool words)
{
    QTextCursor c = caret();
    c.beginEditBlock(); // also keeps Qt from reading the paragraph's layout for the cursor's x
    if (!c.hasSelection()) {
        const int position = c.position();
        int to = position;
        if (key == Qt::Key_Delete) {
            to = layout->nextCursorPosition(position, words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
        } else if (words) {
            to = layout->previousCursorPosition(position, QTextLayout::SkipWords);
        } else if (position > 0) {
            // One character back, both halves of a surrogate pair (as Qt's own Backspace).
            to = position - 1;
            if (to > 0 && document()->characterAt(to).isLowSurrogate() &&
                document()->characterAt(to - 1).isHighSurrogate())
                --to;
        }
        c.setPosition(to, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
    c.endEditBlock();
    moveCaretAhead(c);
}

void TRichEdit::moveCaretInLongParagraph(int position, bool keepAnchor)
{
    QTextCursor c = caret();
    c.beginEditBlock(); // keeps Qt from reading the paragraph's layout for the cursor's x
    c.setPosition(position, keepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    c.endEditBlock();
    moveCaretAhead(c);
}

void TRichEdit::moveCaretAhead(const QTextCursor &to)
{
    LazyTextLayout *layout = lazyLayout();
    if (!layout || QAccessible::isActive()) {
        // A screen reader follows Qt's cursor: it hears of each key at once, as before. (Typing
        // and deleting moved Qt's cursor along already.)
        if (m_caretAhead)
            dropCaretAhead();
        const QTextCursor qt = textCursor();
        if (qt.position() != to.position() || qt.anchor() != to.anchor())
            setTextCursorQuietly(to);
        ensureCaretShown();
        viewport()->update();
        return;
    }
    const QTextCursor before = caret();
    if (!caretAhead())
        m_laggingCursor = textCursor();
    m_caret = to;
    m_caretAhead = true;
    QTextCharFormat selection;
    selection.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
    selection.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this))
        selection.setProperty(QTextFormat::FullWidthSelection, true);
    layout->showCaret(m_caret, m_laggingCursor, selection);
    m_caretFollows.start();
    ensureCaretShown();
    viewport()->update();
    if (m_caret.position() != before.position())
        emit cursorPositionChanged();
}

bool TRichEdit::caretAhead() const
{
    if (!m_caretAhead || m_caret.document() != document())
        return false;
    const QTextCursor qt = textCursor();
    return qt.position() == m_laggingCursor.position() && qt.anchor() == m_laggingCursor.anchor();
}

// The caret is no longer ahead: Qt's cursor was set, or the document replaced.
void TRichEdit::dropCaretAhead()
{
    m_caretAhead = false;
    m_caretFollows.stop();
    m_caret = QTextCursor();
    m_laggingCursor = QTextCursor();
    if (LazyTextLayout *layout = lazyLayout())
        layout->showCaret({}, {}, {});
    viewport()->update();
}

QTextCursor TRichEdit::caret() const
{
    return caretAhead() ? m_caret : textCursor();
}

void TRichEdit::followCaret()
{
    if (!m_caretAhead)
        return;
    const bool ahead = caretAhead();
    const QTextCursor to = m_caret;
    dropCaretAhead();
    if (ahead)
        setTextCursorQuietly(to); // Qt reads the caret's paragraph now, once for all the keys
}

void TRichEdit::setTextCursorQuietly(const QTextCursor &cursor)
{
    QScrollBar *bar = verticalScrollBar();
    QScrollBar *across = horizontalScrollBar();
    const int value = bar->value();
    const int acrossValue = across->value();
    const QSignalBlocker blocker(bar);
    const QSignalBlocker acrossBlocker(across);
    setTextCursor(cursor);
    bar->setValue(value);
    across->setValue(acrossValue);
}

void TRichEdit::ensureCaretShown()
{
    LazyTextLayout *layout = lazyLayout();
    if (!layout)
        return;
    const QRectF caret = layout->caretRect(this->caret().position());
    layout->updateDocumentSize();
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    if (caret.top() < bar->value())
        bar->setValue(int(std::floor(caret.top())));
    else if (caret.bottom() > bar->value() + height)
        bar->setValue(int(std::ceil(caret.bottom())) - height);
    QScrollBar *across = horizontalScrollBar();
    const int width = viewport()->width();
    if (caret.left() < across->value())
        across->setValue(int(std::floor(caret.left())) - 5);
    else if (caret.right() > across->value() + width)
        across->setValue(int(std::ceil(caret.right())) - width + 5);
}

// ---- selection ------------------------------------------------------------------------

int TRichEdit::SelStart() const
{
    return caret().selectionStart();
}

void TRichEdit::setSelStart(int position)
{
    if (m_caretAhead)
        dropCaretAhead(); // a caret of its own
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, position, document()->characterCount() - 1));
    setTextCursor(c);
    keepCaretInView();
}

int TRichEdit::SelLength() const
{
    const QTextCursor c = caret();
    return c.selectionEnd() - c.selectionStart();
}

void TRichEdit::setSelLength(int length)
{
    setSelection(SelStart(), length);
}

void TRichEdit::setSelection(int start, int length)
{
    if (m_caretAhead)
        dropCaretAhead();
    const int last = document()->characterCount() - 1;
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, start, last));
    c.setPosition(qBound(0, start + qMax(0, length), last), QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
    keepCaretInView();
}

QString TRichEdit::SelText() const
{
    QString text = caret().selectedText();
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\r'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\v'));
    return text;
}

void TRichEdit::setSelText(const QString &text)
{
    followCaret();
    QTextCursor c = textCursor();
    c.insertText(text);
    setTextCursor(c);
}

void TRichEdit::ClearSelection()
{
    followCaret();
    QTextCursor c = textCursor();
    c.removeSelectedText();
    setTextCursor(c);
}

void TRichEdit::SelectAll()
{
    selectAll();
}

// ---- content --------------------------------------------------------------------------

QString TRichEdit::Text() const
{
    return document()->toPlainText();
}

bool TRichEdit::holdsText() const
{
    return !document()->isEmpty();
}

void TRichEdit::Clear()
{
    // Emptying a pane that holds nothing and has no history leaves nothing to undo.
    const bool nothingToUndo = document()->isEmpty() && !document()->isUndoAvailable();
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    // Drop the last paragraph's list and indents too: an empty note starts plain.
    c.setBlockFormat(QTextBlockFormat());
    c.setCharFormat(QTextCharFormat());
    setTextCursor(c);
    if (nothingToUndo)
        document()->clearUndoRedoStacks();
    document()->setModified(true);
    picturesweep::sweepSoon();
}

bool TRichEdit::Modified() const
{
    return document()->isModified();
}

void TRichEdit::setModified(bool modified)
{
    document()->setModified(modified);
}

bool TRichEdit::CanUndo() const
{
    return document()->isUndoAvailable();
}

void TRichEdit::Undo()
{
    undo();
}

void TRichEdit::CopyToClipboard()
{
    copy();
}

void TRichEdit::CutToClipboard()
{
    cut();
}

void TRichEdit::PasteFromClipboard()
{
    paste();
}

int TRichEdit::FindText(const QString &text, int start, int length, bool matchCase, bool wholeWord) const
{
    if (text.isEmpty())
        return -1;
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    const QTextCursor found = document()->find(text, qMax(0, start), flags);
    if (found.isNull() || found.selectionEnd() > start + length)
        return -1;
    return found.selectionStart();
}

void TRichEdit::setHideSelection(bool hide)
{
    m_hideSelection = hide;
    paintSelectionWhileUnfocused(!hide);
}

void TRichEdit::paintSelectionWhileUnfocused(bool paint)
{
    QPalette p = palette();
    if (!paint) {
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
    } else {
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    }
    setPalette(p);
}

// ---- character attributes -------------------------------------------------------------

void TRichEdit::setPaneFont(const TextAttributes &font)
{
    m_font = font;
}

TextAttributes TRichEdit::DefAttributes() const
{
    const QFont f = document()->defaultFont();
    return TextAttributes{f.family(), qRound(f.pointSizeF()), m_defaultStyle, palette().color(QPalette::Text)};
}

void TRichEdit::setDefAttributes(const TextAttributes &attributes)
{
    // The default style is given to new text (the caret's format), never lent to text that
    // names no style of its own: such text is plain, as a note file read back says, so a
    // bold or italic default font does not restyle what is written.
    m_defaultStyle = attributes.style;
    TextAttributes plain = attributes;
    plain.style = 0;
    document()->setDefaultFont(fontOf(plain));
    QPalette p = palette();
    if (attributes.color.isValid()) {
        p.setColor(QPalette::Active, QPalette::Text, attributes.color);
        p.setColor(QPalette::Inactive, QPalette::Text, attributes.color);
    }
    setPalette(p);
    setHideSelection(m_hideSelection);
}

TextAttributes TRichEdit::SelAttributes() const
{
    QTextCharFormat format;
    const QTextCursor selection = textCursor();
    if (selection.hasSelection()) {
        QTextCursor first(document());
        first.setPosition(selection.selectionStart() + 1);
        format = first.charFormat();
    } else {
        format = currentCharFormat();
    }
    const QFont f = format.font().resolve(document()->defaultFont());
    QColor color = palette().color(QPalette::Text);
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        color = format.foreground().color();
    return TextAttributes{f.family(), qRound(f.pointSizeF()), fontStyleOf(f), color};
}

void TRichEdit::setSelAttributes(const TextAttributes &attributes)
{
    setSelFontName(attributes.name);
    setSelSize(attributes.size);
    setSelStyle(attributes.style);
    setSelColor(attributes.color);
}

void TRichEdit::setSelFontName(const QString &name)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    mergeCurrentCharFormat(f);
}

void TRichEdit::setSelSize(int points)
{
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeCurrentCharFormat(f);
}

void TRichEdit::setSelStyle(unsigned char style)
{
    QTextCharFormat f;
    f.setFontWeight((style & fontstyle::Bold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style & fontstyle::Italic);
    f.setFontUnderline(style & fontstyle::Underline);
    f.setFontStrikeOut(style & fontstyle::StrikeOut);
    mergeCurrentCharFormat(f);
}

void TRichEdit::setSelColor(const QColor &color)
{
    QTextCharFormat f;
    if (color.isValid())
        f.setForeground(color);
    else
        f.clearForeground();
    mergeCurrentCharFormat(f);
}

QColor TRichEdit::backgroundColor() const
{
    return palette().color(QPalette::Base);
}

void TRichEdit::setBackgroundColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::Base, color);
    p.setColor(QPalette::Inactive, QPalette::Base, color);
    setPalette(p);
    setHideSelection(m_hideSelection);
}

// ---- paragraphs -----------------------------------------------------------------------

// The paragraph attributes of a selection are those of its first paragraph.
static QTextBlock firstSelectedBlock(const TRichEdit &pane)
{
    return pane.document()->findBlock(pane.textCursor().selectionStart());
}

Numbering TRichEdit::ParagraphNumbering() const
{
    return firstSelectedBlock(*this).textList() ? Numbering::Bullet : Numbering::None;
}

void TRichEdit::setParagraphNumbering(Numbering numbering)
{
    const QTextCursor selection = textCursor();
    QTextCursor c(document());
    c.beginEditBlock();
    QTextBlock block = document()->findBlock(selection.selectionStart());
    const QTextBlock last = document()->findBlock(selection.selectionEnd());
    QTextList *list = nullptr;
    for (;; block = block.next()) {
        c.setPosition(block.position());
        QTextBlockFormat blockFormat = block.blockFormat();
        if (numbering == Numbering::None) {
            if (QTextList *old = block.textList())
                old->remove(block);
            blockFormat.setObjectIndex(-1); // or writing the format back rejoins the list
            blockFormat.setIndent(0);
            blockFormat.setLeftMargin(0);
            blockFormat.setTextIndent(0);
            c.setBlockFormat(blockFormat);
        } else if (!block.textList()) {
            if (blockFormat.leftMargin() < 10 * pixelsPerPoint)
                blockFormat.setLeftMargin(10 * pixelsPerPoint);
            c.setBlockFormat(blockFormat);
            if (list) {
                list->add(block);
            } else {
                QTextListFormat listFormat;
                listFormat.setStyle(QTextListFormat::ListDisc);
                listFormat.setIndent(0);
                list = c.createList(listFormat);
            }
        }
        if (block == last || !block.isValid())
            break;
    }
    c.endEditBlock();
}

double TRichEdit::ParagraphLeftIndent() const
{
    return firstSelectedBlock(*this).blockFormat().leftMargin() / pixelsPerPoint;
}

void TRichEdit::setParagraphLeftIndent(double points)
{
    QTextBlockFormat f;
    f.setLeftMargin(points * pixelsPerPoint);
    textCursor().mergeBlockFormat(f);
}

void TRichEdit::resetParagraphSpacing()
{
    QTextBlockFormat f;
    f.setBottomMargin(0);
    f.setLineHeight(100, QTextBlockFormat::SingleHeight);
    textCursor().mergeBlockFormat(f);
}

// ---- files ----------------------------------------------------------------------------

void TRichEdit::applyDefaultsTo(QTextDocument *target) const
{
    target->setDefaultFont(document()->defaultFont());
    target->setDocumentMargin(document()->documentMargin());
    target->rootFrame()->setFrameFormat(document()->rootFrame()->frameFormat());
    target->setIndentWidth(document()->indentWidth());
}

void TRichEdit::adoptDocument(QTextDocument *fresh)
{
    // The editor deletes a document it made itself; one of ours it leaves to us.
    QPointer<QTextDocument> old = document();
    fresh->setParent(this);
    fresh->setModified(false);
    installLayout(fresh);
    setDocument(fresh);
    notepictures::drawPicturesOf(fresh);
    if (old && old->parent() == this)
        delete old.data();
    moveCursor(QTextCursor::Start);
    picturesweep::watch(fresh);
    picturesweep::sweepSoon();
}

void TRichEdit::loadBytes(const QByteArray &bytes)
{
    QElapsedTimer clock;
    clock.start();
    QTextDocument *read = readDocument(bytes);
    qCDebug(lcTiming, "read_ms=%.2f bytes=%lld", clock.nsecsElapsed() / 1e6, static_cast<long long>(bytes.size()));
    adoptDocument(read);
}

QTextDocument *TRichEdit::readDocument(const QByteArray &bytes)
{
    auto *fresh = new QTextDocument;
    applyDefaultsTo(fresh);
    fresh->setUndoRedoEnabled(false);
    m_droppedOnLoad = 0;
    if (PlainText || !rtf::readRtf(bytes, fresh, &m_droppedOnLoad)) {
        QTextCursor(fresh).insertText(decodeTextFile(bytes, &m_textEncoding));
    } else {
        m_textEncoding = TextEncoding::Utf8;
    }
    // Reading starts the document afresh, its margins too: the pane's padding is the same
    // for a note read from its file as for one typed in this session.
    applyDefaultsTo(fresh);
    fresh->setUndoRedoEnabled(true);
    return fresh;
}

bool TRichEdit::LoadFromFile(const QString &path, QString *error)
{
    QByteArray bytes;
    if (!readWholeFile(path, &bytes, error))
        return false;
    loadBytes(bytes);
    return true;
}

QByteArray TRichEdit::toRtf() const
{
    return rtf::writeRtf(*document());
}

QByteArray TRichEdit::selectionRtf() const
{
    return rtf::writeRtfSelection(textCursor());
}

QByteArray TRichEdit::contentBytes() const
{
    if (PlainText)
        return encodeTextFile(document()->toPlainText(), m_textEncoding);
    return toRtf();
}

bool TRichEdit::SaveToFile(const QString &path, QString *error) const
{
    return writeFileAtomically(path, contentBytes(), error);
}

void TRichEdit::setTextMargins(int leftRight, int topBottom)
{
    QTextFrameFormat f = document()->rootFrame()->frameFormat();
    if (f.leftMargin() == leftRight && f.rightMargin() == leftRight && f.topMargin() == topBottom &&
        f.bottomMargin() == topBottom)
        return;
    // Margins are layout, not an edit: they must not show up as something to undo.
    const bool nothingToUndo = !document()->isUndoAvailable();
    f.setLeftMargin(leftRight);
    f.setRightMargin(leftRight);
    f.setTopMargin(topBottom);
    f.setBottomMargin(topBottom);
    document()->rootFrame()->setFrameFormat(f);
    if (nothingToUndo)
        document()->clearUndoRedoStacks();
}

// ---- events ---------------------------------------------------------------------------

void TRichEdit::paintEvent(QPaintEvent *event)
{
    if (m_caretAhead && !caretAhead())
        dropCaretAhead(); // Qt's cursor was set meanwhile: it is the caret
    QTextEdit::paintEvent(event);
    // Qt's layout counts every list from 1; the pane's own layout draws started lists itself.
    if (lazyLayout() || !startedlistlabels::anyIn(*document()))
        return;
    QPainter painter(viewport());
    painter.setBackground(viewport()->palette().brush(QPalette::Base));
    painter.setPen(QPen(viewport()->palette().brush(QPalette::Text), 1));
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    startedlistlabels::paint(painter, *document(), offset, event->rect());
}

void TRichEdit::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    // A menu opened over the pane acts on its selection: it stays in sight until the menu closes.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (event->reason() == Qt::PopupFocusReason && m_hideSelection && menu) {
        paintSelectionWhileUnfocused(true);
        connect(
            menu, &QMenu::aboutToHide, this, [this] { paintSelectionWhileUnfocused(!m_hideSelection); },
            Qt::SingleShotConnection);
    }
}

void TRichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    emit mouseReleased(event->button());
}

bool TRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    if (!LocalFilesOf(source).isEmpty() || (!PlainText && notepictures::holdsImage(source)))
        return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void TRichEdit::insertFromMimeData(const QMimeData *source)
{
    // An X11 clipboard that nobody owns hands over data without formats, and Qt 6.4's text
    // control crashes on it: pasting nothing must not end the program.
    if (!source || source->formats().isEmpty())
        return;
    const QStringList files = LocalFilesOf(source);
    if (!files.isEmpty()) {
        // A paste hands over the clipboard's own data; anything else is a drop.
        const QClipboard *clipboard = QGuiApplication::clipboard();
        if (source == clipboard->mimeData(QClipboard::Clipboard) ||
            source == clipboard->mimeData(QClipboard::Selection))
            insertPlainText(PastedFilesText(files));
        else
            emit filesDropped(files);
        return;
    }
    if (pastedrichtext::handles(*source)) {
        QTextCursor c = textCursor();
        c.beginEditBlock(); // one undo step, the replaced selection included
        // tables fit the pane as it is now, wrapping at its width or not
        pastedrichtext::paste(*source, c, viewport()->width());
        endUndoStep(c);
        c.endEditBlock();
        setTextCursor(c);
        ensureCursorVisible();
        return;
    }
    if (!PlainText && notepictures::imageBeforeText(source)) {
        QTextCursor cursor = textCursor();
        if (notepictures::insertImage(cursor, source)) {
            setTextCursor(cursor);
            return;
        }
    }
    QTextEdit::insertFromMimeData(source);
}

void TRichEdit::endUndoStep(QTextCursor &cursor)
{
    // The text engine joins typing that follows an insertion to it when both are plain
    // insertions; a last step of another kind keeps the paste an undo step of its own.
    cursor.setBlockFormat(cursor.blockFormat());
}

void TRichEdit::PasteAsPlainText()
{
    const QMimeData *source = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!source || !source->hasText() || isReadOnly())
        return;
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // None of the text engine's own marks (tables, pictures, line breaks) come in as text.
    for (const QChar mark : {QChar(0xFDD0), QChar(0xFDD1), QChar(QChar::ObjectReplacementCharacter)})
        text.remove(mark);
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QTextCursor c = textCursor();
    const QTextCharFormat format = c.charFormat(); // the format at the caret, also over a selection
    c.beginEditBlock();
    c.insertText(text, format);
    endUndoStep(c);
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

QMimeData *TRichEdit::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    auto *data = new CopiedSelection(
        QTextEdit::createMimeDataFromSelection(), plaintext::ofSelection(selection),
        rtf::pictureNamesBetween(*document(), selection.selectionStart(), selection.selectionEnd()));
    notepictures::addSelectedPicture(textCursor(), data);
    return data;
}

bool TRichEdit::moveBetweenCells(QKeyEvent *event)
{
    // In a table Tab and Shift+Tab go from cell to cell (past the last one: out of the table);
    // elsewhere Tab is a tab.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    QTextCursor c = textCursor();
    QTextTable *table =
        tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ? c.currentTable() : nullptr;
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(c);
    const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
    const int index = cell.row() * table->columns() + (forward ? cell.column() + cell.columnSpan() : cell.column() - 1);
    if (index >= table->rows() * table->columns()) {
        if (const QTextBlock after = document()->findBlock(table->lastPosition()).next(); after.isValid())
            c.setPosition(after.position());
    } else if (index >= 0)
        c = table->cellAt(index / table->columns(), index % table->columns()).firstCursorPosition();
    setTextCursor(c);
    event->accept();
    return true;
}

void TRichEdit::mousePressEvent(QMouseEvent *event)
{
    QTextEdit::mousePressEvent(event);
    // A click on a picture selects it, ready for Delete, cut or copy.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
        const int at = notepictures::pictureAt(
            document(), event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
        if (at >= 0) {
            QTextCursor c = textCursor();
            c.setPosition(at);
            c.setPosition(at + 1, QTextCursor::KeepAnchor);
            setTextCursor(c);
        }
    }
}

void TRichEdit::ResetFormattingToFont()
{
    setDefAttributes(Font());
    setSelAttributes(DefAttributes());
}
