#include "widgets/busycursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

THourglass::~THourglass()
{
    ForceOff();
}

void THourglass::On()
{
    ++Count;
    showBusy();
}

void THourglass::Off()
{
    if (Count > 0)
        --Count;
    if (Count == 0)
        showNormal();
}

void THourglass::ForceOff()
{
    Count = 0;
    showNormal();
}

void THourglass::showBusy()
{
    if (m_overriding || !qGuiApp)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_overriding = true;
}

void THourglass::showNormal()
{
    if (!m_overriding)
        return;
    m_overriding = false;
    if (qGuiApp) // after the application is gone there is no cursor left to restore
        QGuiApplication::restoreOverrideCursor();
}

THourglass &THourglass::shared()
{
    static THourglass instance;
    static const bool hooked = [] {
        // Given back while the application still exists, whatever the count.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { instance.ForceOff(); });
        return true;
    }();
    Q_UNUSED(hooked);
    return instance;
}
