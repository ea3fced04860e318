#include "platform/shell.h"

#include "platform/log.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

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

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// The last line the opener wrote to its error output: its reason ("no method available").
QString lastLine(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed());
}

// Qt starts xdg-open detached and never hears that it failed; run here, its exit status is
// its answer. It may run as long as the program it started (a browser in its foreground),
// so the window never waits for it.
bool runOpener(const QUrl &url, QObject *context, const Failed &failed)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // No parent: an opener still running when the program ends is left running, as is what
    // it started, rather than killed with its owner.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->setStandardInputFile(QProcess::nullDevice());
    auto errors = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, errors] {
        *errors += process->readAllStandardError();
        *errors = errors->right(4096); // a chatty browser in the foreground: only the end counts
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, errors, url, context = QPointer<QObject>(context),
                      failed](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0)
                             return;
                         *errors += process->readAllStandardError();
                         const QString reason = lastLine(*errors);
                         qCWarning(lcQuillory).noquote()
                             << QStringLiteral("xdg-open could not open %1 (exit status %2): %3")
                                    .arg(url.toDisplayString(), QString::number(exitCode), reason);
                         if (context)
                             failed(reason.isEmpty() ? QStringLiteral("xdg-open ended with status %1").arg(exitCode)
                                                     : reason);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, context = QPointer<QObject>(context), failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // a crash or the like ends in finished as well
                         process->deleteLater();
                         if (context)
                             failed(process->errorString());
                     });
    process->start();
    return true;
}
#endif

Opener &replacedOpener()
{
    static Opener opener;
    return opener;
}

void openUrl(const QUrl &url, QObject *context, const Failed &failed)
{
    if (replacedOpener()) {
        replacedOpener()(url, context, failed);
        return;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (runOpener(url, context, failed))
        return;
#else
    Q_UNUSED(context);
#endif
    // Elsewhere the system answers at once.
    if (!QDesktopServices::openUrl(url))
        failed(QString());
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

void OpenLink(const QString &target, QObject *context, Failed failed)
{
    const QUrl url = LinkUrl(target);
    if (url.isEmpty()) {
        failed(QString());
        return;
    }
    openUrl(url, context, failed);
}

void OpenLocalDocument(const QString &path, QObject *context, Failed failed)
{
    openUrl(QUrl::fromLocalFile(path), context, failed);
}

void SetOpener(Opener opener)
{
    replacedOpener() = std::move(opener);
}

} // namespace shell
