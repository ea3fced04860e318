#include "platform/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {
// Qt sometimes reports a failed buffered write as "Unknown error"; the system knows better.
QString reasonOf(const QFileDevice &file, int savedErrno)
{
    const QString text = file.errorString();
    if (savedErrno != 0 && (text.isEmpty() || text == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(std::strerror(savedErrno));
    return text;
}
} // namespace

QString linkTarget(const QString &path)
{
    // symLinkTarget() resolves one link at a time (relative ones against the link's folder) and
    // also names the target of a dangling link, which canonicalFilePath() does not.
    QFileInfo info(path);
    for (int depth = 0; info.isSymLink() && depth < 40; ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    // A note file that is a link (into a synced folder, say) stays a link: the new content
    // replaces the file it points to, in that file's folder.
    QSaveFile file(linkTarget(path));
    errno = 0;
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        file.cancelWriting();
        return false;
    };
    const QFileInfo target(file.fileName());
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(path));
    // Replacing by rename would get past a file the user made read-only: respect it.
    if (target.exists() && !target.isWritable())
        return fail(QString::fromLocal8Bit(std::strerror(EACCES)));
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size())
        return fail(reasonOf(file, errno));
    // QSaveFile flushes and fsyncs before the rename.
    if (!file.commit())
        return fail(reasonOf(file, errno));
    return true;
}

bool readWholeFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        if (error)
            *error = QStringLiteral("%1 is a folder").arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
