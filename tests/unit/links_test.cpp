// The link tests of the editor menu and the targets handed to the desktop.
#include "editing/links.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using links::IsEmail;
using links::IsURL;

namespace {

// One selection and the answers IsEmail and IsURL must give for it; name labels the case in test
// names and failure output.
struct LinkCase {
    const char *name;
    QString text;
    bool email;
    bool url;
};

// Prints only the label, so a failing parameter is shown by its name instead of the struct's raw
// bytes.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkTests : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTests, EmailAndUrl)
{
    const LinkCase &c = GetParam();
    EXPECT_EQ(IsEmail(c.text), c.email) << c.text.toStdString();
    EXPECT_EQ(IsURL(c.text), c.url) << c.text.toStdString();
}

// Kept as a QString so that a literal plus tab builds a QString case.
const QString tab = QStringLiteral("\t");

INSTANTIATE_TEST_SUITE_P(
    Selections, LinkTests,
    ::testing::Values(
        LinkCase{"shortest address", "a@b.cd", true, false},
        LinkCase{"one letter after the dot", "a@b.c", false, false},
        LinkCase{"dot right behind the at", "a@.cd", false, false},
        LinkCase{"at first", "@b.cd", false, false},
        LinkCase{"no at", "ab.cd", false, false},
        LinkCase{"second at in the domain", "a@b@c.de", true, false},
        LinkCase{"empty", "", false, false},
        LinkCase{"only trim characters", " \"\r\n ", false, false},
        LinkCase{"quoted address", "\"john@example.org\"", true, false},
        LinkCase{"address with its paragraph mark", "john@example.org\r", true, false},
        LinkCase{"address with a tab at its end", "john@example.org" + tab, true, false},
        LinkCase{"blank inside address", "john doe@example.org", false, false},
        LinkCase{"mailto address passes both", "mailto:john@example.org", true, true},
        LinkCase{"mailto in capitals with blanks", "MAILTO:some one", false, true},
        LinkCase{"mailto after a blank is not a mail link", " mailto:x y", false, false},
        LinkCase{"http", "http://example.org/a?b=c", false, true},
        LinkCase{"https in mixed case", "HtTpS://example.org", false, true},
        LinkCase{"anything beginning with http", "httpfoo", false, true},
        LinkCase{"other scheme", "ftp://example.org", false, false},
        LinkCase{"other scheme with www", "ftp://www.example.org", false, true},
        LinkCase{"www in the middle", "go.to.Www.example.org", false, true},
        LinkCase{"www without its dot", "wwwexample", false, false},
        LinkCase{"url with blank", "http://exa mple.org", false, false},
        LinkCase{"url after tabs and line breaks", "\t\r\nhttp://example.org\t", false, true},
        LinkCase{"quoted url", "\"www.example.org\"", false, true},
        LinkCase{"non-ASCII letters are not upper-cased", QStringLiteral("\u00e9@b.cd"), true, false}),
    [](const ::testing::TestParamInfo<LinkCase> &info) { return TestCaseName(info.param.name); });

// URLs pass at 599 characters and fail at 600, counted after stripping, while mailto text has no
// such cap; addresses pass at 119 and fail at 120.
TEST(LinkLimits, UrlsBelow600AndAddressesBelow120Characters)
{
    const QString url599 = "http://" + QString(592, 'a');
    EXPECT_EQ(url599.size(), 599);
    EXPECT_TRUE(IsURL(url599));
    EXPECT_FALSE(IsURL(url599 + "a"));
    // counted after trimming and stripping
    EXPECT_TRUE(IsURL("  \"" + url599 + "\"\r"));
    // a mail link is not limited
    EXPECT_TRUE(IsURL("mailto:" + QString(700, 'a')));

    // 112 letters plus the seven of "@b.cd.e" make 119.
    const QString address119 = QString(112, 'a') + "@b.cd.e";
    EXPECT_EQ(address119.size(), 119);
    EXPECT_TRUE(IsEmail(address119));
    EXPECT_FALSE(IsEmail(address119 + "f"));
    EXPECT_TRUE(IsEmail("\"" + address119 + "\""));
}

// Only blank, double quote, CR and LF are removed, from both ends; tabs and no-break spaces stay,
// and a pair of quotes strips to an empty string.
TEST(LinkStripping, OnlyTheFourTrimCharactersAtTheEnds)
{
    EXPECT_EQ(links::StripLinkText(" \"\r\nab c\"\n\r "), QStringLiteral("ab c"));
    EXPECT_EQ(links::StripLinkText("\tab\t"), QStringLiteral("\tab\t"));
    EXPECT_EQ(links::StripLinkText(QStringLiteral("\u00a0ab")), QStringLiteral("\u00a0ab"));
    EXPECT_EQ(links::StripLinkText("\"\""), QString());
}

// MailTarget strips the text and puts "mailto:" in front unless it already starts with it in any
// case; the tab survives because tabs are not stripped. UrlTarget only strips and never adds a
// scheme.
TEST(LinkTargets, MailGetsItsSchemeOnceAndUrlsStayAsSelected)
{
    EXPECT_EQ(links::MailTarget("\"john@example.org\"\r"), QStringLiteral("mailto:john@example.org"));
    EXPECT_EQ(links::MailTarget("MailTo:john@example.org"), QStringLiteral("MailTo:john@example.org"));
    EXPECT_EQ(links::MailTarget("john@example.org\t"), QStringLiteral("mailto:john@example.org\t"));
    EXPECT_EQ(links::UrlTarget(" www.example.org\r"), QStringLiteral("www.example.org"));
    EXPECT_EQ(links::UrlTarget("go.www.example.org"), QStringLiteral("go.www.example.org"));
}

} // namespace
