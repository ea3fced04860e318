/*
 * Recognises sync-engine conflict copies of the two note files by their names and moves them into
 * the recycled-notes folder. It also words the result for the user. parseName turns a name into
 * note, engine, time and origin, and recycleConflictCopies uses it to choose which files to
 * rename. Watch repeats that on every check and also scans the recycled folder against the names
 * it already knows, so each copy is reported once. Until reset sets a data folder, check returns
 * empty news.
 */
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
// A six-digit time such as "130501" becomes "13:05:01" after the day; an empty time leaves just
// the day.
QString timeText(const QString &day, const QString &time)
{
    if (time.isEmpty())
        return day;
    return QStringLiteral("%1 %2:%3:%4").arg(day, time.mid(0, 2), time.mid(2, 2), time.mid(4, 2));
}
} // namespace

std::optional<ConflictName> parseName(const QString &fileName, const QString &prefix)
{
    // The prefix is escaped so any regex characters in it match literally. Group 1 takes the note
    // digit, 1 or 2, in all three patterns.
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
        // The digits yyyyMMdd-HHmmss become "yyyy-MM-dd HH:mm:ss", and the seven-character id
        // becomes from.
        name.when = timeText(QStringLiteral("%1-%2-%3").arg(m.captured(2), m.captured(3), m.captured(4)), m.captured(5));
        name.from = m.captured(6);
        return name;
    }
    if (const auto m = nextcloud.match(fileName); m.hasMatch()) {
        name.engine = ConflictName::Engine::Nextcloud;
        name.note = m.captured(1).toInt();
        // Group 2 is optional, so a Nextcloud name without a user leaves from empty.
        name.from = m.captured(2);
        name.when = timeText(m.captured(3), m.captured(4));
        return name;
    }
    if (const auto m = dropbox.match(fileName); m.hasMatch()) {
        name.engine = ConflictName::Engine::Dropbox;
        name.note = m.captured(1).toInt();
        name.from = m.captured(2);
        // Dropbox names carry no time, so when holds only the day.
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
                                      QStringList *errors, QStringList *unmoved)
{
    // Each failure appends to both lists together, so the i-th error belongs to the i-th unmoved
    // path. Either pointer may be null.
    const auto failed = [errors, unmoved](const QString &source, const QString &error) {
        if (errors)
            errors->append(QStringLiteral("%1: %2").arg(source, error));
        if (unmoved)
            unmoved->append(source);
    };
    QList<Recycled> moved;
    const QDir folder(dataFolder);
    // Only regular files starting with the prefix are listed, sorted by name. Names that parseName
    // rejects are skipped without any error.
    const QStringList candidates = folder.entryList({prefix + QStringLiteral("*")}, QDir::Files, QDir::Name);
    for (const QString &fileName : candidates) {
        const std::optional<ConflictName> name = parseName(fileName, prefix);
        if (!name)
            continue;
        // The recycled folder is made only once a conflict copy is found. If it cannot be made,
        // that copy stays where it is and an error is recorded.
        if (!QFileInfo(recycledFolder).isDir() && !QDir().mkpath(recycledFolder)) {
            failed(folder.filePath(fileName), QStringLiteral("cannot make %1").arg(recycledFolder));
            continue;
        }
        // Every accepted name ends in ".rtf", so dropping four characters leaves the stem used for
        // numbering.
        const QString stem = fileName.chopped(4); // without ".rtf"
        QString target = QDir(recycledFolder).filePath(fileName);
        // Counting starts at 2 and stops at the first free name: with "x.rtf" and "x (2).rtf"
        // taken, the copy becomes "x (3).rtf". A dangling link also counts as taken.
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = QDir(recycledFolder).filePath(QStringLiteral("%1 (%2).rtf").arg(stem).arg(n));
        const QString source = folder.filePath(fileName);
        // rename() rather than QFile::rename: it never falls back to copying, and it says why it failed.
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
            // On failure the file stays in the data folder, and errno's text becomes the reason.
            failed(source, QString::fromLocal8Bit(std::strerror(errno)));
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

void Watch::reset(const QString &dataFolder, const QString &prefix, const QString &recycledFolder)
{
    m_dataFolder = dataFolder;
    m_prefix = prefix;
    m_recycledFolder = recycledFolder;
    // Copies already in the recycled folder at this point become known, so no check reports them.
    m_known = conflictCopiesInRecycled();
}

QStringList Watch::conflictCopiesInRecycled() const
{
    QStringList names;
    const QStringList files = QDir(m_recycledFolder).entryList({m_prefix + QStringLiteral("*")}, QDir::Files);
    for (const QString &name : files) {
        // "… (2).rtf" is our own second copy of one name
        static const QRegularExpression counter(QStringLiteral(R"( \(\d+\)\.rtf$)"));
        QString plain = name;
        plain.replace(counter, QStringLiteral(".rtf"));
        if (parseName(plain, m_prefix))
            names << name;
    }
    return names;
}

Watch::News Watch::check()
{
    News news;
    if (m_dataFolder.isEmpty())
        return news;
    QStringList errors, unmoved;
    news.moved = recycleConflictCopies(m_dataFolder, m_prefix, m_recycledFolder, &errors, &unmoved);
    // A copy that cannot be moved is tried again each time, but told only once: the folder
    // changes with every save, and the same notice would come back after each one.
    QStringList stillUnmoved;
    // This relies on one error per unmoved path, in the same order. The list is replaced on every
    // check, so a path that moves or vanishes and later fails again is told again.
    for (qsizetype i = 0; i < unmoved.size(); ++i) {
        if (!m_toldUnmoved.contains(unmoved[i]))
            news.errors << errors[i];
        stillUnmoved << unmoved[i];
    }
    m_toldUnmoved = stillUnmoved;
    // Copies moved by this call are marked known before the rescan, so they are not reported again
    // as arrived.
    for (const Recycled &copy : std::as_const(news.moved))
        m_known << QFileInfo(copy.to).fileName();
    const QStringList now = conflictCopiesInRecycled();
    for (const QString &name : now) {
        // Any other new conflict copy in the recycled folder is reported once and then remembered.
        if (!m_known.contains(name)) {
            news.arrived << QDir(m_recycledFolder).filePath(name);
            m_known << name;
        }
    }
    return news;
}

QString Watch::News::text() const
{
    QStringList parts;
    if (!moved.isEmpty())
        parts << QStringLiteral("A sync engine kept a second version of a note. It was moved to the recycled notes:\r%1")
                     .arg(describe(moved));
    if (!arrived.isEmpty()) {
        QStringList lines;
        for (const QString &path : arrived) {
            QString plain = QFileInfo(path).fileName();
            static const QRegularExpression counter(QStringLiteral(R"( \(\d+\)\.rtf$)"));
            plain.replace(counter, QStringLiteral(".rtf"));
            const auto name = parseName(plain);
            const QString note = name && name->note == 2 ? QStringLiteral("lower note") : QStringLiteral("upper note");
            lines << QStringLiteral("The %1: %2").arg(note, QDir::toNativeSeparators(path));
        }
        parts << QStringLiteral("The other computer kept a second version of a note in the recycled notes:\r%1")
                     .arg(lines.join(QStringLiteral("\r")));
    }
    if (!errors.isEmpty())
        parts << QStringLiteral("A second version of a note, left by a sync engine, could not be moved to the recycled "
                                "notes:\r%1")
                     .arg(errors.join(QStringLiteral("\r")));
    // A blank line separates the moved, arrived and error parts; when all three are empty the
    // result is empty.
    return parts.join(QStringLiteral("\r\r"));
}

} // namespace conflictcopies
