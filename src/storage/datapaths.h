#pragma once

#include <QChar>
#include <QString>

#include <functional>

// Where the program keeps its files: the executable's folder, the recycled-notes folder and
// the prefix of the two note files ("quillory_sav" + "1.rtf" / "2.rtf").
namespace datapaths {

extern QString ExeFolder;      // ends with a separator
extern QString RecycledFolder; // no trailing separator
extern QString NotePrefix;     // data folder + "quillory_sav"

// Path rules for either separator style, so they can be checked for Windows paths too.
enum class PathStyle { Native, Windows };

QChar separator(PathStyle style = PathStyle::Native);
// Appends a separator to a non-empty path that lacks one; the empty path stays empty.
QString AddBackslash(const QString &path, PathStyle style = PathStyle::Native);
QString JoinPath(const QString &folder, const QString &name, PathStyle style = PathStyle::Native);
// Everything up to and including the last separator (and, Windows style, colon); empty when none.
QString FolderPart(const QString &path, PathStyle style = PathStyle::Native);
// The name after the folder part.
QString NamePart(const QString &path, PathStyle style = PathStyle::Native);

// Whether the path names an existing folder (one trailing separator allowed).
bool FolderExists(const QString &path);
// Creates one folder level, user-only. True when it exists afterwards as a folder.
bool MakeFolder(const QString &path);

// ExeFolder := the running executable's folder.
void StoreExeFolder();
// The per-user application-data folder (XDG data home), without a trailing separator, or empty.
QString GetAppDataFolder();
// Whether the file system holding the path lives on a removable device. Tests replace it.
extern std::function<bool(const QString &path)> IsRemovableDrive;

// The leaf folder inside {AppData}/maker/product, creating maker and product as needed; the
// executable's folder when on a removable device, without application data, or when the
// product folder cannot be made. The leaf itself is never created.
QString ResolveDataPath(const QString &product, const QString &leaf, const QString &maker);

// RecycledFolder and NotePrefix for the data location chosen by storeDataInExeFolder.
void setsavepaths(bool storeDataInExeFolder);

// The data folder itself (ends with a separator).
QString DataFolder();
// The two note files.
QString NoteFile(int note);

} // namespace datapaths
