/*
 * Maps a Windows version number to the short name that the rest of the program compares against.
 * The Is… tests build on those names, and transparencyAvailableOn builds on the tests. Off Windows
 * the version text is empty and the major version is 0, so each Is… test answers false.
 */
#include "platform/winversion.h"

#include <QOperatingSystemVersion>

QString GetWindowsVersionText(WinPlatform platform, int major, int minor, std::uint32_t build)
{
    // Only the low 16 bits of the build are shown and compared.
    const std::uint32_t lowBuild = build & 0xFFFFu;
    if (major == 10) {
        // Windows 11 still reports version 10.0, so the build decides. Major 10, minor 0, build
        // 22000 gives "11  (10.0)  Build 22000".
        const QString first = (minor == 0 && build >= 22000) ? QStringLiteral("11") : QStringLiteral("10");
        return first + QStringLiteral("  (%1.%2)  Build %3").arg(major).arg(minor).arg(lowBuild);
    }
    if (major >= 6) {
        if (major != 6)
            return QStringLiteral("7");
        switch (minor) {
        case 1:
            return QStringLiteral("7");
        case 2:
            return QStringLiteral("8");
        case 3:
            return QStringLiteral("8.1");
        default:
            return QStringLiteral("Vista");
        }
    }
    // Some names carry a trailing space, and the Is… tests compare exact strings, so a name and
    // its test must change together.
    switch (platform) {
    case WinPlatform::NT:
        if (major < 5)
            return QStringLiteral("NT ");
        return minor >= 1 ? QStringLiteral("XP") : QStringLiteral("2000 ");
    case WinPlatform::Windows9x:
        // On the 9x line the build decides: below 1998 gives "95 ", 1998 to 2498 gives "98 ", and
        // 2499 or more gives the Me name.
        if (lowBuild < 1998)
            return QStringLiteral("95 ");
        return lowBuild >= 2499 ? QStringLiteral("Me (Millenium)") : QStringLiteral("98 ");
    case WinPlatform::Win32s:
        return QStringLiteral("3.1 ");
    case WinPlatform::Other:
        break;
    }
    return QString();
}

int runningWindowsMajorVersion()
{
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    return current.type() == QOperatingSystemVersion::Windows ? current.majorVersion() : 0;
}

QString GetWindowsVersionText()
{
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    if (current.type() != QOperatingSystemVersion::Windows)
        return QString();
    // Every Windows Qt runs on is of the NT line.
    return GetWindowsVersionText(WinPlatform::NT, current.majorVersion(), current.minorVersion(),
                                 static_cast<std::uint32_t>(qMax(0, current.microVersion())));
}

bool IsWindowsXP(const QString &versionText)
{
    return versionText == QLatin1String("XP");
}

bool IsWindows2000(const QString &versionText)
{
    return versionText == QLatin1String("2000 ");
}

bool IsWindowsMe(const QString &versionText)
{
    return versionText == QLatin1String("Me (Millenium)");
}

bool IsVistaOrLater(int major)
{
    return major > 5;
}

bool transparencyAvailableOn(const QString &platformName)
{
    // The no-argument Is… calls read the running system. On Windows this is true for 2000, XP, Me
    // and any major version above 5, and false for NT 4, 95 and 98.
    if (platformName == QLatin1String("windows"))
        return IsWindowsXP() || IsWindows2000() || IsWindowsMe() || IsVistaOrLater();
    // Wayland compositors decide opacity themselves; offscreen shows nothing.
    return platformName == QLatin1String("xcb") || platformName == QLatin1String("cocoa");
}
