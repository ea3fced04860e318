#include "richtext/pastedhtml.h"

#include "richtext/pastedstyles.h"
#include "richtext/rtf/rtftext.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pastedhtml {

namespace {

constexpr double twipsPerPixel = 15.0;
constexpr double pointsPerPixel = 72.0 / 96.0; // CSS pixels

// A control word with its number, written without a string of its own for the number.
void appendWord(QByteArray &out, const char *word, long long n)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(word);
    out.append(digits, end - digits);
}

// A hash for the style attributes seen (a few hundred characters each), four characters at a
// time: equal hashes are compared as text, so it need not be strong.
size_t quickHash(QStringView s)
{
    uint64_t h = 14695981039346656037ull ^ uint64_t(s.size());
    const char16_t *p = s.utf16();
    qsizetype i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        h = (h ^ w) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < s.size(); ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return size_t(h);
}

// Thrown at markup the reader does not follow: the whole paste goes to Qt's import instead.
struct NotFollowed {};

enum class Tag {
    Html,
    Head,
    Body,
    Meta,
    Title,
    P,
    Div,
    Span,
    Font,
    B,
    Strong,
    I,
    Em,
    U,
    S,
    Strike,
    Sub,
    Sup,
    A,
    Br,
    H1,
    H2,
    H3,
    H4,
    H5,
    H6,
    Ul,
    Ol,
    Li,
    Table,
    Tbody,
    Thead,
    Tfoot,
    Tr,
    Td,
    Th
};

bool tagNamed(QStringView name, Tag &tag)
{
    static const std::pair<std::string_view, Tag> tags[] = {
        {"html", Tag::Html},   {"head", Tag::Head},   {"body", Tag::Body},     {"meta", Tag::Meta},
        {"title", Tag::Title}, {"p", Tag::P},         {"div", Tag::Div},       {"span", Tag::Span},
        {"font", Tag::Font},   {"b", Tag::B},         {"strong", Tag::Strong}, {"i", Tag::I},
        {"em", Tag::Em},       {"u", Tag::U},         {"s", Tag::S},           {"sub", Tag::Sub},
        {"sup", Tag::Sup},     {"a", Tag::A},         {"br", Tag::Br},         {"h1", Tag::H1},
        {"h2", Tag::H2},       {"h3", Tag::H3},       {"h4", Tag::H4},         {"h5", Tag::H5},
        {"h6", Tag::H6},       {"ul", Tag::Ul},       {"ol", Tag::Ol},         {"li", Tag::Li},
        {"table", Tag::Table}, {"tbody", Tag::Tbody}, {"thead", Tag::Thead},   {"tfoot", Tag::Tfoot},
        {"tr", Tag::Tr},       {"td", Tag::Td},       {"th", Tag::Th}};
    char lower[8];
    if (name.size() >= qsizetype(sizeof lower))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        lower[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c < 0x80 ? c : 0);
    }
    const std::string_view wanted(lower, size_t(name.size()));
    for (const auto &[known, value] : tags)
        if (known == wanted) {
            tag = value;
            return true;
        }
    return false;
}

bool isHeading(Tag t)
{
    return t >= Tag::H1 && t <= Tag::H6;
}

// Paragraph-like elements: each holds text of its own and makes one paragraph.
bool makesParagraph(Tag t)
{
    return t == Tag::P || t == Tag::Div || isHeading(t) || t == Tag::Li || t == Tag::Td || t == Tag::Th;
}

bool isInline(Tag t)
{
    switch (t) {
    case Tag::Span:
    case Tag::Font:
    case Tag::B:
    case Tag::Strong:
    case Tag::I:
    case Tag::Em:
    case Tag::U:
    case Tag::S:
    case Tag::Strike:
    case Tag::Sub:
    case Tag::Sup:
    case Tag::A:
        return true;
    default:
        return false;
    }
}

// What an element gives the text in it, as Qt's import hands it down.
struct Props {
    QString family;
    double points = 0, pixels = 0; // font-size as given; 0: none
    double headingScale = 0;       // an <h1> … <h5> without a size of its own
    signed char bold = -1, italic = -1;
    bool underline = false, strike = false;
    signed char vertical = 0;        // 1 super, 2 sub
    int color = -1, background = -1; // RGB; -1: none (the note's own)
    int link = -1;                   // index of the address
    int align = 0;                   // 0 none, 1 left, 2 centre, 3 right, 4 justified
};

// What a style attribute says; unset fields leave what the element inherits.
struct Declared {
    QString family;
    double points = 0, pixels = 0;
    signed char bold = -1, italic = -1, underline = -1, strike = -1;
    int color = -2, background = -2; // -1: transparent
    int align = -1;

    void applyTo(Props &p) const
    {
        if (!family.isEmpty())
            p.family = family;
        if (points > 0)
            p.points = points;
        if (pixels > 0)
            p.pixels = pixels;
        if (bold >= 0)
            p.bold = bold;
        if (italic >= 0)
            p.italic = italic;
        if (underline >= 0)
            p.underline = underline;
        if (strike >= 0)
            p.strike = strike;
        if (color > -2)
            p.color = color;
        if (background > -2)
            p.background = background;
        if (align >= 0)
            p.align = align;
    }
};

struct Element {
    Tag tag;
    Props props;
    bool childSeen = false; // text after a child element is no longer the element's own
};

struct ListLevel {
    int id;    // \ls
    int level; // nesting, from 1
    bool ordered;
    int firstParagraph = -1, lastItem = -1;
};

struct Paragraph {
    QByteArray words; // \pard's
    int spaceBefore = 0, spaceAfter = 0;
    QByteArray body;
    bool table = false; // body is a whole table: rows, cells, \row
};

// The words of the writer for a run: every run states its whole font.
struct Run {
    int font, halfPoints;
    bool bold, italic, underline, strike;
    int vertical, color, background, link;
    bool operator==(const Run &) const = default;
};

class Reader {
public:
    Reader(const QFont &font, double room)
        : m_default(font)
        , m_room(room)
    {
        fontIndex(font.family());
    }

    QByteArray read(QStringView html);

private:
    // ---- markup ----
    void startTag(QStringView name, QStringView attributes, bool selfClosing);
    void endTag(QStringView name);
    void text(QStringView raw);
    QString decoded(QStringView raw) const;
    void applyAttributes(Element &e, QStringView attributes);
    void applyStyle(Props &p, QStringView style, Tag tag);
    Declared declared(QStringView style, Tag tag) const;
    int colorOf(QStringView value) const;

    // ---- paragraphs ----
    Props &props() { return m_stack.back().props; }
    // Only <html>, <body> (and, with inlineToo, inline elements) around the element just opened.
    bool isRoot(bool inlineToo = false) const;
    void openParagraph(Tag tag);
    void closeParagraph();
    void append(QStringView s);
    void switchTo(const Run &run);
    Run runOf(const Props &p);
    Run textRun();
    int fontIndex(const QString &family);
    int colorIndex(int rgb);
    void endCell();
    void endTable();
    QByteArray document();

    QFont m_default;
    double m_room;
    std::vector<Element> m_stack;
    std::vector<ListLevel> m_lists;
    int m_listCount = 0;
    std::vector<Paragraph> m_paragraphs;
    std::vector<std::pair<bool, int>> m_listDefs; // ordered, start: by \ls - 1
    std::vector<int> m_listStyles;                // level's number format, by \ls - 1

    // the paragraph being read
    bool m_open = false;
    bool m_hasText = false, m_afterSpace = false, m_afterBreak = false;
    Paragraph m_paragraph;
    Run m_run{}, m_beforeLink{};
    bool m_needSpace = false; // the body ends with a control word
    QString m_kept;           // the text of text() as the note keeps it
    bool m_runValid = false, m_beforeLinkValid = false;
    bool m_inTitle = false;
    bool m_spaceAfterBlock = false; // spaces after a paragraph's end, with no tag since
    bool m_whiteAfterBlock = false; // any white space there
    bool m_lineAfterBlock = false;  // a line end there
    bool m_anonymous = false;       // the open paragraph is text of the body's own
    bool m_afterTable = false;      // nothing came after the last table yet
    bool m_afterList = false;       // nor after the last list (Qt puts text there into its last item)
    bool m_seenContent = false;

    // the table being read
    bool m_inTable = false;
    int m_columns = -1, m_cells = 0, m_border = 0, m_padding = 0, m_spacing = 2;
    QByteArray m_rows, m_row;
    bool m_inCell = false;

    // by the style attribute's hash: of cells, of other elements
    std::unordered_map<size_t, std::vector<std::pair<QString, Declared>>> m_styles[2];
    int m_styleCount = 0;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    std::vector<int> m_colors;
    std::vector<QString> m_links;
};

int Reader::fontIndex(const QString &family)
{
    const auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.constEnd())
        return *it;
    for (QChar c : family)
        if (c.unicode() < 0x20 || c.unicode() >= 0x80 || c == u';' || c == u'\\' || c == u'{' || c == u'}')
            throw NotFollowed();
    m_fonts.append(family);
    m_fontIndex.insert(family, int(m_fonts.size()) - 1);
    return int(m_fonts.size()) - 1;
}

int Reader::colorIndex(int rgb)
{
    const auto it = std::find(m_colors.begin(), m_colors.end(), rgb);
    if (it != m_colors.end())
        return int(it - m_colors.begin()) + 1;
    m_colors.push_back(rgb);
    return int(m_colors.size());
}

// Qt gives an element's background to its own text before its first child only.
Run Reader::textRun()
{
    if (!m_stack.back().childSeen || isInline(m_stack.back().tag) || props().background < 0)
        return runOf(props());
    Props own = props();
    own.background = -1;
    return runOf(own);
}

Run Reader::runOf(const Props &p)
{
    double points = 0;
    if (p.points > 0)
        points = p.points;
    else if (p.pixels > 0)
        points = p.pixels * pointsPerPixel;
    else if (p.headingScale > 0)
        points = p.headingScale * m_default.pointSizeF();
    points = points > 0 ? std::round(points * 2) / 2 : m_default.pointSizeF();
    Run r;
    r.font = fontIndex(p.family.isEmpty() ? m_default.family() : p.family);
    r.halfPoints = int(std::lround(points * 2));
    r.bold = p.bold < 0 ? m_default.bold() : p.bold > 0;
    r.italic = p.italic < 0 ? m_default.italic() : p.italic > 0;
    r.underline = p.underline;
    r.strike = p.strike;
    r.vertical = p.vertical;
    r.color = p.color < 0 ? 0 : colorIndex(p.color);
    r.background = p.background < 0 ? 0 : colorIndex(p.background);
    r.link = p.link;
    return r;
}

// Like the note file's writer: words for what changed since the last run of the paragraph.
void Reader::switchTo(const Run &r)
{
    QByteArray &out = m_paragraph.body;
    if (m_runValid && m_run.link >= 0 && r.link != m_run.link) {
        out.append("}}}"); // the field's group ends: what stood before it holds again
        m_run = m_beforeLink;
        m_runValid = m_beforeLinkValid;
        m_needSpace = false;
    }
    if (r.link >= 0 && !(m_runValid && m_run.link == r.link)) {
        m_beforeLink = m_run;
        m_beforeLinkValid = m_runValid;
        out.append("{\\field{\\*\\fldinst{HYPERLINK \"");
        out.append(m_links[size_t(r.link)].toLatin1());
        out.append("\"}}{\\fldrslt{");
        m_needSpace = false;
    }
    // the words go into a buffer of their own first: one append instead of one per word
    const bool all = !m_runValid;
    const Run &c = m_run;
    char words[160];
    char *w = words;
    auto put = [&w](const char *text) {
        const size_t n = std::strlen(text);
        std::memcpy(w, text, n);
        w += n;
    };
    auto word = [&](const char *text, int n) {
        put(text);
        w = std::to_chars(w, words + sizeof words, n).ptr;
    };
    if (all || r.font != c.font)
        word("\\f", r.font);
    if (all || r.halfPoints != c.halfPoints)
        word("\\fs", r.halfPoints);
    if (all || r.bold != c.bold)
        put(r.bold ? "\\b" : "\\b0");
    if (all || r.italic != c.italic)
        put(r.italic ? "\\i" : "\\i0");
    if (all || r.underline != c.underline)
        put(r.underline ? "\\ul" : "\\ulnone");
    if (all || r.strike != c.strike)
        put(r.strike ? "\\strike" : "\\strike0");
    if (all || r.color != c.color)
        word("\\cf", r.color);
    if (all || r.background != c.background)
        word("\\highlight", r.background);
    if (all || r.vertical != c.vertical)
        put(r.vertical == 1 ? "\\super" : r.vertical == 2 ? "\\sub" : "\\nosupersub");
    out.append(words, w - words);
    if (w > words)
        m_needSpace = true; // text that follows is delimited from the last word
    m_run = r;
    m_runValid = true;
}

void Reader::append(QStringView s)
{
    rtf::appendText(m_paragraph.body, s, m_needSpace);
}

bool Reader::isRoot(bool inlineToo) const
{
    for (size_t k = 0; k + 1 < m_stack.size(); ++k)
        if (m_stack[k].tag != Tag::Html && m_stack[k].tag != Tag::Body && !(inlineToo && isInline(m_stack[k].tag)))
            return false;
    return inlineToo
               ? isInline(m_stack.back().tag) || m_stack.back().tag == Tag::Body || m_stack.back().tag == Tag::Html
               : true;
}

void Reader::openParagraph(Tag tag)
{
    if (m_open) {
        // text of the body's own before a paragraph of an element: a paragraph of its own
        if (!m_anonymous)
            throw NotFollowed();
        closeParagraph();
    }
    m_paragraph = Paragraph();
    m_paragraph.body.reserve(256); // a paragraph's words and text grow it in many small pieces
    m_needSpace = true;            // the body follows the paragraph's words
    m_open = true;
    m_anonymous = false;
    m_afterTable = m_afterList = false;
    m_hasText = m_afterSpace = m_afterBreak = false;
    m_runValid = false;
    QByteArray &w = m_paragraph.words;
    if (tag == Tag::Li) {
        if (m_lists.empty())
            throw NotFollowed();
        ListLevel &list = m_lists.back();
        // as Alt+B makes them: a bullet's text 10 pt in, a number's 20 pt, each deeper level 20 pt further
        const double pixels = ((list.ordered ? 20 : 10) + 20 * (list.level - 1)) * 96.0 / 72.0;
        const int li = std::max(1, int(std::lround(pixels * twipsPerPixel)));
        appendWord(w, "\\fi-", std::min(li, 360));
        appendWord(w, "\\li", li);
        appendWord(w, "\\ls", list.id);
        w.append("\\ilvl0");
        const int index = int(m_paragraphs.size());
        if (list.level == 1 && list.firstParagraph < 0)
            m_paragraph.spaceBefore = 180;
        if (list.firstParagraph < 0)
            list.firstParagraph = index;
        list.lastItem = index;
    } else if (isHeading(tag)) {
        static constexpr int before[] = {18, 16, 14, 12, 12, 0}, after[] = {12, 12, 12, 12, 4, 0};
        const int h = int(tag) - int(Tag::H1);
        m_paragraph.spaceBefore = int(before[h] * twipsPerPixel);
        m_paragraph.spaceAfter = int(after[h] * twipsPerPixel);
    } else if (tag == Tag::P) {
        m_paragraph.spaceBefore = m_paragraph.spaceAfter = 180;
    }
    static const char *aligned[] = {"", "", "\\qc", "\\qr", "\\qj"};
    m_paragraph.words.append(aligned[props().align]);
    if (m_inCell)
        m_paragraph.words.append("\\intbl");
}

void Reader::closeParagraph()
{
    if (!m_open)
        return;
    // empty paragraphs and breaks at their end: Qt's import has rules of its own for them
    if (!m_hasText || m_afterBreak)
        throw NotFollowed();
    if (m_runValid && m_run.link >= 0)
        m_paragraph.body.append("}}}");
    m_open = false;
    if (m_inCell) {
        m_row.append("\\pard");
        m_row.append(m_paragraph.words);
        m_row.append(m_paragraph.body);
        m_row.append("\\cell\r\n");
        return;
    }
    m_paragraphs.push_back(std::move(m_paragraph));
    m_seenContent = true;
}

// Qt's import: white space collapses to one space, none at a paragraph's start or after a break.
void Reader::text(QStringView raw)
{
    if (m_inTitle)
        return;
    QString decodedRaw;
    QStringView s = raw;
    if (raw.contains(u'&')) {
        decodedRaw = decoded(raw);
        s = decodedRaw;
    }
    // kept keeps its room: text comes in many small pieces
    m_kept.resize(s.size());
    QChar *const start = m_kept.data();
    QChar *kept = start;
    for (QChar c : s) {
        const bool space = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
        if (space) {
            if (!m_open && !m_inTable && !m_paragraphs.empty()) {
                m_whiteAfterBlock = true;
                m_spaceAfterBlock = m_spaceAfterBlock || (c != u'\n' && c != u'\r');
                m_lineAfterBlock = m_lineAfterBlock || c == u'\n' || c == u'\r';
            }
            if (!m_open || !m_hasText || m_afterSpace || m_afterBreak)
                continue;
            *kept++ = u' ';
            m_afterSpace = true;
        } else {
            if (!m_open) {
                // text of the body's own: a paragraph without margins (Qt puts text right after
                // a table into the paragraph it keeps there)
                if (!isRoot(true) || m_inTable || m_afterTable || m_lineAfterBlock || m_afterList)
                    throw NotFollowed();
                openParagraph(Tag::Span);
                m_anonymous = true;
                m_spaceAfterBlock = m_whiteAfterBlock = false; // the new paragraph's leading space
            }
            if (c.unicode() < 0x20 && c != u'\t')
                throw NotFollowed();
            *kept++ = c;
            m_hasText = true;
            m_afterSpace = m_afterBreak = false;
        }
    }
    if (kept == start)
        return;
    const Run run = textRun();
    if (!m_runValid || !(run == m_run))
        switchTo(run);
    append(QStringView(start, kept));
}

QString Reader::decoded(QStringView raw) const
{
    static const QHash<QString, char16_t> named = {
        {"amp", u'&'},     {"lt", u'<'},      {"gt", u'>'},      {"quot", u'"'},     {"apos", u'\''},
        {"nbsp", 0xa0},    {"copy", 0xa9},    {"reg", 0xae},     {"trade", 0x2122},  {"hellip", 0x2026},
        {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019},  {"ldquo", 0x201c},
        {"rdquo", 0x201d}, {"bull", 0x2022},  {"middot", 0xb7},  {"euro", 0x20ac},   {"pound", 0xa3},
        {"yen", 0xa5},     {"cent", 0xa2},    {"sect", 0xa7},    {"para", 0xb6},     {"deg", 0xb0},
        {"plusmn", 0xb1},  {"times", 0xd7},   {"divide", 0xf7},  {"laquo", 0xab},    {"raquo", 0xbb},
        {"shy", 0xad},     {"ensp", 0x2002},  {"emsp", 0x2003},  {"thinsp", 0x2009}, {"zwj", 0x200d},
        {"zwnj", 0x200c},  {"auml", 0xe4},    {"ouml", 0xf6},    {"uuml", 0xfc},     {"Auml", 0xc4},
        {"Ouml", 0xd6},    {"Uuml", 0xdc},    {"szlig", 0xdf},   {"eacute", 0xe9},   {"egrave", 0xe8},
        {"agrave", 0xe0},  {"ccedil", 0xe7},  {"iexcl", 0xa1},   {"iquest", 0xbf},   {"larr", 0x2190},
        {"rarr", 0x2192},  {"uarr", 0x2191},  {"darr", 0x2193}};
    if (!raw.contains(u'&'))
        return raw.toString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'&') {
            out.append(raw[i]);
            continue;
        }
        const qsizetype semi = raw.indexOf(u';', i);
        if (semi < 0 || semi - i > 12)
            throw NotFollowed();
        const QStringView name = raw.mid(i + 1, semi - i - 1);
        if (name.startsWith(u'#')) {
            bool ok = false;
            const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                      : name.mid(1).toUInt(&ok, 10);
            // control characters and what Qt reads otherwise (Windows-1252 numbers) go to Qt
            if (!ok || code < 0x20 || (code >= 0x7f && code < 0xa0) || code > 0x10ffff ||
                (code >= 0xd800 && code < 0xe000))
                throw NotFollowed();
            const char32_t c = code;
            out.append(QString::fromUcs4(&c, 1));
        } else {
            const auto it = named.constFind(name.toString());
            if (it == named.constEnd())
                throw NotFollowed();
            out.append(QChar(*it));
        }
        i = semi;
    }
    return out;
}

bool sameName(QStringView a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

int Reader::colorOf(QStringView value) const
{
    if (sameName(value, "transparent"))
        return -1;
    QColor c;
    if (value.startsWith(u"rgb", Qt::CaseInsensitive)) {
        const qsizetype open = value.indexOf(u'('), close = value.indexOf(u')');
        if (open < 0 || close < open)
            throw NotFollowed();
        const auto parts = value.mid(open + 1, close - open - 1).split(u',');
        if (parts.size() < 3 || parts.size() > 4)
            throw NotFollowed();
        int rgb[3];
        for (int k = 0; k < 3; ++k) {
            bool ok = false;
            rgb[k] = parts[k].trimmed().toInt(&ok);
            if (!ok || rgb[k] < 0 || rgb[k] > 255)
                throw NotFollowed();
        }
        if (parts.size() == 4) {
            bool ok = false;
            const double alpha = parts[3].trimmed().toDouble(&ok);
            if (!ok || (alpha != 0 && alpha != 1))
                throw NotFollowed();
            if (alpha == 0)
                return -1;
        }
        return rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    }
    if (value.startsWith(u'#') && (value.size() == 7 || value.size() == 4))
        c = QColor::fromString(value);
    else if (value.size() < 24 && std::all_of(value.begin(), value.end(), [](QChar ch) { return ch.isLetter(); }))
        c = QColor::fromString(value);
    if (!c.isValid())
        throw NotFollowed();
    return int(c.rgb() & 0xffffff);
}

// A size in px or pt; anything relative (em, %, keywords) goes to Qt.
double lengthOf(QStringView value, bool &points)
{
    points = value.endsWith(u"pt", Qt::CaseInsensitive);
    if (!points && !value.endsWith(u"px", Qt::CaseInsensitive))
        throw NotFollowed();
    bool ok = false;
    // whole numbers only: Qt's reading of fractions differs with the unit
    const int v = value.chopped(2).trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 2000)
        throw NotFollowed();
    return v;
}

void Reader::applyStyle(Props &p, QStringView style, Tag tag)
{
    // a browser repeats the same few style attributes on every element
    if (tag == Tag::Table || m_styleCount > 1000)
        return declared(style, tag).applyTo(p);
    auto &known = m_styles[tag == Tag::Td || tag == Tag::Th ? 0 : 1][quickHash(style)];
    for (const auto &[text, declaration] : known)
        if (text == style)
            return declaration.applyTo(p);
    known.emplace_back(style.toString(), declared(style, tag));
    ++m_styleCount;
    known.back().second.applyTo(p);
}

Declared Reader::declared(QStringView style, Tag tag) const
{
    Declared p;
    for (QStringView declaration : style.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0) {
            if (!declaration.trimmed().isEmpty())
                throw NotFollowed();
            continue;
        }
        const QStringView name = declaration.left(colon).trimmed();
        QStringView value = declaration.mid(colon + 1).trimmed();
        if (value.endsWith(u"!important"))
            throw NotFollowed();
        if (pastedstyles::unshowableDeclaration(name, value))
            continue;
        if (sameName(name, "color")) {
            if (sameName(value, "transparent"))
                throw NotFollowed(); // Qt's reading of it depends on what came before
            p.color = colorOf(value);
        } else if (sameName(name, "background-color") || sameName(name, "background")) {
            p.background = colorOf(value);
        } else if (sameName(name, "font-family")) {
            QStringView first = value.left(value.indexOf(u',') < 0 ? value.size() : value.indexOf(u',')).trimmed();
            if (first.size() >= 2 && (first.front() == u'"' || first.front() == u'\'') && first.back() == first.front())
                first = first.mid(1, first.size() - 2);
            if (first.isEmpty())
                throw NotFollowed();
            p.family = first.toString();
        } else if (sameName(name, "font-size")) {
            bool points = false;
            const double v = lengthOf(value, points);
            if (v <= 0)
                throw NotFollowed();
            (points ? p.points : p.pixels) = v;
            (points ? p.pixels : p.points) = 0;
        } else if (sameName(name, "font-weight")) {
            if (sameName(value, "bold"))
                p.bold = 1;
            else if (sameName(value, "normal"))
                p.bold = 0;
            else {
                bool ok = false;
                const int w = value.toInt(&ok);
                if (!ok || w < 100 || w > 900)
                    throw NotFollowed();
                p.bold = w >= 600 ? 1 : 0;
            }
        } else if (sameName(name, "font-style")) {
            if (sameName(value, "italic") || sameName(value, "oblique"))
                p.italic = 1;
            else if (sameName(value, "normal"))
                p.italic = 0;
            else
                throw NotFollowed();
        } else if (sameName(name, "text-decoration") || sameName(name, "text-decoration-line")) {
            if (sameName(value, "none")) {
                p.underline = p.strike = 0;
            } else {
                for (QStringView word : value.split(u' ', Qt::SkipEmptyParts)) {
                    if (sameName(word, "underline"))
                        p.underline = 1;
                    else if (sameName(word, "line-through"))
                        p.strike = 1;
                    else
                        throw NotFollowed();
                }
            }
        } else if (sameName(name, "text-align")) {
            if (sameName(value, "left"))
                p.align = 1;
            else if (sameName(value, "center"))
                p.align = 2;
            else if (sameName(value, "right"))
                p.align = 3;
            else if (!sameName(value, "start"))
                throw NotFollowed();
        } else if (sameName(name, "white-space")) {
            if (!sameName(value, "normal"))
                throw NotFollowed();
        } else if (sameName(name, "text-indent")) {
            if (value != u"0px" && value != u"0")
                throw NotFollowed();
        } else if ((tag == Tag::Td || tag == Tag::Th) && (sameName(name, "border") || sameName(name, "padding"))) {
            // a cell's own border and padding: the note draws every cell alike
        } else if (sameName(name, "width") && tag == Tag::Table) {
            // the table is fitted to the note whatever width it had
        } else {
            throw NotFollowed();
        }
    }
    return p;
}

void Reader::applyAttributes(Element &e, QStringView a)
{
    qsizetype i = 0;
    const qsizetype n = a.size();
    while (i < n) {
        while (i < n && a[i].isSpace())
            ++i;
        if (i >= n)
            break;
        const qsizetype nameStart = i;
        while (i < n && !a[i].isSpace() && a[i] != u'=')
            ++i;
        const QStringView name = a.mid(nameStart, i - nameStart);
        while (i < n && a[i].isSpace())
            ++i;
        QStringView raw;
        if (i < n && a[i] == u'=') {
            ++i;
            while (i < n && a[i].isSpace())
                ++i;
            if (i < n && (a[i] == u'"' || a[i] == u'\'')) {
                const QChar quote = a[i];
                const qsizetype end = a.indexOf(quote, i + 1);
                if (end < 0)
                    throw NotFollowed();
                raw = a.mid(i + 1, end - i - 1);
                i = end + 1;
            } else {
                const qsizetype start = i;
                while (i < n && !a[i].isSpace())
                    ++i;
                raw = a.mid(start, i - start);
            }
        }
        Props &p = e.props;
        if (sameName(name, "style") && !raw.contains(u'&')) {
            applyStyle(p, raw, e.tag);
            continue;
        }
        const QString value = decoded(raw);
        if (sameName(name, "style")) {
            applyStyle(p, value, e.tag);
        } else if (sameName(name, "class") || (sameName(name, "dir") && sameName(value, "ltr")) ||
                   sameName(name, "id") || sameName(name, "title") || sameName(name, "lang") || (e.tag == Tag::Meta) ||
                   sameName(name, "data-start") || sameName(name, "data-end")) {
            // nothing the note shows (no style sheet is followed)
        } else if (e.tag == Tag::A && sameName(name, "href")) {
            for (QChar c : value)
                if (c.unicode() < 0x20 || c.unicode() >= 0x80 || c == u'"' || c == u'\\' || c == u'{' || c == u'}')
                    throw NotFollowed();
            m_links.push_back(value);
            p.link = int(m_links.size()) - 1;
        } else if (e.tag == Tag::A && (sameName(name, "target") || sameName(name, "rel"))) {
        } else if (e.tag == Tag::Font && sameName(name, "color")) {
            p.color = colorOf(value);
        } else if (e.tag == Tag::Font && sameName(name, "face")) {
            declared(QStringLiteral("font-family:") + value, e.tag).applyTo(p);
        } else if (e.tag == Tag::Ol && sameName(name, "start")) {
            bool ok = false;
            const int start = value.toInt(&ok);
            if (!ok || start < 1 || start > 32767)
                throw NotFollowed();
            m_listDefs.back().second = start;
        } else if ((e.tag == Tag::Ol || e.tag == Tag::Ul) && sameName(name, "type")) {
            if (e.tag == Tag::Ol) {
                static const QHash<QString, int> styles = {{"1", 0}, {"I", 1}, {"i", 2}, {"A", 3}, {"a", 4}};
                const auto it = styles.constFind(value);
                if (it == styles.constEnd())
                    throw NotFollowed();
                m_listStyles.back() = *it;
            }
        } else if (e.tag == Tag::Table &&
                   (sameName(name, "border") || sameName(name, "cellpadding") || sameName(name, "cellspacing"))) {
            bool ok = false;
            const int v = value.toInt(&ok);
            if (!ok || v < 0 || v > 100)
                throw NotFollowed();
            (sameName(name, "border") ? m_border : sameName(name, "cellpadding") ? m_padding : m_spacing) = v;
        } else if ((e.tag == Tag::P || e.tag == Tag::Div || isHeading(e.tag) || e.tag == Tag::Td) &&
                   sameName(name, "align")) {
            declared(QStringLiteral("text-align:") + value, e.tag).applyTo(p);
        } else {
            throw NotFollowed();
        }
    }
}

void Reader::startTag(QStringView name, QStringView attributes, bool selfClosing)
{
    if (m_spaceAfterBlock) // spaces between paragraphs may land as a space of the last one
        throw NotFollowed();
    m_whiteAfterBlock = m_lineAfterBlock = false;
    Tag tag;
    if (!tagNamed(name, tag))
        throw NotFollowed();
    // an inline element after a paragraph's end, outside any: Qt's rules for where it goes
    if (isInline(tag) && !m_open && !m_paragraphs.empty() && !m_inTable && m_lists.empty())
        throw NotFollowed();
    if (!m_stack.empty() && !isInline(m_stack.back().tag))
        m_stack.back().childSeen = true;
    if (tag == Tag::Meta)
        return;
    if (tag == Tag::Br) {
        if (!m_open || !m_hasText)
            throw NotFollowed(); // a break that starts a paragraph: Qt's rules
        if (const Run run = textRun(); !(run == m_run))
            switchTo(run);
        append(u"\u2028");
        m_afterBreak = true;
        m_afterSpace = false;
        return;
    }
    if (selfClosing)
        throw NotFollowed();
    Element e{tag, m_stack.empty() ? Props() : m_stack.back().props};
    // Qt hands the background down only between inline elements (and from rows to cells).
    if (!m_stack.empty() && !(isInline(tag) && isInline(m_stack.back().tag)) &&
        !(m_stack.back().tag == Tag::Tr && (tag == Tag::Td || tag == Tag::Th)))
        e.props.background = -1;
    Props &p = e.props;
    // Qt hands underline and strike-out down to inline elements only
    if (!isInline(tag))
        p.underline = p.strike = false;
    switch (tag) {
    case Tag::B:
    case Tag::Strong:
        p.bold = 1;
        break;
    case Tag::I:
    case Tag::Em:
        p.italic = 1;
        break;
    case Tag::U:
        p.underline = true;
        break;
    case Tag::S:
    case Tag::Strike:
        p.strike = true;
        break;
    case Tag::Sub:
        p.vertical = 2;
        break;
    case Tag::Sup:
        p.vertical = 1;
        break;
    case Tag::A:
        p.underline = true;
        p.color = 0x0000ff;
        break;
    case Tag::Th:
        p.bold = 1;
        p.align = 2;
        break;
    case Tag::H1:
    case Tag::H2:
    case Tag::H3:
    case Tag::H4:
    case Tag::H5: {
        static constexpr double scale[] = {2.0, 1.5, 1.2, 1.0, 0.8};
        p.headingScale = scale[int(tag) - int(Tag::H1)];
        p.bold = 1;
        break;
    }
    default:
        break;
    }
    if (tag == Tag::Ul || tag == Tag::Ol) {
        if (m_open && m_anonymous)
            closeParagraph();
        const Tag parent = m_stack.back().tag;
        if (m_inTable || (m_open && parent != Tag::Li) || (!m_lists.empty() && parent != Tag::Li) ||
            (m_lists.empty() && std::any_of(m_stack.begin(), m_stack.end(),
                                            [](const Element &e) { return e.tag != Tag::Html && e.tag != Tag::Body; })))
            throw NotFollowed();
        m_listDefs.emplace_back(tag == Tag::Ol, 1);
        m_listStyles.push_back(tag == Tag::Ol ? 0 : 23);
    }
    if (tag == Tag::Title) {
        m_inTitle = true;
        m_stack.push_back(e);
        return;
    }
    const int inheritedLink = p.link;
    const int inheritedAlign = p.align;
    if (tag == Tag::A && inheritedLink >= 0)
        throw NotFollowed(); // a link inside a link: the HTML parser's repair rules
    const Props before = e.props;
    applyAttributes(e, attributes);
    // the body's own style: Qt hands it down its own way (not its colours, styles or alignment,
    // its size depending on what stands around the body)
    if (tag == Tag::Body &&
        (e.props.family != before.family || e.props.points != before.points || e.props.pixels != before.pixels ||
         e.props.color != before.color || e.props.background != before.background || e.props.bold != before.bold ||
         e.props.italic != before.italic || e.props.underline != before.underline || e.props.strike != before.strike ||
         e.props.align != before.align))
        throw NotFollowed();
    if (tag == Tag::A && e.props.link == inheritedLink)
        throw NotFollowed(); // an anchor without an address
    if (isInline(tag))
        e.props.align = inheritedAlign; // alignment is a paragraph's
    if (tag == Tag::Li && e.props.align != 0)
        throw NotFollowed(); // Qt aligns list items its own way
    m_stack.push_back(e);

    if (tag == Tag::Ul || tag == Tag::Ol) {
        if (m_open) {
            if (!m_hasText)
                throw NotFollowed();
            closeParagraph();
        }
        const int level = m_lists.empty() ? 1 : m_lists.back().level + 1;
        m_lists.push_back({int(m_listDefs.size()), level, tag == Tag::Ol});
    } else if (tag == Tag::Li) {
        if (m_lists.empty() || m_stack[m_stack.size() - 2].tag != (m_lists.back().ordered ? Tag::Ol : Tag::Ul))
            throw NotFollowed();
        openParagraph(tag);
    } else if (tag == Tag::Table) {
        if (m_open && m_anonymous)
            closeParagraph();
        if (m_inTable || m_open || !m_lists.empty() || m_stack.size() < 2 ||
            (m_stack[m_stack.size() - 2].tag != Tag::Body && m_stack[m_stack.size() - 2].tag != Tag::Html))
            throw NotFollowed();
        if (!m_seenContent) // Qt's document has a paragraph before a table that starts it
            m_paragraphs.push_back(Paragraph());
        m_inTable = true;
        m_columns = -1;
        m_rows.clear();
    } else if (tag == Tag::Tr) {
        if (!m_inTable || m_inCell)
            throw NotFollowed();
        m_row.clear();
        m_cells = 0;
    } else if (tag == Tag::Td || tag == Tag::Th) {
        if (!m_inTable || m_stack[m_stack.size() - 2].tag != Tag::Tr)
            throw NotFollowed();
        m_inCell = true;
        openParagraph(tag);
    } else if (tag == Tag::Tbody || tag == Tag::Thead || tag == Tag::Tfoot) {
        if (!m_inTable)
            throw NotFollowed();
    } else if (makesParagraph(tag)) {
        if (m_inTable || !m_lists.empty())
            throw NotFollowed();
        if (!isRoot())
            throw NotFollowed(); // a paragraph inside another element: Qt merges their margins
        openParagraph(tag);
    } else if (tag == Tag::Head || tag == Tag::Html || tag == Tag::Body) {
        if (m_open || m_inTable)
            throw NotFollowed();
    }
}

void Reader::endTag(QStringView name)
{
    if (m_spaceAfterBlock) // Qt ends the last paragraph with a space for it
        throw NotFollowed();
    m_whiteAfterBlock = m_lineAfterBlock = false;
    Tag tag;
    if (!tagNamed(name, tag))
        throw NotFollowed();
    if (tag == Tag::Br || tag == Tag::Meta)
        throw NotFollowed();
    // the body the reader starts in is never closed
    if (m_stack.size() < 2 || m_stack.back().tag != tag)
        throw NotFollowed(); // left open or closed out of turn: Qt's repair rules
    if (tag == Tag::Title)
        m_inTitle = false;
    if (tag == Tag::Td || tag == Tag::Th) {
        closeParagraph();
        m_inCell = false;
        ++m_cells;
    } else if (tag == Tag::Tr) {
        if (m_cells == 0 || (m_columns >= 0 && m_cells != m_columns))
            throw NotFollowed();
        m_columns = m_cells;
        m_rows.append("\x01" + m_row + "\\row"); // the row's definition goes where \x01 stands
        m_row.clear();
    } else if (tag == Tag::Table) {
        endTable();
    } else if (tag == Tag::Ul || tag == Tag::Ol) {
        const ListLevel list = m_lists.back();
        if (list.lastItem < 0)
            throw NotFollowed();
        if (list.level == 1) {
            m_paragraphs[size_t(list.lastItem)].spaceAfter = 180;
            m_afterList = true;
        }
        m_lists.pop_back();
    } else if (tag == Tag::Li) {
        if (m_open)
            closeParagraph();
    } else if (makesParagraph(tag)) {
        closeParagraph();
    } else if (tag == Tag::Body || tag == Tag::Html) {
        if (m_open && m_afterSpace)
            throw NotFollowed(); // Qt drops white space that ends the body
        closeParagraph();
    }
    m_stack.pop_back();
    if (m_open && m_stack.size() && !isInline(tag) && !makesParagraph(tag))
        throw NotFollowed();
}

void Reader::endTable()
{
    if (m_columns <= 0)
        throw NotFollowed();
    // fitted as Qt's import lays it out: an equal share of the room less spacing and borders
    const int columns = m_columns;
    const double chrome = (columns + 1) * (m_spacing + 2 * m_border) + columns * 2 * m_padding;
    const double forColumns = std::max(columns * 16.0, m_room - chrome);
    const double width = std::max(16.0, std::floor(forColumns / columns));
    QByteArray definition = "\\trowd\\trgaph108\\trleft0";
    for (int c = 1; c <= columns; ++c)
        definition += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                      "\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                      QByteArray::number(qlonglong(std::lround(std::min(width * twipsPerPixel, 31680.0)) * c));
    Paragraph table;
    table.table = true;
    table.body = m_rows.replace('\x01', "\r\n" + definition + "\r\n");
    m_paragraphs.push_back(std::move(table));
    m_paragraphs.push_back(Paragraph()); // and one after it
    m_afterTable = true;
    m_seenContent = true;
    m_inTable = false;
    m_spacing = 2;
    m_border = m_padding = 0;
}

QByteArray Reader::read(QStringView html)
{
    // Browsers mark what was selected; what stands around it is the page's frame.
    m_stack.push_back({Tag::Body, Props()});
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        if (html[i] != u'<') {
            const qsizetype next = html.indexOf(u'<', i);
            const qsizetype end = next < 0 ? n : next;
            text(html.mid(i, end - i));
            i = end;
            continue;
        }
        if (html.mid(i, 4) == u"<!--") {
            const qsizetype end = html.indexOf(u"-->", i + 4);
            if (end < 0 || m_whiteAfterBlock) // white space before a comment may land as a space
                throw NotFollowed();
            i = end + 3;
            continue;
        }
        // the tag's end: a '>' outside quoted attribute values
        qsizetype close = i + 1;
        char16_t quote = 0;
        bool afterEquals = false;
        for (; close < n; ++close) {
            const char16_t c = html[close].unicode();
            if (quote) { // a style's value is most of a browser's markup: skip to its end at once
                close = html.indexOf(QChar(quote), close);
                if (close < 0)
                    throw NotFollowed();
                quote = 0;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                throw NotFollowed();
            } else if ((c == '"' || c == '\'') && afterEquals) {
                quote = c;
            } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                afterEquals = c == '=';
            }
        }
        if (close >= n)
            throw NotFollowed();
        QStringView inside = html.mid(i + 1, close - i - 1);
        i = close + 1;
        if (inside.startsWith(u'!')) {
            if (!inside.startsWith(u"!DOCTYPE", Qt::CaseInsensitive))
                throw NotFollowed();
            continue;
        }
        if (inside.startsWith(u'/')) {
            endTag(inside.mid(1).trimmed());
            continue;
        }
        bool selfClosing = inside.endsWith(u'/');
        if (selfClosing)
            inside.chop(1);
        qsizetype nameEnd = 0;
        while (nameEnd < inside.size() && !inside[nameEnd].isSpace())
            ++nameEnd;
        if (nameEnd == 0)
            throw NotFollowed();
        startTag(inside.left(nameEnd), inside.mid(nameEnd), selfClosing);
    }
    // Qt ends the last paragraph with a space of the body's for white space that ends the HTML
    if (m_whiteAfterBlock)
        throw NotFollowed();
    closeParagraph();
    if (m_stack.size() != 1 || m_inTable || !m_lists.empty())
        throw NotFollowed(); // elements left open: Qt's repair rules
    return document();
}

QByteArray Reader::document()
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (qsizetype k = 0; k < m_fonts.size(); ++k)
        out += "{\\f" + QByteArray::number(k) + "\\fnil\\fcharset0 " + m_fonts[k].toLatin1() + ";}";
    out += "}\r\n{\\colortbl ;";
    for (int rgb : m_colors)
        out += "\\red" + QByteArray::number(rgb >> 16) + "\\green" + QByteArray::number(rgb >> 8 & 0xff) + "\\blue" +
               QByteArray::number(rgb & 0xff) + ";";
    out += "}\r\n";
    if (!m_listDefs.empty()) {
        QByteArray lists = "{\\*\\listtable", overrides = "{\\*\\listoverridetable";
        for (size_t k = 0; k < m_listDefs.size(); ++k) {
            const QByteArray id = QByteArray::number(qulonglong(k + 1));
            lists += "\r\n{\\list\\listtemplateid" + id + "\\listsimple{\\listlevel\\levelnfc" +
                     QByteArray::number(m_listStyles[k]) + "\\leveljc0\\levelstartat" +
                     QByteArray::number(m_listDefs[k].second) + "\\levelfollow0}\\listid" + id + "}";
            overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
        }
        out += lists + "}\r\n" + overrides + "}\r\n";
    }
    const Run plain = runOf(Props());
    qsizetype size = out.size() + 2;
    for (const Paragraph &p : m_paragraphs)
        size += p.words.size() + p.body.size() + 40;
    out.reserve(size);
    for (const Paragraph &p : m_paragraphs) {
        if (p.table) {
            out += p.body;
            continue;
        }
        out += "\\pard";
        out += p.words;
        if (p.spaceBefore)
            appendWord(out, "\\sb", p.spaceBefore);
        if (p.spaceAfter)
            appendWord(out, "\\sa", p.spaceAfter);
        if (p.body.isEmpty()) { // the paragraph Qt's document keeps beside a table
            m_paragraph.body.clear();
            m_runValid = false;
            switchTo(plain);
            out += m_paragraph.body;
        } else {
            out += p.body;
        }
        out += "\\par\r\n";
    }
    return out + "}";
}

} // namespace

QByteArray toRtf(const QString &html, const QFont &defaultFont, double room)
{
    try {
        Reader reader(defaultFont, room);
        return reader.read(html);
    } catch (const NotFollowed &) {
        return QByteArray();
    }
}

} // namespace pastedhtml
