/*
 * An application-wide event filter marks each dialog window, as it is shown, as having had a
 * keyboard focus change, so the styles draw the focus frame at once.
 */
#include "widgets/dialogfocus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

class DialogFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->windowType() == Qt::Dialog)
                widget->setAttribute(Qt::WA_KeyboardFocusChange);
        }
        // The event is never consumed; the filter only sets an attribute.
        return false;
    }
};

} // namespace

void showFocusInDialogs()
{
    // Once the filter exists, later calls return early; the application object owns the filter.
    static DialogFocus *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new DialogFocus(qApp);
    qApp->installEventFilter(filter);
}
