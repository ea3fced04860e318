/*
 * Keeps children's edges at a fixed distance from their container's anchored sides. SetAnchors
 * stores a child's sides in a dynamic property and has the parent watched. The watcher records the
 * parent's size, and on each resize FollowAnchors applies the change since the last recorded size
 * to every anchored child.
 */
#include "widgets/anchors.h"

#include <QEvent>
#include <QSize>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char *anchorsProperty = "quilloryAnchors";
constexpr const char *baseSizeProperty = "quilloryAnchorBase";

// Moves the anchored children of the container it watches whenever the container is resized.
class AnchorFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            FollowAnchors(static_cast<QWidget *>(watched));
        return false;
    }
};

void watch(QWidget *container)
{
    // A stored base size marks the container as already watched, so it gets one follower however
    // many children are anchored.
    if (container->property(baseSizeProperty).isValid())
        return;
    container->setProperty(baseSizeProperty, container->size());
    container->installEventFilter(new AnchorFollower(container));
}

} // namespace

TAnchors Anchors(const QWidget *control)
{
    const QVariant stored = control->property(anchorsProperty);
    return stored.isValid() ? TAnchors::fromInt(stored.toInt()) : TAnchors(akLeft | akTop);
}

void SetAnchors(QWidget *control, TAnchors anchors)
{
    control->setProperty(anchorsProperty, anchors.toInt());
    if (QWidget *parent = control->parentWidget())
        watch(parent);
}

void FollowAnchors(QWidget *container)
{
    const QVariant base = container->property(baseSizeProperty);
    if (!base.isValid())
        return;
    const QSize growth = container->size() - base.toSize();
    // The base is updated before the children move, so each resize is counted once.
    container->setProperty(baseSizeProperty, container->size());
    if (growth.isNull())
        return;
    for (QObject *object : container->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow())
            continue;
        const TAnchors anchors = Anchors(child);
        QRect g = child->geometry();
        // A container growing from 400 to 460 pixels wide widens a left-and-right child by 60 and
        // shifts a right-only child 60 to the right; a left-only child stays put.
        if (anchors & akRight) {
            if (anchors & akLeft)
                g.setWidth(g.width() + growth.width());
            else
                g.translate(growth.width(), 0);
        }
        if (anchors & akBottom) {
            if (anchors & akTop)
                g.setHeight(g.height() + growth.height());
            else
                g.translate(0, growth.height());
        }
        child->setGeometry(g);
    }
}
