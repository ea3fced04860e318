/*
 * Reader methods that move the current group to another destination as control words arrive, fill
 * the font and colour tables from the header, turn field results into links, symbol characters or
 * kept instructions, and put pictures into the text. A field gets a slot in m_fieldInstructions
 * and m_fieldInstRaw when \field is read, and its index lives in State::field. The instruction
 * text collects in that slot, and fieldResult reads it and clears it when the result starts. Any
 * change to a table goes through tablesChanged, so later runs are built with the new fonts and
 * colours.
 */
#include "richtext/rtf/readerparts.h"

#include "richtext/rtf/codepages.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfpicture.h"

#include <QRegularExpression>

#include <algorithm>

// Destinations (groups whose text goes elsewhere), the document's settings and its font and
// colour tables, fields and pictures.

namespace rtf::reading {

QString hyperlinkTarget(const QString &instruction)
{
    const QString trimmed = instruction.trimmed();
    if (!trimmed.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return QString();
    QString target, anchor;
    // Nine characters skip "HYPERLINK". For example, HYPERLINK "page.html" \l "top" gives
    // "page.html#top". The first bare or quoted argument is the target, and later ones are
    // ignored.
    qsizetype i = 9;
    const qsizetype n = trimmed.size();
    // A quoted argument runs to the next quote (or to the end when it is unclosed); an unquoted
    // one runs to the next space.
    auto argument = [&]() {
        while (i < n && trimmed[i].isSpace())
            ++i;
        QString value;
        if (i < n && trimmed[i] == u'"') {
            const qsizetype close = trimmed.indexOf(u'"', i + 1);
            value = trimmed.mid(i + 1, close < 0 ? -1 : close - i - 1);
            i = close < 0 ? n : close + 1;
        } else {
            const qsizetype start = i;
            while (i < n && !trimmed[i].isSpace())
                ++i;
            value = trimmed.mid(start, i - start);
        }
        return value;
    };
    while (i < n) {
        while (i < n && trimmed[i].isSpace())
            ++i;
        if (i >= n)
            break;
        if (trimmed[i] == u'\\' && i + 1 < n) {
            const QChar sw = trimmed[i + 1];
            i += 2;
            // \l gives the anchor, while \o and \t consume their argument and drop it. Any other
            // switch consumes nothing, so a value after it becomes a candidate target.
            if (sw == u'l')
                anchor = argument();
            else if (sw == u'o' || sw == u't')
                argument();
            continue;
        }
        const QString value = argument();
        if (target.isEmpty())
            target = value;
    }
    if (!anchor.isEmpty())
        target += u'#' + anchor;
    return target;
}

void Reader::destination(Kw kw, const char *wordAt)
{
    State &s = st();
    switch (kw) {
    case Kw::Rtf:
        break;
    case Kw::FontTable:
        s.dest = Dest::FontTable;
        break;
    case Kw::ColorTable:
        s.dest = Dest::ColorTable;
        m_colors.clear();
        m_colorSeen = false;
        break;
    case Kw::Field:
        // The number of fields is capped; past the cap no slot is added and s.field keeps the
        // value it had.
        if (m_fieldInstructions.size() < size_t(maxTableEntries) * 10) {
            m_fieldInstructions.emplace_back();
            m_fieldInstRaw.emplace_back();
            s.field = int(m_fieldInstructions.size()) - 1;
        }
        break;
    case Kw::FieldInst:
        s.dest = s.field >= 0 ? Dest::FieldInst : Dest::Discard;
        s.instructionField = s.field;
        // The raw instruction group is recorded from its start only for the first instruction
        // while none is open, together with the stack depth at that point.
        if (s.field >= 0 && !m_fieldInstAt && m_overflowDepth == 0) {
            m_fieldInstAt = groupStart(wordAt);
            m_fieldInstDepth = m_stack.size();
        }
        break;
    case Kw::FieldResult:
        fieldResult();
        break;
    case Kw::Pn:
        s.dest = Dest::Pn;
        // The defaults come before the group's own words, which override them: decimal numbering
        // starting at 1, with no text before or after.
        s.para.pnKind = ListKind::Numbered;
        s.para.pnStyle = QTextListFormat::ListDecimal;
        s.para.pnBefore.clear();
        s.para.pnAfter.clear();
        s.para.pnStart = 1;
        break;
    case Kw::PnTextBefore:
        s.dest = Dest::PnTextBefore;
        s.para.pnBefore.clear();
        break;
    case Kw::PnTextAfter:
        s.dest = Dest::PnTextAfter;
        s.para.pnAfter.clear();
        break;
    case Kw::ListTable:
        s.dest = Dest::ListTable;
        break;
    case Kw::List:
        // A list counts only inside the list table and under the cap, and a level only inside a
        // list (at most 16) or an override's format. Anything else is discarded.
        if (s.dest == Dest::ListTable && m_lists.size() < size_t(maxTableEntries)) {
            m_lists.emplace_back();
            s.dest = Dest::List;
        } else {
            s.dest = Dest::Discard;
        }
        break;
    case Kw::ListLevel:
        if (s.dest == Dest::ListOverride) { // {\lfolevel\listoverrideformat{\listlevel ...}}
            s.dest = Dest::OverrideLevel;
        } else if (s.dest == Dest::List && m_lists.back().levels.size() < 16) {
            m_lists.back().levels.emplace_back();
            s.dest = Dest::ListLevel;
        } else {
            s.dest = Dest::Discard;
        }
        break;
    case Kw::ListOverrideTable:
        s.dest = Dest::ListOverrideTable;
        break;
    case Kw::ListOverride:
        s.dest = s.dest == Dest::ListOverrideTable ? Dest::ListOverride : Dest::Discard;
        m_overrideListId = 0;
        m_overrideFormat = -1;
        break;
    case Kw::NestTableProps:
        if (s.dest == Dest::Text)
            s.dest = Dest::NestedRow;
        break;
    case Kw::Upr:
        s.uprOuter = s.dest;
        s.dest = Dest::Upr;
        break;
    case Kw::Ud:
        if (s.dest == Dest::Upr)
            s.dest = s.uprOuter;
        break;
    default:
        break;
    }
}

// The field's shown text follows: a HYPERLINK field makes it a link.
// A SYMBOL field: its character in its font, in place of the result Word computed from it
// (often nothing, or the same character).
bool Reader::symbolField(State &s)
{
    static const QRegularExpression symbol(QStringLiteral(R"(^\s*SYMBOL\s+(0x[0-9a-f]+|\d+)(.*)$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fontName(QStringLiteral(R"re(\\f\s+(?:"([^"]+)"|(\S+)))re"));
    static const QRegularExpression size(QStringLiteral(R"(\\s\s+(\d+))"));
    const QRegularExpressionMatch m = symbol.match(m_fieldInstructions[s.field]);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    // Base 0 lets "0x" codes parse as hexadecimal. A code of zero, or one above 0xFFFF, is
    // refused, so the result always fits in one UTF-16 unit.
    const uint code = m.captured(1).toUInt(&ok, 0);
    if (!ok || code == 0 || code > 0xFFFF)
        return false;
    const QString rest = m.captured(2);
    const QRegularExpressionMatch f = fontName.match(rest);
    const QString family = f.hasMatch() ? (f.captured(1).isEmpty() ? f.captured(2) : f.captured(1)).trimmed() : QString();
    const bool unicode = rest.contains(QLatin1String("\\u"));
    // Cleared here because fieldResult returns before its own clearing when this succeeds.
    m_fieldInstructions[s.field].clear();
    if (!family.isEmpty()) {
        int index = -1;
        for (auto it = m_fonts.cbegin(); it != m_fonts.cend() && index < 0; ++it)
            if (it->families.value(0).compare(family, Qt::CaseInsensitive) == 0)
                index = it.key();
        if (index < 0 && m_fonts.size() < maxTableEntries) {
            index = 0x40000000 + int(m_fonts.size());
            Font added;
            added.families = QStringList{family};
            added.name = family;
            added.symbol = !unicode;
            m_fonts.insert(index, added);
        }
        if (index >= 0)
            s.ch.font = index;
    }
    if (const QRegularExpressionMatch points = size.match(rest); points.hasMatch())
        s.ch.halfPoints = std::clamp(points.captured(1).toInt() * 2, 2, 3276);
    m_charDirty = true;
    prepareText();
    const Font *font = fontFor(s.ch);
    m_text += QChar(char16_t(!unicode && code < 0x100 && font && font->symbol ? 0xF000 + code : code));
    // The result Word computed is dropped, so the character is not doubled.
    s.dest = Dest::Discard;
    return true;
}

void Reader::fieldResult()
{
    State &s = st();
    // A result inside its own instruction (a writer's slip) is shown; the result of a field
    // inside another's instruction is part of that instruction.
    if (s.dest == Dest::FieldInst && s.instructionField == s.field)
        s.dest = Dest::Text;
    if (s.field >= 0 && symbolField(s))
        return;
    if (s.field >= 0) {
        // No address is longer; a longer one would be written again for every paragraph.
        constexpr qsizetype longestAddress = 4096;
        const QString instruction = m_fieldInstructions[s.field].trimmed();
        QString target = hyperlinkTarget(instruction);
        if (target.size() > longestAddress)
            target.clear();
        m_fieldInstructions[s.field].clear();
        if (!target.isEmpty()) {
            // Consecutive results with the same target share one link index.
            if (m_links.empty() || m_links.back() != target)
                m_links.push_back(target);
            s.ch.link = int(m_links.size()) - 1;
            m_charDirty = true;
        } else if (!instruction.isEmpty() && !instruction.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) &&
                   !instruction.startsWith(QLatin1String("SYMBOL"), Qt::CaseInsensitive) &&
                   !m_fieldInstRaw[s.field].isEmpty()) {
            // Any other field keeps its instruction on its result's runs.
            if (m_fieldGroups.empty() || m_fieldGroups.back() != m_fieldInstRaw[s.field])
                m_fieldGroups.push_back(m_fieldInstRaw[s.field]);
            s.ch.field = int(m_fieldGroups.size()) - 1;
            m_charDirty = true;
        }
        m_fieldInstRaw[s.field].clear();
    }
}

void Reader::documentWord(Kw kw, int param)
{
    State &s = st();
    switch (kw) {
    case Kw::Ansi:
        // Unlike \ansicpg, these words do not call tablesChanged.
        m_ansiCodePage = 1252;
        break;
    case Kw::Mac:
        m_ansiCodePage = 10000;
        break;
    case Kw::Pc:
        m_ansiCodePage = 437;
        break;
    case Kw::Pca:
        m_ansiCodePage = 850;
        break;
    case Kw::AnsiCodePage:
        if (param > 0 && codepages::isSupported(param)) {
            m_ansiCodePage = param;
            tablesChanged();
        }
        break;
    case Kw::DefaultFont:
        m_defaultFont = param;
        break;
    case Kw::F: // in the font table: a new entry
        finishFontName();
        // A new number is taken only while there is room, but a number already known is always
        // reset. finishFontName first closes an entry whose name lacked ';'.
        if (m_fonts.size() < maxTableEntries || m_fonts.contains(param)) {
            m_fontEntry = param;
            m_fonts[param] = Font();
        } else {
            m_fontEntry = -1;
        }
        break;
    case Kw::FCharset:
        if (s.dest == Dest::FontTable && m_fontEntry >= 0) {
            Font &f = m_fonts[m_fontEntry];
            // Charset 2 marks a symbol font. The charset sets the code page only when \cpg has not
            // already named one.
            f.symbol = param == 2;
            if (!f.codePageNamed)
                f.codePage = codepages::codePageForCharset(param);
        }
        break;
    case Kw::Cpg:
        if (s.dest == Dest::FontTable && m_fontEntry >= 0 && param > 0 && codepages::isSupported(param)) {
            m_fonts[m_fontEntry].codePage = param;
            m_fonts[m_fontEntry].codePageNamed = true;
        }
        break;
    case Kw::Red:
        m_red = std::clamp(param, 0, 255);
        m_colorSeen = true;
        break;
    case Kw::Green:
        m_green = std::clamp(param, 0, 255);
        m_colorSeen = true;
        break;
    case Kw::Blue:
        m_blue = std::clamp(param, 0, 255);
        m_colorSeen = true;
        break;
    default:
        break;
    }
}

// A font table that is never closed would swallow the body.
bool Reader::fontTableLeftOpen() const
{
    // True when the innermost group is the font table and its parent is not, i.e. the table's own
    // group.
    return m_stack.back().dest == Dest::FontTable && m_stack.size() >= 2 &&
           m_stack[m_stack.size() - 2].dest != Dest::FontTable;
}

// A {\pict …} group: the picture goes into the text where it stands, its group kept as read.
void Reader::picture(const char *wordAt)
{
    // Nothing is consumed; the words are read as usual.
    if (m_stack.size() < 2 && m_overflowDepth == 0)
        return; // a \pict in the document's own group has no group of its own
    const bool shown = st().dest == Dest::Text;
    PictureInfo info;
    // The first scan only reads sizes. The image is decoded only when the picture is shown and
    // neither a goal size nor a native size was found.
    const char *end = scanPictureGroup(m_p, m_end, &info, false);
    if (shown && !(info.goalWidth > 0 && info.goalHeight > 0) && !(info.width > 0 && info.height > 0))
        scanPictureGroup(m_p, m_end, &info, true); // the size must come from the image itself
    // From its brace when \pict starts the group; otherwise "{" and the words from \pict on,
    // so that no text of the group is written twice.
    const char *from = groupStart(wordAt);
    QByteArray group;
    if (shown) {
        // Two extra bytes leave room for the braces that may be added.
        group.reserve(end - from + 2);
        if (from == wordAt)
            group.append('{');
        group.append(from, end - from);
        if (!group.endsWith('}')) // the file ended inside the group
            group.append('}');
    }
    // Reading resumes after the whole group, including any bytes of a picture that is not shown.
    m_p = end;
    groupSkipped();
    if (!shown)
        return;
    const QString name = addPicture(group);
    prepareText();
    // Pending text is flushed first so that the picture's run follows it in order.
    flushText();
    m_runs.emplace_back(QString(QChar::ObjectReplacementCharacter), pictureFormat(name, displaySize(info)));
}

// Where the group of the word at wordAt starts: its brace when the word opens it (after an
// optional "\\*"), otherwise the word itself.
const char *Reader::groupStart(const char *wordAt) const
{
    // A null m_groupOpenAt means no brace comes just before this word.
    if (!m_groupOpenAt)
        return wordAt;
    const char *q = m_groupOpenAt;
    while (q < wordAt && (*q == '\r' || *q == '\n' || *q == ' '))
        ++q;
    if (q + 2 <= wordAt && q[0] == '\\' && q[1] == '*')
        q += 2;
    // m_groupOpenAt points just past the brace, so minus one is the brace itself: for
    // "{\*\fldinst" this is the '{'.
    return q == wordAt ? m_groupOpenAt - 1 : wordAt;
}

// ---- header tables -----------------------------------------------------------------------

void Reader::fontTableText(const char *s, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        // A ';' ends an entry; bytes outside any entry are dropped.
        if (s[i] == ';') {
            finishFontName();
        } else if (m_fontEntry >= 0) {
            m_fonts[m_fontEntry].nameBytes.append(s[i]);
        }
    }
}

void Reader::finishFontName()
{
    if (m_fontEntry < 0)
        return;
    Font &f = m_fonts[m_fontEntry];
    // The name is decoded with the font's own code page when it has one, otherwise with the
    // document's.
    codepages::decodeAppend(f.nameBytes.constData(), f.nameBytes.size(), f.codePage > 0 ? f.codePage : m_ansiCodePage,
                            f.name);
    f.nameBytes.clear();
    const QString name = f.name.trimmed();
    // An empty name leaves the families as they were.
    if (!name.isEmpty())
        f.families = QStringList{name};
    m_fontEntry = -1;
    tablesChanged();
}

void Reader::colorTableText(const char *s, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != ';')
            continue;
        if (m_colors.size() < size_t(maxTableEntries))
            m_colors.push_back(m_colorSeen ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colorSeen = false;
    }
    tablesChanged();
}

void Reader::tablesChanged()
{
    // Pending text is flushed before the cache is cleared, so it keeps formats built from the old
    // tables; staleFont forces the font to be worked out again.
    flushText();
    m_formatCache.clear();
    m_textProps.font = staleFont;
    m_charDirty = true;
}

} // namespace rtf::reading
