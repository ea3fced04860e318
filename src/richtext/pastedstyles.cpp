/*
 * Thins the inline style attributes of HTML before Qt's HTML import reads it. Trimmer scans the
 * markup once and keeps a stack of open elements, each with the inherited CSS values it carries.
 * It copies the HTML to its output, replacing the first quoted style attribute of each start tag
 * with a version that drops declarations a note cannot show or Qt does not read. It also drops
 * inherited declarations that only repeat the parent's value. m_copied marks how much input is
 * already in the output, and the rest is appended at the end. When the stack can no longer be
 * followed, repeats are kept and only unshowable declarations go.
 */
#include "richtext/pastedstyles.h"

#include <QStringView>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pastedstyles {

namespace {

// A name in ASCII lower case, for comparing with the names below; empty for anything longer
// or not ASCII (no name below is).
class Lower {
public:
    // The view points into this object's own buffer, so it is valid only while the Lower lives;
    // below it is always a temporary or local.
    explicit Lower(QStringView text)
    {
        // At most 47 characters fit; longer text, like non-ASCII text, leaves the view empty.
        if (text.size() >= qsizetype(sizeof m_buffer))
            return;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c >= 0x80)
                return;
            m_buffer[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        m_view = std::string_view(m_buffer, size_t(text.size()));
    }
    operator std::string_view() const { return m_view; }

private:
    char m_buffer[48];
    std::string_view m_view;
};

bool is(std::string_view text, std::string_view word)
{
    return text == word;
}

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> words)
{
    for (std::string_view word : words)
        if (text == word)
            return true;
    return false;
}

// Inherited properties whose repeats are left out.
constexpr std::array<std::string_view, 11> inheritedNames = {
    "color",       "font-family", "font-size",   "font-weight",     "font-style",          "text-align",
    "text-indent", "line-height", "white-space", "text-decoration", "text-decoration-line"};
// Each value is both the index into inheritedNames and Inherited and the bit in Element::imposed,
// so its order must match inheritedNames.
enum Property {
    Color,
    FontFamily,
    FontSize,
    FontWeight,
    FontStyle,
    TextAlign,
    TextIndent,
    LineHeight,
    WhiteSpace,
    TextDecoration,
    TextDecorationLine
};
using Inherited = std::array<QStringView, inheritedNames.size()>; // a null value: not known

int inheritedIndex(std::string_view name)
{
    for (size_t i = 0; i < inheritedNames.size(); ++i)
        if (name == inheritedNames[i])
            return int(i);
    return -1;
}

// What a note cannot show and Qt does not read: left out wherever it stands.
bool unshowable(std::string_view name)
{
    // Matched as prefixes, so "outline-color" and "transition-delay" go as well as the bare names.
    for (std::string_view prefix : {"-webkit-", "-moz-", "font-variant-", "outline", "transition", "animation"})
        if (name.substr(0, prefix.size()) == prefix)
            return true;
    return isOneOf(name, {"orphans",
                          "widows",
                          "letter-spacing",
                          "word-spacing",
                          "text-transform",
                          "text-decoration-thickness",
                          "text-decoration-style",
                          "text-decoration-color",
                          "text-underline-offset",
                          "text-underline-position",
                          "font-kerning",
                          "font-feature-settings",
                          "font-optical-sizing",
                          "font-stretch",
                          "overflow-wrap",
                          "word-break",
                          "box-sizing",
                          "caret-color",
                          "cursor",
                          "text-rendering",
                          "user-select",
                          "tab-size"});
}

bool unknownToQt(std::string_view value)
{
    // CSS-wide keywords, compared in lower case: "INHERIT" matches too.
    return isOneOf(value, {"initial", "inherit", "unset", "revert", "revert-layer"});
}

// A value that depends on the parent's ("1.2em", "larger", "bolder"): never the same as it.
bool relative(int index, QStringView value)
{
    // The checks are textual. "em" also covers "rem", and "er" covers "larger", "smaller",
    // "bolder" and "lighter". Such values are stored as unknown, so a child's repeat of them is
    // never dropped.
    if (index == FontSize || index == LineHeight || index == TextIndent)
        return value.contains(u"em") || value.contains(u'%') || value.contains(u"er");
    if (index == FontWeight)
        return value.contains(u"er");
    return false;
}

constexpr unsigned bit(Property p)
{
    return 1u << unsigned(p);
}

// The inherited properties an element sets by what it is (a link's colour, a heading's size and
// weight), as bits: there the element's own declarations count even where they repeat the
// parent's. Elements not named here set every one, as far as this pass knows.
unsigned setByTag(std::string_view tag)
{
    // These tags impose nothing, so declarations on their children that repeat theirs can be
    // dropped.
    if (isOneOf(tag, {"span",   "div",    "p",     "li",    "ul",    "ol",   "td",      "tr",
                      "tbody",  "thead",  "tfoot", "table", "body",  "html", "section", "article",
                      "header", "footer", "main",  "nav",   "label", "dl",   "dd",      "blockquote"}))
        return 0;
    if (isOneOf(tag, {"b", "strong"}))
        return bit(FontWeight);
    if (isOneOf(tag, {"i", "em", "cite", "var", "dfn"}))
        return bit(FontStyle);
    if (isOneOf(tag, {"u", "ins", "s", "strike", "del"}))
        return bit(TextDecoration) | bit(TextDecorationLine);
    if (tag == "a")
        return bit(Color) | bit(TextDecoration) | bit(TextDecorationLine);
    if (isOneOf(tag, {"h1", "h2", "h3", "h4", "h5", "h6"}))
        return bit(FontSize) | bit(FontWeight);
    if (tag == "th")
        return bit(FontWeight) | bit(TextAlign);
    if (isOneOf(tag, {"small", "big", "sub", "sup"}))
        return bit(FontSize);
    if (isOneOf(tag, {"code", "tt", "kbd", "samp"}))
        return bit(FontFamily);
    // An unknown tag imposes every property, so its own declarations are always kept. Its children
    // compare against its own declarations only.
    return ~0u;
}

// Void elements are never pushed, and their end tags are ignored.
bool isVoid(std::string_view tag)
{
    return isOneOf(tag, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                         "track", "wbr"});
}

// A block start closes an open p, as HTML's implicit end does.
bool startsBlock(std::string_view tag)
{
    return isOneOf(tag, {"p",  "div", "ul",      "ol",      "li",     "table",  "pre", "blockquote",
                         "dl", "dt",  "dd",      "hr",      "h1",     "h2",     "h3",  "h4",
                         "h5", "h6",  "section", "article", "header", "footer", "nav", "main"});
}

// A tag name ends at the first character that is not a letter, digit or '-'.
bool nameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-';
}

// inherited holds views into the input HTML, valid while it lives. The root element pushed by the
// constructor has an empty tag and all values unknown; it is never popped, because every search
// stops above index 0.
struct Element {
    std::string tag; // in lower case
    Inherited inherited;
    unsigned imposed = 0; // what the tag itself sets (setByTag)
};

class Trimmer {
public:
    explicit Trimmer(const QString &html)
        : m_html(html)
    {
        m_out.reserve(html.size());
        m_open.push_back(Element{});
    }

    QString run();

private:
    void startTag(qsizetype nameBegin, qsizetype nameEnd, qsizetype end);
    void endTag(std::string_view tag);
    // Closes the open element named `tag` found before any of `stops`, as HTML closes an
    // element its next sibling starts.
    void closeOpen(std::string_view tag, std::initializer_list<std::string_view> stops);
    QString trimmedStyle(QStringView style, const Element &parent, Element *own) const;
    qsizetype tagEnd(qsizetype from) const;

    // Held by reference: the HTML must outlive run() and the views taken from it.
    const QString &m_html;
    QString m_out;
    qsizetype m_copied = 0; // m_html before it is in m_out
    std::vector<Element> m_open;
    // Markup this pass cannot follow (an end tag without its element near, nesting deeper than
    // any page's): from there on it no longer knows the parents, and leaves out only what a
    // note cannot show. It also keeps the pass linear on such input.
    bool m_lost = false;
};

// A '>' inside a quoted value does not end the tag. The result is -1 when no '>' closes it, which
// includes an unmatched quote.
qsizetype Trimmer::tagEnd(qsizetype from) const
{
    QChar quote;
    for (qsizetype i = from; i < m_html.size(); ++i) {
        const QChar c = m_html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

QString Trimmer::run()
{
    const QStringView html(m_html);
    const qsizetype size = html.size();
    qsizetype i = 0;
    // The loop stops when '<' is the last character; the tail is then copied unchanged.
    while ((i = html.indexOf(u'<', i)) >= 0 && i + 1 < size) {
        const QChar next = html[i + 1];
        if (html.mid(i, 4) == u"<!--") {
            const qsizetype close = html.indexOf(u"-->", i + 4);
            // An unclosed comment ends the scan, and the rest is copied as it stands.
            if (close < 0)
                break;
            i = close + 3;
            continue;
        }
        // Only the end tag's name is read; the scan goes on from after it, so the rest of the tag
        // is passed over as text.
        if (next == u'/') {
            qsizetype n = i + 2;
            while (n < size && nameCharacter(html[n]))
                ++n;
            endTag(Lower(html.mid(i + 2, n - i - 2)));
            i = n;
            continue;
        }
        // A '<' not followed by a letter, such as in "a < b" or a doctype, is skipped.
        if (!next.isLetter()) {
            i += 1;
            continue;
        }
        qsizetype n = i + 1;
        while (n < size && nameCharacter(html[n]))
            ++n;
        const qsizetype end = tagEnd(n);
        // An unclosed start tag ends the scan.
        if (end < 0)
            break;
        startTag(i + 1, n, end);
        i = end + 1;
        // a script's or style sheet's text is no markup
        if (const std::string &tag = m_open.back().tag; isOneOf(tag, {"script", "style"})) {
            const QLatin1StringView name(tag.data(), qsizetype(tag.size()));
            qsizetype close = i;
            // The first "</" followed by the same name, in any case, ends the skipped text; the
            // next iteration reads that end tag and pops the element.
            while ((close = html.indexOf(u"</", close)) >= 0 &&
                   !html.mid(close + 2).startsWith(name, Qt::CaseInsensitive))
                close += 2;
            if (close < 0)
                break;
            i = close;
        }
    }
    m_out.append(html.mid(m_copied));
    return m_out;
}

// searchDepth bounds each end-tag search to 64 open elements, so stray end tags cost constant
// time; maxDepth caps the stack itself.
constexpr size_t searchDepth = 64;
constexpr size_t maxDepth = 4096;

// Searches from the innermost element down and stops at a stop element. Example: with [root, ul,
// li, ul, li] a new li pops back to [root, ul, li, ul], while an li of the outer list stays open.
void Trimmer::closeOpen(std::string_view tag, std::initializer_list<std::string_view> stops)
{
    size_t k = m_open.size();
    for (size_t seen = 0; k-- > 1 && seen++ < searchDepth;) {
        if (m_open[k].tag == tag) {
            m_open.resize(k);
            return;
        }
        if (isOneOf(m_open[k].tag, stops))
            return;
    }
    // When the search was cut by searchDepth, k is still above 0. A full search that found nothing
    // leaves k at 0 and changes nothing.
    if (k > 0) // not searched to the bottom
        m_lost = true;
}

void Trimmer::endTag(std::string_view tag)
{
    if (isVoid(tag))
        return;
    // The match pops every element above it too, as their ends are implied. Finding no match
    // within searchDepth loses track.
    for (size_t k = m_open.size(), seen = 0; k-- > 1 && seen++ < searchDepth;)
        if (m_open[k].tag == tag) {
            m_open.resize(k);
            return;
        }
    m_lost = true;
}

void Trimmer::startTag(qsizetype nameBegin, qsizetype nameEnd, qsizetype end)
{
    const QStringView html(m_html);
    const Lower lowered(html.mid(nameBegin, nameEnd - nameBegin));
    const std::string_view tag = lowered;
    // The implicit closes run first, so that the parent taken below is the right one.
    if (tag == "li")
        closeOpen("li", {"ul", "ol", "table"});
    else if (isOneOf(tag, {"td", "th"})) {
        closeOpen("td", {"tr", "table"});
        closeOpen("th", {"tr", "table"});
    } else if (tag == "tr")
        closeOpen("tr", {"table"});
    if (startsBlock(tag))
        closeOpen("p", {"table", "td", "th", "li", "div", "blockquote"});

    const Element &parent = m_open.back();
    // A new element starts with its parent's values, except those its tag imposes, which become
    // unknown.
    Element element{std::string(tag), parent.inherited, setByTag(tag)};
    for (size_t p = 0; p < element.inherited.size(); ++p)
        if (element.imposed & (1u << p))
            element.inherited[p] = QStringView();
    // the style attribute, if any
    const QStringView attributes = html.mid(nameEnd, end - nameEnd);
    qsizetype at = 0;
    while ((at = attributes.indexOf(u"style", at, Qt::CaseInsensitive)) >= 0) {
        // "style" counts only after white space and before '=', so "data-style" is passed over.
        const bool wordStart = at > 0 && attributes[at - 1].isSpace();
        qsizetype k = at + 5;
        while (k < attributes.size() && attributes[k].isSpace())
            ++k;
        if (!wordStart || k >= attributes.size() || attributes[k] != u'=') {
            at += 5;
            continue;
        }
        ++k;
        while (k < attributes.size() && attributes[k].isSpace())
            ++k;
        if (k >= attributes.size())
            break;
        const QChar quote = attributes[k];
        if (quote != u'"' && quote != u'\'')
            break; // unquoted: left as it is
        const qsizetype close = attributes.indexOf(quote, k + 1);
        if (close < 0)
            break;
        const QString style = trimmedStyle(attributes.mid(k + 1, close - k - 1), parent, &element);
        // copy up to the attribute, then the trimmed one (or none)
        const qsizetype attributeBegin = nameEnd + at;
        // The space before the attribute stays, so a style emptied to nothing leaves for example
        // `<span >`.
        m_out.append(html.mid(m_copied, attributeBegin - m_copied));
        if (!style.isEmpty())
            m_out.append(u"style=").append(quote).append(style).append(quote);
        m_copied = nameEnd + close + 1;
        // Only the first style attribute is rewritten.
        break;
    }
    // A start tag ending in "/>" opens nothing.
    const bool selfClosed = end > nameEnd && html[end - 1] == u'/';
    if (!isVoid(tag) && !selfClosed) {
        if (m_open.size() < maxDepth)
            m_open.push_back(std::move(element));
        else
            m_lost = true;
    }
}

QString Trimmer::trimmedStyle(QStringView style, const Element &parent, Element *own) const
{
    QString kept;
    qsizetype from = 0;
    const qsizetype size = style.size();
    while (from < size) {
        // one declaration: up to a ';' outside quotes, brackets and character references (&quot;)
        qsizetype to = from;
        QChar quote;
        int depth = 0;
        for (; to < size; ++to) {
            const QChar c = style[to];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                depth = std::max(0, depth - 1);
            } else if (c == u'&') {
                qsizetype r = to + 1;
                while (r < size && (style[r].isLetterOrNumber() || style[r] == u'#'))
                    ++r;
                if (r < size && style[r] == u';')
                    to = r;
            } else if (c == u';' && depth == 0) {
                break;
            }
        }
        const QStringView declaration = style.mid(from, to - from).trimmed();
        from = to + 1;
        const qsizetype colon = declaration.indexOf(u':');
        // Text without a name before a colon is kept as written.
        if (colon <= 0) {
            if (!declaration.isEmpty())
                kept.append(declaration).append(u"; ");
            continue;
        }
        const QStringView name = declaration.left(colon).trimmed();
        const QStringView value = declaration.mid(colon + 1).trimmed();
        const Lower lowerName(name);
        if (unshowable(lowerName) || unknownToQt(Lower(value)))
            continue;
        if (const int index = inheritedIndex(lowerName); index >= 0) {
            const QStringView before = parent.inherited[size_t(index)];
            // A repeat needs the pass not lost, the tag not imposing the property, a known parent
            // value and exact text equality. Under span color: red, a child's color: red goes,
            // while color: Red stays.
            const bool same = !m_lost && !(own->imposed & (1u << index)) && !before.isNull() && before == value;
            // The element's own value is recorded for its children even when the declaration is
            // dropped.
            own->inherited[size_t(index)] = relative(index, value) ? QStringView() : value;
            // text-align: start is always dropped.
            if (same || (index == TextAlign && is(Lower(value), "start")))
                continue;
        }
        kept.append(declaration).append(u"; ");
    }
    if (kept.endsWith(u"; "))
        kept.chop(2);
    return kept;
}

} // namespace

QString trimmed(const QString &html)
{
    return Trimmer(html).run();
}

// The same test trimmedStyle applies first, for one declaration, ignoring the case of name and
// value.
bool unshowableDeclaration(QStringView name, QStringView value)
{
    const Lower lowerName(name), lowerValue(value);
    return unshowable(lowerName) || unknownToQt(lowerValue);
}

} // namespace pastedstyles
