#pragma once

#include <QTimer>

#include <functional>
#include <memory>

// A one-shot timer the note files use for their waits (the quiet period, the longest wait,
// the settling of a file another program writes). Tests hand in timers they run by hand.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // Starts the wait anew, whether it was running or not.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
    virtual void setInterval(int milliseconds) = 0;
};

// Makes a timer of the given interval that calls onTimeout when it runs out.
using OneShotTimerFactory =
    std::function<std::unique_ptr<OneShotTimer>(int milliseconds, std::function<void()> onTimeout)>;

// The timers of the running program: QTimer on the event loop.
class QtOneShotTimer : public OneShotTimer {
public:
    QtOneShotTimer(int milliseconds, std::function<void()> onTimeout);
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }
    void setInterval(int milliseconds) override { m_timer.setInterval(milliseconds); }

private:
    QTimer m_timer;
};

std::unique_ptr<OneShotTimer> makeQtOneShotTimer(int milliseconds, std::function<void()> onTimeout);
