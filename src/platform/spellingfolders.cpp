/*
 * Finds where spelling data lives: the system dictionary folders, taken from DICPATH or from
 * platform defaults, the personal word list under the user's generic config location, and the
 * user's language read from the locale environment variables.
 */
#include "platform/spellingfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace spellingfolders {

QStringList dictionaryFolders()
{
    // A set DICPATH replaces the defaults entirely; it is split on the platform's list separator,
    // and empty entries such as the middle of "a::b" are dropped.
    const QString fromEnvironment = qEnvironmentVariable("DICPATH");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment.split(QDir::listSeparator(), Qt::SkipEmptyParts);
#ifdef Q_OS_WIN
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/dictionaries")};
#else
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts")};
#endif
}

QString personalDictionaryPath()
{
    // Beside the settings file (Marrowby/Quillory.ini).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Marrowby/quillory-words.txt");
}

QString userLanguage()
{
    // The first variable that is set decides, in POSIX precedence; a later one is not consulted
    // even when the first says "C".
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            continue;
        // Strips the codeset and the modifier: "de_DE.UTF-8@euro" becomes "de_DE".
        value = value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (value == QLatin1String("C") || value == QLatin1String("POSIX"))
            return {};
        return value;
    }
    return {};
}

} // namespace spellingfolders
