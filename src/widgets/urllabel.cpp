#include "widgets/urllabel.h"

#include "platform/log.h"
#include "platform/shell.h"

#include <QMouseEvent>

TURLLabel::TURLLabel(QWidget *parent)
    : QLabel(parent)
{
    // A label of its own font, sized like its parent's.
    QFont own = font();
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
}

void TURLLabel::setURL(const QString &url)
{
    Furl = url;
    if (text().isEmpty() || text() == objectName())
        setText(url);
}

QColor TURLLabel::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TURLLabel::setFontColor(const QColor &color)
{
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
    emit clicked();
    const QString target = ClickTarget(Femail, Furl, FEmailSubject);
    if (target.isEmpty())
        return;
    if (!shell::OpenLink(target))
        qCInfo(lcQuillory) << "TURLLabel: the desktop did not open" << target;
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
    if (Fcolorchange && FOrigFontColor.isValid())
        setFontColor(FOrigFontColor);
}

void TURLLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}
