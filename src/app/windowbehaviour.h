#pragma once

#include <QObject>
#include <QRect>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

// How the main window behaves towards the desktop: the tray icon and minimising to it,
// staying on top, transparency, and starting minimised. It acts on the window it is given and
// reads the user's choices from Settings.
class WindowBehaviour : public QObject {
    Q_OBJECT
public:
    // restore brings the window back (the icon's click); wantedOuter is the outer size the
    // window asked for, which the window manager has applied once it is done taking it over.
    WindowBehaviour(QWidget &window, QMenu &trayMenu, std::function<void()> restore,
                    std::function<QRect()> wantedOuter);

    QSystemTrayIcon *notificationicon = nullptr;
    QTimer *timer1 = nullptr; // start minimised, 4 ms
    bool TransparencySupported = false;
    bool StartMinimized = false;

    // Whether this desktop lets a program set a window's opacity (said once in the log when not).
    static bool IsokOSfortransparency();
    void LayerForm(int amount);
    void settransparent();
    void setopaque();
    // Applies OnTop to the window without moving, flashing or activating it.
    void ApplyStayOnTop();
    // Applies IconInTray to the tray icon's minimise-to-tray and mouse handling.
    void ApplyTraySettings();
    // Reads the start-minimised switch from the command line (only its first argument counts).
    void setStartArguments(const QStringList &arguments);
    // The first showing: minimise soon when asked to start minimised.
    void firstShown();
    void timer1Timer();
    // The window's state changed: a minimise goes on to the tray when IconInTray is on.
    void windowStateChanged();

private:
    void minimiseToTray();

    QWidget &m_window;
    QMenu &m_trayMenu;
    std::function<void()> m_restore;
    std::function<QRect()> m_wantedOuter;
    bool m_minimiseToTray = false;   // IconInTray, as last applied
    bool m_trayMouseEnabled = false; // the icon answers clicks
    bool m_inTray = false;           // hidden by a minimise to the tray, not shown since
    int m_minimiseAttempts = 0;      // timer1 waits for the window to be mapped
};
