#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>
#include <QUrlQuery>

namespace shell {

namespace {

// A mail link without "attach" or "attachment" parameters, however they are spelt: a link in
// a note must not have the mail program send one of the user's files.
QUrl withoutAttachments(QUrl url)
{
    if (!url.hasQuery())
        return url;
    QUrlQuery query(url);
    QUrlQuery kept;
    for (const auto &[name, value] : query.queryItems(QUrl::FullyEncoded)) {
        const QString plain = QUrl::fromPercentEncoding(name.toUtf8()).trimmed().toLower();
        if (plain != QLatin1String("attach") && plain != QLatin1String("attachment"))
            kept.addQueryItem(name, value);
    }
    if (kept.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

} // namespace

QUrl LinkUrl(const QString &target)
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
        return {};
    // A web address names a host; "http:///home/..." would be a local path in disguise.
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return {};
    return scheme == QLatin1String("mailto") ? withoutAttachments(url) : url;
}

bool OpenLink(const QString &target)
{
    const QUrl url = LinkUrl(target);
    return !url.isEmpty() && QDesktopServices::openUrl(url);
}

bool OpenLocalDocument(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace shell
