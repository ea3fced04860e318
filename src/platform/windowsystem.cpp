#include "platform/windowsystem.h"

#include <QGuiApplication>
#include <QWindow>

#if defined(QUILLORY_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstring>

void prepareNormalShowing(QWindow *window)
{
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
    std::array<std::uint32_t, 9> hints{};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        const int length = xcb_get_property_value_length(reply);
        std::memcpy(hints.data(), xcb_get_property_value(reply),
                    static_cast<size_t>(qMin(length, static_cast<int>(sizeof(hints)))));
        free(reply);
    }
    hints[0] |= StateHint;
    hints[2] = NormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        hints.data());
    xcb_flush(connection);
}

#else

void prepareNormalShowing(QWindow *)
{
}

#endif
