/*
 * Routes key events of the watched panes. On ShortcutOverride it claims every key that the menu or
 * panekeys knows, so the key arrives as a KeyPress instead of firing a window shortcut. On
 * KeyPress it tries the menu shortcut, then the handlers in order, then the Alt-character check,
 * and stops at the first step that takes the key.
 */
#include "editing/panekeyfilter.h"

#include "editing/panekeys.h"
#include "richtext/richedit.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Walks the menu tree depth-first in item order; a submenu's own action is never collected, only
// items that carry a shortcut.
void collectShortcutActions(const QMenu *menu, QList<QAction *> *out)
{
    for (QAction *action : menu->actions()) {
        if (QMenu *submenu = action->menu())
            collectShortcutActions(submenu, out);
        else if (!action->shortcut().isEmpty())
            out->append(action);
    }
}

} // namespace

PaneKeyFilter::PaneKeyFilter(QMenu *menu, Handlers handlers, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
    , m_handlers(std::move(handlers))
{
}

void PaneKeyFilter::watch(TRichEdit *pane)
{
    pane->installEventFilter(this);
}

QAction *PaneKeyFilter::menuActionFor(const QKeyEvent &event) const
{
    // When Qt reports no usable key code, there is nothing to match.
    if (event.key() == 0 || event.key() == Qt::Key_unknown)
        return nullptr;
    // The keypad flag is dropped, so a Ctrl+Plus shortcut also matches Ctrl with keypad plus. Only
    // an exact match counts, not the first key of a multi-key shortcut.
    const QKeySequence pressed(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
    QList<QAction *> actions;
    collectShortcutActions(m_menu, &actions);
    for (QAction *action : std::as_const(actions))
        if (action->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return action;
    return nullptr;
}

bool PaneKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    auto *pane = qobject_cast<TRichEdit *>(watched);
    if (!pane)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Our keys are delivered to the pane as key presses, never to a window shortcut.
        auto *key = static_cast<QKeyEvent *>(event);
        if (menuActionFor(*key) || panekeys::paneKeyOf(key->key(), key->modifiers()) != panekeys::PaneKey::None
            || panekeys::styleKeyOf(key->key(), key->modifiers()) != panekeys::StyleKey::None) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress)
        return handleKeyPress(*pane, *static_cast<QKeyEvent *>(event));
    return false;
}

bool PaneKeyFilter::handleKeyPress(TRichEdit &pane, QKeyEvent &event)
{
    if (QAction *action = menuActionFor(event)) {
        if (m_handlers.prepareMenu)
            m_handlers.prepareMenu();
        if (runMenuShortcut(action))
            return true;
    }
    // Runs for every key that no menu item took, before keyDown. Its return value is not checked,
    // so it cannot take the key.
    if (m_handlers.formKeyDown)
        m_handlers.formKeyDown(event);
    if (m_handlers.keyDown && m_handlers.keyDown(pane, event))
        return true;
    if (m_handlers.keyPress && m_handlers.keyPress(pane, event))
        return true;
    if (panekeys::isAltCharacter(event.modifiers(), event.text()))
        return true; // taken, and nothing typed
    return false;
}

bool PaneKeyFilter::runMenuShortcut(QAction *action)
{
    if (!action->isVisible()) {
        // A hidden item keeps its shortcut. Qt disables hidden actions, so trigger() would
        // do nothing: emit the signal its command is connected to instead.
        emit action->triggered(action->isChecked());
        return true;
    }
    // A disabled item returns false, so the key goes on through the remaining steps.
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}
