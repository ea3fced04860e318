#pragma once

#include <QColor>
#include <cstdint>

// The stored colour value: 0x00BBGGRR for an RGB colour, or 0xFF000000 plus a system
// colour index for a colour of the desktop theme. Settings records keep this form.
using TColor = std::int32_t;

namespace colors {

constexpr TColor clBlack = 0x00000000;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);   // system index 15
constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010); // 16
constexpr TColor clBtnText = static_cast<TColor>(0xFF000012);   // 18
constexpr TColor clWindowFrame = static_cast<TColor>(0xFF000006); // 6
constexpr TColor clInfoBk = static_cast<TColor>(0xFF000018);    // 24

constexpr bool isSystemColor(TColor c) { return (static_cast<std::uint32_t>(c) & 0xFF000000u) == 0xFF000000u; }

// The colour on screen: RGB values as they are, system colours from the application's palette.
QColor toQColor(TColor c);

// An RGB colour as stored (alpha dropped).
TColor fromQColor(const QColor &c);

} // namespace colors
