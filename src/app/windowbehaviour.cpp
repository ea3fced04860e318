#include "app/windowbehaviour.h"

#include "app/appicon.h"
#include "platform/log.h"
#include "platform/windowsystem.h"
#include "platform/winversion.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

WindowBehaviour::WindowBehaviour(QWidget &window, QMenu &trayMenu, std::function<void()> restore,
                                 std::function<QRect()> wantedOuter)
    : QObject(&window)
    , m_window(window)
    , m_trayMenu(trayMenu)
    , m_restore(std::move(restore))
    , m_wantedOuter(std::move(wantedOuter))
{
    notificationicon = new QSystemTrayIcon(this);
    notificationicon->setObjectName(QStringLiteral("notificationicon"));
    notificationicon->setIcon(QuilloryIcon());
    notificationicon->setToolTip(QStringLiteral("Quillory"));
    notificationicon->setContextMenu(&m_trayMenu);
    connect(notificationicon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (m_trayMouseEnabled && (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick))
            m_restore();
    });
    timer1 = new QTimer(this);
    timer1->setSingleShot(true);
    timer1->setInterval(4);
    connect(timer1, &QTimer::timeout, this, &WindowBehaviour::timer1Timer);
    TransparencySupported = IsokOSfortransparency();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            return; // activation changes nothing
        // A compositing manager may have started or stopped since the last look.
        if (windowOpacityShows(QGuiApplication::platformName()) != TransparencySupported)
            TransparencySupported = IsokOSfortransparency();
        if (Settings.Transparent)
            settransparent();
    });
}

bool WindowBehaviour::IsokOSfortransparency()
{
    const bool available = windowOpacityShows(QGuiApplication::platformName());
    if (!available && QGuiApplication::platformName() != QLatin1String("offscreen"))
        qCInfo(lcQuillory).noquote() << "a window's opacity does not show on this desktop ("
                                     << QGuiApplication::platformName()
                                     << (QGuiApplication::platformName() == QLatin1String("xcb")
                                             ? QStringLiteral(", no compositing manager")
                                             : QString())
                                     << "); the window stays opaque";
    return available;
}

void WindowBehaviour::LayerForm(int amount)
{
    if (!TransparencySupported) {
        if (m_window.windowOpacity() < 1.0)
            m_window.setWindowOpacity(1.0); // the compositing manager stopped: nothing see-through is left
        return;
    }
    m_window.setWindowOpacity((amount & 0xFF) / 255.0);
}

void WindowBehaviour::settransparent()
{
    LayerForm(settingsstore::alphaForTransparency(Settings.Transparency));
}

void WindowBehaviour::setopaque()
{
    LayerForm(255);
}

void WindowBehaviour::setStartArguments(const QStringList &arguments)
{
    StartMinimized = arguments.size() > 1 && arguments.at(1).toUpper() == QLatin1String("-MINIMIZED");
    // An activation racing the minimise would bring the window straight back.
    m_window.setAttribute(Qt::WA_ShowWithoutActivating, StartMinimized);
}

void WindowBehaviour::firstShown()
{
    if (StartMinimized)
        timer1->start();
}

void WindowBehaviour::timer1Timer()
{
    timer1->stop();
    // A window manager busy taking the new window over ignores or undoes a request to
    // minimise it. It handles requests in order, so once it has given the window its outer
    // size (asked for after the first showing) it is done with it. Without a window manager
    // that never happens: give up waiting after about a second.
    const QSize outer = m_window.frameGeometry().size();
    const bool settled = outer != m_window.size() && outer == m_wantedOuter().size();
    if (!settled && ++m_minimiseAttempts < 250) {
        timer1->start();
        return;
    }
    m_window.showMinimized(); // with IconInTray on, the state change takes the window on to the tray
    m_window.setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void WindowBehaviour::ApplyStayOnTop()
{
    if (Settings.OnTop && QGuiApplication::platformName() == QLatin1String("wayland")) {
        static bool told = false;
        if (!told)
            qCInfo(lcQuillory) << "the Wayland compositor decides whether a window stays on top; it may not";
        told = true;
    }
    // On the existing native window: no new window, so no flash, no move, no activation.
    if (QWindow *window = m_window.windowHandle()) {
        window->setFlag(Qt::WindowStaysOnTopHint, Settings.OnTop);
        // The widget hands its own flags to the native window again at the next showing
        // (back from the tray): they must say the same.
        m_window.overrideWindowFlags(m_window.windowFlags().setFlag(Qt::WindowStaysOnTopHint, Settings.OnTop));
    } else
        m_window.setWindowFlag(Qt::WindowStaysOnTopHint, Settings.OnTop);
}

void WindowBehaviour::ApplyTraySettings()
{
    m_minimiseToTray = Settings.IconInTray;
    m_trayMouseEnabled = Settings.IconInTray;
    notificationicon->setContextMenu(Settings.IconInTray ? &m_trayMenu : nullptr);
    // Switched off while the window sits in the tray (from the icon's own menu): nothing
    // would bring it back, so it comes back now.
    if (!m_window.isHidden())
        m_inTray = false;
    else if (!Settings.IconInTray && m_inTray)
        m_restore();
}

void WindowBehaviour::windowStateChanged()
{
    if (m_window.isMinimized() && m_minimiseToTray)
        minimiseToTray();
}

void WindowBehaviour::minimiseToTray()
{
    // Without a tray host the icon could not be seen: a window hidden then would be lost.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        static bool told = false;
        if (!told)
            qCInfo(lcQuillory) << "no notification area on this desktop; minimising to the task bar instead";
        told = true;
        return;
    }
    qCDebug(lcQuillory) << "to the tray";
    notificationicon->show();
    // Hiding inside the state change confuses some window managers; do it just after.
    QTimer::singleShot(0, &m_window, [this] {
        if (m_window.isMinimized()) {
            m_window.hide();
            m_inTray = true;
        }
    });
}
