/*
 * Installs an opener through shell::SetOpener. The opener stores URLs of the listed schemes in
 * urls and calls the failure callback with an empty message for any other scheme. The destructor
 * installs an empty opener.
 */
#include "support/urlrecorder.h"

#include "platform/shell.h"

UrlRecorder::UrlRecorder(const QStringList &schemes)
    : m_schemes(schemes)
{
    shell::SetOpener([this](const QUrl &url, QObject *, const shell::Failed &failed) {
        if (m_schemes.contains(url.scheme()))
            urls << url;
        else
            failed(QString());
    });
}

UrlRecorder::~UrlRecorder()
{
    shell::SetOpener({});
}
