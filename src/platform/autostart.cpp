#include "platform/autostart.h"

#include "platform/atomicfile.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace autostart {

namespace {
const QString entryName = QStringLiteral("Quillory");
#ifdef Q_OS_WIN
const QString runKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
#endif
} // namespace

QString EntryPath()
{
#ifdef Q_OS_WIN
    return runKey + QLatin1Char('\\') + entryName;
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/%1.desktop").arg(entryName);
#endif
}

QString QuoteExecArgument(const QString &argument)
{
    // Quoting rule of the Exec key: inside double quotes, ", `, $ and \ take a backslash.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // A literal percent sign is written twice, or it would start a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Then the escapes of every string value in the file, which launchers undo first.
    QString escaped;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else
            escaped += c;
    }
    return escaped;
}

QByteArray DesktopEntryFor(const QString &executable)
{
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Quillory\n"
                                   "Comment=Two notes that save themselves\n"
                                   "Icon=quillory\n"
                                   "Exec=%1\n"
                                   "Terminal=false\n")
                        .arg(QuoteExecArgument(executable));
    return entry.toUtf8();
}

bool UpdateStartupEntry(bool runAtStartup, const QString &executable, QString *error)
{
    const auto fail = [&](const QString &reason) {
        qCWarning(lcQuillory).noquote() << reason;
        if (error)
            *error = reason;
        return false;
    };
#ifdef Q_OS_WIN
    QSettings run(runKey, QSettings::NativeFormat);
    if (runAtStartup && !run.contains(entryName)) {
        // Quoted, so that a path with blanks cannot be taken for a shorter program's path.
        run.setValue(entryName, QLatin1Char('"') + QDir::toNativeSeparators(executable) + QLatin1Char('"'));
    } else if (!runAtStartup && run.contains(entryName)) {
        run.remove(entryName);
    }
    run.sync();
    if (run.status() != QSettings::NoError)
        return fail(QStringLiteral("The startup entry could not be changed."));
    return true;
#else
    const QString path = EntryPath();
    const QFileInfo entry(path);
    if (runAtStartup) {
        if (entry.exists() || entry.isSymLink())
            return true; // an entry the user or another copy made stays as it is
        if (!QDir().mkpath(entry.path())) { // no place for entries: as a missing Run key, nothing is done
            qCWarning(lcQuillory) << "cannot make the autostart folder" << entry.path();
            return true;
        }
        QString reason;
        if (!writeFileAtomically(path, DesktopEntryFor(executable), &reason))
            return fail(QStringLiteral("Cannot write the startup entry %1.\r%2").arg(path, reason));
    } else if (entry.exists() || entry.isSymLink()) {
        QFile file(path);
        if (!file.remove())
            return fail(QStringLiteral("Cannot remove the startup entry %1.\r%2").arg(path, file.errorString()));
    }
    return true;
#endif
}

} // namespace autostart
