/*
 * Turns the local file URLs from a clipboard or a drag into paths, either as newline-joined native
 * text for pasting or as the file list of a drop accepted as a copy.
 */
#include "platform/pastedfiles.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

QString PastedFilesText(const QStringList &paths)
{
    QStringList lines;
    lines.reserve(paths.size());
    for (const QString &path : paths)
        lines << QDir::toNativeSeparators(path);
    return lines.join(QLatin1Char('\n'));
}

QStringList LocalFilesOf(const QMimeData *data)
{
    QStringList paths;
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

QStringList acceptFilesAsCopy(QDropEvent &event)
{
    const QStringList paths = LocalFilesOf(event.mimeData());
    if (paths.isEmpty())
        return {};
    // A drag that offers only a move or a link is refused rather than turned into a copy.
    if (!(event.possibleActions() & Qt::CopyAction)) {
        event.ignore();
        return {};
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return paths;
}
