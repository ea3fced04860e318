#pragma once

#include "platform/colors.h"

#include <QString>

// Colours in words, for people who cannot see them: what a screen reader says for a colour
// swatch.
namespace colornames {

// The colour as shown, in words: a common colour by its name ("light yellow", "white"), any
// other as its hex value ("#3A7BC8"). A theme colour is described as the theme shows it.
QString describe(TColor color);

} // namespace colornames
