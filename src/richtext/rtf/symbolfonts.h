#pragma once

#include <QString>
#include <QTextFormat>

#include <vector>

// Symbol, Wingdings and Webdings: fonts whose characters are glyph numbers, not letters.
// Where such a font is installed its glyphs are used (kept at U+F000 plus the number, where
// Windows keeps them); elsewhere each number is shown as the Unicode character it draws.
namespace rtf {

inline constexpr int symbolCharset = 2;

bool isSymbolCharset(int charset);
// Whether the family is one of the symbol fonts this knows the characters of.
bool isSymbolFont(const QString &family);
bool symbolFontInstalled(const QString &family);
// Tests pretend the fonts are (true) or are not (false) installed; -1 asks the system again.
void pretendSymbolFontsInstalled(int installed);

// The Unicode character the font draws for a glyph number (0x20..0xFF, or U+F020..U+F0FF),
// or 0 when none is known.
char32_t symbolUnicode(const QString &family, char32_t code);
// The reverse: the glyph number (0x20..0xFF) of a Unicode character in that font, or 0.
int symbolCode(const QString &family, char32_t unicode);

// Glyph numbers as they are shown: U+F000 plus the number where the font is installed,
// otherwise their Unicode characters (U+F000 plus the number where none is known).
QString symbolText(const QString &family, const QString &codes);

// A run whose glyph numbers were shown as Unicode characters carries this (true): the writer
// puts the numbers back.
inline constexpr int symbolGlyphsProperty = QTextFormat::UserProperty + 0x5F0;

// A run in a symbol font cut into pieces: glyph numbers (U+F020..U+F0FF) turned into their
// Unicode characters (glyphs set: its format gets symbolGlyphsProperty), and the rest as it is.
struct SymbolPiece {
    QString text;
    bool glyphs = false;
};
// Empty when nothing changes: the font is installed, or the run holds no glyph number with a
// Unicode equivalent.
std::vector<SymbolPiece> symbolPieces(const QString &family, const QString &text);
// The reverse, for writing a run marked so: its Unicode characters back to glyph numbers.
QString glyphNumbersOf(const QString &family, const QString &text);

} // namespace rtf
