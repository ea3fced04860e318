#include "richtext/rtf/readerparts.h"

#include "richtext/rtf/listnumbers.h"

#include <QTextBlock>
#include <QTextList>

#include <algorithm>

// Paragraph formatting and lists: a paragraph goes into the document at its end, with its list.

namespace rtf::reading {

void Reader::paragraphWord(Kw kw, bool hasParam, int param)
{
    State &s = st();
    const int on = hasParam ? param : 1;
    switch (kw) {
    case Kw::Par:
    case Kw::Page:
        if (fontTableLeftOpen()) { // it would swallow the body: read the body as text
            finishFontName();
            s.dest = Dest::Text;
        }
        if (s.dest == Dest::Text)
            endParagraph();
        break;
    case Kw::Sect:
        if (s.dest == Dest::Text && (!m_runs.empty() || !m_text.isEmpty() || !m_bytes.isEmpty()))
            endParagraph();
        break;
    case Kw::Pard:
        if (fontTableLeftOpen()) {
            finishFontName();
            s.dest = Dest::Text;
        }
        s.para = ParaProps();
        break;
    case Kw::Li:
        if (s.dest == Dest::Text)
            s.para.leftIndent = param;
        break;
    case Kw::Ri:
        if (s.dest == Dest::Text)
            s.para.rightIndent = param;
        break;
    case Kw::Fi:
        if (s.dest == Dest::Text)
            s.para.firstIndent = param;
        break;
    case Kw::Sb:
        if (s.dest == Dest::Text)
            s.para.spaceBefore = std::max(param, 0);
        break;
    case Kw::Sa:
        if (s.dest == Dest::Text)
            s.para.spaceAfter = std::max(param, 0);
        break;
    case Kw::Sl:
        s.para.lineSpacing = param;
        break;
    case Kw::SlMult:
        s.para.lineMultiple = on != 0;
        break;
    case Kw::Ql:
        s.para.align = 0;
        break;
    case Kw::Qc:
        s.para.align = 1;
        break;
    case Kw::Qr:
        s.para.align = 2;
        break;
    case Kw::Qj:
        s.para.align = 3;
        break;
    case Kw::RtlPar:
        s.para.rightToLeft = true;
        break;
    case Kw::LtrPar:
        s.para.rightToLeft = false;
        break;
    case Kw::Tqr:
        s.para.nextTabKind = 1;
        break;
    case Kw::Tqc:
        s.para.nextTabKind = 2;
        break;
    case Kw::Tqdec:
        s.para.nextTabKind = 3;
        break;
    case Kw::Tx:
        if (s.dest == Dest::Text && s.para.tabs.size() < 64 && param >= 0) {
            static constexpr QTextOption::TabType kinds[] = {QTextOption::LeftTab, QTextOption::RightTab,
                                                             QTextOption::CenterTab, QTextOption::DelimiterTab};
            s.para.tabs.append(QTextOption::Tab(param / twipsPerPixel, kinds[s.para.nextTabKind],
                                                s.para.nextTabKind == 3 ? QChar(u'.') : QChar()));
        }
        s.para.nextTabKind = 0;
        break;
    default:
        break;
    }
}

void Reader::listWord(Kw kw, int param)
{
    State &s = st();
    switch (kw) {
    case Kw::Ls:
        if (s.dest == Dest::ListOverride) {
            if (m_overrides.size() < size_t(maxTableEntries))
                m_overrides[param] = {m_overrideListId, m_overrideFormat};
        } else {
            s.para.listOverride = param;
        }
        break;
    case Kw::Ilvl:
        s.para.listLevel = std::clamp(param, 0, 8);
        break;
    // paragraph numbering, inside {\*\pn ...}
    case Kw::PnLvlBullet:
        s.para.pnKind = ListKind::Bullet;
        break;
    case Kw::PnLvlBody:
    case Kw::PnLvl:
        if (s.para.pnKind != ListKind::Bullet)
            s.para.pnKind = ListKind::Numbered;
        break;
    case Kw::PnLvlCont:
        s.para.pnKind = ListKind::Continue;
        break;
    case Kw::PnDec:
        s.para.pnStyle = QTextListFormat::ListDecimal;
        break;
    case Kw::PnUcLtr:
        s.para.pnStyle = QTextListFormat::ListUpperAlpha;
        break;
    case Kw::PnLcLtr:
        s.para.pnStyle = QTextListFormat::ListLowerAlpha;
        break;
    case Kw::PnUcRm:
        s.para.pnStyle = QTextListFormat::ListUpperRoman;
        break;
    case Kw::PnLcRm:
        s.para.pnStyle = QTextListFormat::ListLowerRoman;
        break;
    // list table
    case Kw::ListId:
        if (s.dest == Dest::List && !m_lists.empty()) {
            m_lists.back().id = param;
            m_listById[param] = int(m_lists.size()) - 1;
        } else if (s.dest == Dest::ListOverride)
            m_overrideListId = param;
        break;
    case Kw::PnStart:
        s.para.pnStart = std::clamp(param, 0, 1'000'000);
        break;
    case Kw::LevelStartAt:
        if (s.dest == Dest::ListLevel && !m_lists.empty() && !m_lists.back().levels.empty())
            m_lists.back().levels.back().startAt = std::clamp(param, 0, 1'000'000);
        break;
    case Kw::LevelNfc:
        if (s.dest == Dest::ListLevel && !m_lists.empty() && !m_lists.back().levels.empty())
            m_lists.back().levels.back().numberFormat = param;
        else if (s.dest == Dest::OverrideLevel && m_overrideFormat < 0)
            m_overrideFormat = param;
        break;
    default:
        break;
    }
}

// ---- paragraphs --------------------------------------------------------------------------

void Reader::endParagraph()
{
    flushText();
    commitParagraph();
    // A link ends with its paragraph: one address per paragraph of a long field result would
    // make the written file grow with the square of the input.
    for (auto it = m_stack.rbegin(); it != m_stack.rend() && it->ch.link >= 0; ++it) {
        it->ch.link = -1;
        m_charDirty = true;
    }
}

// A paragraph goes into the document whole, once its properties are known: they may change
// until its \par, even after a \line. A \par that ends the document adds no empty paragraph.
void Reader::commitParagraph()
{
    const ParaProps &p = st().para;
    if (const int depth = paragraphDepth()) { // ends with its cell
        closeDeeper(depth);
        CellParagraph paragraph = takeParagraph();
        level(depth).cell.push_back(std::move(paragraph));
        return;
    }
    if (tableOpen()) { // the table ends here (a row without its \row is still a row)
        std::vector<std::pair<QString, QTextCharFormat>> runs;
        runs.swap(m_runs);
        endTable();
        m_runs.swap(runs);
    }
    const QTextBlockFormat format = blockFormat(p);
    // an empty line keeps the size of its mark
    const QTextCharFormat mark = m_runs.empty() ? charFormat(st().ch) : QTextCharFormat();
    m_lastInsertedEmpty = false;
    if (m_paragraphs == 0 && m_inPlace) {
        const bool listed = firstParagraphInPlace(format, p);
        ++m_paragraphs;
        for (const auto &[text, charFormat] : m_runs)
            m_cursor.insertText(text, charFormat);
        m_runs.clear();
        if (listed)
            applyList(p);
        return;
    }
    if (m_paragraphs == 0 || m_reuseBlock) {
        m_reuseBlock = false;
        m_cursor.setBlockFormat(format);
        if (m_runs.empty())
            m_cursor.setBlockCharFormat(mark);
    } else {
        m_cursor.insertBlock(format, mark);
        m_lastInsertedEmpty = m_inPlace && m_runs.empty();
    }
    ++m_paragraphs;
    for (const auto &[text, charFormat] : m_runs)
        m_cursor.insertText(text, charFormat);
    m_runs.clear();
    applyList(p);
}

// The first paragraph read into a note joins the paragraph at the cursor, which keeps its own
// format, as Qt inserts a fragment: at the very start of the document the paragraph takes the
// read one's format instead; a list item starts a paragraph of its own where the cursor's
// paragraph is not in a list. True when the paragraph read is a paragraph of its own.
bool Reader::firstParagraphInPlace(const QTextBlockFormat &format, const ParaProps &p)
{
    if (m_runs.empty())
        return false;
    if (m_atDocumentStart) {
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(QTextCharFormat());
        return true;
    }
    if (listKey(p).kind == ListKind::None || m_cursor.block().textList())
        return false;
    m_cursor.insertBlock(format, QTextCharFormat());
    return true;
}

QTextBlockFormat Reader::blockFormat(const ParaProps &p)
{
    if (m_blockFormatValid && p == m_blockProps)
        return m_blockFormat;
    QTextBlockFormat f;
    const bool listed = listKey(p).kind != ListKind::None;
    if (p.leftIndent)
        f.setLeftMargin(p.leftIndent / twipsPerPixel);
    if (p.rightIndent)
        f.setRightMargin(p.rightIndent / twipsPerPixel);
    // A list item's first-line indent is where RichEdit puts the bullet; the pane draws the
    // bullet itself, in the left margin.
    if (p.firstIndent && !listed)
        f.setTextIndent(p.firstIndent / twipsPerPixel);
    if (p.spaceBefore)
        f.setTopMargin(p.spaceBefore / twipsPerPixel);
    if (p.spaceAfter)
        f.setBottomMargin(p.spaceAfter / twipsPerPixel);
    if (p.lineSpacing != 0) {
        if (p.lineMultiple)
            f.setLineHeight(std::abs(p.lineSpacing) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.lineSpacing > 0)
            f.setLineHeight(p.lineSpacing / twipsPerPixel, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.lineSpacing / twipsPerPixel, QTextBlockFormat::FixedHeight);
    }
    switch (p.align) {
    case 1:
        f.setAlignment(Qt::AlignHCenter);
        break;
    case 2:
        f.setAlignment(Qt::AlignRight);
        break;
    case 3:
        f.setAlignment(Qt::AlignJustify);
        break;
    default:
        break;
    }
    if (p.rightToLeft)
        f.setLayoutDirection(Qt::RightToLeft);
    if (!p.tabs.isEmpty())
        f.setTabPositions(p.tabs);
    m_blockProps = p;
    m_blockFormat = f;
    m_blockFormatValid = true;
    return f;
}

ListKey Reader::listKey(const ParaProps &p) const
{
    const auto ov = p.listOverride > 0 ? m_overrides.find(p.listOverride) : m_overrides.end();
    if (ov != m_overrides.end()) {
        // Word's list table: \lsN names an override, the override a list, \ilvl its level.
        int format = ov->second.second >= 0 ? ov->second.second : 23;
        int start = 1;
        const auto def = m_listById.find(ov->second.first);
        if (def != m_listById.end()) {
            const ListDef &list = m_lists[def->second];
            if (size_t(p.listLevel) < list.levels.size()) {
                start = list.levels[p.listLevel].startAt;
                if (ov->second.second < 0)
                    format = list.levels[p.listLevel].numberFormat;
            }
        }
        int style;
        switch (format) {
        case 0:
            style = QTextListFormat::ListDecimal;
            break;
        case 1:
            style = QTextListFormat::ListUpperRoman;
            break;
        case 2:
            style = QTextListFormat::ListLowerRoman;
            break;
        case 3:
            style = QTextListFormat::ListUpperAlpha;
            break;
        case 4:
            style = QTextListFormat::ListLowerAlpha;
            break;
        case 255:
            return ListKey{ListKind::None, 0, 1, 0, 0, {}, {}};
        default:
            style = QTextListFormat::ListDisc;
            break;
        }
        const ListKind kind = style == QTextListFormat::ListDisc ? ListKind::Bullet : ListKind::Numbered;
        return ListKey{kind, style, start, p.listOverride, p.listLevel, {}, {}};
    }
    // Paragraph numbering has no levels of its own: a list further in is another list, and
    // the one further out goes on after it.
    if (p.pnKind == ListKind::Bullet)
        return ListKey{ListKind::Bullet, QTextListFormat::ListDisc, 1, 0, p.leftIndent, {}, {}};
    if (p.pnKind == ListKind::Numbered)
        return ListKey{ListKind::Numbered, p.pnStyle, p.pnStart, 0, p.leftIndent, p.pnBefore, p.pnAfter};
    return ListKey{ListKind::None, 0, 1, 0, 0, {}, {}};
}

void Reader::applyList(const ParaProps &p)
{
    const ListKey key = listKey(p);
    if (key.kind == ListKind::None) {
        m_openLists.clear();
        return;
    }
    const auto it = m_openLists.find(key);
    if (it != m_openLists.end()) {
        it->second->add(m_cursor.block());
        return;
    }
    QTextListFormat format;
    format.setStyle(QTextListFormat::Style(key.style));
    format.setIndent(0);
    if (key.kind == ListKind::Numbered) {
        if (key.start != 1)
            format.setProperty(listStartProperty, key.start);
        const bool fromTable = key.listOverride > 0;
        format.setNumberPrefix(fromTable ? QString() : key.before);
        format.setNumberSuffix(fromTable ? QStringLiteral(".") : key.after);
    }
    m_openLists.emplace(key, m_cursor.createList(format));
}

} // namespace rtf::reading
