/*
 * Finds a folder that takes files and writes an unsaved note's RTF into it under a dated name.
 * candidateFolders lists the standard locations, with no folder listed twice, and writableFolder
 * picks the first usable one. write turns fileName into a free path, hands the bytes to
 * writeFileAtomically and returns the path with the platform's separators.
 */
#include "storage/rescuecopies.h"

#include "platform/atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace rescuecopies {

QStringList candidateFolders()
{
    QStringList folders;
    for (const auto location :
         {QStandardPaths::DocumentsLocation, QStandardPaths::HomeLocation, QStandardPaths::TempLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // Two locations can resolve to the same folder; it is then tried once.
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QString writableFolder(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        if (info.isDir() && info.isWritable())
            return QDir::toNativeSeparators(QDir::cleanPath(folder));
    }
    return {};
}

QString fileName(int note, const QDateTime &when)
{
    return QStringLiteral("Quillory note %1, not saved %2.rtf")
        .arg(note)
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
}

QString write(const QString &folder, int note, const QByteArray &rtf, const QDateTime &when, QString *error)
{
    const QDir dir(folder);
    QString path = dir.filePath(fileName(note, when));
    // QFileInfo::exists is false for a link that points nowhere, so isSymLink also counts such a
    // link as taken. Numbering starts at 2: a second copy of the same note in the same second ends
    // in " (2).rtf".
    for (int number = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++number)
        path =
            dir.filePath(fileName(note, when).replace(QStringLiteral(".rtf"), QStringLiteral(" (%1).rtf").arg(number)));
    if (!writeFileAtomically(path, rtf, error))
        return {};
    return QDir::toNativeSeparators(path);
}

} // namespace rescuecopies
