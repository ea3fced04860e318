#include "widgets/accessiblewindow.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface *plainWindow(const QString &className, QObject *object)
{
    // Asked with each class name from the most derived one down: "QWidget" is reached only
    // for widgets no other class of the hierarchy spoke for.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    const Qt::WindowType type = widget->windowType();
    if (!widget->isWindow() || (type != Qt::Window && type != Qt::Dialog))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void installAccessibleWindowRole()
{
    static const bool installed = [] {
        QAccessible::installFactory(plainWindow);
        return true;
    }();
    Q_UNUSED(installed);
}
