#include "platform/pastedfiles.h"

#include <QDir>

QString PastedFilesText(const QStringList &paths)
{
    QStringList lines;
    lines.reserve(paths.size());
    for (const QString &path : paths)
        lines << QDir::toNativeSeparators(path);
    return lines.join(QLatin1Char('\n'));
}
