/*
 * Drives the RTF reader: run scans the input one token at a time, turning braces into pushes and
 * pops of the formatting-state stack, control words and symbols into calls on the handlers for
 * their kind, and other bytes into text. Destination, kept and picture words take over the rest of
 * their group, while unknown, ignorable or unwanted destinations are skipped whole by skipGroup,
 * which still steps over \bin data so its bytes never count as braces. m_fallbackSkip counts
 * tokens still to be passed over: text, tab, control-word and control-symbol tokens each use up
 * one count instead of taking effect, and braces reset it. The public functions check the
 * signature, clear the document or the selection, run a Reader and report what it dropped, the
 * tables made or the end position.
 */
#include "richtext/rtf/rtfreader.h"

#include "richtext/rtf/readerparts.h"

#include <QTextDocument>

#include <algorithm>

// The reader's tokens and groups. What each control word does lives with its kind:
// readertext.cpp (characters), readerparagraphs.cpp (paragraphs and lists), readertables.cpp,
// readerdestinations.cpp (destinations, document settings, fields, pictures).

namespace rtf {

namespace reading {

// ---- tokens ------------------------------------------------------------------------------

void Reader::run()
{
    // Closed in finish, so the whole read is one undo step.
    m_cursor.beginEditBlock();
    // Start at the opening brace of "{\rtf".
    while (m_p < m_end && *m_p != '{')
        ++m_p;
    while (m_p < m_end) {
        const char c = *m_p;
        switch (c) {
        case '{':
            ++m_p;
            // Marks where the group's content starts, so opensGroup can tell whether a "\*" begins
            // the group.
            m_groupOpenAt = m_p;
            m_fallbackSkip = 0;
            openGroup();
            break;
        case '}':
            ++m_p;
            m_fallbackSkip = 0;
            // The overflow check means braces of groups beyond the depth limit still pair up
            // before the outer group counts as closed.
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
            // Letters start a control word. Any other character is a one-character symbol,
            // consumed here.
            if ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= 'A' && *m_p <= 'Z'))
                controlWord();
            else
                controlSymbol(*m_p++);
            break;
        // Line breaks and NUL bytes are never text in RTF.
        case '\r':
        case '\n':
        case '\0':
            ++m_p;
            break;
        case '\t':
            ++m_p;
            // A tab counts as one character of a pending fallback.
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
                // Bytes of 0x80 and above go one at a time through byteText.
                byteText(u);
                break;
            }
            if (u < 0x20) { // stray control characters carry no text
                ++m_p;
                break;
            }
            // A run of printable ASCII is gathered and handed over in one call.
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
    m_dropped |= Incomplete; // input ended inside groups: keep what was read, and say so
    finish();
}

void Reader::controlWord()
{
    const char *start = m_p;
    while (m_p < m_end && ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= 'A' && *m_p <= 'Z')))
        ++m_p;
    // Only the first 40 letters are looked up.
    const std::string_view word(start, std::min<size_t>(m_p - start, 40));
    bool negative = false;
    bool hasParam = false;
    long long value = 0;
    // A minus counts only when a digit follows. Otherwise it stays in the input and is read as
    // text, so in "\li-x" the "-" becomes text.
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
    const Keyword kw = findKeyword(word);
    // \bin is checked before the fallback count, so its data is stepped over even while being
    // skipped, and the whole \bin counts as one token.
    if (kw.kw == Kw::Bin) { // its data is never text, and never tokens
        skipBinary(hasParam ? param : 0);
        if (m_fallbackSkip > 0)
            --m_fallbackSkip;
        return;
    }
    // A word used up by the fallback count also cancels a pending "\*".
    if (m_fallbackSkip > 0) {
        --m_fallbackSkip;
        m_star = false;
        return;
    }
    if (m_stack.empty())
        return;
    // The star is read and cleared here, so it applies only to the word right after "\*".
    const bool star = m_star;
    m_star = false;
    if (kw.kw == Kw::SkipDestination) {
        skipDestination(word);
        return;
    }
    // Depends on the kept kinds lying together in Kw between KeptShape and KeptHidden.
    if (kw.kw >= Kw::KeptShape && kw.kw <= Kw::KeptHidden) {
        // start - 1 points at the word's backslash.
        keptGroup(kw.kw, start - 1, word);
        return;
    }
    if (kw.kind == WordKind::Destination) {
        destination(kw.kw, start - 1);
        return;
    }
    if (kw.kw == Kw::Pict) {
        picture(start - 1);
        return;
    }
    if (star) { // "\*\word": a destination we do not know
        skipDestination(word);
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
        // "\'e9" gives byte 0xE9. The pointer moves two characters, but never past the end.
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
    // Escaped backslashes and braces are literal text.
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
    // \~, \- and \_ give a no-break space, a soft hyphen and a non-breaking hyphen.
    case '~':
        special(u'\u00A0');
        break;
    case '-':
        special(u'\u00AD');
        break;
    case '_':
        special(u'\u2011');
        break;
    // A backslash before a line break ends the paragraph like \par.
    case '\r':
    case '\n':
        paragraphWord(Kw::Par, false, 0);
        break;
    case '\t':
        special(u'\t');
        break;
    default:
        break; // \: \| and the like: index and formula marks
    }
}

// A word the reader knows, handed to the function of its kind.
void Reader::keyword(Keyword word, bool hasParam, int param)
{
    switch (word.kind) {
    case WordKind::Document:
        documentWord(word.kw, param);
        break;
    case WordKind::Character:
        characterWord(word.kw, hasParam, param);
        break;
    case WordKind::Special:
        specialWord(word.kw);
        break;
    case WordKind::Paragraph:
        paragraphWord(word.kw, hasParam, param);
        break;
    case WordKind::List:
        listWord(word.kw, param);
        break;
    case WordKind::Table:
        tableWord(word.kw, param);
        break;
    case WordKind::None:
    case WordKind::Destination: // handled before: they take the rest of the group
    case WordKind::Picture:
        break;
    }
}

void Reader::skipDestination(std::string_view word)
{
    // Records what the skipped group held before its bytes are passed over.
    m_dropped |= droppedBySkipping(word);
    skipGroup();
}

// ---- groups ------------------------------------------------------------------------------

void Reader::openGroup()
{
    // The outermost group starts from a default state.
    if (m_stack.empty()) {
        m_stack.emplace_back();
        return;
    }
    // Beyond the depth limit, groups are only counted: they share the deepest state, and the
    // counter matches their closing braces.
    if (int(m_stack.size()) >= maxGroupDepth) {
        ++m_overflowDepth;
        return;
    }
    // A group starts with a copy of its parent's formatting.
    m_stack.push_back(m_stack.back());
}

void Reader::closeGroup()
{
    // Counted groups close first, without touching the stack.
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return;
    }
    if (m_stack.empty())
        return;
    State &closing = m_stack.back();
    // A font name or colour with no ';' before the brace is still recorded.
    if (closing.dest == Dest::FontTable && m_fontEntry >= 0)
        finishFontName();
    if (closing.dest == Dest::ColorTable && m_colorSeen) // last colour without its ';'
        colorTableText(";", 1);
    // The instruction runs from m_fieldInstAt to just past its closing brace, and it is kept only
    // up to 64 KiB.
    if (m_fieldInstAt && m_stack.size() == m_fieldInstDepth) { // a field's instruction, kept as read
        constexpr qsizetype longest = 65536;
        if (closing.field >= 0 && m_p - m_fieldInstAt <= longest)
            m_fieldInstRaw[closing.field] = QByteArray(m_fieldInstAt, m_p - m_fieldInstAt);
        m_fieldInstAt = nullptr;
    }
    if (m_stack.size() >= 2) {
        State &parent = m_stack[m_stack.size() - 2];
        // {\*\pn ...} and its {\pntxtb ...} set the numbering of the enclosing paragraph.
        if (closing.dest == Dest::Pn || closing.dest == Dest::PnTextBefore || closing.dest == Dest::PnTextAfter) {
            // Numbering set inside \pn, or in a text group under \pn, is copied out before the
            // inner state is popped.
            if (parent.dest == Dest::Pn || closing.dest == Dest::Pn) {
                parent.para.pnKind = closing.para.pnKind;
                parent.para.pnStyle = closing.para.pnStyle;
                parent.para.pnBefore = closing.para.pnBefore;
                parent.para.pnAfter = closing.para.pnAfter;
                parent.para.pnStart = closing.para.pnStart;
            }
        }
    }
    m_stack.pop_back();
    // The restored state's character format must be recomputed before the next text.
    m_charDirty = true;
}

void Reader::skipGroup()
{
    // Called just inside a group (its '{' consumed, its state pushed or counted).
    int depth = 1;
    // Counts braces until the group's own closing brace, or until the input ends.
    while (m_p < m_end) {
        const char c = *m_p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                break;
        } else if (c == '\\' && m_p < m_end) {
            const char d = *m_p;
            // "\bin" followed by a digit or a minus has its bytes skipped raw, and a negative
            // count skips none.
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

// Pops like closeGroup, without its table, field and numbering work. The outermost state is never
// popped here, so run still sees the document group close.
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

// True when only spaces and line breaks lie between the last '{' and `at`: "{ \*\foo" counts as a
// group start, "{\b\*\foo" does not.
bool Reader::opensGroup(const char *at) const
{
    const char *q = m_groupOpenAt;
    if (!q || q > at)
        return false;
    while (q < at && (*q == '\r' || *q == '\n' || *q == ' '))
        ++q;
    return q == at;
}

void Reader::skipBinary(int count)
{
    // Never moves past the input's end, and a negative count moves nothing.
    m_p += std::min<qsizetype>(std::max(count, 0), m_end - m_p);
}

void Reader::finish()
{
    // A document closed early may leave an empty stack, and flushing needs a state.
    if (m_stack.empty())
        m_stack.emplace_back(); // closed early: the last state no longer matters
    flushText();
    if (!m_runs.empty()) // the last paragraph had no \par
        commitParagraph();
    // Closes a table still open at the end of the input.
    endTable();
    // A note file ends with a paragraph mark the pasted text did not have.
    if (m_lastInsertedEmpty)
        m_cursor.deletePreviousChar();
    m_cursor.endEditBlock();
}

} // namespace reading

using reading::Reader;

bool looksLikeRtf(const QByteArray &data)
{
    // Skips a UTF-8 byte order mark and leading whitespace. "{\rtf" must come next.
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf");
}

bool readRtf(const QByteArray &data, QTextDocument *document, unsigned *dropped)
{
    // Input that is not RTF leaves the document untouched and reports false.
    if (!looksLikeRtf(data))
        return false;
    document->clear();
    Reader reader(data, document);
    reader.run();
    if (dropped)
        *dropped = reader.dropped();
    return true;
}

bool readRtfWholeFonts(const QByteArray &data, QTextDocument *document)
{
    if (!looksLikeRtf(data))
        return false;
    document->clear();
    Reader reader(data, document);
    // Like readRtf, with the reader set to stateWholeFonts before it runs. Dropped content is not
    // reported.
    reader.stateWholeFonts();
    reader.run();
    return true;
}

int readRtfWholeFontsAt(const QByteArray &data, QTextCursor &at, std::vector<QTextTable *> *tables)
{
    if (!looksLikeRtf(data))
        return -1;
    // The selection is replaced. The result is -1 for input that is not RTF, else the reader's end
    // position.
    at.removeSelectedText();
    Reader reader(data, at);
    reader.stateWholeFonts();
    reader.run();
    if (tables)
        *tables = reader.tables();
    return reader.endPosition();
}

QStringList droppedContentNames(unsigned dropped)
{
    static const std::pair<DroppedContent, const char *> names[] = {
        {Pictures, "pictures"},   {Drawings, "drawings"},           {Objects, "embedded objects"},
        {Footnotes, "footnotes"}, {Comments, "comments"},           {HeadersAndFooters, "headers and footers"},
        {Tables, "tables"},       {Incomplete, "an end cut short"},
    };
    QStringList result;
    // Names come in table order, and bits not in the table are ignored.
    for (const auto &[flag, name] : names)
        if (dropped & flag)
            result << QString::fromLatin1(name);
    return result;
}

} // namespace rtf
