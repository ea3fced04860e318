// A browser's inline styles, trimmed before Qt reads them: what a note cannot show and what an
// element inherits anyway goes; what changes how the text looks stays.
#include "richtext/pastedstyles.h"

#include <gtest/gtest.h>

// Each case gives its input and the exact expected output; when every declaration of a style goes,
// the attribute goes too but the space before it stays, as in "<span >".
TEST(PastedStyles, LeavesOutOnlyWhatShowsNoDifference)
{
    // The name labels the case in the failure trace; the expected text is compared character for
    // character.
    struct Case {
        const char *name;
        const char *html;
        const char *expected;
    };
    // A declaration goes when a note cannot show it or when a plain ancestor already sets the same
    // value. An a or b element keeps its declaration of what it styles itself (the link's colour,
    // b's weight), and below it that property is no longer taken as inherited. It still passes on
    // what it does not set, so b's repeated red goes. Sizes in em are kept, since they compound.
    // An element that is closed, or closed by the next sibling or block, passes nothing on.
    const Case cases[] = {
        {"unshowable and unknown values",
         "<span style=\"color: red; orphans: 2; -webkit-text-stroke-width: 0px; "
         "font-variant-caps: normal; text-decoration-color: initial\">a</span>",
         "<span style=\"color: red\">a</span>"},
        {"repeats of the parent",
         "<p style=\"color: red; font-size: 16px\"><span style=\"color: red; font-size: "
         "16px; background-color: white\">a</span></p>",
         "<p style=\"color: red; font-size: 16px\"><span style=\"background-color: white\">a</span></p>"},
        {"a style left empty goes", "<p style=\"color: red\"><span style=\"color: red\">a</span></p>",
         "<p style=\"color: red\"><span >a</span></p>"},
        {"a different value stays", "<p style=\"color: red\"><span style=\"color: blue\">a</span></p>",
         "<p style=\"color: red\"><span style=\"color: blue\">a</span></p>"},
        {"the grandparent's value reaches through a plain element",
         "<div style=\"font-weight: 400\"><p><span style=\"font-weight: 400\">a</span></p></div>",
         "<div style=\"font-weight: 400\"><p><span >a</span></p></div>"},
        {"an element that styles itself keeps its own",
         "<p style=\"color: red\"><a href=\"x\" style=\"color: "
         "red\">a</a><b style=\"font-weight: 400\">b</b></p>",
         "<p style=\"color: red\"><a href=\"x\" style=\"color: red\">a</a><b style=\"font-weight: 400\">b</b></p>"},
        {"under such an element nothing is assumed",
         "<p style=\"color: red\"><a href=\"x\"><span style=\"color: red\">a</span></a></p>",
         "<p style=\"color: red\"><a href=\"x\"><span style=\"color: red\">a</span></a></p>"},
        {"such an element passes on what it does not set",
         "<p style=\"color: red\"><b style=\"color: red\"><span style=\"color: red; font-weight: "
         "700\">a</span></b></p>",
         "<p style=\"color: red\"><b ><span style=\"font-weight: 700\">a</span></b></p>"},
        {"sizes relative to the parent stay",
         "<p style=\"font-size: 1.2em\"><span style=\"font-size: 1.2em\">a</span></p>",
         "<p style=\"font-size: 1.2em\"><span style=\"font-size: 1.2em\">a</span></p>"},
        {"a closed element passes nothing on",
         "<p><span style=\"color: red\">a</span><span style=\"color: red\">b</span></p>",
         "<p><span style=\"color: red\">a</span><span style=\"color: red\">b</span></p>"},
        {"list items and cells closed by the next one",
         "<ul><li style=\"color: red\">a<li style=\"color: red\">b</ul><table><tr><td style=\"color: red\">c<td "
         "style=\"color: red\">d</table>",
         "<ul><li style=\"color: red\">a<li style=\"color: red\">b</ul><table><tr><td style=\"color: red\">c<td "
         "style=\"color: red\">d</table>"},
        {"a paragraph closed by the next block", "<p style=\"color: red\">a<p><span style=\"color: red\">b</span>",
         "<p style=\"color: red\">a<p><span style=\"color: red\">b</span>"},
        {"quoted fonts and character references",
         "<p style='font-family: &quot;Segoe UI&quot;, Arial; color: red'><span style=\"font-family: &quot;Segoe "
         "UI&quot;, Arial; widows: 2\">a</span></p>",
         "<p style='font-family: &quot;Segoe UI&quot;, Arial; color: red'><span >a</span></p>"},
        {"comments, scripts and style sheets as they are",
         "<style>p { color: red; orphans: 2 }</style><!-- <span style=\"orphans: 2\"> --><p>a</p>",
         "<style>p { color: red; orphans: 2 }</style><!-- <span style=\"orphans: 2\"> --><p>a</p>"},
        {"markup without styles unchanged",
         "<html><body><!--StartFragment--><h2>T</h2><br/><img src=\"data:,\">"
         "<p title=\"a > b\">x</p><!--EndFragment--></body></html>",
         "<html><body><!--StartFragment--><h2>T</h2><br/><img src=\"data:,\"><p title=\"a > b\">x</p>"
         "<!--EndFragment--></body></html>"},
    };
    // Comparing as std::string lets a failure print both strings in full.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pastedstyles::trimmed(QString::fromUtf8(c.html)).toStdString(), c.expected);
    }
}

// Markup the pass cannot follow: it stops leaving out repeats (it no longer knows the parents)
// and still reads the whole input once, however deep or broken.
TEST(PastedStyles, MarkupItCannotFollowKeepsEveryDeclarationThatShows)
{
    // A stray closing tag breaks the parent chain, so the repeated red stays, while the unshowable
    // orphans declaration is still dropped.
    EXPECT_EQ(
        pastedstyles::trimmed(u"<p style=\"color: red\"></font><span style=\"color: red; orphans: 2\">a</span></p>"_qs),
        u"<p style=\"color: red\"></font><span style=\"color: red\">a</span></p>"_qs);

    // nested deeper than a page ever is, then closed by tags that close nothing
    QString deep = u"<p style=\"color: red\">"_qs;
    // Each of the 20000 nested spans repeats the paragraph's red and adds an unshowable
    // declaration.
    for (int i = 0; i < 20000; ++i)
        deep += u"<span style=\"color: red; widows: 2\">"_qs;
    deep += u"x"_qs;
    // None of these closing tags matches an open element, so none of them pops the chain.
    for (int i = 0; i < 20000; ++i)
        deep += u"</b>"_qs;
    const QString out = pastedstyles::trimmed(deep);
    // The outer spans, while the pass still follows the nesting, lose their repeated red and are
    // left as "<span >".
    EXPECT_TRUE(out.startsWith(u"<p style=\"color: red\"><span ><span >"_qs));
    // The innermost span keeps its red, because by then the pass has stopped knowing the parents.
    EXPECT_TRUE(out.contains(u"<span style=\"color: red\">x</b>"_qs)); // where it lost track
    // Dropping what cannot be shown does not depend on the parents, so no span keeps widows.
    EXPECT_FALSE(out.contains(u"widows"_qs));
    // Every unmatched closing tag is copied through unchanged.
    EXPECT_EQ(out.count(u"</b>"_qs), 20000);
}
