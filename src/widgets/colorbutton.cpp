/*
 * Draws the colour button by hand: the style supplies only the raised bevel, and the face fill,
 * caption and focus marks are painted over it. The colour setters store a value and repaint only
 * when it changed. setBackColor and setAccessibleLabel both rebuild the accessible name, so it
 * tracks the current label and face colour. Enter and leave events switch the colour that fills
 * the face, and paintEvent reads that choice together with the focus, pressed and enabled state on
 * every repaint.
 */
#include "widgets/colorbutton.h"

#include "widgets/colornames.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

TColorButton::TColorButton(QWidget *parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover, false); // the button tracks the pointer itself
}

// Shared by the three colour setters: an equal colour returns before update(), so setting the same
// value schedules no repaint.
void TColorButton::setColor(TColor &field, TColor color)
{
    if (field == color)
        return;
    field = color;
    update();
}

void TColorButton::setBackColor(TColor color)
{
    setColor(FBackColor, color);
    // Rebuilt after the colour is stored, so the spoken name describes the new face colour.
    updateAccessibleName();
}

void TColorButton::setAccessibleLabel(const QString &label)
{
    // For example " Background color: " is stored as "Background color"; trimming comes first, so
    // a colon followed by spaces is still caught.
    m_accessibleLabel = label.trimmed();
    if (m_accessibleLabel.endsWith(QLatin1Char(':')))
        m_accessibleLabel.chop(1);
    updateAccessibleName();
}

void TColorButton::updateAccessibleName()
{
    // Returns before touching the accessible name when no label is set, so the name stays as it
    // was.
    if (m_accessibleLabel.isEmpty())
        return;
    // E.g. the label "Background color" and a white face give "Background color: white".
    const QString name = m_accessibleLabel + QStringLiteral(": ") + colornames::describe(FBackColor);
    // Setting an unchanged colour still reaches this point; the comparison keeps the same name
    // from being set again.
    if (name != accessibleName())
        setAccessibleName(name); // tells assistive technology of the change
}

void TColorButton::setForeColor(TColor color)
{
    setColor(FForeColor, color);
}

void TColorButton::setHoverColor(TColor color)
{
    setColor(FHoverColor, color);
}

void TColorButton::enterEvent(QEnterEvent *event)
{
    // The face shows HoverColor from here until the leave event, and update() repaints because the
    // style gets no hover repaints.
    m_showBackColor = false;
    update();
    QPushButton::enterEvent(event);
}

void TColorButton::leaveEvent(QEvent *event)
{
    m_showBackColor = true;
    update();
    QPushButton::leaveEvent(event);
}

void TColorButton::changeEvent(QEvent *event)
{
    // The base class handles the change first; the enabled state picks how the caption is drawn,
    // and the font sets its metrics.
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
}

// Drawn from the outside in, with r shrinking at each step: outline, bevel or pressed frame, face
// fill, caption, then the dotted focus rectangle on the full rect.
void TColorButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPalette &pal = palette();
    const bool focused = hasFocus();
    const bool pressed = isDown();
    const bool disabled = !isEnabled();
    const QString caption = text();
    QRect r = rect();

    // The active button's outline.
    if (IsFocused() || focused) {
        // After the outline the face shrinks by one pixel on each side.
        p.setPen(QPen(colors::toQColor(colors::clWindowFrame), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }

    if (pressed) {
        // Held down: a flat shadow line instead of the raised frame, and the face moves one
        // pixel down and right.
        p.setPen(QPen(colors::toQColor(colors::clBtnShadow), 1));
        p.setBrush(colors::toQColor(colors::clBtnFace));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
        // E.g. a 75x23 button: the adjust gives (1,1,73,21), and the translate gives (2,2,73,21).
        r.translate(1, 1);
    } else {
        // The bevel is drawn without text, icon or pressed, checked, focus or hover state, so only
        // its raised frame shows.
        QStyleOptionButton option;
        initStyleOption(&option);
        option.rect = r;
        option.text.clear();
        option.icon = QIcon();
        option.state &= ~(QStyle::State_Sunken | QStyle::State_On | QStyle::State_HasFocus | QStyle::State_MouseOver);
        option.state |= QStyle::State_Raised;
        if (disabled)
            option.state &= ~QStyle::State_Enabled;
        // The outline above marks the active button; the style must not add its own.
        option.features &= ~(QStyleOptionButton::DefaultButton | QStyleOptionButton::AutoDefaultButton);
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
        // The fill and caption go into the style's contents rectangle, inside the bevel.
        r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    }

    // Fills whatever rectangle the branch above left: the contents area, or the shifted inner rect
    // when pressed.
    p.fillRect(r, colors::toQColor(m_showBackColor ? FBackColor : FHoverColor));

    p.setBrush(Qt::NoBrush);
    if (disabled) {
        // One line, centred on the face but measured from the button's corner, embossed.
        const QFontMetrics metrics(font());
        const int width = metrics.horizontalAdvance(caption);
        const int height = metrics.height();
        // E.g. a face 60x20 and a caption 40 wide and 14 high give the place (10, 3, 40, 14).
        const QRect place((r.width() - width) / 2, (r.height() - height) / 2, width, height);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
        p.setPen(pal.color(QPalette::Light));
        // The light copy goes one pixel down and right, then the dark copy over it; this order
        // gives the embossed look.
        p.drawText(place.translated(1, 1), flags, caption);
        p.setPen(pal.color(QPalette::Dark));
        p.drawText(place, flags, caption);
    } else {
        // A 4-pixel margin inside the face; the caption wraps at word breaks and starts from the
        // top.
        r.adjust(4, 4, -4, -4);
        p.setPen(colors::toQColor(FForeColor));
        p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
    }

    // IsFocused() includes hasFocus(), so this is drawn whenever the button has the focus, 4
    // pixels inside the full rect whatever the bevel.
    if (IsFocused() && focused) {
        p.setPen(QPen(colors::toQColor(colors::clWindowFrame), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(4, 4, -5, -5));
    }
}
