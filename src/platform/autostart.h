#pragma once

#include <QString>

// The entry that starts the program when the user logs in. On Linux the XDG autostart file
// $XDG_CONFIG_HOME/autostart/Quillory.desktop; on Windows the value "Quillory" under the
// current user's Run key.
namespace autostart {

// Where the entry lives (the file on Linux, the key and value name on Windows).
QString EntryPath();

// One argument of a desktop entry's Exec value, quoted so that the launcher runs exactly
// that path: blanks, quotes, dollars, backslashes and percent signs come through as they are.
QString QuoteExecArgument(const QString &argument);

// The whole desktop entry that starts the executable without arguments.
QByteArray DesktopEntryFor(const QString &executable);

// Switched on: writes the entry for the executable unless one exists already, whatever it
// holds. Switched off: removes an existing entry. Where entries have no place (no autostart
// folder can be made) nothing is done; a failed write or removal gives false and *error.
bool UpdateStartupEntry(bool runAtStartup, const QString &executable, QString *error = nullptr);

} // namespace autostart
