/*
 * Turns character-formatting control words and text tokens into runs of text and QTextCharFormat
 * in m_runs. Keywords change the current state's CharProps and set m_charDirty. Before any text is
 * added, prepareText compares those props with m_textProps, ends the pending run when they differ,
 * and caches the new run's symbol-font flag and code page. Escaped bytes gather in m_bytes under
 * one code page and are decoded into m_text before any other text joins it, so multibyte sequences
 * stay whole, and a high surrogate without its low half becomes U+FFFD. Text for field
 * instructions, list number text and font names goes straight to its own string, and flushText
 * closes the current run.
 */
#include "richtext/rtf/readerparts.h"

#include "richtext/rtf/codepages.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/symbolfonts.h"

#include <algorithm>

// Character formatting and the text itself: runs of one format, decoded from the code page of
// their font.

namespace rtf::reading {

void Reader::characterWord(Kw kw, bool hasParam, int param)
{
    State &s = st();
    // A keyword without a parameter counts as on, so \b turns bold on and \b0 turns it off.
    const int on = hasParam ? param : 1;
    switch (kw) {
    case Kw::F:
        if (s.dest == Dest::FontTable)
            documentWord(kw, param); // a font table entry
        else if (s.ch.font != param) {
            s.ch.font = param;
            m_charDirty = true;
        }
        break;
    case Kw::Plain:
        // \plain resets every character property but the enclosing link and field, so the text
        // that follows stays inside its hyperlink or field.
        s.ch = CharProps{.link = s.ch.link, .field = s.ch.field};
        m_charDirty = true;
        break;
    case Kw::Fs:
        // Size is in half points, clamped to 0..3276; \fs with no parameter gives 24, which
        // charFormat turns into 12 points.
        s.ch.halfPoints = hasParam ? std::clamp(param, 0, 3276) : 24;
        m_charDirty = true;
        break;
    case Kw::B:
        s.ch.bold = on != 0;
        m_charDirty = true;
        break;
    case Kw::I:
        s.ch.italic = on != 0;
        m_charDirty = true;
        break;
    case Kw::Ul:
        s.ch.underline = on != 0 ? QTextCharFormat::SingleUnderline : 0;
        m_charDirty = true;
        break;
    case Kw::UlDouble:
    case Kw::UlThick:
    case Kw::UlWords:
        // These underlines have no style of their own here and become a single underline.
        s.ch.underline = on ? QTextCharFormat::SingleUnderline : 0;
        m_charDirty = true;
        break;
    case Kw::UlDotted:
        s.ch.underline = on ? QTextCharFormat::DotLine : 0;
        m_charDirty = true;
        break;
    case Kw::UlDash:
        s.ch.underline = on ? QTextCharFormat::DashUnderline : 0;
        m_charDirty = true;
        break;
    case Kw::UlDashDot:
        s.ch.underline = on ? QTextCharFormat::DashDotLine : 0;
        m_charDirty = true;
        break;
    case Kw::UlDashDotDot:
        s.ch.underline = on ? QTextCharFormat::DashDotDotLine : 0;
        m_charDirty = true;
        break;
    case Kw::UlWave:
        s.ch.underline = on ? QTextCharFormat::WaveUnderline : 0;
        m_charDirty = true;
        break;
    case Kw::UlNone:
        s.ch.underline = 0;
        m_charDirty = true;
        break;
    case Kw::Strike:
    case Kw::StrikeDouble:
        s.ch.strike = on != 0;
        m_charDirty = true;
        break;
    case Kw::Cf:
        // A negative index becomes 0, which charFormat treats as no color because it applies only
        // indexes above 0.
        s.ch.foreground = std::max(param, 0);
        m_charDirty = true;
        break;
    case Kw::Cb:
    case Kw::Highlight:
        s.ch.background = std::max(param, 0);
        m_charDirty = true;
        break;
    case Kw::Super:
        // charFormat reads vertical as 1 for superscript and 2 for subscript.
        s.ch.vertical = on ? 1 : 0;
        m_charDirty = true;
        break;
    case Kw::Sub:
        s.ch.vertical = on ? 2 : 0;
        m_charDirty = true;
        break;
    case Kw::NoSuperSub:
        s.ch.vertical = 0;
        m_charDirty = true;
        break;
    case Kw::Up:
        // Only an explicit parameter of 0 resets; any other parameter, or none, only raises, and
        // the amount is not kept.
        s.ch.vertical = (hasParam && param == 0) ? 0 : 1;
        m_charDirty = true;
        break;
    case Kw::Dn:
        s.ch.vertical = (hasParam && param == 0) ? 0 : 2;
        m_charDirty = true;
        break;
    case Kw::Uc:
        s.fallbackCount = static_cast<unsigned char>(std::clamp(param, 0, maxFallbackSkip));
        break;
    case Kw::U: {
        if (!hasParam)
            break;
        int unit = param < 0 ? param + 65536 : param;
        if (unit < 0 || unit > 0xFFFF)
            unit = 0xFFFD;
        if (unit != 0)
            unicodeUnit(char16_t(unit));
        m_fallbackSkip = s.fallbackCount;
        break;
    }
    // special characters
    default:
        break;
    }
}

void Reader::specialWord(Kw kw)
{
    static constexpr std::pair<Kw, char16_t> characters[] = {
        {Kw::Line, QChar::LineSeparator},
        {Kw::Tab, u'\t'},
        {Kw::EmDash, u'\u2014'},
        {Kw::EnDash, u'\u2013'},
        {Kw::EmSpace, u'\u2003'},
        {Kw::EnSpace, u'\u2002'},
        {Kw::QmSpace, u'\u2005'},
        {Kw::Bullet, u'\u2022'},
        {Kw::LQuote, u'\u2018'},
        {Kw::RQuote, u'\u2019'},
        {Kw::LDblQuote, u'\u201C'},
        {Kw::RDblQuote, u'\u201D'},
        {Kw::Zwj, u'\u200D'},
        {Kw::Zwnj, u'\u200C'},
        {Kw::LtrMark, u'\u200E'},
        {Kw::RtlMark, u'\u200F'},
    };
    // The mark's text is flushed first so the number is a run by itself. Marks are numbered from 1
    // across the document, and m_footnoteMarkRun keeps the index of the run.
    if (kw == Kw::FootnoteMark) { // its number, a run of its own: written back as the word
        if (st().dest == Dest::Text) {
            prepareText();
            flushText();
            QTextCharFormat mark = charFormat(st().ch);
            mark.setProperty(footnoteMarkProperty, true);
            m_runs.emplace_back(QString::number(++m_footnotes), mark);
            m_footnoteMarkRun = int(m_runs.size()) - 1;
        }
        return;
    }
    // Keywords missing from the table add nothing.
    for (const auto &[word, c] : characters)
        if (word == kw) {
            special(c);
            return;
        }
}

const Font *Reader::fontFor(const CharProps &ch) const
{
    // A font index below zero means the group chose no font, so the default font index is used;
    // the result is null when neither names a font in m_fonts.
    const int index = ch.font >= 0 ? ch.font : m_defaultFont;
    if (index < 0)
        return nullptr;
    const auto it = m_fonts.constFind(index);
    return it == m_fonts.cend() ? nullptr : &it.value();
}

int Reader::codePage() const
{
    const Font *font = fontFor(m_stack.back().ch);
    if (font && font->codePage > 0)
        return font->codePage;
    return m_ansiCodePage;
}

void Reader::prepareText()
{
    // The comparison runs only after a keyword has marked the props dirty. On a change, text
    // gathered so far is flushed so that it keeps its old format.
    if (m_charDirty) {
        m_charDirty = false;
        if (!(st().ch == m_textProps)) {
            flushText();
            m_textProps = st().ch;
            const Font *font = fontFor(m_textProps);
            m_symbolFont = font && font->symbol;
            m_textCodePage = font && font->codePage > 0 ? font->codePage : m_ansiCodePage;
        }
    }
}

void Reader::asciiText(const char *s, qsizetype n)
{
    switch (st().dest) {
    case Dest::Text:
        // Only the first raw character is taken as the trail byte; the rest is ordinary text.
        if (m_expectTrail && !m_bytes.isEmpty()) { // "\'81f": a lead byte escaped, its trail byte raw
            m_bytes.append(*s);
            m_expectTrail = false;
            ++s;
            if (--n == 0)
                return;
        }
        prepareText();
        decodeBytes();
        if (m_openHighSurrogate) {
            m_text.back() = QChar(0xFFFD);
            m_openHighSurrogate = false;
        }
        // For example, 'a' (0x61) becomes U+F061.
        if (m_symbolFont) { // glyph numbers of a symbol font, kept where Windows keeps them
            for (qsizetype i = 0; i < n; ++i)
                m_text += QChar(0xF000 + static_cast<unsigned char>(s[i]));
            break;
        }
        m_text.append(QLatin1StringView(s, n));
        break;
    case Dest::FontTable:
        fontTableText(s, n);
        break;
    case Dest::ColorTable:
        colorTableText(s, n);
        break;
    case Dest::FieldInst:
        // Instructions are kept per field, under the field index of the current state.
        m_fieldInstructions[st().field].append(QLatin1StringView(s, n));
        break;
    case Dest::PnTextBefore:
        st().para.pnBefore.append(QLatin1StringView(s, n));
        break;
    case Dest::PnTextAfter:
        st().para.pnAfter.append(QLatin1StringView(s, n));
        break;
    default:
        break;
    }
}

void Reader::byteText(unsigned char b)
{
    State &s = st();
    if (s.dest == Dest::FontTable) {
        if (m_fontEntry >= 0)
            m_fonts[m_fontEntry].nameBytes.append(char(b));
        return;
    }
    if (s.dest != Dest::Text && s.dest != Dest::FieldInst && s.dest != Dest::PnTextBefore &&
        s.dest != Dest::PnTextAfter)
        return;
    // Outside body text each byte is decoded alone, with no lead and trail pairing; in a symbol
    // font 0xB7 becomes the bullet U+2022.
    if (s.dest != Dest::Text) {
        const Font *font = fontFor(s.ch);
        QString decoded;
        if (font && font->symbol)
            decoded = b == 0xB7 ? QChar(0x2022) : QChar(0xF000 + b);
        else
            codepages::decodeAppend(reinterpret_cast<const char *>(&b), 1, codePage(), decoded);
        if (s.dest == Dest::FieldInst)
            m_fieldInstructions[s.field] += decoded;
        else if (s.dest == Dest::PnTextBefore)
            s.para.pnBefore += decoded;
        else
            s.para.pnAfter += decoded;
        return;
    }
    prepareText();
    if (m_symbolFont) {
        // Symbol fonts: bytes are glyph numbers. The bullet has a real character; the rest go
        // to the private-use block where Windows keeps symbol glyphs.
        decodeBytes();
        special(b == 0xB7 ? char16_t(0x2022) : char16_t(0xF000 + b));
        return;
    }
    const int cp = m_textCodePage;
    // m_bytes is decoded with a single code page, so bytes from a font with another code page are
    // decoded before the new byte joins.
    if (!m_bytes.isEmpty() && cp != m_bytesCodePage)
        decodeBytes();
    // A high surrogate still waiting when new bytes start can no longer be paired.
    if (m_bytes.isEmpty() && m_openHighSurrogate) {
        m_text.back() = QChar(0xFFFD);
        m_openHighSurrogate = false;
    }
    m_bytesCodePage = cp;
    m_bytes.append(char(b));
    // After a lead byte, the next byte is taken as its trail, even when it arrives raw through
    // asciiText; a trail byte never starts a new pair.
    if (m_expectTrail)
        m_expectTrail = false;
    else
        m_expectTrail = codepages::isLeadByte(cp, b);
}

void Reader::unicodeUnit(char16_t unit)
{
    State &s = st();
    if (s.dest == Dest::FontTable) {
        if (m_fontEntry >= 0) {
            Font &f = m_fonts[m_fontEntry];
            codepages::decodeAppend(f.nameBytes.constData(), f.nameBytes.size(),
                                    f.codePage > 0 ? f.codePage : m_ansiCodePage, f.name);
            f.nameBytes.clear();
            f.name += QChar(unit);
        }
        return;
    }
    if (s.dest != Dest::Text) {
        if (s.dest == Dest::FieldInst)
            m_fieldInstructions[s.field] += QChar(unit);
        else if (s.dest == Dest::PnTextBefore)
            s.para.pnBefore += QChar(unit);
        else if (s.dest == Dest::PnTextAfter)
            s.para.pnAfter += QChar(unit);
        return;
    }
    prepareText();
    decodeBytes();
    const bool low = QChar::isLowSurrogate(unit);
    if (m_openHighSurrogate) {
        m_openHighSurrogate = false;
        if (low) {
            m_text += QChar(unit);
            return;
        }
        m_text.back() = QChar(0xFFFD);
    }
    if (low) {
        m_text += QChar(0xFFFD);
    } else {
        m_text += QChar(unit);
        m_openHighSurrogate = QChar::isHighSurrogate(unit);
    }
}

void Reader::special(char16_t c)
{
    State &s = st();
    // In body text, pending bytes and any unpaired surrogate are settled first so the character
    // lands after them; the font and color tables ignore it.
    if (s.dest == Dest::Text) {
        prepareText();
        decodeBytes();
        if (m_openHighSurrogate) {
            m_text.back() = QChar(0xFFFD);
            m_openHighSurrogate = false;
        }
        m_text += QChar(c);
    } else if (s.dest == Dest::PnTextBefore) {
        s.para.pnBefore += QChar(c);
    } else if (s.dest == Dest::PnTextAfter) {
        s.para.pnAfter += QChar(c);
    } else if (s.dest == Dest::FieldInst) {
        m_fieldInstructions[s.field] += QChar(c);
    }
}

void Reader::decodeBytes()
{
    if (m_bytes.isEmpty())
        return;
    // Decoding ends the pair, and m_expectTrail is cleared so that a lead byte at the end does not
    // take the following text as its trail.
    if (m_openHighSurrogate) {
        m_text.back() = QChar(0xFFFD);
        m_openHighSurrogate = false;
    }
    codepages::decodeAppend(m_bytes.constData(), m_bytes.size(), m_bytesCodePage, m_text);
    m_bytes.clear();
    m_expectTrail = false;
}

const QTextCharFormat &Reader::charFormat(const CharProps &ch)
{
    // Formats are cached by CharProps; a reference returned earlier stops being valid when the
    // cache is cleared at 4096 entries.
    const auto known = m_formatCache.find(ch);
    if (known != m_formatCache.end())
        return known->second;
    QTextCharFormat f;
    if (const Font *font = fontFor(ch); font && !font->families.isEmpty())
        f.setFontFamilies(font->families);
    if (ch.halfPoints > 0)
        f.setFontPointSize(ch.halfPoints / 2.0);
    // When m_wholeFonts is set, properties that are off are written out explicitly; otherwise only
    // the ones that are on are set.
    if (ch.bold || m_wholeFonts)
        f.setFontWeight(ch.bold ? QFont::Bold : QFont::Normal);
    if (ch.italic || m_wholeFonts)
        f.setFontItalic(ch.italic);
    // Single underline, or none under m_wholeFonts, uses setFontUnderline; any other value is
    // stored directly as Qt's underline style.
    if (ch.underline == QTextCharFormat::SingleUnderline || (!ch.underline && m_wholeFonts))
        f.setFontUnderline(ch.underline);
    else if (ch.underline)
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(ch.underline));
    if (ch.strike || m_wholeFonts)
        f.setFontStrikeOut(ch.strike);
    // Index 0, an index beyond the color table and an invalid color each leave the color unset.
    if (ch.foreground > 0 && size_t(ch.foreground) < m_colors.size() && m_colors[ch.foreground].isValid())
        f.setForeground(m_colors[ch.foreground]);
    if (ch.background > 0 && size_t(ch.background) < m_colors.size() && m_colors[ch.background].isValid())
        f.setBackground(m_colors[ch.background]);
    if (ch.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // The link and field indexes select entries of m_links and m_fieldGroups.
    if (ch.link >= 0) {
        f.setAnchor(true);
        f.setAnchorHref(m_links[ch.link]);
    }
    if (ch.field >= 0)
        f.setProperty(fieldInstructionProperty, m_fieldGroups[ch.field]);
    if (m_formatCache.size() >= 4096) // hostile input: keep the cache small
        m_formatCache.clear();
    return m_formatCache.emplace(ch, f).first->second;
}

void Reader::flushText()
{
    decodeBytes();
    if (m_text.isEmpty())
        return;
    if (m_openHighSurrogate) {
        m_text.back() = QChar(0xFFFD);
        m_openHighSurrogate = false;
    }
    const QTextCharFormat &format = charFormat(m_textProps);
    // Text in a symbol font may be split into several runs, with glyph pieces flagged so they can
    // be told apart from real characters.
    if (const Font *font = fontFor(m_textProps); font && !font->families.isEmpty() && isSymbolFont(font->families[0])) {
        if (auto pieces = symbolPieces(font->families[0], m_text); !pieces.empty()) {
            for (SymbolPiece &piece : pieces) {
                QTextCharFormat shown = format;
                if (piece.glyphs)
                    shown.setProperty(symbolGlyphsProperty, true);
                m_runs.emplace_back(std::move(piece.text), shown);
            }
            // m_text is reset explicitly because it was moved from.
            m_text = QString();
            return;
        }
    }
    m_runs.emplace_back(std::move(m_text), format);
    m_text = QString();
}

} // namespace rtf::reading
