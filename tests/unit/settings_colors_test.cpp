// The stored colour encoding and its mapping onto the desktop palette.
#include "platform/colors.h"
#include "qtprinters.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// The low byte of a TColor is red, then green, then blue: 0x00332211 maps to (0x11, 0x22, 0x33).
// clInfoBk, whose top byte is 0xFF, counts as a system colour, not an RGB value.
TEST(TColor, RgbValuesAreBlueGreenRed)
{
    EXPECT_EQ(colors::toQColor(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(colors::toQColor(colors::clRed), QColor(Qt::red));
    EXPECT_EQ(colors::fromQColor(QColor(0x11, 0x22, 0x33)), 0x00332211);
    EXPECT_EQ(colors::fromQColor(QColor(0x11, 0x22, 0x33, 0x80)), 0x00332211); // alpha is not stored
    EXPECT_FALSE(colors::isSystemColor(0x00FFFFFF));
    EXPECT_TRUE(colors::isSystemColor(colors::clInfoBk));
    EXPECT_EQ(colors::clInfoBk, -16777192);
    EXPECT_EQ(colors::clBtnFace, -16777201);
}

TEST(TColor, SystemColoursFollowTheThemesPalette)
{
    // The application palette is global, so it is saved here and put back at the end. Otherwise
    // the test's colours would leak into later tests.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::ToolTipBase, QColor(1, 2, 3));
    palette.setColor(QPalette::Button, QColor(4, 5, 6));
    palette.setColor(QPalette::ButtonText, QColor(7, 8, 9));
    palette.setColor(QPalette::WindowText, QColor(10, 11, 12));
    palette.setColor(QPalette::Dark, QColor(13, 14, 15));
    palette.setColor(QPalette::Highlight, QColor(16, 17, 18));
    palette.setColor(QPalette::Base, QColor(19, 20, 21));
    QApplication::setPalette(palette);
    // Each role gets a distinct colour, so a system colour mapped to the wrong role fails. The two
    // raw values carry indices 13 and 5, for which no named constant is used here.
    const struct {
        TColor color;
        QColor expected;
    } cases[] = {
        {colors::clInfoBk, QColor(1, 2, 3)},
        {colors::clBtnFace, QColor(4, 5, 6)},
        {colors::clBtnText, QColor(7, 8, 9)},
        {colors::clWindowFrame, QColor(10, 11, 12)},
        {colors::clBtnShadow, QColor(13, 14, 15)},
        {static_cast<TColor>(0xFF00000D), QColor(16, 17, 18)},
        {static_cast<TColor>(0xFF000005), QColor(19, 20, 21)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(colors::toQColor(c.color), c.expected) << std::hex << c.color;
    // Every index a stored value may carry gives a real colour.
    for (int index = 0; index <= 30; ++index)
        EXPECT_TRUE(colors::toQColor(static_cast<TColor>(0xFF000000u + index)).isValid()) << index;
    QApplication::setPalette(saved);
}

} // namespace
