// The pane and the RTF files meet: bullets and indents read from a file are the pane's own,
// and what the pane makes is written so that it comes back the same.
#include "richtext/richedit.h"
#include "richtext/rtf/rtfreader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

TEST(PaneRtf, BulletsOfARichEditFileAreThePanesBullets)
{
    TRichEdit pane;
    pane.loadBytes(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Calibri;}{\\f1\\fcharset2 Symbol;}}\\pard first\\par\r\n"
        "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 item\\par}");
    EXPECT_EQ(pane.Text(), u"first\nitem"_qs);
    EXPECT_FALSE(pane.Modified());
    pane.setSelStart(0);
    EXPECT_EQ(pane.ParagraphNumbering(), Numbering::None);
    pane.setSelStart(7);
    EXPECT_EQ(pane.ParagraphNumbering(), Numbering::Bullet);
    EXPECT_DOUBLE_EQ(pane.ParagraphLeftIndent(), 36); // \li720 = 36 pt
}

TEST(PaneRtf, WhatThePaneMakesComesBack)
{
    TRichEdit pane;
    pane.setSelText(QStringLiteral("plain"));
    pane.setSelText(QStringLiteral("\rbullet"));
    pane.setParagraphNumbering(Numbering::Bullet);
    pane.setSelStart(0);
    pane.setSelection(0, 5);
    pane.setSelStyle(fontstyle::Bold | fontstyle::Underline);
    pane.setSelColor(QColor(0, 128, 0));

    TRichEdit copy;
    copy.loadBytes(pane.toRtf());
    EXPECT_EQ(copy.Text(), pane.Text());
    copy.setSelection(0, 5);
    const TextAttributes a = copy.SelAttributes();
    EXPECT_EQ(a.style, fontstyle::Bold | fontstyle::Underline);
    EXPECT_EQ(a.color, QColor(0, 128, 0));
    EXPECT_EQ(a.name, pane.DefAttributes().name);
    copy.setSelStart(7);
    EXPECT_EQ(copy.ParagraphNumbering(), Numbering::Bullet);
    pane.setSelStart(7);
    EXPECT_DOUBLE_EQ(copy.ParagraphLeftIndent(), pane.ParagraphLeftIndent());
}

} // namespace
