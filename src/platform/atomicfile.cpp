#include "platform/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool failWith(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

#ifdef Q_OS_UNIX
// Retries what a signal interrupted; returns -1 with errno set on a real failure.
template <typename Call> int retrying(Call call)
{
    int result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// A new file next to the target, so that the rename stays within one file system; its name
// starts with a dot and ends in a random part, as no note file does.
int createTemporary(const QByteArray &folder, const QByteArray &name, mode_t mode, QByteArray *path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = folder + "/." + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = retrying([&] { return ::open(path->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The durable order: data written and synced to the temporary file before the rename, so a
// crash never leaves the new name on missing data; the folder synced after it, so the rename
// itself survives. A failed sync is a failed save: the old file stays.
bool replaceDurably(const QString &target, const QByteArray &bytes, QString *error, bool *replaced)
{
    const QFileInfo info(target);
    const QByteArray finalPath = QFile::encodeName(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct stat old {};
    // An existing file keeps its permissions; a new one gets the usual ones (umask applies).
    const bool existed = ::stat(finalPath.constData(), &old) == 0;
    const mode_t mode = existed ? (old.st_mode & 07777) : 0666;

    QByteArray temporary;
    const int fd = createTemporary(folder, QFile::encodeName(info.fileName()), mode, &temporary);
    if (fd < 0)
        return failWith(error, systemReason(errno));
    const auto abandon = [&](int code) {
        ::unlink(temporary.constData());
        return failWith(error, systemReason(code));
    };
    if (existed && ::fchmod(fd, mode) != 0) {
        // e.g. a file system without permissions: the new file keeps the usual ones
    }
    if (!writeAll(fd, bytes) || retrying([&] { return ::fsync(fd); }) != 0) {
        const int code = errno;
        ::close(fd);
        return abandon(code);
    }
    if (::close(fd) != 0 && errno != EINTR)
        return abandon(errno);
    if (::rename(temporary.constData(), finalPath.constData()) != 0)
        return abandon(errno);
    if (replaced)
        *replaced = true;

    const int dir = retrying([&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (dir < 0)
        return failWith(error, systemReason(errno));
    const bool synced = retrying([&] { return ::fsync(dir); }) == 0;
    const int code = errno;
    ::close(dir);
    // The new file is in place, but whether its name survives a crash is unknown: say so, and
    // the caller keeps the change to save again.
    if (!synced)
        return failWith(error, systemReason(code));
    return true;
}
#else
// Qt sometimes reports a failed buffered write as "Unknown error"; the system knows better.
QString reasonOf(const QFileDevice &file, int savedErrno)
{
    const QString text = file.errorString();
    if (savedErrno != 0 && (text.isEmpty() || text == QLatin1String("Unknown error")))
        return systemReason(savedErrno);
    return text;
}

bool replaceDurably(const QString &target, const QByteArray &bytes, QString *error, bool *replaced)
{
    // QSaveFile flushes (FlushFileBuffers) before the replacing move.
    QSaveFile file(target);
    errno = 0;
    const auto fail = [&](const QString &reason) {
        file.cancelWriting();
        return failWith(error, reason);
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size())
        return fail(reasonOf(file, errno));
    if (!file.commit())
        return fail(reasonOf(file, errno));
    if (replaced)
        *replaced = true;
    return true;
}
#endif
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

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, bool *replaced)
{
    if (replaced)
        *replaced = false;
    // A note file that is a link (into a synced folder, say) stays a link: the new content
    // replaces the file it points to, in that file's folder.
    const QString real = linkTarget(path);
    const QFileInfo target(real);
    if (target.isDir())
        return failWith(error, QStringLiteral("%1 is a folder").arg(path));
    // Replacing by rename would get past a file the user made read-only: respect it.
    if (target.exists() && !target.isWritable())
        return failWith(error, systemReason(EACCES));
    return replaceDurably(real, bytes, error, replaced);
}

bool readWholeFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (QFileInfo(path).isDir())
        return failWith(error, QStringLiteral("%1 is a folder").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error, file.errorString());
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failWith(error, file.errorString());
    return true;
}
