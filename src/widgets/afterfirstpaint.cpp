/*
 * Attaches a one-shot watcher to a widget; on the widget's first paint event it queues the work.
 */
#include "widgets/afterfirstpaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintWatch : public QObject {
public:
    // Parented to the widget, the watcher is destroyed with it if no paint ever comes.
    FirstPaintWatch(QWidget &widget, std::function<void()> work)
        : QObject(&widget)
        , m_work(std::move(work))
    {
        widget.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the paint this event starts is finished first.
            QTimer::singleShot(0, parent(), std::move(m_work));
            // deleteLater is used because the watcher cannot delete itself inside its own filter
            // call.
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

void afterFirstPaint(QWidget &widget, std::function<void()> work)
{
    new FirstPaintWatch(widget, std::move(work));
}
