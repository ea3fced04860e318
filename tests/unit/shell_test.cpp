// What goes to the browser or the mail program when a link in a note is opened.
#include "platform/shell.h"

#include <gtest/gtest.h>

namespace {

// Each row names a case, gives the link as written in a note, and gives the fully encoded URL
// LinkUrl must hand over.
struct LinkCase {
    const char *name;
    const char *target;
    const char *handedOver; // empty: refused
};

// Google Test finds this overload by argument-dependent lookup and uses it in failure messages, so
// a failing row shows only its name.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkUrls : public ::testing::TestWithParam<LinkCase> {};

} // namespace

TEST_P(LinkUrls, HandOverOnlyWhatIsSafe)
{
    // Comparing the FullyEncoded form checks escaping too: "two words" must come out with %20, and
    // a refused target must give a URL whose text is empty.
    EXPECT_EQ(shell::LinkUrl(QString::fromUtf8(GetParam().target)).toString(QUrl::FullyEncoded).toStdString(),
              GetParam().handedOver);
}

// AnySpelling drops attach and attachment whatever the case, escaping or surrounding spaces, while
// cc survives; the lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Targets, LinkUrls, ::testing::Values(
    LinkCase{"PlainMail", "mailto:anna@example.com", "mailto:anna@example.com"},
    LinkCase{"SubjectIsKept", "mailto:anna@example.com?subject=two words", "mailto:anna@example.com?subject=two%20words"},
    LinkCase{"AttachIsDropped", "mailto:anna@example.com?attach=/home/anna/.ssh/id_rsa", "mailto:anna@example.com"},
    LinkCase{"AttachmentAmongOthers", "mailto:anna@example.com?subject=hi&attachment=file:///etc/passwd&body=x",
             "mailto:anna@example.com?subject=hi&body=x"},
    LinkCase{"AnySpelling", "MAILTO:anna@example.com?ATTACH=a&%61ttachment=b& attach =c&cc=bo@example.com",
             "mailto:anna@example.com?cc=bo@example.com"},
    LinkCase{"WebAddressUntouched", "https://example.com/?attach=x", "https://example.com/?attach=x"},
    LinkCase{"WithoutScheme", "www.example.com", "http://www.example.com"},
    LinkCase{"LocalFileRefused", "file:///etc/passwd", ""},
    LinkCase{"HostlessWebAddressRefused", "http:///home/anna", ""}
), [](const auto &info) { return std::string(info.param.name); });
