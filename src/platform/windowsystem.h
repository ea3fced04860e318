#pragma once

class QString;
class QWindow;

// Makes the next showing of a hidden window a normal one. A window that was minimised
// before it was hidden keeps asking an X11 window manager to map it minimised (its
// WM_HINTS initial state), and the window manager would do so. Does nothing elsewhere.
void prepareNormalShowing(QWindow *window);

// Whether a window's opacity shows on this desktop. On X11 it does only while a compositing
// manager runs (the _NET_WM_CM_S<screen> selection has an owner), which can start or stop at
// any time: ask again before each use. Wayland compositors decide opacity themselves and
// offscreen shows nothing.
bool windowOpacityShows(const QString &platformName);
