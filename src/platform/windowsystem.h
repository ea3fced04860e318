#pragma once

class QWindow;

// Makes the next showing of a hidden window a normal one. A window that was minimised
// before it was hidden keeps asking an X11 window manager to map it minimised (its
// WM_HINTS initial state), and the window manager would do so. Does nothing elsewhere.
void prepareNormalShowing(QWindow *window);
