#include "widgets/colornames.h"

#include <QColor>

namespace colornames {

namespace {

struct NamedColor {
    QRgb rgb;
    const char *name;
};

// The colours of the desktop palettes and colour dialogs people meet most, with the names
// they would give them. Near-alikes (the theme's tooltip and button colours) share a name.
constexpr NamedColor namedColors[] = {
    {0x000000, "black"},        {0xFFFFFF, "white"},        {0x800000, "maroon"},       {0x008000, "green"},
    {0x808000, "olive"},        {0x000080, "navy"},         {0x800080, "purple"},       {0x008080, "teal"},
    {0x808080, "gray"},         {0xC0C0C0, "silver"},       {0xFF0000, "red"},          {0x00FF00, "lime"},
    {0xFFFF00, "yellow"},       {0x0000FF, "blue"},         {0xFF00FF, "fuchsia"},      {0x00FFFF, "aqua"},
    {0xFFFFE1, "light yellow"}, {0xFFFFDC, "light yellow"}, {0xFFFFE0, "light yellow"}, {0xFFFFC0, "light yellow"},
    {0xF0F0F0, "light gray"},   {0xEFEFEF, "light gray"},   {0xD3D3D3, "light gray"},   {0xD4D0C8, "light gray"},
    {0xA0A0A4, "medium gray"},  {0x404040, "dark gray"},    {0xFFA500, "orange"},       {0xFFC0CB, "pink"},
    {0xADD8E6, "light blue"},   {0x90EE90, "light green"},
};

} // namespace

QString describe(TColor color)
{
    const QRgb shown = colors::toQColor(color).rgb() & 0xFFFFFFu;
    for (const NamedColor &named : namedColors)
        if (named.rgb == shown)
            return QLatin1String(named.name);
    return QLatin1Char('#') + QString::number(shown, 16).rightJustified(6, QLatin1Char('0')).toUpper();
}

} // namespace colornames
