/*
 * Implements a link-style label. The constructor sets the link look and, once per process,
 * installs an accessibility factory that presents every TURLLabel as a link. Pointer, keyboard and
 * assistive presses all end in Click, which emits clicked and then hands the target from
 * ClickTarget to the desktop opener, logging when the desktop declines. Hover events toggle the
 * underline and, with colour change on, swap the palette's text colour, remembering the colour
 * seen at entry so leaving can restore it.
 */
#include "widgets/urllabel.h"

#include "platform/log.h"
#include "platform/shell.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

// The label as assistive technology meets it: a link, named by its caption, described by
// its target, with a press action that opens it.
class AccessibleURLLabel : public QAccessibleWidget {
public:
    // Registers the widget under the Link role, which is what assistive technology announces.
    explicit AccessibleURLLabel(TURLLabel *label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *label = static_cast<const TURLLabel *>(widget());
        switch (t) {
        case QAccessible::Name:
            // An explicit accessible name or description set on the widget wins; otherwise the
            // visible caption names the link and its click target describes it.
            return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
        case QAccessible::Description:
            return label->accessibleDescription().isEmpty() ? label->target() : label->accessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // The press action is listed first, ahead of the base widget's own actions.
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString &actionName) override
    {
        // A press through assistive technology runs the same Click as a mouse or key press, so it
        // emits clicked and opens the target too.
        if (actionName == pressAction())
            static_cast<TURLLabel *>(widget())->Click();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *accessibleURLLabel(const QString &className, QObject *object)
{
    // Returning null for any other class lets Qt ask its other factories; the class name check is
    // what keeps the static_cast below to TURLLabel objects.
    if (className == QLatin1String("TURLLabel") && object && object->isWidgetType())
        return new AccessibleURLLabel(static_cast<TURLLabel *>(object));
    return nullptr;
}

} // namespace

TURLLabel::TURLLabel(QWidget *parent)
    : QLabel(parent)
{
    // A label of its own font, sized like its parent's.
    QFont own = font();
    // Only the size comes from the parent; family and the other attributes stay the label's own. A
    // pixel-sized parent font is copied as pixels, otherwise as points, since pixelSize is -1 for
    // point-sized fonts.
    if (parent) {
        const QFont parentFont = parent->font();
        if (parentFont.pixelSize() > 0)
            own.setPixelSize(parentFont.pixelSize());
        else
            own.setPointSizeF(parentFont.pointSizeF());
    }
    setFont(own);
    setFontColor(LinkColor);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // the mouse works as before; the keyboard can reach it too
    // The static initializer runs the installation once per process, however many labels are
    // built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleURLLabel);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void TURLLabel::setURL(const QString &url)
{
    Furl = url;
    // A caption that is empty or still equals the object name counts as unset, so a caption chosen
    // elsewhere is kept when the URL changes.
    if (text().isEmpty() || text() == objectName())
        setText(url);
}

QColor TURLLabel::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TURLLabel::setFontColor(const QColor &color)
{
    // The colour lives in the palette's WindowText role, which QLabel paints its text with and
    // fontColor reads back.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

bool TURLLabel::LooksLikeEmail(const QString &text)
{
    // Each test on its own: the dot need not follow the at sign.
    return text.indexOf(QLatin1Char('@')) > 0 && text.indexOf(QLatin1Char('.')) > 0;
}

QString TURLLabel::ClickTarget(const QString &emailAddress, const QString &url, const QString &emailSubject)
{
    // The subject goes in as it is; the desktop opener encodes what a URL cannot hold.
    const QString subject = emailSubject.isEmpty() ? QString() : QStringLiteral("?subject=") + emailSubject;
    if (LooksLikeEmail(emailAddress))
        return QStringLiteral("mailto:") + emailAddress + subject;
    if (url.isEmpty())
        return QString();
    if (LooksLikeEmail(url))
        return QStringLiteral("mailto:") + url + subject;
    return url;
}

void TURLLabel::Click()
{
    // clicked is emitted even when there is nothing to open.
    emit clicked();
    const QString target = ClickTarget(Femail, Furl, FEmailSubject);
    if (target.isEmpty())
        return;
    shell::OpenLink(target, this, [target](const QString &) {
        qCInfo(lcQuillory) << "TURLLabel: the desktop did not open" << target;
    });
}

void TURLLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit mouseEntered();
    m_hovered = true;
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    if (Fcolorchange) {
        // The colour is captured on every entry, so a colour set while the pointer was outside is
        // the one restored on leave.
        FOrigFontColor = fontColor();
        setFontColor(FhighlightFontcolor);
    }
}

void TURLLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit mouseLeft();
    m_hovered = false;
    QFont f = font();
    f.setUnderline(false);
    setFont(f);
    // Without a colour saved at an earlier entry, nothing is restored.
    if (Fcolorchange && FOrigFontColor.isValid())
        setFontColor(FOrigFontColor);
}

void TURLLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release still inside the label clicks, so pressing and then dragging off
    // the label cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

void TURLLabel::keyPressEvent(QKeyEvent *event)
{
    // Keypad is masked out so the keypad's Enter counts as plain; with any other modifier held the
    // key goes on to QLabel.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        Click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TURLLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus frame around the caption, where the eye is, not around the label's whole width.
    const QRect caption = style()->itemTextRect(fontMetrics(), contentsRect(), alignment(), isEnabled(), text());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Two pixels of room sideways and one vertically around the text, clipped to the widget so the
    // frame stays inside what can be drawn.
    option.rect = caption.adjusted(-2, -1, 2, 1).intersected(rect());
    option.backgroundColor = palette().color(backgroundRole());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
