/*
 * Provides the running program's OneShotTimer: a single-shot QTimer on the event loop that calls
 * the given function at each timeout.
 */
#include "storage/oneshottimer.h"

QtOneShotTimer::QtOneShotTimer(int milliseconds, std::function<void()> onTimeout)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(milliseconds);
    QObject::connect(&m_timer, &QTimer::timeout, std::move(onTimeout));
}

std::unique_ptr<OneShotTimer> makeQtOneShotTimer(int milliseconds, std::function<void()> onTimeout)
{
    return std::make_unique<QtOneShotTimer>(milliseconds, std::move(onTimeout));
}
