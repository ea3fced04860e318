/*
 * Places the main window by its outer rectangle, frame included, and works out the client size
 * from the frame the window manager has added. setOuterGeometry records the wanted rectangle.
 * applyStored first raises a stored rectangle to the minimum size and keeps it on a screen.
 * applyOnceFramed polls after the first showing until a frame exists, then applies the recorded
 * rectangle once more.
 */
#include "app/windowplacement.h"

#include "settings/settingsstore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <memory>

WindowPlacement::WindowPlacement(QWidget &window)
    : QObject(&window)
    , m_window(window)
{
}

void WindowPlacement::setOuterGeometry(int left, int top, int width, int height)
{
    m_wantedOuter = QRect(left, top, width, height);
    const QRect frame = m_window.frameGeometry();
    // Before showing, the frame is not known, so the whole size goes to the client area until
    // applyOnceFramed corrects it.
    const int extraW = m_window.isVisible() ? frame.width() - m_window.width() : 0;
    const int extraH = m_window.isVisible() ? frame.height() - m_window.height() : 0;
    m_window.move(left, top);
    // A frame of 810x630 around an 800x600 client with 1000x700 asked for gives a client of
    // 990x670.
    m_window.resize(qMax(m_window.minimumWidth(), width - extraW), qMax(m_window.minimumHeight(), height - extraH));
}

QMargins WindowPlacement::frameMargins() const
{
    const QRect outer = m_window.frameGeometry();
    const QRect inner = m_window.geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

void WindowPlacement::applyStored(const QRect &outer)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    // A stored size below the window's minimum (0, negative) means the minimum.
    const QRect sized(outer.topLeft(), QSize(qMax(outer.width(), m_window.minimumWidth()),
                                             qMax(outer.height(), m_window.minimumHeight())));
    // Each screen counts by its available geometry. Without a primary screen, an empty rectangle
    // is passed as the fallback.
    const QRect place = settingsstore::keepOnScreens(sized, screens, primary ? primary->availableGeometry() : QRect());
    setOuterGeometry(place.x(), place.y(), place.width(), place.height());
}

void WindowPlacement::applyOnceFramed()
{
    auto *poll = new QTimer(this);
    poll->setInterval(20);
    auto attempts = std::make_shared<int>(0);
    connect(poll, &QTimer::timeout, this, [this, poll, attempts] {
        ++*attempts;
        const bool framed = m_window.frameGeometry().size() != m_window.size();
        // Ticks every 20 ms. After more than 100 ticks with no frame or nothing wanted, about two
        // seconds, it stops without applying anything.
        if (!framed || !m_wantedOuter.isValid()) {
            if (*attempts > 100)
                poll->deleteLater();
            return;
        }
        // Once only: a size the window cannot take (below its minimum once the frame is
        // counted) would otherwise be asked for again and again, undoing the user's moves.
        if (m_window.frameGeometry().size() != m_wantedOuter.size())
            setOuterGeometry(m_wantedOuter.x(), m_wantedOuter.y(), m_wantedOuter.width(), m_wantedOuter.height());
        poll->deleteLater();
    });
    poll->start();
}
