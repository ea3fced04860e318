#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Copies of unsaved notes written somewhere else when their own folder takes no writes, so
// that the window can close without losing a word.
namespace rescuecopies {

// The places tried, in order: the user's documents, home and temporary folders.
QStringList candidateFolders();
// The first of the folders that exists and takes new files; empty when none does.
QString writableFolder(const QStringList &folders);
// The name a note's rescue copy gets: "Quillory note 1, not saved 2026-12-14 20.31.05.rtf".
QString fileName(int note, const QDateTime &when);
// Writes one rescue copy into the folder (a name already taken gets a number). Returns its
// path, or empty with *error holding the system's reason.
QString write(const QString &folder, int note, const QByteArray &rtf, const QDateTime &when, QString *error);

} // namespace rescuecopies
