#include "platform/colors.h"

#include <QApplication>
#include <QPalette>

namespace colors {

namespace {
// Windows system colour indices and the palette roles that play the same part here.
QPalette::ColorRole roleOf(int index)
{
    switch (index) {
    case 0: return QPalette::Window;           // scroll bar
    case 1: return QPalette::Window;           // desktop
    case 2: return QPalette::Highlight;        // active caption
    case 3: return QPalette::Mid;              // inactive caption
    case 4: return QPalette::Window;           // menu
    case 5: return QPalette::Base;             // window
    case 6: return QPalette::WindowText;       // window frame
    case 7: return QPalette::WindowText;       // menu text
    case 8: return QPalette::Text;             // window text
    case 9: return QPalette::HighlightedText;  // caption text
    case 10: return QPalette::Mid;             // active border
    case 11: return QPalette::Midlight;        // inactive border
    case 12: return QPalette::Dark;            // application workspace
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;          // button face
    case 16: return QPalette::Dark;            // button shadow
    case 17: return QPalette::PlaceholderText; // grey text
    case 18: return QPalette::ButtonText;
    case 19: return QPalette::PlaceholderText; // inactive caption text
    case 20: return QPalette::Light;           // button highlight
    case 21: return QPalette::Shadow;          // 3D dark shadow
    case 22: return QPalette::Midlight;        // 3D light
    case 23: return QPalette::ToolTipText;     // info text
    case 24: return QPalette::ToolTipBase;     // info background
    case 26: return QPalette::Link;            // hot light
    case 27: return QPalette::Highlight;       // gradient active caption
    case 28: return QPalette::Mid;             // gradient inactive caption
    case 29: return QPalette::Highlight;       // menu highlight
    case 30: return QPalette::Window;          // menu bar
    default: return QPalette::Window;
    }
}
} // namespace

QColor toQColor(TColor c)
{
    const auto v = static_cast<std::uint32_t>(c);
    if (isSystemColor(c))
        return QApplication::palette().color(QPalette::Active, roleOf(static_cast<int>(v & 0xFFu)));
    return QColor(static_cast<int>(v & 0xFFu), static_cast<int>((v >> 8) & 0xFFu), static_cast<int>((v >> 16) & 0xFFu));
}

TColor fromQColor(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return static_cast<TColor>(static_cast<std::uint32_t>(rgb.red()) | (static_cast<std::uint32_t>(rgb.green()) << 8)
                               | (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

} // namespace colors
