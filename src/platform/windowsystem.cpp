/*
 * Answers two window-system questions, doing X11 work only when built with XCB support.
 * prepareNormalShowing rewrites a window's WM_HINTS so that its next map is a normal one.
 * windowOpacityShows asks X11 whether a compositing manager owns the screen's selection, and
 * elsewhere defers to transparencyAvailableOn. Without XCB support the first does nothing and the
 * second only defers.
 */
#include "platform/windowsystem.h"

#include "platform/winversion.h"

#include <QGuiApplication>
#include <QString>
#include <QWindow>

#if defined(QUILLORY_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstring>

void prepareNormalShowing(QWindow *window)
{
    // Only the xcb platform has WM_HINTS; a null window or another platform leaves things
    // untouched.
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // WM_HINTS: nine 32-bit fields; flags first, the initial state third (ICCCM 4.1.2.4).
    constexpr std::uint32_t StateHint = 1u << 1;
    constexpr std::uint32_t NormalState = 1;
    // Zeroed, so a window without WM_HINTS ends up with only the state hint flag set and zero in
    // every other field.
    std::array<std::uint32_t, 9> hints{};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        const int length = xcb_get_property_value_length(reply);
        // Copies at most the array's 36 bytes, keeping the other hints the window already had.
        std::memcpy(hints.data(), xcb_get_property_value(reply),
                    static_cast<size_t>(qMin(length, static_cast<int>(sizeof(hints)))));
        free(reply);
    }
    // Sets the state-hint flag and makes the initial state normal; for example, flags 0x1 become
    // 0x3.
    hints[0] |= StateHint;
    hints[2] = NormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        hints.data());
    // Flushed at once so that the property is set before the window is shown again.
    xcb_flush(connection);
}

namespace {

// The screen number of the X display named in DISPLAY (":0.1" is screen 1).
int defaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // The dot is searched for only after the last colon, so "a.b:0" has no screen part and gives
    // 0, while "a:10.2" gives 2.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

bool compositingManagerRunning()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t *connection = x11->connection();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber());
    // only_if_exists is 1, so the atom is never created here, and XCB_ATOM_NONE means no client
    // has ever interned the name.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false; // nobody ever named it: no compositing manager has run
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

} // namespace

bool windowOpacityShows(const QString &platformName)
{
    if (platformName == QLatin1String("xcb"))
        return compositingManagerRunning();
    return transparencyAvailableOn(platformName);
}

#else

void prepareNormalShowing(QWindow *)
{
}

bool windowOpacityShows(const QString &platformName)
{
    return transparencyAvailableOn(platformName);
}

#endif
