/*
 * Gives each QSplitter an accessible interface whose children are its visible panes, in the
 * splitter's order. splitterFactory is registered once and answers only for splitters. childCount,
 * child and indexOfChild each build a fresh panes() list, so a pane that is hidden or moved shows
 * at the next query.
 */
#include "widgets/accessiblesplitter.h"

#include <QAccessibleWidget>
#include <QSplitter>

namespace {

class AccessibleSplitter : public QAccessibleWidget {
public:
    explicit AccessibleSplitter(QSplitter *splitter)
        : QAccessibleWidget(splitter, QAccessible::Splitter)
    {
    }

    int childCount() const override { return int(panes().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = panes();
        // An index outside the visible panes gives null.
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A child whose object is not a widget, or not a visible pane, gets -1 from indexOf.
        return child ? int(panes().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    // The splitter's own order is the order on screen; its object order is not.
    QList<QWidget *> panes() const
    {
        const auto *splitter = static_cast<const QSplitter *>(widget());
        QList<QWidget *> shown;
        for (int i = 0; i < splitter->count(); ++i)
            if (!splitter->widget(i)->isHidden())
                shown << splitter->widget(i);
        return shown;
    }
};

QAccessibleInterface *splitterFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QSplitter") || !qobject_cast<QSplitter *>(object))
        return nullptr;
    return new AccessibleSplitter(static_cast<QSplitter *>(object));
}

} // namespace

void installAccessibleSplitters()
{
    // The static is initialised once, so the factory is installed only on the first call.
    static const bool installed = [] {
        QAccessible::installFactory(splitterFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
