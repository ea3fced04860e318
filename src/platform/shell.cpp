#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace shell {

bool OpenLink(const QString &target)
{
    const QString trimmed = target.trimmed();
    QUrl url(trimmed, QUrl::StrictMode);
    // A mail link may carry its subject as typed, blanks and all; the URL encodes them.
    if (!url.isValid() && trimmed.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        url = QUrl(trimmed, QUrl::TolerantMode);
    if (url.scheme().isEmpty() || trimmed.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        url = QUrl(QStringLiteral("http://") + trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !(scheme == QLatin1String("http") || scheme == QLatin1String("https")
                            || scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto")))
        return false;
    // A web address names a host; "http:///home/..." would be a local path in disguise.
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

bool OpenLocalDocument(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace shell
