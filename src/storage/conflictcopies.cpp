#include "storage/conflictcopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace conflictcopies {

namespace {
QString timeText(const QString &day, const QString &time)
{
    if (time.isEmpty())
        return day;
    return QStringLiteral("%1 %2:%3:%4").arg(day, time.mid(0, 2), time.mid(2, 2), time.mid(4, 2));
}
} // namespace

std::optional<ConflictName> parseName(const QString &fileName, const QString &prefix)
{
    const QString base = QRegularExpression::escape(prefix) + QStringLiteral("([12])");
    // A conflict of a conflict copy adds a second marker: the first one tells the note's version.
    static const QString syncthingMarker = QStringLiteral(R"(\.sync-conflict-(\d{4})(\d{2})(\d{2})-(\d{6})-([A-Z0-9]{7}))");
    const QRegularExpression syncthing(QStringLiteral("^") + base + syncthingMarker
                                       + QStringLiteral(R"((?:\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7})*\.rtf$)"));
    const QRegularExpression nextcloud(QStringLiteral("^") + base
                                       + QStringLiteral(R"( \(conflicted copy (?:(.+) )?(\d{4}-\d{2}-\d{2}) (\d{6})\)\.rtf$)"));
    const QRegularExpression dropbox(QStringLiteral("^") + base
                                     + QStringLiteral(R"( \((.+)['’]s conflicted copy (\d{4}-\d{2}-\d{2})(?: \(\d+\))?\)\.rtf$)"));
    ConflictName name;
    if (const auto m = syncthing.match(fileName); m.hasMatch()) {
        name.engine = ConflictName::Engine::Syncthing;
        name.note = m.captured(1).toInt();
        name.when = timeText(QStringLiteral("%1-%2-%3").arg(m.captured(2), m.captured(3), m.captured(4)), m.captured(5));
        name.from = m.captured(6);
        return name;
    }
    if (const auto m = nextcloud.match(fileName); m.hasMatch()) {
        name.engine = ConflictName::Engine::Nextcloud;
        name.note = m.captured(1).toInt();
        name.from = m.captured(2);
        name.when = timeText(m.captured(3), m.captured(4));
        return name;
    }
    if (const auto m = dropbox.match(fileName); m.hasMatch()) {
        name.engine = ConflictName::Engine::Dropbox;
        name.note = m.captured(1).toInt();
        name.from = m.captured(2);
        name.when = m.captured(3);
        return name;
    }
    return std::nullopt;
}

bool isSyncTemporary(const QString &fileName)
{
    static const QRegularExpression temporary(
        QStringLiteral(R"(^(?:\.syncthing\..+\.tmp|~syncthing~.+\.tmp|\..+\.~[0-9a-fA-F]+|\.~.+)$)"));
    return temporary.match(fileName).hasMatch();
}

QString engineName(ConflictName::Engine engine)
{
    switch (engine) {
    case ConflictName::Engine::Syncthing:
        return QStringLiteral("Syncthing");
    case ConflictName::Engine::Nextcloud:
        return QStringLiteral("Nextcloud");
    case ConflictName::Engine::Dropbox:
        return QStringLiteral("Dropbox");
    }
    return QString();
}

QList<Recycled> recycleConflictCopies(const QString &dataFolder, const QString &prefix, const QString &recycledFolder,
                                      QStringList *errors)
{
    QList<Recycled> moved;
    const QDir folder(dataFolder);
    const QStringList candidates = folder.entryList({prefix + QStringLiteral("*")}, QDir::Files, QDir::Name);
    for (const QString &fileName : candidates) {
        const std::optional<ConflictName> name = parseName(fileName, prefix);
        if (!name)
            continue;
        if (!QFileInfo(recycledFolder).isDir() && !QDir().mkpath(recycledFolder)) {
            if (errors)
                errors->append(QStringLiteral("%1: cannot make %2").arg(folder.filePath(fileName), recycledFolder));
            continue;
        }
        const QString stem = fileName.chopped(4); // without ".rtf"
        QString target = QDir(recycledFolder).filePath(fileName);
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = QDir(recycledFolder).filePath(QStringLiteral("%1 (%2).rtf").arg(stem).arg(n));
        const QString source = folder.filePath(fileName);
        // rename() rather than QFile::rename: it never falls back to copying, and it says why it failed.
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
            if (errors)
                errors->append(QStringLiteral("%1: %2").arg(source, QString::fromLocal8Bit(std::strerror(errno))));
            continue;
        }
        moved.append({*name, source, target});
    }
    return moved;
}

QString describe(const QList<Recycled> &moved)
{
    QStringList lines;
    for (const Recycled &copy : moved) {
        const QString note = copy.name.note == 1 ? QStringLiteral("upper note") : QStringLiteral("lower note");
        QString origin = engineName(copy.name.engine);
        if (!copy.name.from.isEmpty())
            origin += QStringLiteral(", %1").arg(copy.name.from);
        lines << QStringLiteral("The %1 (%2, %3) was kept as\r%4")
                     .arg(note, origin, copy.name.when, QDir::toNativeSeparators(copy.to));
    }
    return lines.join(QStringLiteral("\r"));
}

} // namespace conflictcopies
