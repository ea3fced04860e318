#include "richtext/rtf/rtfwriter.h"

#include "richtext/rtf/listnumbers.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtftext.h"
#include "richtext/rtf/symbolfonts.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace rtf {

namespace {

constexpr double twipsPerPixel = 15.0; // 1440 twips per inch, 96 pixels per inch

// Everything the writer says about a run, resolved against the document's default font.
struct RunProps {
    int font = 0;
    int halfPoints = 24;
    bool bold = false, italic = false, strike = false;
    int underline = 0;                  // QTextCharFormat::UnderlineStyle
    int foreground = 0, background = 0; // colour table indexes, 0 automatic
    int vertical = 0;                   // 1 super, 2 sub
    int link = -1;
    int field = -1; // a field's instruction group, in m_fieldGroups
    bool operator==(const RunProps &) const = default;
};

struct ParaProps {
    QByteArray words; // everything after \pard
    bool operator==(const ParaProps &) const = default;
};

class Writer {
public:
    explicit Writer(const QTextDocument &document)
        : m_document(document)
        , m_default(document.defaultFont())
    {
        fontIndex(m_default.family());
    }

    QByteArray write(int from, int to);

private:
    int fontIndex(const QString &family);
    int colorIndex(const QColor &color);
    const RunProps &runProps(const QTextCharFormat &format, int formatIndex);
    RunProps resolve(const QTextCharFormat &format);
    void paragraph(const QTextBlock &block, int from, int to, const char *end = "\\par");
    void table(QTextTable *table, int from, int to);
    QByteArray rowDefinition(QTextTable *table, int row, const std::vector<int> &rights) const;
    void cellContent(QTextTable *outer, const QTextTableCell &cell, int from, int to);
    void switchLink(std::pair<int, int> from, std::pair<int, int> to, RunProps &beforeLink);
    QByteArray header() const;
    qsizetype pictureBytes(int from, int to) const;
    QByteArray paragraphWords(const QTextBlock &block);
    void listLabel(const QTextBlock &block, QTextList *list, bool restated);
    int wordListNumber(QTextList *list);
    QByteArray listTables() const;
    void switchTo(const RunProps &run);
    void text(QStringView text);
    void number(int n);
    void word(const char *w) { m_out.append(w); }
    void word(const char *w, int n)
    {
        m_out.append(w);
        number(n);
    }

    const QTextDocument &m_document;
    const QFont m_default;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    std::vector<QColor> m_colors{QColor()};
    QHash<QRgb, int> m_colorIndex;
    QStringList m_links;
    QHash<QString, int> m_linkIndex;
    QByteArrayList m_fieldGroups;
    QHash<QByteArray, int> m_fieldIndex;
    std::vector<RunProps> m_byFormatIndex;
    std::vector<bool> m_byFormatIndexKnown;
    QByteArray m_out;
    RunProps m_current;
    bool m_needSpace = false; // a control word was written last: text must be delimited
    bool m_usesLists = false;
    int m_symbolFont = -1;
    QTextList *m_lastList = nullptr;
    std::vector<QTextList *> m_wordLists; // \ls numbers, from 1
    QByteArray m_lastParagraphWords;
    bool m_firstParagraph = true;
    int m_tableDepth = 0; // of the table being written; 0 outside tables
};

int Writer::fontIndex(const QString &family)
{
    const auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.cend())
        return it.value();
    m_fonts.append(family);
    m_fontIndex.insert(family, int(m_fonts.size()) - 1);
    return int(m_fonts.size()) - 1;
}

int Writer::colorIndex(const QColor &color)
{
    if (!color.isValid())
        return 0;
    const QRgb rgb = color.rgb();
    const auto it = m_colorIndex.constFind(rgb);
    if (it != m_colorIndex.cend())
        return it.value();
    m_colors.push_back(QColor::fromRgb(rgb));
    m_colorIndex.insert(rgb, int(m_colors.size()) - 1);
    return int(m_colors.size()) - 1;
}

RunProps Writer::resolve(const QTextCharFormat &f)
{
    RunProps r;
    QString family = m_default.family();
    if (f.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty() && !families.first().isEmpty())
            family = families.first();
    } else if (f.hasProperty(QTextFormat::FontFamily)) {
        family = f.stringProperty(QTextFormat::FontFamily);
    }
    r.font = fontIndex(family);
    double points = m_default.pointSizeF();
    if (f.hasProperty(QTextFormat::FontPointSize))
        points = f.fontPointSize();
    else if (points <= 0 && m_default.pixelSize() > 0)
        points = m_default.pixelSize() * 72.0 / 96.0;
    if (points <= 0)
        points = 12;
    r.halfPoints = int(std::lround(points * 2));
    r.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold : m_default.bold();
    r.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : m_default.italic();
    r.strike = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : m_default.strikeOut();
    if (f.hasProperty(QTextFormat::TextUnderlineStyle))
        r.underline = f.underlineStyle();
    else if (f.hasProperty(QTextFormat::FontUnderline))
        r.underline = f.fontUnderline() ? QTextCharFormat::SingleUnderline : 0;
    else
        r.underline = m_default.underline() ? QTextCharFormat::SingleUnderline : 0;
    if (r.underline == QTextCharFormat::SpellCheckUnderline)
        r.underline = 0; // a squiggle of the spell checker, not the user's formatting
    // A see-through colour is no colour: written, it would come back black.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush &&
        f.foreground().color().alpha() > 0)
        r.foreground = colorIndex(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush &&
        f.background().color().alpha() > 0)
        r.background = colorIndex(f.background().color());
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        r.vertical = 1;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        r.vertical = 2;
    if (f.isAnchor() && !f.anchorHref().isEmpty()) {
        const QString href = f.anchorHref();
        auto it = m_linkIndex.constFind(href);
        if (it == m_linkIndex.cend()) {
            m_links.append(href);
            it = m_linkIndex.insert(href, int(m_links.size()) - 1);
        }
        r.link = it.value();
    }
    if (f.hasProperty(fieldInstructionProperty)) {
        const QByteArray group = f.property(fieldInstructionProperty).toByteArray();
        auto it = m_fieldIndex.constFind(group);
        if (it == m_fieldIndex.cend()) {
            m_fieldGroups.append(group);
            it = m_fieldIndex.insert(group, int(m_fieldGroups.size()) - 1);
        }
        if (!group.isEmpty())
            r.field = it.value();
    }
    return r;
}

const RunProps &Writer::runProps(const QTextCharFormat &format, int formatIndex)
{
    // Fragments share a few formats: resolve each once.
    if (formatIndex < 0) {
        static thread_local RunProps scratch;
        scratch = resolve(format);
        return scratch;
    }
    if (size_t(formatIndex) >= m_byFormatIndex.size()) {
        m_byFormatIndex.resize(formatIndex + 1);
        m_byFormatIndexKnown.resize(formatIndex + 1);
    }
    if (!m_byFormatIndexKnown[formatIndex]) {
        m_byFormatIndex[formatIndex] = resolve(format);
        m_byFormatIndexKnown[formatIndex] = true;
    }
    return m_byFormatIndex[formatIndex];
}

void Writer::number(int n)
{
    char buffer[16];
    char *end = buffer + sizeof buffer;
    char *p = end;
    const bool negative = n < 0;
    unsigned int u = negative ? 0u - unsigned(n) : unsigned(n);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        *--p = '-';
    m_out.append(p, end - p);
}

void Writer::switchTo(const RunProps &r)
{
    // Every run states its font and size, so the file needs no default of the reader's.
    word("\\f", r.font);
    word("\\fs", r.halfPoints);
    // \ab and \ai repeat bold and italic for right-to-left and other complex scripts, which
    // Word and LibreOffice format apart from Latin text.
    if (r.bold != m_current.bold)
        word(r.bold ? "\\b\\ab" : "\\b0\\ab0");
    if (r.italic != m_current.italic)
        word(r.italic ? "\\i\\ai" : "\\i0\\ai0");
    if (r.underline != m_current.underline) {
        switch (r.underline) {
        case 0:
            word("\\ulnone");
            break;
        case QTextCharFormat::DashUnderline:
            word("\\uldash");
            break;
        case QTextCharFormat::DotLine:
            word("\\uld");
            break;
        case QTextCharFormat::DashDotLine:
            word("\\uldashd");
            break;
        case QTextCharFormat::DashDotDotLine:
            word("\\uldashdd");
            break;
        case QTextCharFormat::WaveUnderline:
            word("\\ulwave");
            break;
        default:
            word("\\ul");
            break;
        }
    }
    if (r.strike != m_current.strike)
        word(r.strike ? "\\strike" : "\\strike0");
    if (r.foreground != m_current.foreground)
        word("\\cf", r.foreground);
    if (r.background != m_current.background)
        word("\\highlight", r.background);
    if (r.vertical != m_current.vertical)
        word(r.vertical == 1 ? "\\super" : r.vertical == 2 ? "\\sub" : "\\nosupersub");
    m_current = r;
    m_needSpace = true;
}

void Writer::text(QStringView s)
{
    appendText(m_out, s, m_needSpace);
}

QByteArray Writer::paragraphWords(const QTextBlock &block)
{
    const QTextBlockFormat f = block.blockFormat();
    QByteArray w;
    auto add = [&w](const char *name, double pixels) {
        const int twips = int(std::lround(pixels * twipsPerPixel));
        if (twips != 0) {
            w.append(name);
            w.append(QByteArray::number(twips));
        }
    };
    QTextList *list = block.textList();
    if (list) {
        // The label hangs in front of the text, as RichEdit draws it.
        const int li = std::max(1, int(std::lround(f.leftMargin() * twipsPerPixel)));
        w.append("\\fi-" + QByteArray::number(std::min(li, 360)) + "\\li" + QByteArray::number(li));
        // Word's list table too: LibreOffice reads each list, nested ones included, from it.
        if (const int ls = wordListNumber(list))
            w.append("\\ls" + QByteArray::number(ls) + "\\ilvl0");
    } else {
        add("\\fi", f.textIndent());
        add("\\li", f.leftMargin());
    }
    add("\\ri", f.rightMargin());
    add("\\sb", f.topMargin());
    add("\\sa", f.bottomMargin());
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (std::lround(f.lineHeight()) != 100)
            w.append("\\sl" + QByteArray::number(std::lround(f.lineHeight() * 240 / 100)) + "\\slmult1");
        break;
    case QTextBlockFormat::FixedHeight:
        w.append("\\sl-" + QByteArray::number(std::lround(f.lineHeight() * twipsPerPixel)) + "\\slmult0");
        break;
    case QTextBlockFormat::MinimumHeight:
        w.append("\\sl" + QByteArray::number(std::lround(f.lineHeight() * twipsPerPixel)) + "\\slmult0");
        break;
    default:
        break;
    }
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        w.append("\\qc");
    else if (align & Qt::AlignJustify)
        w.append("\\qj");
    else if (align & Qt::AlignRight)
        w.append("\\qr");
    if (f.layoutDirection() == Qt::RightToLeft)
        w.append("\\rtlpar");
    if (m_tableDepth > 0)
        w.append("\\intbl");
    if (m_tableDepth > 1)
        w.append("\\itap" + QByteArray::number(m_tableDepth));
    const QList<QTextOption::Tab> tabs = f.tabPositions();
    for (const QTextOption::Tab &tab : tabs) {
        if (tab.type == QTextOption::RightTab)
            w.append("\\tqr");
        else if (tab.type == QTextOption::CenterTab)
            w.append("\\tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            w.append("\\tqdec");
        w.append("\\tx" + QByteArray::number(std::lround(tab.position * twipsPerPixel)));
    }
    return w;
}

bool isBullet(const QTextListFormat &f)
{
    return f.style() == QTextListFormat::ListDisc || f.style() == QTextListFormat::ListCircle ||
           f.style() == QTextListFormat::ListSquare;
}

// The list's number in Word's list table; 0 for numbering the table cannot say as the \pn
// form does (a prefix, or an ending other than ".").
int Writer::wordListNumber(QTextList *list)
{
    const QTextListFormat f = list->format();
    if (!isBullet(f) && (!f.numberPrefix().isEmpty() || f.numberSuffix() != QLatin1String(".")))
        return 0;
    const auto known = std::find(m_wordLists.begin(), m_wordLists.end(), list);
    if (known != m_wordLists.end())
        return int(known - m_wordLists.begin()) + 1;
    m_wordLists.push_back(list);
    return int(m_wordLists.size());
}

// {\*\listtable …}{\*\listoverridetable …}: one simple list per list of the note.
QByteArray Writer::listTables() const
{
    if (m_wordLists.empty())
        return QByteArray();
    QByteArray lists = "{\\*\\listtable";
    QByteArray overrides = "{\\*\\listoverridetable";
    for (size_t i = 0; i < m_wordLists.size(); ++i) {
        const QByteArray id = QByteArray::number(qulonglong(i + 1));
        const QTextListFormat f = m_wordLists[i]->format();
        int nfc = 0;
        switch (f.style()) {
        case QTextListFormat::ListUpperRoman:
            nfc = 1;
            break;
        case QTextListFormat::ListLowerRoman:
            nfc = 2;
            break;
        case QTextListFormat::ListUpperAlpha:
            nfc = 3;
            break;
        case QTextListFormat::ListLowerAlpha:
            nfc = 4;
            break;
        default:
            nfc = isBullet(f) ? 23 : 0;
            break;
        }
        lists += "\r\n{\\list\\listtemplateid" + id + "\\listsimple{\\listlevel\\levelnfc" + QByteArray::number(nfc) +
                 "\\leveljc0\\levelstartat" +
                 QByteArray::number(f.hasProperty(listStartProperty) ? f.intProperty(listStartProperty) : 1) +
                 "\\levelfollow0" +
                 (nfc == 23 ? "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}"
                            : "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}") +
                 "}\\listid" + id + "}";
        overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
    }
    return lists + "}\r\n" + overrides + "}\r\n";
}

void Writer::listLabel(const QTextBlock &block, QTextList *list, bool restated)
{
    // RichEdit's form: {\pntext label\tab} on every item, {\*\pn ...} on the first.
    const QTextListFormat lf = list->format();
    const bool bullet = lf.style() == QTextListFormat::ListDisc || lf.style() == QTextListFormat::ListCircle ||
                        lf.style() == QTextListFormat::ListSquare;
    // The numbering goes with every \pard in a list: a reader takes a bare \pard as its end. A
    // list in Word's list table is said there alone: LibreOffice lets a \pn override it.
    const bool first = (list != m_lastList || restated) && wordListNumber(list) == 0;
    m_out.append("{\\pntext");
    if (bullet) {
        word("\\f", m_symbolFont);
        m_out.append("\\'B7\\tab}");
    } else {
        word("\\f", m_current.font);
        m_needSpace = true;
        text(listItemText(block));
        m_out.append("\\tab}");
    }
    if (first) {
        if (bullet) {
            m_out.append("{\\*\\pn\\pnlvlblt\\pnf");
            number(m_symbolFont);
            m_out.append("\\pnindent0{\\pntxtb\\'B7}}");
        } else {
            const char *style = "\\pndec";
            switch (lf.style()) {
            case QTextListFormat::ListLowerAlpha:
                style = "\\pnlcltr";
                break;
            case QTextListFormat::ListUpperAlpha:
                style = "\\pnucltr";
                break;
            case QTextListFormat::ListLowerRoman:
                style = "\\pnlcrm";
                break;
            case QTextListFormat::ListUpperRoman:
                style = "\\pnucrm";
                break;
            default:
                break;
            }
            m_out.append("{\\*\\pn\\pnlvlbody\\pnf");
            number(m_current.font);
            m_out.append("\\pnindent0\\pnstart");
            number(listItemNumber(block));
            m_out.append(style);
            if (!lf.numberPrefix().isEmpty()) {
                m_out.append("{\\pntxtb");
                m_needSpace = true;
                text(lf.numberPrefix());
                m_out.append('}');
            }
            m_out.append("{\\pntxta");
            m_needSpace = true;
            text(lf.numberSuffix());
            m_out.append("}}");
        }
    }
    m_needSpace = false;
}

void Writer::paragraph(const QTextBlock &block, int from, int to, const char *end)
{
    QTextList *list = block.textList();
    QByteArray words = paragraphWords(block);
    // Paragraph properties go out when they change, and on every list's first item.
    const bool restated =
        m_firstParagraph || words != m_lastParagraphWords || list != m_lastList || (list && !m_lastList);
    if (restated) {
        if (!m_firstParagraph)
            m_out.append("\r\n");
        m_out.append("\\pard");
        m_out.append(words);
        m_needSpace = true;
        m_lastParagraphWords = words;
        m_firstParagraph = false;
        if (!list)
            m_lastList = nullptr;
    }
    bool wroteRun = false;
    if (list) {
        m_usesLists = true;
        // the label's font: the paragraph's first run
        const QTextCharFormat first =
            block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
        switchTo(runProps(first, -1));
        wroteRun = true;
        listLabel(block, list, restated);
        m_lastList = list;
    }
    std::pair<int, int> currentLink{-1, -1}; // the link and the field whose groups are open
    RunProps beforeLink;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = fragment.position();
        const int end = start + fragment.length();
        if (end <= from || start >= to)
            continue;
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            // A picture goes out as it came in; one of ours gets its group as kept.
            const QByteArray group = pictureGroupFor(m_document, format.toImageFormat());
            for (int i = std::max(from, start); i < std::min(to, end); ++i)
                m_out.append(group);
            m_needSpace = false;
            continue;
        }
        const RunProps &run = runProps(fragment.charFormat(), fragment.charFormatIndex());
        if (std::pair(run.link, run.field) != currentLink) {
            switchLink(currentLink, {run.link, run.field}, beforeLink);
            currentLink = {run.link, run.field};
        }
        if (!(run == m_current) || !wroteRun) {
            switchTo(run);
            wroteRun = true;
        }
        QString t = fragment.text();
        const int clipStart = std::max(from, start) - start;
        const int clipEnd = std::min(to, end) - start;
        QStringView shown = QStringView(t).sliced(clipStart, clipEnd - clipStart);
        if (format.hasProperty(footnoteMarkProperty)) {
            // A footnote's number is the reader's to count; text typed after it stays text.
            qsizetype digits = 0;
            while (digits < shown.size() && shown[digits].isDigit())
                ++digits;
            if (digits > 0) {
                m_out.append("\\chftn");
                m_needSpace = true;
                shown = shown.sliced(digits);
            }
        }
        if (format.boolProperty(symbolGlyphsProperty)) // shown as Unicode, kept as the font's numbers
            text(glyphNumbersOf(format.fontFamilies().toStringList().value(0), shown.toString()));
        else
            text(shown);
    }
    switchLink(currentLink, {-1, -1}, beforeLink);
    if (!wroteRun || m_current.font < 0) // an empty line keeps its own size
        switchTo(runProps(block.charFormat(), -1));
    m_out.append(end);
    m_needSpace = true;
}

// A link is a HYPERLINK field around its runs, another field its instruction as read around
// them (the link inside); the groups restore what was in force before them. Each pair is
// (link, field), -1 for none.
void Writer::switchLink(std::pair<int, int> from, std::pair<int, int> to, RunProps &beforeLink)
{
    if (from.first >= 0)
        m_out.append("}}}");
    if (from.second >= 0)
        m_out.append("}}}");
    if (from.first >= 0 || from.second >= 0)
        m_current = beforeLink;
    if (to.first >= 0 || to.second >= 0)
        beforeLink = m_current;
    if (to.second >= 0) {
        m_out.append("{\\field");
        m_out.append(m_fieldGroups[to.second]);
        m_out.append("{\\fldrslt{");
        m_needSpace = false;
    }
    if (to.first >= 0) {
        const int link = to.first;
        m_out.append("{\\field{\\*\\fldinst{HYPERLINK \"");
        QString href = m_links[link];
        href.replace(u'"', QLatin1String("%22"));
        m_needSpace = false;
        text(href);
        m_out.append("\"}}{\\fldrslt{");
    }
}

// Word's form, which LibreOffice reads too: each row states its cells' right edges, each
// cell's paragraphs are marked \intbl, the last one ends with \cell. A cell spanning columns
// is one wide cell; one spanning rows is \clvmgf above empty \clvmrg cells. A table inside a
// cell is written in place: its paragraphs \itapN, its cells \nestcell, each row's edges in
// {\*\nesttableprops …\nestrow} followed by {\nonesttables\par} for readers without them.
void Writer::table(QTextTable *table, int from, int to)
{
    const QTextTableFormat format = table->format();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    const int columns = table->columns();
    std::vector<int> rights;
    int right = 0;
    for (int c = 0; c < columns; ++c) {
        double pixels = 0;
        if (c < constraints.size() && constraints[c].type() == QTextLength::FixedLength)
            pixels = constraints[c].rawValue();
        // No column is wider than Word allows (22 inches), whatever a file or a paste said.
        constexpr double widest = 31680;
        right += pixels > 0 ? int(std::lround(std::min(pixels * twipsPerPixel, widest)))
                            : std::max(600, 9000 / std::max(columns, 1));
        rights.push_back(right);
    }
    ++m_tableDepth;
    const bool nested = m_tableDepth > 1;
    for (int r = 0; r < table->rows(); ++r) {
        const QTextTableCell first = table->cellAt(r, 0), last = table->cellAt(r, columns - 1);
        if (last.lastPosition() < from || first.firstPosition() > to)
            continue;
        const QByteArray definition = rowDefinition(table, r, rights);
        if (!nested)
            m_out.append("\r\n" + definition);
        m_lastParagraphWords = "\x01"; // the first paragraph of each row states its words
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.column() != c)
                continue;          // covered by a cell spanning columns
            if (cell.row() != r) { // covered by a cell above: an empty cell merged with it
                m_out.append("\r\n\\pard\\intbl");
                if (nested)
                    word("\\itap", m_tableDepth);
                m_out.append(nested ? "\\nestcell" : "\\cell");
                m_needSpace = true;
                m_lastParagraphWords = "\x01";
                continue;
            }
            cellContent(table, cell, from, to);
        }
        if (nested)
            m_out.append("\r\n{\\*\\nesttableprops" + definition + "\\nestrow}{\\nonesttables\\par}");
        else
            m_out.append("\\row");
        m_needSpace = !nested;
        m_lastParagraphWords = "\x01";
    }
    --m_tableDepth;
    m_lastParagraphWords = "\x01";
    m_lastList = nullptr;
}

QByteArray Writer::rowDefinition(QTextTable *table, int row, const std::vector<int> &rights) const
{
    QByteArray w = "\\trowd\\trgaph108\\trleft0";
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(row, c);
        if (cell.column() != c)
            continue;
        if (cell.rowSpan() > 1)
            w.append(cell.row() == row ? "\\clvmgf" : "\\clvmrg");
        w.append("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                 "\\clbrdrr\\brdrs\\brdrw10\\cellx");
        const int lastColumn = std::min(c + cell.columnSpan(), table->columns()) - 1;
        w.append(QByteArray::number(rights[lastColumn]));
    }
    return w;
}

// A cell's paragraphs, and the tables inside it where they stand.
void Writer::cellContent(QTextTable *outer, const QTextTableCell &cell, int from, int to)
{
    const char *cellEnd = m_tableDepth > 1 ? "\\nestcell" : "\\cell";
    const int lastPosition = cell.lastPosition();
    for (QTextBlock block = m_document.findBlock(cell.firstPosition());
         block.isValid() && block.position() <= lastPosition; block = block.next()) {
        QTextFrame *frame = QTextCursor(block).currentFrame();
        while (frame && frame->parentFrame() && frame->parentFrame() != outer)
            frame = frame->parentFrame();
        if (frame && frame != outer) {
            if (auto *inner = qobject_cast<QTextTable *>(frame)) {
                table(inner, from, to);
                block = m_document.findBlock(inner->lastPosition()); // next() leaves the inner table
                continue;
            }
        }
        const bool lastInCell = block.position() + block.length() > lastPosition;
        paragraph(block, std::max(from, cell.firstPosition()), std::min(to, lastPosition),
                  lastInCell ? cellEnd : "\\par");
        if (lastInCell)
            break;
    }
}

// What the pictures between the positions will take in the file.
qsizetype Writer::pictureBytes(int from, int to) const
{
    bool any = false;
    for (const QTextFormat &format : m_document.allFormats())
        any = any || format.isImageFormat();
    if (!any)
        return 0;
    qsizetype bytes = 0;
    for (QTextBlock block = m_document.findBlock(from); block.isValid() && block.position() <= to; block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment f = it.fragment(); f.charFormat().isImageFormat())
                bytes += pictureGroupFor(m_document, f.charFormat().toImageFormat()).size() * f.length();
    return bytes;
}

// The font and colour tables, with what the body used.
QByteArray Writer::header() const
{
    QByteArray head;
    head.reserve(512 + m_fonts.size() * 40);
    head.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl");
    for (int i = 0; i < m_fonts.size(); ++i) {
        head.append("{\\f" + QByteArray::number(i));
        const bool symbol = i == m_symbolFont;
        head.append(symbol ? "\\fnil\\fcharset2 " : "\\fnil\\fcharset0 ");
        bool needSpace = false;
        appendText(head, m_fonts[i], needSpace);
        head.append(";}");
    }
    head.append("}\r\n");
    if (m_colors.size() > 1) {
        head.append("{\\colortbl ;");
        for (size_t i = 1; i < m_colors.size(); ++i) {
            const QColor &c = m_colors[i];
            head.append("\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                        QByteArray::number(c.blue()) + ';');
        }
        head.append("}\r\n");
    }
    head.append(listTables());
    head.append("{\\*\\generator Quillory;}\\viewkind4\\uc1 \r\n");
    return head;
}

QByteArray Writer::write(int from, int to)
{
    // One buffer for everything: the pictures' groups can make a note many megabytes, and
    // every regrowth would copy them again. The header goes in front of the body at the end,
    // into room kept for it.
    constexpr qsizetype headRoom = 8192;
    m_out.reserve(headRoom + std::max<qsizetype>(1024, qsizetype((to - from) * 1.3)) + pictureBytes(from, to));
    m_out.resize(headRoom);
    // The body first: it decides which fonts and colours the tables hold.
    QTextBlock block = m_document.findBlock(from);
    const bool anyList = [&] {
        for (QTextBlock b = block; b.isValid() && b.position() <= to; b = b.next())
            if (b.textList())
                return true;
        return false;
    }();
    if (anyList) {
        // The bullets' own Symbol entry (charset 2, glyph numbers). It holds no text: text in a
        // font named Symbol gets an ordinary entry, so its characters keep their meaning.
        m_fonts.append(QStringLiteral("Symbol"));
        m_symbolFont = int(m_fonts.size()) - 1;
    }
    m_current.font = -1;
    // Tables, in the order they stand; each is written whole where its first cell starts.
    std::vector<QTextTable *> tables;
    for (QTextFrame *frame : m_document.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(frame); t && t->lastPosition() >= from && t->firstPosition() <= to)
            tables.push_back(t);
    size_t nextTable = 0;
    for (; block.isValid() && block.position() <= to; block = block.next()) {
        if (block.position() == to && block.position() != from && to < m_document.characterCount() - 1)
            break; // a selection that ends at a paragraph's start does not take that paragraph
        if (nextTable < tables.size() && block.position() >= tables[nextTable]->firstPosition()) {
            QTextTable *t = tables[nextTable++];
            table(t, from, to);
            block = m_document.findBlock(t->lastPosition()); // the loop's next() leaves the table
            continue;
        }
        paragraph(block, from, to);
    }
    const QByteArray head = header();
    if (head.size() <= headRoom) {
        std::memcpy(m_out.data() + headRoom - head.size(), head.constData(), size_t(head.size()));
        m_out.remove(0, headRoom - head.size());
    } else {
        m_out.remove(0, headRoom);
        m_out.prepend(head);
    }
    m_out.append("\r\n}\r\n");
    return m_out;
}

} // namespace

QByteArray writeRtf(const QTextDocument &document)
{
    return Writer(document).write(0, document.characterCount() - 1);
}

QByteArray writeRtfSelection(const QTextCursor &selection)
{
    if (!selection.document()) {
        const QTextDocument empty;
        return Writer(empty).write(0, 0);
    }
    return Writer(*selection.document()).write(selection.selectionStart(), selection.selectionEnd());
}

} // namespace rtf
