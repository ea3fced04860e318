/*
 * Holds the program's file locations as shared globals, together with the text-only path helpers
 * used to build them. setsavepaths fills RecycledFolder and NotePrefix, using either the
 * executable's folder or a per-user data folder chosen by ResolveDataPath. DataFolder and NoteFile
 * are derived from NotePrefix, so they hold only after setsavepaths. FolderExists and MakeFolder
 * are the helpers that touch the disk.
 */
#include "storage/datapaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace datapaths {

QString ExeFolder;
QString RecycledFolder;
QString NotePrefix;

QChar separator(PathStyle style)
{
    if (style == PathStyle::Windows)
        return QLatin1Char('\\');
    return QDir::separator() == QLatin1Char('\\') ? QLatin1Char('\\') : QLatin1Char('/');
}

QString AddBackslash(const QString &path, PathStyle style)
{
    const QChar sep = separator(style);
    if (path.isEmpty() || path.endsWith(sep))
        return path;
    return path + sep;
}

QString JoinPath(const QString &folder, const QString &name, PathStyle style)
{
    return AddBackslash(folder, style) + name;
}

QString FolderPart(const QString &path, PathStyle style)
{
    const QChar sep = separator(style);
    int cut = path.lastIndexOf(sep);
    // In Windows style a drive colon also ends the folder part: "C:x" gives "C:", while "/a/b/x"
    // gives "/a/b/" natively.
    if (style == PathStyle::Windows || sep == QLatin1Char('\\'))
        cut = qMax(cut, path.lastIndexOf(QLatin1Char(':')));
    return cut < 0 ? QString() : path.left(cut + 1);
}

QString NamePart(const QString &path, PathStyle style)
{
    return path.mid(FolderPart(path, style).size());
}

bool FolderExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    QString p = path;
    // One trailing separator is dropped so QFileInfo sees the folder itself; a lone "/" is kept.
    if (p.size() > 1 && p.endsWith(separator()))
        p.chop(1);
    return QFileInfo(p).isDir();
}

bool MakeFolder(const QString &path)
{
    QString p = path;
    if (p.size() > 1 && p.endsWith(separator()))
        p.chop(1);
    if (QFileInfo(p).isDir())
        return true;
    // Makes a single level with owner read, write and search permissions only. Success also
    // requires the path to be a folder afterwards.
    return QDir().mkdir(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) && QFileInfo(p).isDir();
}

void StoreExeFolder()
{
    ExeFolder = AddBackslash(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

QString GetAppDataFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Trailing slashes are dropped but a bare root stays. An empty location stays empty, which
    // ResolveDataPath takes to mean no application data.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return QDir::toNativeSeparators(folder);
}

namespace {
// Linux: the device of the path's file system, then its disk's "removable" flag in sysfs.
bool removableOnLinux(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // The sysfs entry is named by the device's major:minor numbers, and canonicalFilePath resolves
    // it to the device's place in the tree.
    const QString sysDevice = QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    QString device = QFileInfo(sysDevice).canonicalFilePath();
    // A partition's "removable" lives on its parent disk; walk up until one has it.
    for (int level = 0; level < 4 && !device.isEmpty() && device != QLatin1String("/sys"); ++level) {
        QFile flag(device + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
        device = QFileInfo(device).path();
    }
    return false;
}
} // namespace

std::function<bool(const QString &path)> IsRemovableDrive = removableOnLinux;

QString ResolveDataPath(const QString &product, const QString &leaf, const QString &maker)
{
    // ExeFolder is refreshed first, because both the removable test and the fallback result depend
    // on it.
    StoreExeFolder();
    const bool removable = IsRemovableDrive(ExeFolder);
    const QString appdata = GetAppDataFolder();
    QString result = JoinPath(ExeFolder, leaf);
    // A failure to make the maker folder is not checked. Making the product folder inside it
    // decides whether the per-user location is used.
    if (!removable && !appdata.isEmpty()) {
        if (!QFileInfo::exists(appdata))
            QDir().mkpath(appdata); // the XDG data home itself may not exist yet on a new account
        const QString makerPath = JoinPath(appdata, maker);
        if (!FolderExists(makerPath))
            MakeFolder(makerPath);
        const QString productPath = JoinPath(appdata, maker + separator() + product);
        if (FolderExists(productPath) || MakeFolder(productPath))
            result = JoinPath(productPath, leaf);
    }
    return result;
}

void setsavepaths(bool storeDataInExeFolder)
{
    if (storeDataInExeFolder) {
        // This branch relies on ExeFolder having been set already by StoreExeFolder or
        // ResolveDataPath.
        RecycledFolder = JoinPath(ExeFolder, QStringLiteral("recycled notes"));
        NotePrefix = JoinPath(ExeFolder, QStringLiteral("quillory_sav"));
    } else {
        RecycledFolder = ResolveDataPath(QStringLiteral("quillory"), QStringLiteral("recycled notes"),
                                         QStringLiteral("Marrowby"));
        // RecycledFolder has no trailing separator, so FolderPart gives its parent with one:
        // ".../product/recycled notes" yields ".../product/quillory_sav".
        NotePrefix = JoinPath(FolderPart(RecycledFolder), QStringLiteral("quillory_sav"));
    }
}

QString DataFolder()
{
    return FolderPart(NotePrefix);
}

QString NoteFile(int note)
{
    // Any note number other than 2 gives file 1.
    return NotePrefix + (note == 2 ? QStringLiteral("2.rtf") : QStringLiteral("1.rtf"));
}

} // namespace datapaths
