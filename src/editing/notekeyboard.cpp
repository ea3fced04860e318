#include "editing/notekeyboard.h"

#include "richtext/richedit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

NoteKeyboard::NoteKeyboard(TRichEdit *upper, TRichEdit *lower, Handlers handlers, QObject *parent)
    : QObject(parent)
    , m_upper(upper)
    , m_lower(lower)
    , m_handlers(std::move(handlers))
{
    m_upper->installEventFilter(this);
    m_lower->installEventFilter(this);
}

NoteKeyboard::Key NoteKeyboard::keyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (qtKey == Qt::Key_F6 && held == Qt::NoModifier)
        return Key::NextNote;
    if (qtKey == Qt::Key_F6 && held == Qt::ShiftModifier)
        return Key::PreviousNote;
    if ((qtKey == Qt::Key_F10 && held == Qt::ShiftModifier) || (qtKey == Qt::Key_Menu && held == Qt::NoModifier))
        return Key::NoteMenu;
    return Key::None;
}

QPoint NoteKeyboard::caretMenuPosition(const QTextEdit &pane)
{
    const QWidget *viewport = pane.viewport();
    const QRect area = viewport->rect();
    const QRect caret = pane.cursorRect();
    if (!area.intersects(caret))
        return viewport->mapToGlobal(QPoint(0, 0));
    // Just below the caret; on the last visible line as low as the pane reaches.
    const QPoint below(qBound(area.left(), caret.left(), area.right()), qMin(caret.bottom() + 1, area.bottom()));
    return viewport->mapToGlobal(below);
}

void NoteKeyboard::moveFrom(TRichEdit &pane)
{
    TRichEdit &other = &pane == m_upper ? *m_lower : *m_upper;
    // The focus change keeps both panes' text cursors (caret and selection) as they are.
    other.setFocus(Qt::OtherFocusReason);
    other.ensureCursorVisible();
    if (m_handlers.noteEntered)
        m_handlers.noteEntered(other);
}

bool NoteKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    auto *pane = qobject_cast<TRichEdit *>(watched);
    if (!pane || (pane != m_upper && pane != m_lower))
        return false;
    if (event->type() == QEvent::ContextMenu) {
        // The Menu key reaches the pane as a context menu request from the keyboard (the
        // window system turns the key into one); a right-click goes on to the pane's own way.
        if (static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            return false;
        if (m_handlers.menuRequested)
            m_handlers.menuRequested(*pane);
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    switch (keyOf(key->key(), key->modifiers())) {
    case Key::NextNote:
    case Key::PreviousNote:
        moveFrom(*pane);
        return true;
    case Key::NoteMenu:
        if (m_handlers.menuRequested)
            m_handlers.menuRequested(*pane);
        return true;
    case Key::None:
        return false;
    }
    return false;
}
