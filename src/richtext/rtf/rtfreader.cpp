#include "richtext/rtf/rtfreader.h"

#include "richtext/rtf/codepages.h"
#include "richtext/rtf/picturestore.h"
#include "richtext/rtf/rtfpicture.h"
#include "richtext/rtf/symbolfonts.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace rtf {

namespace {

// Limits that keep hostile input linear: deeper groups share the state of the deepest one
// (Outlook writes files nested thousands deep), parameters saturate, tables stop growing.
constexpr int maxGroupDepth = 1000;
constexpr int maxParameter = 1'000'000'000;
constexpr int maxTableEntries = 10'000;
constexpr int maxFallbackSkip = 16;
constexpr int maxTableColumns = 63; // what Word allows; further cells join the last one

// 1 twip = 1/1440 inch; the pane measures paragraphs in pixels at 96 per inch.
constexpr double twipsPerPixel = 15.0;

// A font index no file names: the pending text's properties must be worked out again.
constexpr int staleFont = -2'000'000'000;

// clang-format off
enum class Kw : unsigned char {
    Unknown,
    // destinations we read
    Rtf, FontTable, ColorTable, Field, FieldInst, FieldResult, Pn, PnTextAfter, PnTextBefore, ListTable, List,
    ListLevel, ListOverrideTable, ListOverride, Upr, Ud, ShpPict, NestTableProps,
    // pictures
    Pict,
    // destinations skipped whole
    SkipDestination,
    // document
    Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont,
    // fonts and colours
    F, FCharset, Cpg, Red, Green, Blue,
    // characters
    Plain, Fs, B, I, Ul, UlDouble, UlDotted, UlDash, UlDashDot, UlDashDotDot, UlWave, UlThick, UlWords, UlNone,
    Strike, StrikeDouble, Cf, Cb, Highlight, Super, Sub, NoSuperSub, Up, Dn, Uc, U,
    // special characters
    Par, Line, Tab, Page, Sect, Cell, Row, NestCell, NestRow, TableRowDefaults, CellX, EmDash, EnDash, EmSpace, EnSpace, QmSpace, Bullet, LQuote, RQuote,
    LDblQuote, RDblQuote, Zwj, Zwnj, LtrMark, RtlMark, Bin, FootnoteMark,
    // paragraphs
    Pard, Li, Ri, Fi, Sb, Sa, Sl, SlMult, Ql, Qc, Qr, Qj, RtlPar, LtrPar, Tx, Tqr, Tqc, Tqdec, InTable, Ls, Ilvl,
    // paragraph numbering (Word 6 form) and list table
    PnLvlBullet, PnLvlBody, PnLvlCont, PnLvl, PnDec, PnUcLtr, PnLcLtr, PnUcRm, PnLcRm,
    ListId, LevelNfc,
};
// clang-format on

struct KeywordTable {
    std::unordered_map<std::string_view, Kw> map;
    KeywordTable()
    {
        // clang-format off
        const std::pair<const char *, Kw> entries[] = {
            {"rtf", Kw::Rtf}, {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColorTable}, {"field", Kw::Field},
            {"fldinst", Kw::FieldInst}, {"fldrslt", Kw::FieldResult}, {"pn", Kw::Pn}, {"pntxta", Kw::PnTextAfter},
            {"pntxtb", Kw::PnTextBefore}, {"listtable", Kw::ListTable}, {"list", Kw::List},
            {"listlevel", Kw::ListLevel}, {"listoverridetable", Kw::ListOverrideTable},
            {"listoverride", Kw::ListOverride}, {"upr", Kw::Upr}, {"ud", Kw::Ud},
            // Not text of the document (or an alternative to text shown elsewhere).
            {"info", Kw::SkipDestination}, {"stylesheet", Kw::SkipDestination}, {"pict", Kw::Pict},
            {"shppict", Kw::ShpPict}, {"nesttableprops", Kw::NestTableProps},
            {"pntext", Kw::SkipDestination}, {"listtext", Kw::SkipDestination},
            {"leveltext", Kw::SkipDestination}, {"levelnumbers", Kw::SkipDestination},
            {"listname", Kw::SkipDestination}, {"header", Kw::SkipDestination}, {"headerl", Kw::SkipDestination},
            {"headerr", Kw::SkipDestination}, {"headerf", Kw::SkipDestination}, {"footer", Kw::SkipDestination},
            {"footerl", Kw::SkipDestination}, {"footerr", Kw::SkipDestination}, {"footerf", Kw::SkipDestination},
            {"footnote", Kw::SkipDestination}, {"annotation", Kw::SkipDestination}, {"xe", Kw::SkipDestination},
            {"tc", Kw::SkipDestination}, {"nonshppict", Kw::SkipDestination},
            {"nonesttables", Kw::SkipDestination}, {"filetbl", Kw::SkipDestination},
            {"revtbl", Kw::SkipDestination}, {"ftnsep", Kw::SkipDestination}, {"ftnsepc", Kw::SkipDestination},
            {"aftnsep", Kw::SkipDestination}, {"aftnsepc", Kw::SkipDestination}, {"shp", Kw::SkipDestination},
            {"do", Kw::SkipDestination}, {"objdata", Kw::SkipDestination}, {"objclass", Kw::SkipDestination},
            {"themedata", Kw::SkipDestination}, {"colorschememapping", Kw::SkipDestination},
            {"datastore", Kw::SkipDestination}, {"latentstyles", Kw::SkipDestination},
            {"generator", Kw::SkipDestination}, {"private", Kw::SkipDestination},
            {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca},
            {"ansicpg", Kw::AnsiCodePage}, {"deff", Kw::DefaultFont},
            {"f", Kw::F}, {"fcharset", Kw::FCharset}, {"cpg", Kw::Cpg}, {"red", Kw::Red}, {"green", Kw::Green},
            {"blue", Kw::Blue},
            {"plain", Kw::Plain}, {"fs", Kw::Fs}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul},
            {"uldb", Kw::UlDouble}, {"uld", Kw::UlDotted}, {"uldash", Kw::UlDash}, {"uldashd", Kw::UlDashDot},
            {"uldashdd", Kw::UlDashDotDot}, {"ulwave", Kw::UlWave}, {"ulhwave", Kw::UlWave},
            {"ululdbwave", Kw::UlWave}, {"ulth", Kw::UlThick}, {"ulthd", Kw::UlDotted},
            {"ulthdash", Kw::UlDash}, {"ulthdashd", Kw::UlDashDot}, {"ulthdashdd", Kw::UlDashDotDot},
            {"ulldash", Kw::UlDash}, {"ulthldash", Kw::UlDash}, {"ulw", Kw::UlWords}, {"ulnone", Kw::UlNone},
            {"strike", Kw::Strike}, {"striked", Kw::StrikeDouble}, {"cf", Kw::Cf}, {"cb", Kw::Cb},
            {"chcbpat", Kw::Cb}, {"highlight", Kw::Highlight}, {"super", Kw::Super}, {"sub", Kw::Sub},
            {"nosupersub", Kw::NoSuperSub}, {"up", Kw::Up}, {"dn", Kw::Dn}, {"uc", Kw::Uc}, {"u", Kw::U},
            {"par", Kw::Par}, {"line", Kw::Line}, {"tab", Kw::Tab}, {"page", Kw::Page}, {"sect", Kw::Sect},
            {"cell", Kw::Cell}, {"nestcell", Kw::NestCell}, {"row", Kw::Row}, {"nestrow", Kw::NestRow},
            {"trowd", Kw::TableRowDefaults}, {"cellx", Kw::CellX},
            {"emdash", Kw::EmDash}, {"endash", Kw::EnDash}, {"emspace", Kw::EmSpace},
            {"enspace", Kw::EnSpace}, {"qmspace", Kw::QmSpace}, {"bullet", Kw::Bullet}, {"lquote", Kw::LQuote},
            {"rquote", Kw::RQuote}, {"ldblquote", Kw::LDblQuote}, {"rdblquote", Kw::RDblQuote},
            {"zwj", Kw::Zwj}, {"zwnj", Kw::Zwnj}, {"ltrmark", Kw::LtrMark}, {"rtlmark", Kw::RtlMark},
            {"bin", Kw::Bin}, {"chftn", Kw::FootnoteMark},
            {"pard", Kw::Pard}, {"li", Kw::Li}, {"ri", Kw::Ri}, {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa},
            {"sl", Kw::Sl}, {"slmult", Kw::SlMult}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr},
            {"qj", Kw::Qj}, {"rtlpar", Kw::RtlPar}, {"ltrpar", Kw::LtrPar}, {"tx", Kw::Tx}, {"tqr", Kw::Tqr},
            {"tqc", Kw::Tqc}, {"tqdec", Kw::Tqdec}, {"intbl", Kw::InTable}, {"ls", Kw::Ls}, {"ilvl", Kw::Ilvl},
            {"pnlvlblt", Kw::PnLvlBullet}, {"pnlvlbody", Kw::PnLvlBody}, {"pnlvlcont", Kw::PnLvlCont},
            {"pnlvl", Kw::PnLvl}, {"pndec", Kw::PnDec}, {"pnucltr", Kw::PnUcLtr}, {"pnlcltr", Kw::PnLcLtr},
            {"pnucrm", Kw::PnUcRm}, {"pnlcrm", Kw::PnLcRm},
            {"listid", Kw::ListId}, {"levelnfc", Kw::LevelNfc}, {"levelnfcn", Kw::LevelNfc},
        };
        // clang-format on
        map.reserve(std::size(entries) * 2);
        for (const auto &[name, kw] : entries)
            map.emplace(name, kw);
    }
    Kw find(std::string_view word) const
    {
        const auto it = map.find(word);
        return it == map.end() ? Kw::Unknown : it->second;
    }
};

const KeywordTable &keywords()
{
    static const KeywordTable table;
    return table;
}

// Where the text of a group goes.
enum class Dest : unsigned char {
    Text,
    FontTable,
    ColorTable,
    FieldInst,
    Pn,
    PnTextBefore,
    PnTextAfter,
    ListTable,
    List,
    ListLevel,
    ListOverrideTable,
    ListOverride,
    OverrideLevel,
    Upr,
    NestedRow, // {\*\nesttableprops …}: only its \nestrow counts
    Discard
};

enum class ListKind : unsigned char { None, Bullet, Numbered, Continue };

struct CharProps {
    int font = -1;      // font table index; -1: none named (the document default font)
    int halfPoints = 0; // 0: no size named (the document default size)
    int foreground = 0; // colour table index; 0: automatic
    int background = 0;
    int link = -1;                                                // index into the reader's hyperlink targets
    unsigned char bold = 0, italic = 0, strike = 0, vertical = 0; // vertical: 1 super, 2 sub
    unsigned char underline = 0;                                  // a QTextCharFormat::UnderlineStyle, 0 none
    bool operator==(const CharProps &) const = default;
};

struct CharPropsHash {
    size_t operator()(const CharProps &c) const
    {
        size_t h = size_t(c.font) * 1000003u ^ size_t(c.halfPoints) * 10007u ^ size_t(c.foreground) * 101u ^
                   size_t(c.background) * 4099u ^ size_t(c.link) * 65599u;
        return h ^ (c.bold | c.italic << 1 | c.strike << 2 | c.vertical << 3 | c.underline << 5);
    }
};

struct ParaProps {
    int leftIndent = 0, rightIndent = 0, firstIndent = 0; // twips
    int spaceBefore = 0, spaceAfter = 0, lineSpacing = 0;
    bool lineMultiple = false;
    bool rightToLeft = false;
    bool inTable = false;
    unsigned char align = 0; // 0 left, 1 centre, 2 right, 3 justified
    unsigned char nextTabKind = 0;
    ListKind pnKind = ListKind::None;
    signed char pnStyle = QTextListFormat::ListDecimal;
    int listOverride = 0; // \ls
    int listLevel = 0;    // \ilvl
    QString pnBefore, pnAfter;
    QList<QTextOption::Tab> tabs;
    bool operator==(const ParaProps &) const = default;
};

struct State {
    CharProps ch;
    ParaProps para;
    Dest dest = Dest::Text;
    Dest uprOuter = Dest::Text;      // where an \ud inside this \upr sends its text
    unsigned char fallbackCount = 1; // \uc
    int field = -1;
};

struct Font {
    QStringList families;
    QByteArray nameBytes;
    QString name;
    int codePage = 0;           // 0: the document's
    bool codePageNamed = false; // by \cpg, which wins over \fcharset
    bool symbol = false;
};

struct ListLevelDef {
    int numberFormat = 0; // \levelnfc
};
struct ListDef {
    int id = 0;
    std::vector<ListLevelDef> levels;
};

// A paragraph of a table cell, kept until its row is complete.
struct CellParagraph {
    QTextBlockFormat format;
    QTextCharFormat mark;
    std::vector<std::pair<QString, QTextCharFormat>> runs;
};
using Cell = std::vector<CellParagraph>;

struct ListKey {
    ListKind kind;
    int style;
    int listOverride;
    int level;
    QString before, after;
    bool operator<(const ListKey &o) const
    {
        return std::tie(kind, style, listOverride, level, before, after) <
               std::tie(o.kind, o.style, o.listOverride, o.level, o.before, o.after);
    }
};

QString hyperlinkTarget(const QString &instruction)
{
    const QString trimmed = instruction.trimmed();
    if (!trimmed.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return QString();
    QString target, anchor;
    qsizetype i = 9;
    const qsizetype n = trimmed.size();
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

// The user content a skipped destination group takes with it; 0 for tables of fonts, styles,
// themes and other things the document rebuilds or does without.
unsigned droppedBySkipping(std::string_view word)
{
    if (word == "pict")
        return Pictures;
    if (word == "shp" || word == "do")
        return Drawings;
    if (word == "objdata")
        return Objects;
    if (word == "footnote")
        return Footnotes;
    if (word == "annotation")
        return Comments;
    if (word.starts_with("header") || word.starts_with("footer"))
        return HeadersAndFooters;
    return 0;
}

class Reader {
public:
    Reader(const QByteArray &data, QTextDocument *document)
        : m_p(data.constData())
        , m_end(data.constData() + data.size())
        , m_document(document)
        , m_cursor(document)
    {
        m_stack.reserve(64);
    }

    void run();
    unsigned dropped() const { return m_dropped; }

private:
    // ---- tokens ----
    void controlWord();
    void controlSymbol(char c);
    void keyword(Kw kw, bool hasParam, int param);
    void destination(Kw kw);
    void openGroup();
    void closeGroup();
    void skipGroup(); // from inside a group to just after its closing brace
    void groupSkipped();
    bool opensGroup(const char *at) const;
    void picture(const char *wordAt);
    void skipBinary(int count);

    // ---- text ----
    State &st() { return m_stack.back(); }
    void asciiText(const char *s, qsizetype n);
    void byteText(unsigned char b);
    void unicodeUnit(char16_t unit);
    void special(char16_t c);
    void prepareText();
    bool symbolField(State &s);
    void decodeBytes();
    void flushText();
    int codePage() const;
    const Font *fontFor(const CharProps &ch) const;
    const QTextCharFormat &charFormat(const CharProps &ch);

    // ---- paragraphs ----
    void endParagraph();
    void commitParagraph();
    CellParagraph takeParagraph();
    void endCell(bool withCurrentParagraph = true);
    void endRow();
    bool rowPending() const { return !m_rowCells.empty() || !m_cellParagraphs.empty(); }
    void applyList(const ParaProps &p);
    QTextBlockFormat blockFormat(const ParaProps &p);
    ListKey listKey(const ParaProps &p) const;

    // ---- tables of the header ----
    void fontTableText(const char *s, qsizetype n);
    void finishFontName();
    void colorTableText(const char *s, qsizetype n);

    void tablesChanged(); // fonts, colours or code pages: formats must be built anew
    void finish();

    const char *m_p;
    const char *const m_end;
    QTextDocument *m_document;
    QTextCursor m_cursor;
    std::vector<State> m_stack;
    int m_overflowDepth = 0;
    bool m_star = false;
    const char *m_groupOpenAt = nullptr; // just after the last '{'
    int m_fallbackSkip = 0; // characters still to skip after \uN
    unsigned m_dropped = 0; // DroppedContent met on the way

    int m_ansiCodePage = 1252;
    int m_footnotes = 0;
    int m_defaultFont = -1;
    QHash<int, Font> m_fonts;
    int m_fontEntry = -1; // font being read in the font table
    std::vector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSeen = false;
    std::vector<QString> m_fieldInstructions;
    std::vector<QString> m_links;
    std::vector<ListDef> m_lists;
    std::unordered_map<int, std::pair<int, int>> m_overrides; // \ls → \listid, own format or -1
    int m_overrideListId = 0;
    int m_overrideFormat = -1;
    std::unordered_map<int, int> m_listById; // \listid → index in m_lists

    // pending text of the current run
    QString m_text;
    QByteArray m_bytes;
    int m_bytesCodePage = 0;
    bool m_expectTrail = false;
    bool m_openHighSurrogate = false;
    CharProps m_textProps{.font = staleFont};
    bool m_charDirty = true;
    bool m_symbolFont = false; // the pending text's font is a symbol font
    int m_textCodePage = 1252; // and its code page

    // formats recently built, most recent last
    std::unordered_map<CharProps, QTextCharFormat, CharPropsHash> m_formatCache;
    ParaProps m_blockProps;
    QTextBlockFormat m_blockFormat;
    bool m_blockFormatValid = false;

    std::vector<std::pair<QString, QTextCharFormat>> m_runs; // the paragraph being read
    int m_paragraphs = 0;                                    // paragraphs in the document so far
    // A nested table's cell or row ended: a tab or a line break before more text.
    char16_t m_cellPending = 0;
    // tables: the row being read, its cell boundaries, the table it continues
    std::vector<Cell> m_rowCells;
    Cell m_cellParagraphs;
    std::vector<int> m_cellRights; // \cellx, twips
    QTextTable *m_table = nullptr;
    bool m_reuseBlock = false; // the empty block after a table takes the next paragraph
    std::map<ListKey, QTextList *> m_openLists;
};

// ---- tokens ------------------------------------------------------------------------------

void Reader::run()
{
    m_cursor.beginEditBlock();
    // Start at the opening brace of "{\rtf".
    while (m_p < m_end && *m_p != '{')
        ++m_p;
    while (m_p < m_end) {
        const char c = *m_p;
        switch (c) {
        case '{':
            ++m_p;
            m_groupOpenAt = m_p;
            m_fallbackSkip = 0;
            openGroup();
            break;
        case '}':
            ++m_p;
            m_fallbackSkip = 0;
            if (m_stack.size() == 1 && m_overflowDepth == 0) { // the document's own group: whatever follows is not ours
                finish();
                return;
            }
            closeGroup();
            break;
        case '\\':
            ++m_p;
            if (m_p >= m_end)
                break;
            if ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= 'A' && *m_p <= 'Z'))
                controlWord();
            else
                controlSymbol(*m_p++);
            break;
        case '\r':
        case '\n':
        case '\0':
            ++m_p;
            break;
        case '\t':
            ++m_p;
            if (m_fallbackSkip > 0)
                --m_fallbackSkip;
            else if (!m_stack.empty())
                special(u'\t');
            break;
        default: {
            if (m_stack.empty()) { // text before the first group cannot happen: we start at '{'
                ++m_p;
                break;
            }
            if (m_fallbackSkip > 0) {
                --m_fallbackSkip;
                ++m_p;
                break;
            }
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x80) {
                ++m_p;
                byteText(u);
                break;
            }
            if (u < 0x20) { // stray control characters carry no text
                ++m_p;
                break;
            }
            const char *start = m_p;
            while (m_p < m_end) {
                const auto x = static_cast<unsigned char>(*m_p);
                if (x < 0x20 || x >= 0x80 || x == '\\' || x == '{' || x == '}')
                    break;
                ++m_p;
            }
            asciiText(start, m_p - start);
        }
        }
    }
    finish(); // input ended inside groups: keep what was read
}

void Reader::controlWord()
{
    const char *start = m_p;
    while (m_p < m_end && ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= 'A' && *m_p <= 'Z')))
        ++m_p;
    const std::string_view word(start, std::min<size_t>(m_p - start, 40));
    bool negative = false;
    bool hasParam = false;
    long long value = 0;
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && *(m_p + 1) >= '0' && *(m_p + 1) <= '9') {
        negative = true;
        ++m_p;
    }
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
        hasParam = true;
        if (value < maxParameter)
            value = value * 10 + (*m_p - '0');
        ++m_p;
    }
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    const int param = int(std::min<long long>(value, maxParameter)) * (negative ? -1 : 1);
    const Kw kw = keywords().find(word);
    if (kw == Kw::Bin) { // its data is never text, and never tokens
        skipBinary(hasParam ? param : 0);
        if (m_fallbackSkip > 0)
            --m_fallbackSkip;
        return;
    }
    if (m_fallbackSkip > 0) {
        --m_fallbackSkip;
        m_star = false;
        return;
    }
    if (m_stack.empty())
        return;
    const bool star = m_star;
    m_star = false;
    if (kw == Kw::SkipDestination) {
        m_dropped |= droppedBySkipping(word);
        skipGroup();
        return;
    }
    if (kw >= Kw::Rtf && kw <= Kw::NestTableProps) {
        destination(kw);
        return;
    }
    if (kw == Kw::Pict) {
        picture(start - 1);
        return;
    }
    if (star) { // "\*\word": a destination we do not know
        m_dropped |= droppedBySkipping(word);
        skipGroup();
        return;
    }
    keyword(kw, hasParam, param);
}

void Reader::controlSymbol(char c)
{
    if (c == '\'') {
        // Two hex digits; anything else is dropped with the escape.
        auto hex = [](char h) {
            if (h >= '0' && h <= '9')
                return h - '0';
            if (h >= 'a' && h <= 'f')
                return h - 'a' + 10;
            if (h >= 'A' && h <= 'F')
                return h - 'A' + 10;
            return -1;
        };
        const int hi = m_p < m_end ? hex(*m_p) : -1;
        const int lo = m_p + 1 < m_end ? hex(*(m_p + 1)) : -1;
        m_p = std::min(m_p + 2, m_end);
        if (m_fallbackSkip > 0) {
            --m_fallbackSkip;
            return;
        }
        if (hi >= 0 && lo >= 0 && !m_stack.empty())
            byteText(static_cast<unsigned char>(hi * 16 + lo));
        return;
    }
    if (m_fallbackSkip > 0) {
        --m_fallbackSkip;
        return;
    }
    if (m_stack.empty())
        return;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        asciiText(&c, 1);
        break;
    case '*':
        // An ignorable destination only where a group starts; elsewhere the word after it
        // counts like any other.
        m_star = opensGroup(m_p - 2);
        break;
    case '~':
        special(u'\u00A0');
        break;
    case '-':
        special(u'\u00AD');
        break;
    case '_':
        special(u'\u2011');
        break;
    case '\r':
    case '\n':
        keyword(Kw::Par, false, 0);
        break;
    case '\t':
        special(u'\t');
        break;
    default:
        break; // \: \| and the like: index and formula marks
    }
}

void Reader::destination(Kw kw)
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
        if (m_fieldInstructions.size() < size_t(maxTableEntries) * 10) {
            m_fieldInstructions.emplace_back();
            s.field = int(m_fieldInstructions.size()) - 1;
        }
        break;
    case Kw::FieldInst:
        s.dest = s.field >= 0 ? Dest::FieldInst : Dest::Discard;
        break;
    case Kw::FieldResult:
        if (s.dest == Dest::FieldInst)
            s.dest = Dest::Text;
        if (s.field >= 0 && symbolField(s))
            break;
        if (s.field >= 0) {
            // No address is longer; a longer one would be written again for every paragraph.
            constexpr qsizetype longestAddress = 4096;
            QString target = hyperlinkTarget(m_fieldInstructions[s.field]);
            if (target.size() > longestAddress)
                target.clear();
            m_fieldInstructions[s.field].clear();
            if (!target.isEmpty()) {
                if (m_links.empty() || m_links.back() != target)
                    m_links.push_back(target);
                s.ch.link = int(m_links.size()) - 1;
                m_charDirty = true;
            }
        }
        break;
    case Kw::Pn:
        s.dest = Dest::Pn;
        s.para.pnKind = ListKind::Numbered;
        s.para.pnStyle = QTextListFormat::ListDecimal;
        s.para.pnBefore.clear();
        s.para.pnAfter.clear();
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

void Reader::keyword(Kw kw, bool hasParam, int param)
{
    State &s = st();
    const int on = hasParam ? param : 1;
    auto charChange = [this] { m_charDirty = true; };
    switch (kw) {
    case Kw::Unknown:
        break;
    // document
    case Kw::Ansi:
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
    // fonts and colours
    case Kw::F:
        if (s.dest == Dest::FontTable) {
            finishFontName();
            if (m_fonts.size() < maxTableEntries || m_fonts.contains(param)) {
                m_fontEntry = param;
                m_fonts[param] = Font();
            } else {
                m_fontEntry = -1;
            }
        } else if (s.ch.font != param) {
            s.ch.font = param;
            charChange();
        }
        break;
    case Kw::FCharset:
        if (s.dest == Dest::FontTable && m_fontEntry >= 0) {
            Font &f = m_fonts[m_fontEntry];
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
    // characters
    case Kw::Plain:
        s.ch = CharProps{.link = s.ch.link};
        charChange();
        break;
    case Kw::Fs:
        s.ch.halfPoints = hasParam ? std::clamp(param, 0, 3276) : 24;
        charChange();
        break;
    case Kw::B:
        s.ch.bold = on != 0;
        charChange();
        break;
    case Kw::I:
        s.ch.italic = on != 0;
        charChange();
        break;
    case Kw::Ul:
        s.ch.underline = on != 0 ? QTextCharFormat::SingleUnderline : 0;
        charChange();
        break;
    case Kw::UlDouble:
    case Kw::UlThick:
    case Kw::UlWords:
        s.ch.underline = on ? QTextCharFormat::SingleUnderline : 0;
        charChange();
        break;
    case Kw::UlDotted:
        s.ch.underline = on ? QTextCharFormat::DotLine : 0;
        charChange();
        break;
    case Kw::UlDash:
        s.ch.underline = on ? QTextCharFormat::DashUnderline : 0;
        charChange();
        break;
    case Kw::UlDashDot:
        s.ch.underline = on ? QTextCharFormat::DashDotLine : 0;
        charChange();
        break;
    case Kw::UlDashDotDot:
        s.ch.underline = on ? QTextCharFormat::DashDotDotLine : 0;
        charChange();
        break;
    case Kw::UlWave:
        s.ch.underline = on ? QTextCharFormat::WaveUnderline : 0;
        charChange();
        break;
    case Kw::UlNone:
        s.ch.underline = 0;
        charChange();
        break;
    case Kw::Strike:
    case Kw::StrikeDouble:
        s.ch.strike = on != 0;
        charChange();
        break;
    case Kw::Cf:
        s.ch.foreground = std::max(param, 0);
        charChange();
        break;
    case Kw::Cb:
    case Kw::Highlight:
        s.ch.background = std::max(param, 0);
        charChange();
        break;
    case Kw::Super:
        s.ch.vertical = on ? 1 : 0;
        charChange();
        break;
    case Kw::Sub:
        s.ch.vertical = on ? 2 : 0;
        charChange();
        break;
    case Kw::NoSuperSub:
        s.ch.vertical = 0;
        charChange();
        break;
    case Kw::Up:
        s.ch.vertical = (hasParam && param == 0) ? 0 : 1;
        charChange();
        break;
    case Kw::Dn:
        s.ch.vertical = (hasParam && param == 0) ? 0 : 2;
        charChange();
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
    case Kw::Par:
    case Kw::Page:
        if (s.dest == Dest::FontTable && m_stack.size() >= 2 && m_stack[m_stack.size() - 2].dest != Dest::FontTable) {
            // A font table that is never closed swallows the body: read the body as text.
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
    case Kw::Row:
        if (s.dest == Dest::Text)
            endRow();
        break;
    case Kw::Cell:
        if (s.dest == Dest::Text)
            endCell();
        break;
    case Kw::TableRowDefaults:
        if (s.dest == Dest::Text)
            m_cellRights.clear();
        break;
    case Kw::CellX:
        if (s.dest == Dest::Text && m_cellRights.size() < size_t(maxTableColumns))
            m_cellRights.push_back(param);
        break;
    case Kw::NestRow: // a table inside a cell: its rows become lines of the cell
        if (s.dest == Dest::Text || s.dest == Dest::NestedRow)
            m_cellPending = QChar::LineSeparator;
        break;
    case Kw::NestCell:
        if (s.dest == Dest::Text) {
            if (m_cellPending)
                prepareText(); // the previous cell was empty: its separator goes out now
            m_cellPending = u'\t';
        }
        break;
    case Kw::Line:
        special(QChar::LineSeparator);
        break;
    case Kw::FootnoteMark: // the footnote itself is not shown, its number in the text is
        if (s.dest == Dest::Text)
            for (const QChar c : QString::number(++m_footnotes))
                special(c.unicode());
        break;
    case Kw::Tab:
        special(u'\t');
        break;
    case Kw::EmDash:
        special(u'\u2014');
        break;
    case Kw::EnDash:
        special(u'\u2013');
        break;
    case Kw::EmSpace:
        special(u'\u2003');
        break;
    case Kw::EnSpace:
        special(u'\u2002');
        break;
    case Kw::QmSpace:
        special(u'\u2005');
        break;
    case Kw::Bullet:
        special(u'\u2022');
        break;
    case Kw::LQuote:
        special(u'\u2018');
        break;
    case Kw::RQuote:
        special(u'\u2019');
        break;
    case Kw::LDblQuote:
        special(u'\u201C');
        break;
    case Kw::RDblQuote:
        special(u'\u201D');
        break;
    case Kw::Zwj:
        special(u'\u200D');
        break;
    case Kw::Zwnj:
        special(u'\u200C');
        break;
    case Kw::LtrMark:
        special(u'\u200E');
        break;
    case Kw::RtlMark:
        special(u'\u200F');
        break;
    // paragraphs
    case Kw::Pard:
        if (s.dest == Dest::FontTable && m_stack.size() >= 2 && m_stack[m_stack.size() - 2].dest != Dest::FontTable) {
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
    case Kw::InTable:
        s.para.inTable = true;
        break;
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

void Reader::openGroup()
{
    if (m_stack.empty()) {
        m_stack.emplace_back();
        return;
    }
    if (int(m_stack.size()) >= maxGroupDepth) {
        ++m_overflowDepth;
        return;
    }
    m_stack.push_back(m_stack.back());
}

void Reader::closeGroup()
{
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return;
    }
    if (m_stack.empty())
        return;
    State &closing = m_stack.back();
    if (closing.dest == Dest::FontTable && m_fontEntry >= 0)
        finishFontName();
    if (closing.dest == Dest::ColorTable && m_colorSeen) // last colour without its ';'
        colorTableText(";", 1);
    if (m_stack.size() >= 2) {
        State &parent = m_stack[m_stack.size() - 2];
        // {\*\pn ...} and its {\pntxtb ...} set the numbering of the enclosing paragraph.
        if (closing.dest == Dest::Pn || closing.dest == Dest::PnTextBefore || closing.dest == Dest::PnTextAfter) {
            if (parent.dest == Dest::Pn || closing.dest == Dest::Pn) {
                parent.para.pnKind = closing.para.pnKind;
                parent.para.pnStyle = closing.para.pnStyle;
                parent.para.pnBefore = closing.para.pnBefore;
                parent.para.pnAfter = closing.para.pnAfter;
            }
        }
    }
    m_stack.pop_back();
    m_charDirty = true;
}

void Reader::skipGroup()
{
    // Called just inside a group (its '{' consumed, its state pushed or counted).
    int depth = 1;
    while (m_p < m_end) {
        const char c = *m_p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                break;
        } else if (c == '\\' && m_p < m_end) {
            const char d = *m_p;
            if (d == 'b' && m_end - m_p > 3 && m_p[1] == 'i' && m_p[2] == 'n' &&
                ((m_p[3] >= '0' && m_p[3] <= '9') || m_p[3] == '-')) {
                m_p += 3;
                bool negative = false;
                if (*m_p == '-') {
                    negative = true;
                    ++m_p;
                }
                long long n = 0;
                while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                    if (n < maxParameter)
                        n = n * 10 + (*m_p - '0');
                    ++m_p;
                }
                if (m_p < m_end && *m_p == ' ')
                    ++m_p;
                skipBinary(negative ? 0 : int(std::min<long long>(n, maxParameter)));
            } else {
                ++m_p; // an escaped brace or backslash is not structure
            }
        }
    }
    groupSkipped();
}

void Reader::groupSkipped()
{
    // The group is gone: forget its state, as its closing brace would have.
    if (m_overflowDepth > 0)
        --m_overflowDepth;
    else if (m_stack.size() > 1)
        m_stack.pop_back();
    m_charDirty = true;
    m_star = false;
}

bool Reader::opensGroup(const char *at) const
{
    const char *q = m_groupOpenAt;
    if (!q || q > at)
        return false;
    while (q < at && (*q == '\r' || *q == '\n' || *q == ' '))
        ++q;
    return q == at;
}

// A {\pict …} group: the picture goes into the text where it stands, its group kept as read.
void Reader::picture(const char *wordAt)
{
    if (m_stack.size() < 2 && m_overflowDepth == 0)
        return; // a \pict in the document's own group has no group of its own
    const bool shown = st().dest == Dest::Text;
    PictureInfo info;
    const char *end = scanPictureGroup(m_p, m_end, &info, false);
    if (shown && !(info.goalWidth > 0 && info.goalHeight > 0) && !(info.width > 0 && info.height > 0))
        scanPictureGroup(m_p, m_end, &info, true); // the size must come from the image itself
    // From its brace when \pict starts the group; otherwise "{" and the words from \pict on,
    // so that no text of the group is written twice.
    const char *from = wordAt;
    if (m_groupOpenAt) {
        const char *q = m_groupOpenAt;
        while (q < wordAt && (*q == '\r' || *q == '\n' || *q == ' '))
            ++q;
        if (q + 2 <= wordAt && q[0] == '\\' && q[1] == '*')
            q += 2;
        if (q == wordAt)
            from = m_groupOpenAt - 1;
    }
    QByteArray group;
    if (shown) {
        group.reserve(end - from + 2);
        if (from == wordAt)
            group.append('{');
        group.append(from, end - from);
        if (!group.endsWith('}')) // the file ended inside the group
            group.append('}');
    }
    m_p = end;
    groupSkipped();
    if (!shown)
        return;
    const QString name = addPicture(group);
    prepareText();
    flushText();
    m_runs.emplace_back(QString(QChar::ObjectReplacementCharacter), pictureFormat(name, displaySize(info)));
}

void Reader::skipBinary(int count)
{
    m_p += std::min<qsizetype>(std::max(count, 0), m_end - m_p);
}

// ---- text --------------------------------------------------------------------------------

const Font *Reader::fontFor(const CharProps &ch) const
{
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
    if (m_cellPending) {
        decodeBytes();
        m_text += QChar(m_cellPending);
        m_cellPending = 0;
    }
}

void Reader::asciiText(const char *s, qsizetype n)
{
    switch (st().dest) {
    case Dest::Text:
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
    if (!m_bytes.isEmpty() && cp != m_bytesCodePage)
        decodeBytes();
    if (m_bytes.isEmpty() && m_openHighSurrogate) {
        m_text.back() = QChar(0xFFFD);
        m_openHighSurrogate = false;
    }
    m_bytesCodePage = cp;
    m_bytes.append(char(b));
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
    const auto known = m_formatCache.find(ch);
    if (known != m_formatCache.end())
        return known->second;
    QTextCharFormat f;
    if (const Font *font = fontFor(ch); font && !font->families.isEmpty())
        f.setFontFamilies(font->families);
    if (ch.halfPoints > 0)
        f.setFontPointSize(ch.halfPoints / 2.0);
    if (ch.bold)
        f.setFontWeight(QFont::Bold);
    if (ch.italic)
        f.setFontItalic(true);
    if (ch.underline == QTextCharFormat::SingleUnderline)
        f.setFontUnderline(true);
    else if (ch.underline)
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(ch.underline));
    if (ch.strike)
        f.setFontStrikeOut(true);
    if (ch.foreground > 0 && size_t(ch.foreground) < m_colors.size() && m_colors[ch.foreground].isValid())
        f.setForeground(m_colors[ch.foreground]);
    if (ch.background > 0 && size_t(ch.background) < m_colors.size() && m_colors[ch.background].isValid())
        f.setBackground(m_colors[ch.background]);
    if (ch.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (ch.link >= 0) {
        f.setAnchor(true);
        f.setAnchorHref(m_links[ch.link]);
    }
    if (m_formatCache.size() >= 4096) // hostile input: keep the cache small
        m_formatCache.clear();
    return m_formatCache.emplace(ch, f).first->second;
}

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
    const uint code = m.captured(1).toUInt(&ok, 0);
    if (!ok || code == 0 || code > 0xFFFF)
        return false;
    const QString rest = m.captured(2);
    const QRegularExpressionMatch f = fontName.match(rest);
    const QString family = f.hasMatch() ? (f.captured(1).isEmpty() ? f.captured(2) : f.captured(1)).trimmed() : QString();
    const bool unicode = rest.contains(QLatin1String("\\u"));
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
    s.dest = Dest::Discard;
    return true;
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
    if (const Font *font = fontFor(m_textProps); font && !font->families.isEmpty() && isSymbolFont(font->families[0]))
        if (QTextCharFormat shown = format; showSymbolsAsUnicode(font->families[0], m_text, &shown)) {
            m_runs.emplace_back(std::move(m_text), shown);
            m_text = QString();
            return;
        }
    m_runs.emplace_back(std::move(m_text), format);
    m_text = QString();
}

// ---- paragraphs --------------------------------------------------------------------------

void Reader::endParagraph()
{
    flushText();
    commitParagraph();
    m_cellPending = 0;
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
    if (p.inTable) { // ends with its cell
        m_cellParagraphs.push_back(takeParagraph());
        return;
    }
    if (rowPending()) { // a row without its \row: still a row, this paragraph follows it
        std::vector<std::pair<QString, QTextCharFormat>> runs;
        runs.swap(m_runs);
        endRow();
        m_runs.swap(runs);
    }
    m_table = nullptr;
    const QTextBlockFormat format = blockFormat(p);
    // an empty line keeps the size of its mark
    const QTextCharFormat mark = m_runs.empty() ? charFormat(st().ch) : QTextCharFormat();
    if (m_paragraphs == 0 || m_reuseBlock) {
        m_reuseBlock = false;
        m_cursor.setBlockFormat(format);
        if (m_runs.empty())
            m_cursor.setBlockCharFormat(mark);
    } else {
        m_cursor.insertBlock(format, mark);
    }
    ++m_paragraphs;
    for (const auto &[text, charFormat] : m_runs)
        m_cursor.insertText(text, charFormat);
    m_runs.clear();
    applyList(p);
}

CellParagraph Reader::takeParagraph()
{
    flushText();
    CellParagraph paragraph{blockFormat(st().para), m_runs.empty() ? charFormat(st().ch) : QTextCharFormat(), {}};
    paragraph.runs.swap(m_runs);
    return paragraph;
}

void Reader::endCell(bool withCurrentParagraph)
{
    m_cellPending = 0;
    if (withCurrentParagraph)
        m_cellParagraphs.push_back(takeParagraph());
    if (m_rowCells.size() < size_t(maxTableColumns)) {
        m_rowCells.push_back(std::move(m_cellParagraphs));
    } else { // more cells than a row may hold: they join the last one
        Cell &last = m_rowCells.back();
        std::move(m_cellParagraphs.begin(), m_cellParagraphs.end(), std::back_inserter(last));
    }
    m_cellParagraphs.clear();
}

// A complete row goes into the document: into the table above it when there is one.
void Reader::endRow()
{
    flushText();
    if (!m_runs.empty()) // text after the last \cell
        endCell();
    else if (!m_cellParagraphs.empty()) // paragraphs after it
        endCell(false);
    m_cellPending = 0;
    if (m_rowCells.empty())
        return;
    const int columns = int(m_rowCells.size());
    int row = 0;
    if (!m_table) {
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(0x80, 0x80, 0x80));
        format.setCellSpacing(0);
        format.setCellPadding(3);
        format.setBorderCollapse(true);
        format.setAlignment(Qt::AlignLeft);
        if (int(m_cellRights.size()) == columns) {
            QList<QTextLength> widths;
            int left = 0;
            for (const int right : m_cellRights) {
                widths << QTextLength(QTextLength::FixedLength, std::clamp(right - left, 150, 31680) / twipsPerPixel);
                left = std::max(left, right);
            }
            format.setColumnWidthConstraints(widths);
        }
        // The table takes the place of the next paragraph; the empty block after it is the
        // paragraph that follows.
        m_table = m_cursor.insertTable(1, columns, format);
        ++m_paragraphs;
    } else {
        m_table->appendRows(1);
        row = m_table->rows() - 1;
        if (m_table->columns() < columns)
            m_table->appendColumns(columns - m_table->columns());
    }
    for (int c = 0; c < columns; ++c) {
        QTextCursor cell = m_table->cellAt(row, c).firstCursorPosition();
        bool first = true;
        for (const CellParagraph &paragraph : m_rowCells[c]) {
            if (first) {
                cell.setBlockFormat(paragraph.format);
                if (paragraph.runs.empty())
                    cell.setBlockCharFormat(paragraph.mark);
                first = false;
            } else {
                cell.insertBlock(paragraph.format, paragraph.mark);
            }
            for (const auto &[text, charFormat] : paragraph.runs)
                cell.insertText(text, charFormat);
        }
    }
    m_rowCells.clear();
    m_cursor.movePosition(QTextCursor::End);
    m_reuseBlock = true;
    m_openLists.clear();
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
        const auto def = m_listById.find(ov->second.first);
        if (ov->second.second < 0 && def != m_listById.end()) {
            const ListDef &list = m_lists[def->second];
            if (size_t(p.listLevel) < list.levels.size())
                format = list.levels[p.listLevel].numberFormat;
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
            return ListKey{ListKind::None, 0, 0, 0, {}, {}};
        default:
            style = QTextListFormat::ListDisc;
            break;
        }
        const ListKind kind = style == QTextListFormat::ListDisc ? ListKind::Bullet : ListKind::Numbered;
        return ListKey{kind, style, p.listOverride, p.listLevel, {}, {}};
    }
    if (p.pnKind == ListKind::Bullet)
        return ListKey{ListKind::Bullet, QTextListFormat::ListDisc, 0, 0, {}, {}};
    if (p.pnKind == ListKind::Numbered)
        return ListKey{ListKind::Numbered, p.pnStyle, 0, 0, p.pnBefore, p.pnAfter};
    return ListKey{ListKind::None, 0, 0, 0, {}, {}};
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
        const bool fromTable = key.listOverride > 0;
        format.setNumberPrefix(fromTable ? QString() : key.before);
        format.setNumberSuffix(fromTable ? QStringLiteral(".") : key.after);
    }
    m_openLists.emplace(key, m_cursor.createList(format));
}

// ---- header tables -----------------------------------------------------------------------

void Reader::fontTableText(const char *s, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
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
    codepages::decodeAppend(f.nameBytes.constData(), f.nameBytes.size(), f.codePage > 0 ? f.codePage : m_ansiCodePage,
                            f.name);
    f.nameBytes.clear();
    const QString name = f.name.trimmed();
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
    flushText();
    m_formatCache.clear();
    m_textProps.font = staleFont;
    m_charDirty = true;
}

void Reader::finish()
{
    if (m_stack.empty())
        m_stack.emplace_back(); // closed early: the last state no longer matters
    flushText();
    if (!m_runs.empty()) // the last paragraph had no \par
        commitParagraph();
    if (rowPending())
        endRow();
    m_cursor.endEditBlock();
}

} // namespace

bool looksLikeRtf(const QByteArray &data)
{
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf");
}

bool readRtf(const QByteArray &data, QTextDocument *document, unsigned *dropped)
{
    if (!looksLikeRtf(data))
        return false;
    document->clear();
    Reader reader(data, document);
    reader.run();
    if (dropped)
        *dropped = reader.dropped();
    return true;
}

QStringList droppedContentNames(unsigned dropped)
{
    static const std::pair<DroppedContent, const char *> names[] = {
        {Pictures, "pictures"},   {Drawings, "drawings"}, {Objects, "embedded objects"},
        {Footnotes, "footnotes"}, {Comments, "comments"}, {HeadersAndFooters, "headers and footers"},
        {Tables, "tables"},
    };
    QStringList result;
    for (const auto &[flag, name] : names)
        if (dropped & flag)
            result << QString::fromLatin1(name);
    return result;
}

} // namespace rtf
