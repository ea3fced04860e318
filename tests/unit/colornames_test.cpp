// Colours in words, as a screen reader says them for a colour swatch.
#include "widgets/colornames.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

TEST(ColorNames, CommonColoursByNameOthersByHexValue)
{
    const struct {
        TColor color; // 0x00BBGGRR
        const char *words;
    } cases[] = {
        {0x00000000, "black"},
        {0x00FFFFFF, "white"},
        {0x000000FF, "red"},
        {0x00E1FFFF, "light yellow"}, // the tooltip yellow of Windows
        {0x00DCFFFF, "light yellow"}, // and of Qt's own palette
        {0x00F0F0F0, "light gray"},
        {0x00C87B3A, "#3A7BC8"},
        {0x00010203, "#030201"},      // leading zeros kept
        {0x00FEFFFF, "#FFFFFE"},      // one step from white is not white
    };
    for (const auto &c : cases)
        EXPECT_EQ(colornames::describe(c.color).toStdString(), c.words) << std::hex << c.color;
}

TEST(ColorNames, ThemeColoursAreDescribedAsShown)
{
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::Button, QColor(0x20, 0x30, 0x40));
    QApplication::setPalette(palette);
    EXPECT_EQ(colornames::describe(colors::clInfoBk).toStdString(), "light yellow");
    EXPECT_EQ(colornames::describe(colors::clBtnFace).toStdString(), "#203040"); // a dark theme's buttons
    QApplication::setPalette(saved);
}

} // namespace
