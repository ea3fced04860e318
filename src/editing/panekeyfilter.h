#pragma once

#include <QObject>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class TRichEdit;

// Routes the keys pressed in the note panes, in the order the program defines:
//  1. a shortcut of the editor menu: the menu is prepared first; an enabled item (or a
//     hidden one) runs its command and takes the key, a disabled one leaves the key alone;
//  2. the window's own keys (F1);
//  3. the pane's key-down keys (F3, Alt+B, Alt+plus, Alt+minus);
//  4. the pane's character keys (Ctrl+B, Ctrl+I, Ctrl+U);
//  5. Alt with a key that is no command: taken, so that it types nothing.
// Whatever no step takes goes on to the pane's own editing.
class PaneKeyFilter : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> prepareMenu;
        std::function<void(QKeyEvent &event)> formKeyDown;
        // Return true when the key is taken.
        std::function<bool(TRichEdit &pane, QKeyEvent &event)> keyDown;
        std::function<bool(TRichEdit &pane, QKeyEvent &event)> keyPress;
    };

    PaneKeyFilter(QMenu *menu, Handlers handlers, QObject *parent = nullptr);
    void watch(TRichEdit *pane);

    // The menu item (of the menu or its submenus) whose shortcut the key press is, if any.
    QAction *menuActionFor(const QKeyEvent &event) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKeyPress(TRichEdit &pane, QKeyEvent &event);
    bool runMenuShortcut(QAction *action);

    QMenu *m_menu;
    Handlers m_handlers;
};
