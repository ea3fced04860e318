#pragma once

#include <QByteArray>
#include <QString>

// Writes a user's file so that a crash, a kill or a full disk at any moment leaves either
// the old or the new file: a temporary file in the same folder, flushed to disk, then
// renamed over the target. On failure the old file is untouched and *error holds the
// system's reason.
// A link is followed: the file it points to is replaced, the link stays.
// *replaced tells, also on failure, whether the new file took the old one's place (only its
// folder's sync failed then): the file on disk is the caller's own.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         bool *replaced = nullptr);

// The file a path finally names, links followed (also when the last one dangles); the path
// itself when it is no link or the links loop.
QString linkTarget(const QString &path);

// Reads a whole file; on failure *error holds the system's reason.
bool readWholeFile(const QString &path, QByteArray *bytes, QString *error = nullptr);
