// Windows version names and the tests that decide whether transparency is available.
#include "platform/formatsettings.h"
#include "platform/winversion.h"
#include "qtprinters.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// One row: the arguments GetWindowsVersionText takes and the exact text expected back, trailing
// spaces included.
struct VersionCase {
    WinPlatform platform;
    int major;
    int minor;
    std::uint32_t build;
    const char *text;
};

// NT 10.0 reads "11" from build 22000 upward and "10" below it. Minor 1 keeps "10" even at build
// 22631. Only the low 16 bits of an NT build count, so 0x10000 + 22000 still shows Build 22000. NT
// majors 7, 9 and 11 all read "7". Major 6 with a minor it does not know reads "Vista".
TEST(WindowsVersionText, NamesEveryVersionOfTheTable)
{
    const VersionCase cases[] = {
        {WinPlatform::NT, 10, 0, 22631, "11  (10.0)  Build 22631"},
        {WinPlatform::NT, 10, 0, 22000, "11  (10.0)  Build 22000"},
        {WinPlatform::NT, 10, 0, 19045, "10  (10.0)  Build 19045"},
        {WinPlatform::NT, 10, 1, 22631, "10  (10.1)  Build 22631"},           // 11 only for minor 0
        {WinPlatform::NT, 10, 0, 0x10000 + 22000, "11  (10.0)  Build 22000"}, // low 16 bits shown
        {WinPlatform::NT, 6, 3, 9600, "8.1"},
        {WinPlatform::NT, 6, 2, 9200, "8"},
        {WinPlatform::NT, 6, 1, 7601, "7"},
        {WinPlatform::NT, 6, 0, 6002, "Vista"},
        {WinPlatform::NT, 6, 4, 0, "Vista"},
        {WinPlatform::NT, 7, 0, 0, "7"},
        {WinPlatform::NT, 9, 5, 0, "7"},
        {WinPlatform::NT, 11, 0, 0, "7"},
        {WinPlatform::NT, 5, 1, 2600, "XP"},
        {WinPlatform::NT, 5, 2, 3790, "XP"},
        {WinPlatform::NT, 5, 0, 2195, "2000 "},
        {WinPlatform::NT, 4, 0, 1381, "NT "},
        {WinPlatform::Windows9x, 4, 0, 950, "95 "},
        {WinPlatform::Windows9x, 4, 10, 1998, "98 "},
        {WinPlatform::Windows9x, 4, 10, 2498, "98 "},
        {WinPlatform::Windows9x, 4, 90, 2499, "Me (Millenium)"},
        {WinPlatform::Windows9x, 4, 90, 0x04000000 + 3000, "Me (Millenium)"}, // 9x keeps the version in the high word
        {WinPlatform::Win32s, 3, 10, 0, "3.1 "},
        {WinPlatform::Other, 5, 1, 0, ""},
    };
    // The streamed version and build name the failing row, since an EXPECT_EQ inside a loop
    // otherwise reports only its own line.
    for (const VersionCase &c : cases)
        EXPECT_EQ(GetWindowsVersionText(c.platform, c.major, c.minor, c.build), QString::fromUtf8(c.text))
            << c.major << "." << c.minor << " build " << c.build;
}

// These tests compare the whole string, so a trailing space decides the result: "XP" matches but
// "XP " does not, while the 2000 test wants "2000 " with its space. IsVistaOrLater takes only the
// major number and accepts 6, 10 and 11 but not 5.
TEST(WindowsVersionTests, CompareTheWholeTextAndTheMajorVersion)
{
    EXPECT_TRUE(IsWindowsXP(QStringLiteral("XP")));
    EXPECT_FALSE(IsWindowsXP(QStringLiteral("XP ")));
    EXPECT_TRUE(IsWindows2000(QStringLiteral("2000 ")));
    EXPECT_FALSE(IsWindows2000(QStringLiteral("2000")));
    EXPECT_TRUE(IsWindowsMe(QStringLiteral("Me (Millenium)")));
    EXPECT_FALSE(IsWindowsMe(QStringLiteral("98 ")));
    for (int major : {6, 10, 11})
        EXPECT_TRUE(IsVistaOrLater(major)) << major;
    EXPECT_FALSE(IsVistaOrLater(5));
}

// With no arguments, the version functions are expected to give an empty text and false. Of the
// three platform names, transparency is expected only on xcb.
TEST(WindowsVersionTests, OffWindowsThereIsNoVersionAndOpacityFollowsThePlatform)
{
    EXPECT_EQ(GetWindowsVersionText(), QString());
    EXPECT_FALSE(IsWindowsXP());
    EXPECT_FALSE(IsVistaOrLater());
    EXPECT_TRUE(transparencyAvailableOn(QStringLiteral("xcb")));
    EXPECT_FALSE(transparencyAvailableOn(QStringLiteral("wayland")));
    EXPECT_FALSE(transparencyAvailableOn(QStringLiteral("offscreen")));
}

// One row: a locale name and the date and time separator characters expected from it.
struct SeparatorCase {
    const char *locale;
    char date;
    char time;
};

// Separators are expected to come from each locale's own short formats. de_DE gives '.' for dates;
// fi_FI and da_DK use '.' for times as well; nl_NL and sv_SE use '-'. The "C" locale has no
// separator in its date format, so it falls back to '/'.
TEST(FormatSettings, SeparatorsComeFromTheLocalesFormats)
{
    const SeparatorCase cases[] = {
        {"en_US", '/', ':'}, {"en_GB", '/', ':'}, {"de_DE", '.', ':'}, {"nl_NL", '-', ':'}, {"fi_FI", '.', '.'},
        {"da_DK", '.', '.'}, {"sv_SE", '-', ':'}, {"ja_JP", '/', ':'}, {"ko_KR", '.', ':'}, {"hr_HR", '.', ':'},
        {"bg_BG", '.', ':'}, {"ar_SA", '/', ':'}, // direction marks around the slash are skipped
        {"C", '/', ':'},                          // "d MMM yyyy" has no separator: the fallback
    };
    for (const SeparatorCase &c : cases) {
        const FormatSettings settings = formatSettingsOf(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(settings.DateSeparator, QLatin1Char(c.date)) << c.locale;
        EXPECT_EQ(settings.TimeSeparator, QLatin1Char(c.time)) << c.locale;
    }
    // Quoted literal text is skipped: the h between quotes in "HH'h'mm" does not count, so the
    // fallback ':' that was passed in comes back.
    EXPECT_EQ(separatorOf(QStringLiteral("HH'h'mm"), QLatin1Char(':')),
              QLatin1Char(':')); // quoted text is no separator
    const FormatSettings us = formatSettingsOf(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(us.ShortDateFormat, QStringLiteral("M/d/yy"));
    EXPECT_EQ(us.ShortTimeFormat, QStringLiteral("h:mm AP"));
}

// StartupFormatSettings is expected to build its value from the system locale on the first call
// and to return that same object on every later call.
TEST(FormatSettings, StartupCopyIsTakenOnceAndKept)
{
    const FormatSettings &first = StartupFormatSettings();
    const FormatSettings expected = formatSettingsOf(QLocale::system());
    EXPECT_EQ(first.DateSeparator, expected.DateSeparator);
    EXPECT_EQ(first.ShortDateFormat, expected.ShortDateFormat);
    // Changing the default locale afterwards must not alter the kept copy: the same address comes
    // back, and its TimeSeparator still matches the system locale's.
    QLocale::setDefault(QLocale(QStringLiteral("fi_FI"))); // the user changes the formats
    const FormatSettings &later = StartupFormatSettings();
    EXPECT_EQ(&later, &first);
    EXPECT_EQ(later.TimeSeparator, expected.TimeSeparator);
    // Resets the default locale so that later tests see the system locale again.
    QLocale::setDefault(QLocale::system());
}

} // namespace
