#pragma once

#include <QString>

#include <cstdint>

// Short names of Windows versions and the tests built on them. Off Windows there is no
// Windows version: the text is empty and every test answers false.

enum class WinPlatform { Win32s = 0, Windows9x = 1, NT = 2, Other = 3 };

// The short name for a version as the system reports it (platform, major, minor, build).
QString GetWindowsVersionText(WinPlatform platform, int major, int minor, std::uint32_t build);

// The short name of the running Windows, or "" on another system.
QString GetWindowsVersionText();

// The major version of the running Windows, 0 on another system.
int runningWindowsMajorVersion();

bool IsWindowsXP(const QString &versionText = GetWindowsVersionText());
bool IsWindows2000(const QString &versionText = GetWindowsVersionText());
bool IsWindowsMe(const QString &versionText = GetWindowsVersionText());
bool IsVistaOrLater(int major = runningWindowsMajorVersion());

// Whether a window of this program can be made partly transparent on the given Qt
// platform: on Windows from 2000 on; elsewhere where per-window opacity is honoured.
bool transparencyAvailableOn(const QString &platformName);
