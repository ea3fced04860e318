// The help page and the README tell the user what the program does: every key, what the find
// window does on No, when the window is see-through; the README is for users first.
#include "settings/options.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QString readSource(const QString &relative)
{
    QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The page's text without tags, with kbd keys joined as "Ctrl+Z".
QString helpText()
{
    QString html = readSource(QStringLiteral("resources/quillory help.html"));
    html.replace(QRegularExpression(QStringLiteral("</kbd>\\s*\\+\\s*<kbd>")), QStringLiteral("+"));
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.replace(QStringLiteral("&minus;"), QStringLiteral("-"));
    return html.simplified();
}

} // namespace

TEST(UserDocs, BothKeyTablesListEveryKey)
{
    const QString help = helpText();
    const QString readme = readSource(QStringLiteral("README.md"));
    ASSERT_FALSE(help.isEmpty());
    ASSERT_FALSE(readme.isEmpty());
    for (const char *key : {"Ctrl+B", "Ctrl+I", "Ctrl+U", "Alt+B", "Alt+Shift+=", "Ctrl+D", "Ctrl+T", "Ctrl+F",
                            "F3", "Ctrl+Z", "Ctrl+Shift+Z", "Menu", "F1"}) {
        EXPECT_TRUE(help.contains(QLatin1String(key))) << "help page: " << key;
        EXPECT_TRUE(readme.contains(QLatin1String(key))) << "README: " << key;
    }
}

TEST(UserDocs, HelpSaysWhatTheUserWouldOtherwiseFindOutByAccident)
{
    const QString help = helpText();
    // The find window closes on No to "search again from the top?".
    EXPECT_TRUE(help.contains(QStringLiteral("answering No closes the find window")));
    // When the window is see-through, and where it cannot be.
    EXPECT_TRUE(help.contains(QStringLiteral("see-through all the time")));
    EXPECT_TRUE(help.contains(QStringLiteral("compositing manager")));
    // What the default font is for.
    EXPECT_TRUE(help.contains(QStringLiteral("is the font new text starts in")));
}

TEST(UserDocs, ReadmeIsForUsersFirstAndDevelopmentComesLast)
{
    const QString readme = readSource(QStringLiteral("README.md"));
    QStringList sections;
    for (const QString &line : readme.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("## ")))
            sections << line.mid(3);
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections.last(), QStringLiteral("Development"));
    const qsizetype development = sections.indexOf(QStringLiteral("Development"));
    for (const char *forUsers : {"Run it", "Install", "Where your notes live", "Keys"})
        EXPECT_LT(sections.indexOf(QLatin1String(forUsers)), development) << forUsers;
    // The tests are a developer's business: not before the Development section.
    const qsizetype firstTestWord = readme.indexOf(QStringLiteral("scripts/test"));
    EXPECT_GT(firstTestWord, readme.indexOf(QStringLiteral("## Development")));
}

TEST(UserDocs, ManualPageNamesTheCheckBoxesAsTheDialogShowsThem)
{
    const QString page = readSource(QStringLiteral("resources/quillory.1.in"));
    ASSERT_FALSE(page.isEmpty());
    // Quoted captions in the page: \(lqcaption\(rq.
    QStringList quoted;
    const QRegularExpression quote(QStringLiteral("\\\\\\(lq(.*?)\\\\\\(rq"));
    for (auto match = quote.globalMatch(page); match.hasNext();)
        quoted << match.next().captured(1);
    EXPECT_TRUE(quoted.contains(Toptionsform::StartupCaption())) << quoted.join(QLatin1String(" | ")).toStdString();
    EXPECT_FALSE(quoted.contains(QStringLiteral("Run on Windows startup")));
}
