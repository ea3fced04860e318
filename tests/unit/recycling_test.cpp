/*
 * Tests how a recycled note's file name is built from a moment and a locale's short date and long
 * time formats. Separators and blanks are dropped from each formatted part, and a colon that is
 * not the time separator becomes a dash. A name that is already taken gets counter digits
 * appended. Most cases call the overload that takes a folder, a moment, the formats and an
 * existence check. The last two swap the global recycled folder and the LocalNow clock to reach
 * the argument-free overload and the environment seam behind it.
 */
#include "qtprinters.h"
#include "storage/clock.h"
#include "storage/datapaths.h"
#include "storage/recycling.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every field of this moment has a leading zero: en_GB formats it as 13/12/2024 and 04:05:06,
// giving note13122024040506.
const QDateTime example(QDate(2024, 12, 13), QTime(4, 5, 6));

RecycledNameFormats britishStyle()
{
    return RecycledNameFormats{QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("dd/MM/yyyy"),
                               QStringLiteral("HH:mm:ss"), QLatin1Char('/'), QLatin1Char(':')};
}

} // namespace

TEST(RecycledFileName, ThreeInOneSecondGetAccumulatingCounterDigits)
{
    QSet<QString> taken;
    // The check sees only the names this loop has recorded, so each call must find a name not yet
    // returned.
    const auto exists = [&taken](const QString &path) { return taken.contains(path); };
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        const QString path = MakeRecycledFileName(QStringLiteral("/r"), example, britishStyle(), exists);
        names << path;
        taken.insert(path);
    }
    // Each clash appends one more digit to the previous attempt (1, then 12, then 123) instead of
    // replacing the counter.
    EXPECT_EQ(names, QStringList({"/r/note13122024040506.rtf", "/r/note131220240405061.rtf",
                                  "/r/note1312202404050612.rtf", "/r/note13122024040506123.rtf"}));
}

TEST(RecycledFileName, EmptyWhenEveryNameIsTaken)
{
    EXPECT_EQ(MakeRecycledFileName(QStringLiteral("/r"), example, britishStyle(), [](const QString &) { return true; }),
              QString());
}

struct LocaleCase {
    const char *name;
    QLocale locale;
    const char *shortDate;
    const char *longTime;
    char16_t dateSeparator;
    char16_t timeSeparator;
    QTime time;
    const char16_t *expected;
};

TEST(RecycledFileName, SeparatorsOfSeveralLocales)
{
    const QTime t(4, 5, 6);
    // Worked example for en_US: M/d/yy gives 12/13/24 and h:mm:ss AP gives 4:05:06 AM, so dropping
    // the slashes, colons and blank leaves 121324 and 40506AM.
    const LocaleCase cases[] = {
        {"en_GB", QLocale("en_GB"), "dd/MM/yyyy", "HH:mm:ss", u'/', u':', t, u"note13122024040506.rtf"},
        {"en_US keeps AM", QLocale("en_US"), "M/d/yy", "h:mm:ss AP", u'/', u':', t, u"note12132440506AM.rtf"},
        {"de_DE", QLocale("de_DE"), "dd.MM.yy", "HH:mm:ss", u'.', u':', t, u"note131224040506.rtf"},
        {"fi_FI dots in date and time", QLocale("fi_FI"), "d.M.yyyy", "H.mm.ss", u'.', u'.', t,
         u"note1312202440506.rtf"},
        {"nl_NL date separator -", QLocale("nl_NL"), "dd-MM-yyyy", "HH:mm:ss", u'-', u':', t,
         u"note13122024040506.rtf"},
        {"time separator . leaves : as -", QLocale("de_DE"), "dd.MM.yyyy", "HH:mm:ss", u'.', u'.', t,
         u"note1312202404-05-06.rtf"},
        {"ja_JP keeps its characters", QLocale("ja_JP"), "yyyy/MM/dd", "H時mm分ss秒", u'/', u':', t,
         u"note202412134時05分06秒.rtf"},
        {"C with month name", QLocale::c(), "d MMM yyyy", "HH:mm:ss", u'/', u':', t, u"note13Dec2024040506.rtf"},
        {"midnight has no time", QLocale("en_GB"), "dd/MM/yyyy", "HH:mm:ss", u'/', u':', QTime(0, 0),
         u"note13122024.rtf"},
        {"a millisecond after midnight has one", QLocale("en_GB"), "dd/MM/yyyy", "HH:mm:ss", u'/', u':',
         QTime(0, 0, 0, 1), u"note13122024000000.rtf"},
        // U+012E shares its low byte with "."
        {"separator compared by its low byte", QLocale("en_GB"), "dd/MM/yyyy", "HH.mm.ss", u'/', u'\u012E', t,
         u"note13122024040506.rtf"},
    };
    for (const LocaleCase &c : cases) {
        const RecycledNameFormats formats{c.locale, QString::fromUtf8(c.shortDate), QString::fromUtf8(c.longTime),
                                          QChar(c.dateSeparator), QChar(c.timeSeparator)};
        // Only the time varies between cases, so the midnight cases can show that a zero time
        // drops the time part while one millisecond past keeps it.
        const QDateTime moment(QDate(2024, 12, 13), c.time);
        EXPECT_EQ(MakeRecycledFileName(QStringLiteral("/r"), moment, formats, [](const QString &) { return false; }),
                  QStringLiteral("/r/") + QString::fromUtf16(c.expected))
            << c.name;
    }
}

TEST(RecycledFileName, TimeZoneFieldIsDropped)
{
    // Pairs of a long time format and its expected result: the t field goes, along with the blanks
    // and brackets around it, but the quoted literal tt stays.
    const std::pair<const char *, const char *> cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},   {"h:mm:ss AP t", "h:mm:ss AP"}, {"t HH:mm:ss", "HH:mm:ss"},
        {"H:mm:ss (t)", "H:mm:ss"},   {"HH:mm:ss", "HH:mm:ss"},       {"H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},
        {"HH 'tt' mm", "HH 'tt' mm"},
    };
    for (const auto &[format, expected] : cases)
        EXPECT_EQ(WithoutTimeZone(QString::fromUtf8(format)), QString::fromUtf8(expected)) << format;
}

TEST(RecycledFileName, FromTheClockIntoTheRecycledFolder)
{
    QTemporaryDir dir;
    const QString saved = datapaths::RecycledFolder;
    const auto savedClock = LocalNow;
    // Both globals are swapped, so the argument-free overload names files in the temporary folder
    // at the fixed example moment.
    datapaths::RecycledFolder = dir.path();
    LocalNow = [] { return example; };
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        // Creating each file makes the next call see that name as taken, which forces the counter.
        names << MakeRecycledFileName();
        QFile(names.last()).open(QIODevice::WriteOnly);
    }
    // Restored before any ASSERT can return early, so a failure leaves no later test with the
    // swapped folder or clock.
    datapaths::RecycledFolder = saved;
    LocalNow = savedClock;
    ASSERT_TRUE(names[0].startsWith(dir.path() + QStringLiteral("/note"))) << names[0].toStdString();
    ASSERT_TRUE(names[0].endsWith(QStringLiteral(".rtf")));
    const QString base = names[0].chopped(4);
    // The machine's own locale formats apply here, so only the absence of blanks and colons is
    // checked, not the exact digits.
    EXPECT_FALSE(base.contains(QLatin1Char(' ')));
    EXPECT_FALSE(base.contains(QLatin1Char(':')));
    EXPECT_EQ(names[1], base + QStringLiteral("1.rtf"));
    EXPECT_EQ(names[2], base + QStringLiteral("12.rtf"));
}

TEST(ClockSeam, FixedMomentFromTheEnvironment)
{
    // SystemLocalNow reads this variable as an ISO date-time; text it cannot parse makes it fall
    // back to the current local time.
    qputenv("QUILLORY_TEST_NOW", "2026-12-01T10:00:00");
    const QDateTime fixed = SystemLocalNow();
    qputenv("QUILLORY_TEST_NOW", "not a date");
    const QDateTime fallback = SystemLocalNow();
    qunsetenv("QUILLORY_TEST_NOW");
    EXPECT_EQ(fixed, QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    EXPECT_LE(qAbs(fallback.secsTo(QDateTime::currentDateTime())), 5);
}
