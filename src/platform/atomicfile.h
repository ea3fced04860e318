#pragma once

#include <QByteArray>
#include <QString>

// Writes a user's file so that a crash, a kill or a full disk at any moment leaves either
// the old or the new file: a temporary file in the same folder, flushed to disk, then
// renamed over the target. On failure the old file is untouched and *error holds the
// system's reason.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Reads a whole file; on failure *error holds the system's reason.
bool readWholeFile(const QString &path, QByteArray *bytes, QString *error = nullptr);
